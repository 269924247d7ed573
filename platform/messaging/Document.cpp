/*
 * Keeps a document's groups in a vector of (name, group) pairs sorted by name. Groups are found by
 * binary search through LowerBound and inserted at their sorted place, so the order holds after
 * every write. Typed reads go through ReadAs, which returns the fallback both for a missing key
 * and for a value of another type. FromGroups adopts a whole list only after checking that order.
 */
#include "platform/messaging/Document.h"

#include <algorithm>

namespace harlune::messaging {

namespace {
// Lives for the whole program, so GetGroup can hand out a reference even for a missing group.
const Group kEmptyGroup;

template <typename T>
T ReadAs(const Document& doc, std::string_view group, std::string_view key, T fallback) {
  const Value* value = doc.Find(group, key);
  if (value == nullptr) return fallback;
  // No conversion takes place: ReadInt on a stored string gives the fallback.
  const T* typed = std::get_if<T>(value);
  return typed ? *typed : fallback;
}
}  // namespace

Document::GroupList::iterator Document::LowerBound(std::string_view group) {
  return std::lower_bound(groups_.begin(), groups_.end(), group,
                          [](const auto& entry, std::string_view name) { return entry.first < name; });
}

const Group* Document::FindGroup(std::string_view group) const {
  // The cast only reuses the non-const search; nothing is changed.
  auto it = const_cast<Document*>(this)->LowerBound(group);
  return it != groups_.end() && it->first == group ? &it->second : nullptr;
}

Group& Document::GroupToWrite(std::string_view group) {
  auto it = LowerBound(group);
  // Emplacing at the lower bound keeps the names sorted without a re-sort.
  if (it == groups_.end() || it->first != group) it = groups_.emplace(it, std::string(group), Group{});
  return it->second;
}

void Document::SetValue(std::string_view group, std::string_view key, Value value) {
  GroupToWrite(group).Set(key, std::move(value));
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
  const Group* keys = FindGroup(group);
  return keys == nullptr ? nullptr : keys->Find(key);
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
  const Group* keys = FindGroup(group);
  return keys == nullptr ? kEmptyGroup : *keys;
}

void Document::SetGroup(std::string_view group, Group keys) { GroupToWrite(group) = std::move(keys); }

Group Document::TakeGroup(std::string_view group) {
  auto it = LowerBound(group);
  // A missing group yields an empty Group and leaves the document as it was.
  if (it == groups_.end() || it->first != group) return {};
  Group keys = std::move(it->second);
  groups_.erase(it);
  return keys;
}

std::optional<Document> Document::FromGroups(GroupList groups) {
  if (!Group::IsStrictlyAscending(groups)) {
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // After sorting, strict order fails only when two groups share a name.
    if (!Group::IsStrictlyAscending(groups)) return std::nullopt;  // a name came twice
  }
  Document doc;
  doc.groups_ = std::move(groups);
  return doc;
}

namespace {
// The bytes of a string beyond those inside the object itself (short strings have none).
std::size_t HeapBytes(const std::string& text) {
  // Counts the capacity plus the closing null once the capacity reaches the object's own size,
  // which is taken as the sign of heap storage.
  return text.capacity() >= sizeof(std::string) ? text.capacity() + 1 : 0;
}
}  // namespace

std::size_t Document::MemoryBytes() const {
  // An estimate: the vector's reserved slots, then for each group its name and one Entry per key,
  // plus the heap part of key names and text values; other value types are counted inside the
  // Entry.
  std::size_t bytes = groups_.capacity() * sizeof(GroupList::value_type);
  for (const auto& [groupName, keys] : groups_) {
    bytes += HeapBytes(groupName) + keys.size() * sizeof(Group::Entry);
    for (const auto& [keyName, value] : keys) {
      bytes += HeapBytes(keyName);
      if (const auto* text = std::get_if<std::string>(&value)) bytes += HeapBytes(*text);
    }
  }
  return bytes;
}

void Document::RemoveGroup(std::string_view group) {
  auto it = LowerBound(group);
  if (it != groups_.end() && it->first == group) groups_.erase(it);
}

}  // namespace harlune::messaging
