#pragma once
// An ordered list that owns its records: removing a record, clearing the list or destroying it
// frees the records. Indexes are 0-based; a bad index raises and leaves the list unchanged.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace harlune::model {

class EListError : public std::runtime_error {
 public:
  explicit EListError(int32_t index)
      : std::runtime_error("List index (" + std::to_string(index) + ") out of bounds") {}
};

template <typename T>
class THLList {
 public:
  THLList() = default;
  THLList(const THLList&) = delete;
  THLList& operator=(const THLList&) = delete;
  THLList(THLList&&) noexcept = default;
  THLList& operator=(THLList&&) noexcept = default;

  // Appends the record and returns its index; the list owns it from then on.
  int32_t Add(std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("A list cannot hold an empty record");
    items_.push_back(std::move(item));
    return static_cast<int32_t>(items_.size() - 1);
  }

  // Removes and frees the record at the index; later records move up by one.
  void Delete(int32_t index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
  }

  void Clear() { items_.clear(); }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  // The list's own record, valid until it is removed or the list is cleared or destroyed.
  T& GetItem(int32_t index) {
    CheckIndex(index);
    return *items_[static_cast<std::size_t>(index)];
  }
  const T& GetItem(int32_t index) const {
    CheckIndex(index);
    return *items_[static_cast<std::size_t>(index)];
  }

 private:
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
  }

  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace harlune::model
