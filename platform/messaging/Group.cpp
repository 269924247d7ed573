/*
 * Keeps a group's entries sorted by key in one vector, so lookups and inserts binary-search with
 * LowerBound, and FromEntries sorts unordered input once.
 */
#include "platform/messaging/Group.h"

#include <algorithm>

namespace harlune::messaging {

std::vector<Group::Entry>::iterator Group::LowerBound(std::string_view key) {
  return std::lower_bound(entries_.begin(), entries_.end(), key,
                          [](const Entry& entry, std::string_view k) { return entry.first < k; });
}

const Value* Group::Find(std::string_view key) const {
  // LowerBound only reads entries_, so casting away const just lets Find reuse it.
  auto it = const_cast<Group*>(this)->LowerBound(key);
  return it != entries_.end() && it->first == key ? &it->second : nullptr;
}

void Group::Set(std::string_view key, Value value) {
  auto it = LowerBound(key);
  // Inserting at the bound keeps order: with keys a and c, a new b goes before c.
  if (it != entries_.end() && it->first == key)
    it->second = std::move(value);
  else
    entries_.emplace(it, std::string(key), std::move(value));
}

std::optional<Group> Group::FromEntries(std::vector<Entry> entries) {
  if (!IsStrictlyAscending(entries)) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    if (!IsStrictlyAscending(entries)) return std::nullopt;  // a key came twice
  }
  Group group;
  group.entries_ = std::move(entries);
  return group;
}

}  // namespace harlune::messaging
