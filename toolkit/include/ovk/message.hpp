#pragma once
// The toolkit carries the application's messages without looking inside them. A Message is an immutable,
// shared, type-erased value: copying it (which widgets do at every tap) costs a reference count, and it can
// move to any thread.
#include <memory>
#include <typeinfo>
#include <utility>

namespace ovk {

class Message {
 public:
  Message() = default;

  template <class T>
  static Message of(T value) {
    Message m;
    m.value_ = std::make_shared<const T>(std::move(value));
    m.type_ = &typeid(T);
    return m;
  }

  [[nodiscard]] bool empty() const { return value_ == nullptr; }

  // The stored value when it has type T, else nullptr.
  template <class T>
  [[nodiscard]] const T* get() const {
    if (!value_ || *type_ != typeid(T)) return nullptr;
    return static_cast<const T*>(value_.get());
  }

 private:
  std::shared_ptr<const void> value_;
  const std::type_info* type_ = nullptr;
};

}  // namespace ovk
