// What the shell asks of an engine room, beside the backend seam (shell/backend.h): its event
// loop, to which the shell posts from any thread, and its windows, on which the built-in window
// commands act.
#pragma once

#include "common/once_function.h"
#include "common/result.h"
#include "shell/builtins/builtin_plugins.h"

namespace corvina::shell {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs `work` once on the loop thread with success: at once when called there, otherwise from
  // the loop. Where the loop cannot take it (its queue is full), `work` runs later on the loop
  // thread all the same, with the loop's reason, and then owes its caller only a small answer,
  // such as a failure.
  virtual void post(OnceFunction<void(Result<void>)> work) = 0;
};

// One window of an engine room; used on the loop thread only.
class EngineWindow {
 public:
  virtual ~EngineWindow() = default;
  virtual builtins::WindowState state() const = 0;
  virtual void toggle_maximize() = 0;
};

}  // namespace corvina::shell
