#pragma once
// A typed document of named groups of named keys, each key a 64-bit integer, a string or a
// Boolean. Readers supply a default that stands for an absent key or a key of another type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/messaging/Group.h"

namespace harlune::messaging {

class Document {
 public:
  void SetInt(std::string_view group, std::string_view key, int64_t value);
  void SetString(std::string_view group, std::string_view key, std::string value);
  void SetBool(std::string_view group, std::string_view key, bool value);
  void SetValue(std::string_view group, std::string_view key, Value value);

  int64_t ReadInt(std::string_view group, std::string_view key, int64_t fallback) const;
  std::string ReadString(std::string_view group, std::string_view key, std::string_view fallback) const;
  bool ReadBool(std::string_view group, std::string_view key, bool fallback) const;

  bool HasKey(std::string_view group, std::string_view key) const;
  const Value* Find(std::string_view group, std::string_view key) const;

  // The whole group, or an empty one when absent.
  const Group& GetGroup(std::string_view group) const;
  bool HasGroup(std::string_view group) const { return FindGroup(group) != nullptr; }
  void SetGroup(std::string_view group, Group keys);
  void RemoveGroup(std::string_view group);
  // Moves the whole group out (empty when absent) and removes it.
  Group TakeGroup(std::string_view group);

  // The groups in ascending order of their names.
  using GroupList = std::vector<std::pair<std::string, Group>>;
  const GroupList& Groups() const { return groups_; }

  // The document of these groups, in any order; nothing when a name comes twice.
  static std::optional<Document> FromGroups(GroupList groups);

  // The memory the document holds, roughly: its arrays and the strings outside them.
  std::size_t MemoryBytes() const;

  bool operator==(const Document&) const = default;

 private:
  const Group* FindGroup(std::string_view group) const;
  GroupList::iterator LowerBound(std::string_view group);
  // The group, added empty when absent.
  Group& GroupToWrite(std::string_view group);

  // A document holds a few groups: a sorted array, as a group holds its keys.
  GroupList groups_;
};

}  // namespace harlune::messaging
