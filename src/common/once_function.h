// A callback that runs at most once and owns what it captures: the type of every one-shot, such as
// an answer's sink, a task for the worker pool or work posted to the event loop.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

namespace corvina {

template <class Signature>
class OnceFunction;

// Move-only, so it can own move-only values (a Responder, an engine's reply) where std::function
// would need them behind a shared_ptr. It is called as an rvalue, std::move(f)(args...): the call
// empties it, and what the body captured is released when the call returns.
template <class R, class... Args>
class OnceFunction<R(Args...)> {
 public:
  OnceFunction() = default;
  OnceFunction(std::nullptr_t) {}
  // The constraint keeps OnceFunction itself out, which the forwarding-reference check cannot see.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class F>
  requires(!std::same_as<std::remove_cvref_t<F>, OnceFunction> &&
           std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) OnceFunction(F&& function)
      : body_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(function))) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

  OnceFunction(OnceFunction&&) noexcept = default;
  OnceFunction& operator=(OnceFunction&&) noexcept = default;
  OnceFunction(const OnceFunction&) = delete;
  OnceFunction& operator=(const OnceFunction&) = delete;
  OnceFunction& operator=(std::nullptr_t) {
    body_.reset();
    return *this;
  }

  explicit operator bool() const { return static_cast<bool>(body_); }

  // Runs the body; calling an empty one is a programming error and aborts.
  R operator()(Args... args) && {
    const std::unique_ptr<Concept> body = std::move(body_);
    if (!body) std::abort();
    return body->call(std::forward<Args>(args)...);
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual R call(Args... args) = 0;
  };
  template <class F>
  struct Model final : Concept {
    // A Model is made once behind its owner and never copied or moved.
    template <class G>
    explicit Model(G&& f)  // NOLINT(bugprone-forwarding-reference-overload)
        : function(std::forward<G>(f)) {}
    R call(Args... args) override { return function(std::forward<Args>(args)...); }
    F function;
  };

  std::unique_ptr<Concept> body_;
};

}  // namespace corvina
