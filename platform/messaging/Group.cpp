#include "platform/messaging/Group.h"

#include <algorithm>

namespace harlune::messaging {

std::vector<Group::Entry>::iterator Group::LowerBound(std::string_view key) {
  return std::lower_bound(entries_.begin(), entries_.end(), key,
                          [](const Entry& entry, std::string_view k) { return entry.first < k; });
}

const Value* Group::Find(std::string_view key) const {
  auto it = const_cast<Group*>(this)->LowerBound(key);
  return it != entries_.end() && it->first == key ? &it->second : nullptr;
}

void Group::Set(std::string_view key, Value value) {
  auto it = LowerBound(key);
  if (it != entries_.end() && it->first == key)
    it->second = std::move(value);
  else
    entries_.emplace(it, std::string(key), std::move(value));
}

bool Group::Add(std::string_view key, Value value) {
  // Keys that come in order (as every encoded document sends them) go to the end at once.
  if (entries_.empty() || std::string_view(entries_.back().first) < key) {
    entries_.emplace_back(key, std::move(value));
    return true;
  }
  auto it = LowerBound(key);
  if (it != entries_.end() && it->first == key) return false;
  entries_.emplace(it, key, std::move(value));
  return true;
}

}  // namespace harlune::messaging
