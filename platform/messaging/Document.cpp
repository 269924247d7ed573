#include "platform/messaging/Document.h"

namespace harlune::messaging {

namespace {
const Group kEmptyGroup;

template <typename T>
T ReadAs(const Document& doc, std::string_view group, std::string_view key, T fallback) {
  const Value* value = doc.Find(group, key);
  if (value == nullptr) return fallback;
  const T* typed = std::get_if<T>(value);
  return typed ? *typed : fallback;
}
}  // namespace

void Document::SetValue(std::string_view group, std::string_view key, Value value) {
  auto groupIt = groups_.find(group);
  if (groupIt == groups_.end()) groupIt = groups_.emplace(std::string(group), Group{}).first;
  groupIt->second.Set(key, std::move(value));
}

void Document::SetInt(std::string_view group, std::string_view key, int64_t value) {
  SetValue(group, key, Value(value));
}

void Document::SetString(std::string_view group, std::string_view key, std::string value) {
  SetValue(group, key, Value(std::move(value)));
}

void Document::SetBool(std::string_view group, std::string_view key, bool value) {
  SetValue(group, key, Value(value));
}

const Value* Document::Find(std::string_view group, std::string_view key) const {
  auto groupIt = groups_.find(group);
  if (groupIt == groups_.end()) return nullptr;
  return groupIt->second.Find(key);
}

bool Document::HasKey(std::string_view group, std::string_view key) const {
  return Find(group, key) != nullptr;
}

int64_t Document::ReadInt(std::string_view group, std::string_view key, int64_t fallback) const {
  return ReadAs<int64_t>(*this, group, key, fallback);
}

std::string Document::ReadString(std::string_view group, std::string_view key,
                                 std::string_view fallback) const {
  return ReadAs<std::string>(*this, group, key, std::string(fallback));
}

bool Document::ReadBool(std::string_view group, std::string_view key, bool fallback) const {
  return ReadAs<bool>(*this, group, key, fallback);
}

const Group& Document::GetGroup(std::string_view group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? kEmptyGroup : it->second;
}

void Document::SetGroup(std::string_view group, Group keys) {
  groups_.insert_or_assign(std::string(group), std::move(keys));
}

Group Document::TakeGroup(std::string_view group) {
  auto it = groups_.find(group);
  if (it == groups_.end()) return {};
  Group keys = std::move(it->second);
  groups_.erase(it);
  return keys;
}

void Document::RemoveGroup(std::string_view group) {
  auto it = groups_.find(group);
  if (it != groups_.end()) groups_.erase(it);
}

}  // namespace harlune::messaging
