#pragma once
// A callable owned jointly by a view tree and every interaction cloned from it: copies share one function,
// so a closure stays alive while any tree or widget record still holds it. An empty one stands for absent.
#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ovk {

template <class Sig>
class SharedFn;

template <class F, class Self, class R, class... A>
concept SharedFnInit = !std::same_as<std::remove_cvref_t<F>, Self> && std::is_invocable_r_v<R, F&, A...>;

template <class R, class... A>
class SharedFn<R(A...)> {
 public:
  SharedFn() = default;
  template <SharedFnInit<SharedFn, R, A...> F>
  SharedFn(F f) : fn_(std::make_shared<const std::function<R(A...)>>(std::move(f))) {}  // NOLINT: implicit

  explicit operator bool() const { return fn_ != nullptr; }
  // Only for a present callable.
  R operator()(A... args) const { return (*fn_)(std::forward<A>(args)...); }
  // True when both hold the same function object (or both are empty).
  friend bool operator==(const SharedFn& a, const SharedFn& b) { return a.fn_ == b.fn_; }

 private:
  std::shared_ptr<const std::function<R(A...)>> fn_;
};

}  // namespace ovk
