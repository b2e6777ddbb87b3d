#pragma once
// A single owned child with value semantics, so that elements holding one child stay copyable plain values
// although the element type is recursive.
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace ovk {

template <class T>
class Box;

// What a box can be made from: anything its value can be made from, except another box.
template <class U, class T>
concept BoxInit = !std::same_as<std::remove_cvref_t<U>, Box<T>> && std::constructible_from<T, U&&>;

template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  template <BoxInit<T> U>
  Box(U&& value) : p_(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT: implicit on purpose
  Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Box(Box&& o) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&& o) noexcept = default;
  ~Box() = default;

  // A moved-from box is empty and may only be assigned to or destroyed.
  [[nodiscard]] T& operator*() { return *p_; }
  [[nodiscard]] const T& operator*() const { return *p_; }
  [[nodiscard]] T* operator->() { return p_.get(); }
  [[nodiscard]] const T* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace ovk
