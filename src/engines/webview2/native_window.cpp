#include "engines/webview2/native_window.h"

#include <string>
#include <utility>

#include "common/system_error.h"
#include "common/wide_text.h"
#include "engines/webview2/capture_exclusion.h"
#include "engines/webview2/dpi_functions.h"
#include "engines/webview2/window_geometry.h"

namespace corvina::webview2 {
namespace {

constexpr const wchar_t* window_class_name = L"CorvinaMainWindow";

HINSTANCE program_instance() { return GetModuleHandleW(nullptr); }

Result<void> register_window_class(WNDPROC procedure) {
  const HINSTANCE instance = program_instance();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  // Shared icons from the program's resources; the system owns them, so nothing frees them.
  window_class.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(application_icon_resource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(application_icon_resource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = window_class_name;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return win32_error("cannot register the window class", GetLastError());
  }
  return {};
}

DWORD window_style(const shell::WindowSpec& spec) {
  DWORD style = spec.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
  if (!spec.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style | WS_CLIPCHILDREN;
}

// The DPI functions; the engine ends the start-up before any window where they are missing.
const DpiFunctions& dpi() { return dpi_functions().value(); }

unsigned monitor_dpi(HMONITOR monitor) {
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (monitor == nullptr ||
      FAILED(dpi().get_dpi_for_monitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) {
    return logical_dpi;
  }
  return dpi_x;
}

unsigned window_dpi(HWND hwnd) {
  const UINT dpi_value = dpi().get_dpi_for_window(hwnd);
  return dpi_value != 0 ? dpi_value : logical_dpi;
}

// The whole window's size for a client area of `size` logical pixels at `dpi_value`.
SIZE outer_size(shell::LogicalSize size, unsigned dpi_value, DWORD style, DWORD ex_style) {
  RECT rect{0, 0, to_physical(size.width, dpi_value), to_physical(size.height, dpi_value)};
  dpi().adjust_window_rect_ex_for_dpi(&rect, style, FALSE, ex_style, dpi_value);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

PixelRect work_area_of(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// Where a window with a client area of `size` logical pixels goes on `monitor`.
PixelRect placement(shell::LogicalSize size, bool centred, HMONITOR monitor, DWORD style,
                    DWORD ex_style) {
  const SIZE outer = outer_size(size, monitor_dpi(monitor), style, ex_style);
  const PixelRect work = work_area_of(monitor);
  if (centred) return centred_in(work, outer.cx, outer.cy);
  return {work.left, work.top, work.left + outer.cx, work.top + outer.cy};
}

}  // namespace

void enable_per_monitor_dpi_awareness() {
  // The program's manifest sets the awareness before any code runs, so this fails with
  // ERROR_ACCESS_DENIED there and changes nothing; it serves programs without that manifest.
  dpi().set_process_dpi_awareness_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

Result<std::unique_ptr<NativeWindow>> NativeWindow::create(const shell::WindowSpec& spec,
                                                           NativeWindowEvents events) {
  if (auto registered = register_window_class(&NativeWindow::window_procedure); !registered) {
    return registered.error();
  }
  std::unique_ptr<NativeWindow> self(new NativeWindow());
  self->events_ = std::move(events);
  self->min_size_ = spec.min_size;
  self->content_protection_ = spec.content_protection;
  self->focused_ = spec.focused;

  const DWORD style = window_style(spec);
  const DWORD ex_style = WS_EX_APPWINDOW;
  // The window starts on the primary monitor; if the system puts it elsewhere, WM_DPICHANGED
  // brings the size to that monitor's scale.
  const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  const PixelRect rect = placement(spec.inner_size, spec.centred, monitor, style, ex_style);
  const std::wstring title = win32::to_wide(spec.title);
  const HWND hwnd = CreateWindowExW(ex_style, window_class_name, title.c_str(), style, rect.left,
                                    rect.top, rect.width(), rect.height(), nullptr, nullptr,
                                    program_instance(), self.get());
  if (hwnd == nullptr) {
    return win32_error("cannot create the window '" + spec.label + "'", GetLastError());
  }

  // A window created on another monitor than the one measured gets that monitor's scale.
  const unsigned dpi = window_dpi(hwnd);
  if (dpi != monitor_dpi(monitor)) {
    const SIZE outer = outer_size(spec.inner_size, dpi, style, ex_style);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  self->monitor_ = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  // Requested before the window is ever shown, so that no frame of it reaches a capture.
  self->apply_capture_exclusion();
  return self;
}

void NativeWindow::show() {
  if (hwnd_ == nullptr) return;
  ShowWindow(hwnd_, focused_ ? SW_SHOW : SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd_);
  if (focused_) {
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
  }
}

NativeWindow::~NativeWindow() {
  if (hwnd_ != nullptr) {
    // Detached first, so the messages of the destruction reach no half-destroyed object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(std::exchange(hwnd_, nullptr));
  }
}

LRESULT CALLBACK NativeWindow::window_procedure(HWND hwnd, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT NativeWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      if (min_size_) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
        const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
        const SIZE minimum = outer_size(*min_size_, window_dpi(hwnd_), style, ex_style);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
      }
      return 0;
    }
    case WM_SIZE:
      if (events_.resized) events_.resized(client_bounds());
      return 0;
    case WM_MOVE:
      if (events_.moved) events_.moved();
      return 0;
    case WM_SETFOCUS:
      if (events_.focused) events_.focused();
      return 0;
    case WM_SHOWWINDOW:
      // A window shown again asks again: the system may have dropped the affinity meanwhile.
      if (wparam) apply_capture_exclusion();
      break;
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      monitor_ = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
      apply_capture_exclusion();
      return 0;
    }
    case WM_DISPLAYCHANGE:
      apply_capture_exclusion();
      break;
    case WM_WINDOWPOSCHANGED:
      follow_monitor();
      break;
    case WM_TIMER:
      if (events_.timer) events_.timer(static_cast<UINT_PTR>(wparam));
      return 0;
    case network_changed_message:
      if (events_.network_changed) events_.network_changed();
      return 0;
    case WM_DESTROY: {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      // The callback may delete this object, so it runs from a local copy and nothing touches
      // the object afterwards.
      auto destroyed = std::move(events_.destroyed);
      if (destroyed) destroyed();
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void NativeWindow::apply_capture_exclusion() {
  // A refusal leaves the window as it is, captured like any other; it is not reported.
  if (content_protection_ && hwnd_ != nullptr) {
    capture_excluded_ = request_capture_exclusion(hwnd_);
  }
}

void NativeWindow::follow_monitor() {
  const HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  if (monitor == monitor_) return;
  monitor_ = monitor;
  apply_capture_exclusion();
}

RECT NativeWindow::client_bounds() const {
  RECT client{};
  if (hwnd_ != nullptr) GetClientRect(hwnd_, &client);
  return client;
}

shell::builtins::WindowState NativeWindow::state() const {
  shell::builtins::WindowState state;
  if (hwnd_ == nullptr) return state;
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, title.data(), length + 1)));
  state.title = win32::to_utf8(title);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  state.decorated = (style & WS_CAPTION) == WS_CAPTION;
  state.resizable = (style & WS_THICKFRAME) != 0;
  state.focused = GetForegroundWindow() == hwnd_;
  state.visible = IsWindowVisible(hwnd_) != 0;
  state.maximized = IsZoomed(hwnd_) != 0;
  state.minimized = IsIconic(hwnd_) != 0;
  state.fullscreen = full_screen();
  state.scale_factor = static_cast<double>(window_dpi(hwnd_)) / logical_dpi;

  // Positions and sizes in physical pixels, with the scale factor beside them.
  const RECT client = client_bounds();
  POINT origin{0, 0};
  ClientToScreen(hwnd_, &origin);
  state.inner_x = origin.x;
  state.inner_y = origin.y;
  state.inner_width = client.right - client.left;
  state.inner_height = client.bottom - client.top;
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  state.outer_x = outer.left;
  state.outer_y = outer.top;
  state.outer_width = outer.right - outer.left;
  state.outer_height = outer.bottom - outer.top;
  return state;
}

void NativeWindow::toggle_maximize() {
  if (hwnd_ != nullptr) ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
}

void NativeWindow::set_full_screen(bool full_screen) {
  if (hwnd_ == nullptr || full_screen == this->full_screen()) return;
  if (!full_screen) {
    const WINDOWPLACEMENT placement = *std::exchange(saved_placement_, std::nullopt);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, saved_style_);
    SetWindowPlacement(hwnd_, &placement);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetWindowPlacement(hwnd_, &placement) ||
      !GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return;
  }
  saved_placement_ = placement;
  saved_style_ = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  const LONG_PTR kept = saved_style_ & (WS_VISIBLE | WS_CLIPCHILDREN);
  SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_POPUP | kept);
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(hwnd_, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

}  // namespace corvina::webview2
