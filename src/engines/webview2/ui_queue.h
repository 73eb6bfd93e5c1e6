// Work handed to the UI thread from any thread: the way answers of command bodies that ran on
// the shell's workers reach the web view, which may only be used on the thread that created it.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

#include "common/once_function.h"
#include "common/result.h"

namespace corvina::webview2 {

// A message-only window on the UI thread whose messages carry the work. Created and destroyed
// on the UI thread; post() may be called from any thread.
class UiQueue {
 public:
  using Work = OnceFunction<void()>;
  // Work that learns whether it was taken: success, or the reason the UI thread could not take it.
  using CheckedWork = OnceFunction<void(Result<void>)>;
  // How a message reaches the UI thread's queue: PostMessageW, or in tests one that refuses.
  using Poster = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

  explicit UiQueue(Poster poster = &PostMessageW) : poster_(poster) {}
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;
  ~UiQueue();

  Result<void> create();

  // Runs `work` on the UI thread from its message loop. False when it cannot: the system refused
  // the message, as it does when the thread's message queue is full, or the queue is gone. The
  // work is then destroyed on the calling thread without running, so it must own nothing that
  // belongs to the UI thread.
  [[nodiscard]] bool post(Work work);

  // Runs `work` on the UI thread with success: at once when called there, otherwise from its
  // message loop. Where the work cannot be posted, it is kept and runs on the UI thread all the
  // same, with the reason (overloaded()), from run_refused(), which the UI thread calls after
  // every message it handles: it then owes its caller only a small answer, such as a failure.
  void run_on_ui(CheckedWork work);

  // Runs, on the UI thread, the work that run_on_ui() could not post.
  void run_refused();

  // Why work did not reach the UI thread.
  static Error overloaded();

 private:
  // Hands `work` to a message; false, with `work` still held, when the system refuses it.
  bool send(std::unique_ptr<CheckedWork>& work);
  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  Poster poster_;
  HWND window_ = nullptr;
  DWORD ui_thread_ = 0;
  std::mutex refused_mutex_;
  std::vector<CheckedWork> refused_;
};

}  // namespace corvina::webview2
