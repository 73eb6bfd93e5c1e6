#include "engines/webview2/web_view_window.h"

#include <shlwapi.h>
#include <urlmon.h>

#include <utility>

#include "common/system_error.h"
#include "common/warning.h"
#include "common/wide_text.h"
#include "engines/webview2/loader.h"
#include "engines/webview2/page_rules.h"
#include "engines/webview2/protected_keys.h"
#include "shell/app_scheme.h"
#include "shell/ipc/call_message.h"
#include "shell/print_policy.h"

namespace corvina::webview2 {
namespace {

// The app scheme's requests reach the handler through this filter; requests for other hosts of
// the scheme are answered "Not Found" there, as no other host exists.
constexpr const wchar_t* app_scheme_filter = L"corvina://*";

// A weak handle on a WebViewWindow for completions that may arrive after it is gone.
using Alive = std::weak_ptr<WebViewWindow*>;

// The main window declares zoom off, so the runtime's zoom by keys, wheel and pinch is off too.
// The PDF viewer, which runs in the runtime and gets no page script, loses its save buttons, and
// its print button as the shell's print policy says; its keys are refused with every other
// protected shortcut.
void apply_protection_settings(const ComPtr<ICoreWebView2Settings>& settings) {
  settings->put_is_zoom_control_enabled(FALSE);
  if (const auto with_pinch = settings.query<ICoreWebView2Settings5>()) {
    with_pinch->put_is_pinch_zoom_enabled(FALSE);
  }
  const bool print_button = shell::print_allowed(shell::PrintRequest::pdf_viewer);
  const auto hidden =
      static_cast<PdfToolbarItems>((print_button ? pdf_toolbar_none : pdf_toolbar_print) |
                                   pdf_toolbar_save | pdf_toolbar_save_as);
  const auto with_pdf_toolbar = settings.query<ICoreWebView2Settings7>();
  if (!with_pdf_toolbar || FAILED(with_pdf_toolbar->put_hidden_pdf_toolbar_items(hidden))) {
    warn(
        "the installed WebView2 Runtime cannot hide the PDF viewer's print and save buttons; "
        "update it from " +
        std::string(runtime_download_address));
  }
}

// The modifiers held now; while AcceleratorKeyPressed runs, those of its key.
KeyModifiers held_modifiers() {
  return {GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_MENU) < 0};
}

// Refuses the protected shortcuts, whichever frame has the focus: frames get no page script, so
// only the controller sees their keys before the runtime acts on them.
HRESULT refuse_protected_shortcut(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  UINT key = 0;
  if (args == nullptr || FAILED(args->get_virtual_key(&key))) return S_OK;
  if (is_protected_shortcut(key, held_modifiers())) args->put_handled(TRUE);
  return S_OK;
}

}  // namespace

Result<std::unique_ptr<WebViewWindow>> WebViewWindow::create(
    const shell::WindowSpec& spec, const std::vector<std::string>& page_scripts,
    const shell::AssetLookup& assets, shell::WindowReports& reports) {
  // The address is checked before anything is built, so a bad one opens no window.
  ComPtr<IUri> address;
  const HRESULT parsed =
      CreateUri(win32::to_wide(spec.url).c_str(), Uri_CREATE_CANONICALIZE, 0, address.out());
  if (FAILED(parsed)) {
    return hresult_error("invalid address '" + spec.url + "' for window '" + spec.label + "'",
                         parsed);
  }

  std::unique_ptr<WebViewWindow> self(new WebViewWindow(spec, assets, reports));
  WebViewWindow* raw = self.get();
  NativeWindowEvents native_events;
  native_events.resized = [raw](const RECT& client) {
    if (raw->controller_) raw->controller_->put_bounds(client);
  };
  // The runtime places its own pop-ups, such as a select's list, from the parent's position.
  native_events.moved = [raw] {
    if (raw->controller_) raw->controller_->notify_parent_window_position_changed();
  };
  native_events.focused = [raw] {
    if (raw->controller_) raw->controller_->move_focus(MoveFocusReason::programmatic);
  };
  native_events.timer = [raw](UINT_PTR id) {
    if (raw->recovery_) raw->recovery_->timer_ran_out(id);
  };
  native_events.network_changed = [raw] {
    if (raw->recovery_) raw->recovery_->network_changed();
  };
  native_events.destroyed = [raw] { raw->destroyed(); };
  auto native = NativeWindow::create(spec, std::move(native_events));
  if (!native) return native.error();
  self->native_ = std::move(native).value();

  // In the shell's order, each in top-level documents only.
  std::vector<std::wstring> scripts;
  scripts.reserve(page_scripts.size());
  for (const auto& script : page_scripts) {
    scripts.push_back(win32::to_wide(top_level_only(script)));
  }
  LoadRecoveryEvents recovery_events;
  recovery_events.web_view_gone = [raw] { raw->replace_web_view(); };
  recovery_events.failed = [raw](Error error) { raw->fail_with(std::move(error)); };
  self->recovery_ = std::make_unique<LoadRecovery>(self->native_->handle(), std::move(scripts),
                                                   spec.url, std::move(recovery_events));
  return self;
}

