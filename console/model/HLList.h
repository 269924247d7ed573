#pragma once
// An ordered list that owns its records: removing a record, clearing the list or destroying it
// frees the records. Indexes are 0-based; a bad index raises and leaves the list unchanged. The
// list is walked in order with a range for (the records themselves, not their owners), and a
// record is found by its Id or by a test.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace harlune::model {

class EListError : public std::runtime_error {
 public:
  explicit EListError(int32_t index)
      : std::runtime_error("List index (" + std::to_string(index) + ") out of bounds") {}
};

// Walks the owned records of a list, giving each record itself.
template <typename TOwners, typename TRecord>
class THLListIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::remove_const_t<TRecord>;
  using difference_type = std::ptrdiff_t;
  using pointer = TRecord*;
  using reference = TRecord&;

  THLListIterator() = default;
  explicit THLListIterator(TOwners owner) : owner_(owner) {}

  reference operator*() const { return **owner_; }
  pointer operator->() const { return owner_->get(); }
  THLListIterator& operator++() {
    ++owner_;
    return *this;
  }
  THLListIterator operator++(int) {
    THLListIterator before = *this;
    ++owner_;
    return before;
  }
  bool operator==(const THLListIterator& other) const = default;

 private:
  TOwners owner_{};
};

template <typename T>
class THLList {
  using TOwners = std::vector<std::unique_ptr<T>>;

 public:
  using iterator = THLListIterator<typename TOwners::iterator, T>;
  using const_iterator = THLListIterator<typename TOwners::const_iterator, const T>;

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

  // Removes and frees every record that passes the test; returns how many went.
  template <typename TTest>
  int32_t DeleteIf(TTest test) {
    return static_cast<int32_t>(std::erase_if(items_, [&](const std::unique_ptr<T>& item) { return test(*item); }));
  }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

  // The first record that passes the test, from index 0; null when none does.
  template <typename TTest>
  T* FindFirst(TTest test) {
    return FirstIn(*this, test);
  }
  template <typename TTest>
  const T* FindFirst(TTest test) const {
    return FirstIn(*this, test);
  }

  // The first record with that Id; null when none has it.
  T* FindById(int32_t id) {
    return FindFirst([id](const T& item) { return item.Id == id; });
  }
  const T* FindById(int32_t id) const {
    return FindFirst([id](const T& item) { return item.Id == id; });
  }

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
  template <typename TSelf, typename TTest>
  static auto FirstIn(TSelf& list, TTest test) -> decltype(&*list.begin()) {
    for (auto& item : list) {
      if (test(item)) return &item;
    }
    return nullptr;
  }

  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
  }

  TOwners items_;
};

}  // namespace harlune::model
