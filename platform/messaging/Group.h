#pragma once
// One named group of a document: its keys in ascending order, each with its value, kept in
// one flat array. A command's group holds a few dozen keys at most, so a search through the
// array is as quick as a tree's, and a group decoded from the wire is built with one
// allocation instead of one per key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace harlune::messaging {

using Value = std::variant<int64_t, std::string, bool>;

class Group {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = std::vector<Entry>::const_iterator;

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  const Value* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Adds the key or replaces its value.
  void Set(std::string_view key, Value value);
  // The group of these keys, in any order; nothing when a key comes twice. Sorting once keeps
  // a group decoded from a hostile frame of many keys in any order at n log n.
  static std::optional<Group> FromEntries(std::vector<Entry> entries);

  bool operator==(const Group&) const = default;

  // Each name after the one before it: sorted, and no name twice. For a group's keys and a
  // document's groups alike.
  template <typename Named>
  static bool IsStrictlyAscending(const std::vector<Named>& named) {
    for (std::size_t i = 1; i < named.size(); ++i)
      if (!(named[i - 1].first < named[i].first)) return false;
    return true;
  }

 private:
  std::vector<Entry>::iterator LowerBound(std::string_view key);

  std::vector<Entry> entries_;  // ascending by key, each key once
};

}  // namespace harlune::messaging