WebViewWindow::WebViewWindow(const shell::WindowSpec& spec, const shell::AssetLookup& assets,
                             shell::WindowReports& reports)
    : spec_(spec), assets_(assets), reports_(reports) {}

WebViewWindow::~WebViewWindow() {
  // An unanswered download is cancelled, and an open question answered "no", while the web view
  // is still there to hear it.
  download_prompt_.reset();
  script_dialogs_.reset();
  full_screen_.reset();
  recovery_.reset();
  // Closing releases every handler the runtime holds, so none of them calls back into this
  // object afterwards.
  if (controller_) controller_->close();
}

void WebViewWindow::attach(ICoreWebView2Environment* environment) {
  environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
  const Alive alive = self_;
  auto created = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [alive](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        const auto self = alive.lock();
        return self ? (*self)->controller_created(result, controller) : S_OK;
      });
  const HRESULT started =
      environment_->create_core_web_view2_controller(native_->handle(), created.get());
  if (FAILED(started)) {
    fail_with(hresult_error("cannot create the web view of window '" + spec_.label + "'", started));
  }
}

HRESULT WebViewWindow::controller_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || controller == nullptr) {
    fail_with(hresult_error("cannot create the web view of window '" + spec_.label + "'",
                            FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::share(controller);
  if (auto configured = configure(); !configured) fail_with(configured.error());
  return S_OK;
}

Result<void> WebViewWindow::configure() {
  if (FAILED(controller_->get_core_web_view2(web_view_.out())) || !web_view_) {
    return fail("the web view of window '" + spec_.label + "' is missing");
  }
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(web_view_->get_settings(settings.out())) || !settings) {
    return fail("cannot read the web view's settings");
  }
  // As on Linux: no inspector and no engine menu, which would offer inspection, saving and
  // copying. The bridge needs the message channel.
  settings->put_are_dev_tools_enabled(FALSE);
  settings->put_are_default_context_menus_enabled(FALSE);
  settings->put_is_web_message_enabled(TRUE);
  apply_protection_settings(settings);
  // Set before the first navigation, so the very first request carries it.
  if (!spec_.user_agent.empty()) {
    const auto with_user_agent = settings.query<ICoreWebView2Settings2>();
    if (!with_user_agent ||
        FAILED(with_user_agent->put_user_agent(win32::to_wide(spec_.user_agent).c_str()))) {
      return fail("the installed WebView2 Runtime cannot set the user agent; update it from " +
                  std::string(runtime_download_address));
    }
  }

  const Alive alive = self_;
  EventToken token;
  auto on_message = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self ? (*self)->message_received(args) : S_OK;
      });
  // New windows open nothing: a pop-up of the engine's own would show the platform outside the
  // protected window, without its scripts and without the capture exclusion.
  auto on_new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
        return args->put_handled(TRUE);
      });
  // A new top-level document; answers for calls of the one before never reach it.
  auto on_content = make_callback<ICoreWebView2ContentLoadingEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
        if (const auto self = alive.lock()) ++(*self)->document_;
        return S_OK;
      });
  auto on_resource = make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self ? (*self)->resource_requested(args) : S_OK;
      });
  auto on_key = make_callback<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      [alive](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        // Escape leaves full screen before the page or the runtime sees it.
        const auto self = alive.lock();
        if (self && (*self)->full_screen_ && (*self)->full_screen_->take_escape(args)) return S_OK;
        return refuse_protected_shortcut(args);
      });
  if (FAILED(controller_->add_accelerator_key_pressed(on_key.get(), &token))) {
    return fail("cannot watch the keys of window '" + spec_.label + "'");
  }
  if (FAILED(web_view_->add_web_message_received(on_message.get(), &token)) ||
      FAILED(web_view_->add_content_loading(on_content.get(), &token)) ||
      FAILED(web_view_->add_new_window_requested(on_new_window.get(), &token)) ||
      FAILED(web_view_->add_web_resource_requested(on_resource.get(), &token)) ||
      FAILED(web_view_->add_web_resource_requested_filter(app_scheme_filter,
                                                          WebResourceContext::all))) {
    return fail("cannot connect the command bridge of window '" + spec_.label + "'");
  }

  auto on_navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self ? (*self)->navigation_starting(args) : S_OK;
      });
  if (FAILED(web_view_->add_navigation_starting(on_navigation.get(), &token))) {
    return fail("cannot watch the navigations of window '" + spec_.label + "'");
  }

  auto prompt = DownloadPrompt::create(web_view_.get());
  if (!prompt) return prompt.error();
  download_prompt_ = std::move(prompt).value();
  download_prompt_->refuse_while([this] { return recovery_->refuses_downloads(); });
  auto dialogs = ScriptDialogs::create(native_->handle(), web_view_.get());
  if (!dialogs) return dialogs.error();
  script_dialogs_ = std::move(dialogs).value();
  auto full_screen = FullScreen::create(*native_, web_view_.get());
  if (!full_screen) return full_screen.error();
  full_screen_ = std::move(full_screen).value();

  // The scripts are applied asynchronously, so the navigation waits for all of them.
  return recovery_->attach(web_view_.get(), [alive] {
    const auto self = alive.lock();
    if (!self) return;
    WebViewWindow& window = **self;
    if (!std::exchange(window.replacing_, false)) {
      window.navigate();
      return;
    }
    window.show_web_view();
    window.recovery_->web_view_replaced();
  });
}

