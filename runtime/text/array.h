// The system's arrays: values numbered from 1, held by value. An item number outside the
// array is the fatal run-time error 1. The error box and the exit processing belong to
// the program frame, which this layer cannot call, so the frame hands its FatalError in
// at start-up.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "value.h"

namespace zanvo {

using FatalErrorHandler = void (*)(int code, const Text& message);

// Set by the program frame. Without a handler (native builds, before start-up) a bad
// item number aborts the process instead of reaching outside the array.
void SetFatalErrorHandler(FatalErrorHandler handler);

// Error 1, "数组成员引用下标超出定义范围", through the handler. Never returns.
[[noreturn]] void ItemNumberOutOfRange();

// Not for bool: the item accessors hand out references.
template <class T>
class Array {
 public:
  Array() = default;
  Array(std::initializer_list<T> items) : items_(items) {}
  explicit Array(std::vector<T> items) : items_(std::move(items)) {}

  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }

  // Item `number`, 1 … size().
  T& operator[](int number) { return items_[Index(number)]; }
  const T& operator[](int number) const { return items_[Index(number)]; }

  void push_back(T value) { items_.push_back(std::move(value)); }
  void reserve(int count) { items_.reserve(count > 0 ? static_cast<size_t>(count) : 0); }
  void clear() { items_.clear(); }

  typename std::vector<T>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T>::const_iterator end() const { return items_.end(); }
  const std::vector<T>& items() const { return items_; }

  friend bool operator==(const Array& a, const Array& b) { return a.items_ == b.items_; }
  friend bool operator!=(const Array& a, const Array& b) { return a.items_ != b.items_; }

 private:
  size_t Index(int number) const {
    if (number < 1 || number > size()) ItemNumberOutOfRange();
    return static_cast<size_t>(number) - 1;
  }

  std::vector<T> items_;
};

}  // namespace zanvo
