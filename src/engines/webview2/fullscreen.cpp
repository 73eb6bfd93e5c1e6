#include "engines/webview2/fullscreen.h"

#include <string>
#include <utility>

#include "common/system_error.h"
#include "common/warning.h"
#include "common/wide_text.h"
#include "engines/webview2/dpi_functions.h"
#include "engines/webview2/window_geometry.h"
#include "shell/page_host.h"

namespace corvina::webview2 {
namespace {

constexpr const wchar_t* leave_script = L"document.exitFullscreen()";
constexpr UINT_PTR notice_timer = 1;
// The notice's size and its distance from the top of the screen, in logical pixels.
constexpr int notice_width = 480;
constexpr int notice_height = 56;
constexpr int notice_top_margin = 32;

// The engine ends the start-up before any window where the DPI functions are missing.
int scaled(int logical, HWND window) {
  const UINT dpi = dpi_functions().value().get_dpi_for_window(window);
  return to_physical(logical, dpi != 0 ? dpi : logical_dpi);
}

}  // namespace

Result<std::unique_ptr<FullScreen>> FullScreen::create(NativeWindow& window,
                                                       ICoreWebView2* web_view) {
  std::unique_ptr<FullScreen> full_screen(new FullScreen(window));
  full_screen->web_view_ = ComPtr<ICoreWebView2>::share(web_view);
  const std::weak_ptr<FullScreen*> alive = full_screen->self_;
  auto handler = make_callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
      [alive](ICoreWebView2*, IUnknown*) -> HRESULT {
        const auto self = alive.lock();
        return self && *self != nullptr ? (*self)->changed() : S_OK;
      });
  const HRESULT added =
      web_view->add_contains_full_screen_element_changed(handler.get(), &full_screen->token_);
  if (FAILED(added)) {
    warn(hresult_error("cannot watch the page's full screen", added).message +
         "; the page stays within the window");
    full_screen->web_view_.reset();
  }
  return full_screen;
}

FullScreen::~FullScreen() {
  *self_ = nullptr;
  if (web_view_) web_view_->remove_contains_full_screen_element_changed(token_);
  // A web view replaced while its page is full screen would leave no way out.
  leave();
}

HRESULT FullScreen::changed() {
  BOOL contains = FALSE;
  if (FAILED(web_view_->get_contains_full_screen_element(&contains))) return S_OK;
  if (contains != FALSE) {
    enter();
  } else {
    leave();
  }
  return S_OK;
}

void FullScreen::enter() {
  window_.set_full_screen(true);
  if (!window_.full_screen()) return;
  CoTaskString source;
  web_view_->get_source(source.out());
  const std::wstring text = win32::to_wide(
      shell::fullscreen_notice_text(shell::page_host(win32::to_utf8(source.view()))));
  hide_notice();
  // A window of its own above the page, not part of the page's document, which the page could
  // hide or restyle. It never takes the focus, so Escape still reaches the web view.
  const HWND owner = window_.handle();
  RECT screen{};
  GetWindowRect(owner, &screen);
  const int width = scaled(notice_width, owner);
  const int height = scaled(notice_height, owner);
  notice_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC",
                            text.c_str(), WS_POPUP | WS_BORDER | SS_CENTER | SS_NOPREFIX,
                            screen.left + (screen.right - screen.left - width) / 2,
                            screen.top + scaled(notice_top_margin, owner), width, height, owner,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (notice_ == nullptr) return;
  SetWindowLongPtrW(notice_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(notice_, SW_SHOWNOACTIVATE);
  SetTimer(notice_, notice_timer, shell::fullscreen_notice_seconds * 1000, &notice_time_over);
}

void FullScreen::leave() {
  hide_notice();
  window_.set_full_screen(false);
}

bool FullScreen::take_escape(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  UINT key = 0;
  KeyEventKind kind = KeyEventKind::key_down;
  if (!window_.full_screen() || args == nullptr || FAILED(args->get_virtual_key(&key)) ||
      key != VK_ESCAPE || FAILED(args->get_key_event_kind(&kind))) {
    return false;
  }
  if (kind == KeyEventKind::key_down) {
    // The script runs in the page's own world, where the page could replace what it calls, so
    // the window does not wait for the page to comply.
    web_view_->execute_script(leave_script, nullptr);
    leave();
  }
  args->put_handled(TRUE);
  return true;
}

void CALLBACK FullScreen::notice_time_over(HWND notice, UINT, UINT_PTR, DWORD) {
  auto* self = reinterpret_cast<FullScreen*>(GetWindowLongPtrW(notice, GWLP_USERDATA));
  if (self != nullptr) self->hide_notice();
}

void FullScreen::hide_notice() {
  if (notice_ == nullptr) return;
  KillTimer(notice_, notice_timer);
  SetWindowLongPtrW(notice_, GWLP_USERDATA, 0);
  DestroyWindow(std::exchange(notice_, nullptr));
}

}  // namespace corvina::webview2