void WebViewWindow::replace_web_view() {
  download_prompt_.reset();
  recovery_->detach();
  if (controller_) std::exchange(controller_, nullptr)->close();
  web_view_.reset();
  // Documents of the web view that ended are gone with it.
  ++document_;
  first_navigation_ = true;
  replacing_ = true;
  attach(environment_.get());
}

void WebViewWindow::show_web_view() {
  controller_->put_bounds(native_->client_bounds());
  controller_->put_is_visible(TRUE);
  if (spec_.focused) controller_->move_focus(MoveFocusReason::programmatic);
}

void WebViewWindow::navigate() {
  // The window shows only now that its web view is ready, so a run that fails before shows none.
  native_->show();
  show_web_view();
  const HRESULT started = web_view_->navigate(win32::to_wide(spec_.url).c_str());
  if (FAILED(started)) {
    fail_with(
        hresult_error("cannot open '" + spec_.url + "' in window '" + spec_.label + "'", started));
  }
}

HRESULT WebViewWindow::message_received(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // Calls arrive as text; anything else a page posts is not a call.
  CoTaskString text;
  if (args == nullptr || FAILED(args->try_get_web_message_as_string(text.out()))) return S_OK;
  // A call above the bridge's limit is refused before it is converted; a UTF-16 unit is never
  // more than its UTF-8 bytes, and the reader checks the bytes of what passes. The answer comes
  // from the call's start alone.
  const shell::CallRoute route{document_, 0};
  if (text.view().size() > shell::ipc::max_call_bytes) {
    reports_.oversized_call(
        spec_.label, route,
        win32::to_utf8(text.view().substr(0, shell::ipc::call_id_prefix_bytes)));
    return S_OK;
  }
  // Who called is the engine's word: the address of the document that posted the message (the
  // runtime raises this event for top-level documents only) and the view's own address.
  CoTaskString document;
  CoTaskString view;
  args->get_source(document.out());
  web_view_->get_source(view.out());
  reports_.call(spec_.label,
                shell::CallFacts{route, origin_of(win32::to_utf8(document.view())),
                                 win32::to_utf8(view.view())},
                win32::to_utf8(text.view()));
  return S_OK;
}

HRESULT WebViewWindow::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  CoTaskString target;
  if (args == nullptr || FAILED(args->get_uri(target.out()))) return S_OK;
  // The first navigation is the window's own load of its address, with no document before it.
  std::string source;
  if (!std::exchange(first_navigation_, false)) {
    CoTaskString current;
    web_view_->get_source(current.out());
    source = win32::to_utf8(current.view());
  }
  if (!shell::navigation_allowed(source, win32::to_utf8(target.view()))) {
    args->put_cancel(TRUE);
    return S_OK;
  }
  if (recovery_) recovery_->navigation_starting(args);
  return S_OK;
}

HRESULT WebViewWindow::resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoTaskString uri;
  if (args == nullptr || FAILED(args->get_request(request.out())) || !request ||
      FAILED(request->get_uri(uri.out()))) {
    return S_OK;
  }
  const shell::AppResponse answer =
      shell::respond_to_app_request(win32::to_utf8(uri.view()), assets_);
  auto content = ComPtr<IStream>::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
  const std::wstring headers = L"Content-Type: " + win32::to_wide(answer.content_type);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (!content || FAILED(environment_->create_web_resource_response(
                      content.get(), answer.status, win32::to_wide(answer.reason).c_str(),
                      headers.c_str(), response.out()))) {
    return S_OK;
  }
  return args->put_response(response.get());
}

void WebViewWindow::post_answer(const shell::CallRoute&, const std::string& answer) {
  // The message goes to the document the view shows, which the shell checked is the caller.
  if (web_view_) web_view_->post_web_message_as_string(win32::to_wide(answer).c_str());
}

void WebViewWindow::fail_with(Error error) {
  if (failed_) return;
  failed_ = true;
  reports_.failed(std::move(error));
}

void WebViewWindow::destroyed() {
  download_prompt_.reset();
  script_dialogs_.reset();
  full_screen_.reset();
  recovery_.reset();
  if (controller_) std::exchange(controller_, nullptr)->close();
  web_view_.reset();
  // The shell releases this object when told, so the report goes from local copies and nothing
  // touches the object afterwards.
  shell::WindowReports& reports = reports_;
  const std::string label = spec_.label;
  reports.closed(label);
}

}  // namespace corvina::webview2
