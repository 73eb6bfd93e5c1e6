// The windows of a run by label, and the built-in window commands on them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/engine.h"

namespace corvina::shell {

// Owns an engine room's windows (`Window` is the room's EngineWindow) by label. Used on the loop
// thread, except the window commands, which may come from any thread: each hops to the loop and
// answers there for the window that then carries the label, or that none does.
template <class Window>
class WindowRegistry final : public builtins::WindowControl {
 public:
  explicit WindowRegistry(EventLoop& loop) : loop_(loop) {}

  // Fails when a window carries `label` already.
  Result<void> check_free(const std::string& label) const {
    if (windows_.contains(label)) return fail("a window labelled '" + label + "' already exists");
    return {};
  }
  Window& add(std::string label, std::unique_ptr<Window> window) {
    return *windows_.insert_or_assign(std::move(label), std::move(window)).first->second;
  }
  Window* find(std::string_view label) const {
    const auto it = windows_.find(label);
    return it != windows_.end() ? it->second.get() : nullptr;
  }
  // Removes the window labelled `label`, if any; whether none is left.
  bool remove(std::string_view label) {
    if (const auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
    return windows_.empty();
  }
  void clear() { windows_.clear(); }
  template <class F>
  void for_each(F&& f) {
    for (auto& [label, window] : windows_) f(*window);
  }

  void read_state(std::string label,
                  OnceFunction<void(Result<builtins::WindowState>)> done) override {
    on_loop(std::move(label), std::move(done),
            [](Window& window) -> Result<builtins::WindowState> { return window.state(); });
  }
  void toggle_maximize(std::string label, OnceFunction<void(Result<void>)> done) override {
    on_loop(std::move(label), std::move(done), [](Window& window) -> Result<void> {
      window.toggle_maximize();
      return {};
    });
  }

 private:
  template <class T, class Action>
  void on_loop(std::string label, OnceFunction<void(Result<T>)> done, Action action) {
    loop_.post([this, label = std::move(label), done = std::move(done),
                action](const Result<void>& taken) mutable {
      if (!taken) return std::move(done)(taken.error());
      Window* window = find(label);
      std::move(done)(window != nullptr ? action(*window)
                                        : Result<T>(builtins::window_not_found(label)));
    });
  }

  EventLoop& loop_;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
};

}  // namespace corvina::shell
