#include "engines/webview2/ui_queue.h"

#include <memory>
#include <utility>

#include "common/system_error.h"

namespace corvina::webview2 {
namespace {

constexpr const wchar_t* queue_class_name = L"CorvinaUiQueue";
constexpr UINT run_work_message = WM_APP + 1;

}  // namespace

Result<void> UiQueue::create() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &UiQueue::window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = queue_class_name;
  if (!RegisterClassW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return win32_error("cannot register the UI queue", GetLastError());
  }
  window_ = CreateWindowExW(0, queue_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            window_class.hInstance, this);
  if (window_ == nullptr) {
    return win32_error("cannot create the UI queue", GetLastError());
  }
  ui_thread_ = GetCurrentThreadId();
  return {};
}

UiQueue::~UiQueue() {
  if (window_ == nullptr) return;
  // Work still queued is dropped with the window; its messages are taken off the queue so that
  // the closures they carry are freed.
  MSG message;
  while (PeekMessageW(&message, window_, run_work_message, run_work_message, PM_REMOVE)) {
    delete reinterpret_cast<CheckedWork*>(message.lParam);
  }
  DestroyWindow(window_);
}

bool UiQueue::send(std::unique_ptr<CheckedWork>& work) {
  if (window_ == nullptr ||
      !poster_(window_, run_work_message, 0, reinterpret_cast<LPARAM>(work.get()))) {
    return false;
  }
  static_cast<void>(work.release());  // the message owns it now
  return true;
}

bool UiQueue::post(Work work) {
  auto heap = std::make_unique<CheckedWork>(
      [work = std::move(work)](const Result<void>&) mutable { std::move(work)(); });
  return send(heap);
}

void UiQueue::run_on_ui(CheckedWork work) {
  if (GetCurrentThreadId() == ui_thread_) {
    std::move(work)(Result<void>{});
    return;
  }
  auto heap = std::make_unique<CheckedWork>(std::move(work));
  if (send(heap)) return;
  const std::lock_guard lock(refused_mutex_);
  refused_.push_back(std::move(*heap));
}

void UiQueue::run_refused() {
  std::vector<CheckedWork> due;
  {
    const std::lock_guard lock(refused_mutex_);
    due.swap(refused_);
  }
  for (auto& work : due) std::move(work)(overloaded());
}

Error UiQueue::overloaded() {
  return Error{"the answer could not reach the window: its message queue is full",
               ErrorSource::win32, ERROR_NOT_ENOUGH_QUOTA};
}

LRESULT CALLBACK UiQueue::window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(
        hwnd, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  if (message == run_work_message) {
    std::unique_ptr<CheckedWork> work(reinterpret_cast<CheckedWork*>(lparam));
    std::move (*work)(Result<void>{});
    // Modal loops, such as the save dialog's, run no loop of ours; what was kept in place of
    // refused work runs here as well.
    if (auto* queue = reinterpret_cast<UiQueue*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      queue->run_refused();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace corvina::webview2
