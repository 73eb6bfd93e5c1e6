// The WebView2 backend: the Win32 message loop on the UI thread, the WebView2 environment made
// through the run-time loader, the windows, and the hop of every answer back to the UI thread.
#include "engines/webview2/backend.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "common/system_error.h"
#include "common/wide_text.h"
#include "engines/webview2/com.h"
#include "engines/webview2/dpi_functions.h"
#include "engines/webview2/environment_options.h"
#include "engines/webview2/loader.h"
#include "engines/webview2/native_window.h"
#include "engines/webview2/page_rules.h"
#include "engines/webview2/script_dialogs.h"
#include "engines/webview2/system_opener.h"
#include "engines/webview2/ui_queue.h"
#include "engines/webview2/web_view_window.h"
#include "shell/app_scheme.h"
#include "shell/ipc/call_message.h"
#include "shell/window_registry.h"

namespace corvina::webview2 {
namespace {

// The COM apartment of the UI thread, which WebView2 requires to be single-threaded. Entered
// for the backend's life; move-only.
class ComApartment {
 public:
  static Result<ComApartment> enter() {
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(entered)) {
      return hresult_error("cannot prepare the UI thread for WebView2", entered);
    }
    return ComApartment();
  }
  ComApartment(ComApartment&& other) noexcept : entered_(std::exchange(other.entered_, false)) {}
  ComApartment& operator=(ComApartment&&) = delete;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  ComApartment() = default;
  bool entered_ = true;
};

// The web view's data folder: the user's local application data, under the app's identifier.
Result<std::wstring> web_view_data_folder(std::string_view identifier) {
  CoTaskString local;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, local.out());
  if (FAILED(found) || local.view().empty()) {
    return hresult_error("cannot find the local application data folder", found);
  }
  return std::wstring(local.view()) + L"\\" + win32::to_wide(identifier);
}

// The failure of work that the system would not hand to the UI thread.
Error ui_thread_overloaded() {
  return Error{"the answer could not reach the window: its message queue is full",
               ErrorSource::win32, ERROR_NOT_ENOUGH_QUOTA};
}

Error environment_error(HRESULT code) {
  return Error{environment_failure_text(code, win32_error_text(static_cast<unsigned long>(code))),
               ErrorSource::hresult, code};
}

class WebView2Backend final : public shell::Backend,
                              public shell::AppHandle,
                              public shell::EventLoop {
 public:
  ~WebView2Backend() override {
    // The windows first: their web views belong to the environment, which belongs to the loader.
    windows_.clear();
    environment_.reset();
  }

  Result<void> init(const shell::ShellConfig& config,
                    std::vector<std::string> plugin_scripts) override {
    // An older Windows than the client needs ends here, before anything else is set up.
    if (const auto& dpi = dpi_functions(); !dpi) return dpi.error();
    auto apartment = ComApartment::enter();
    if (!apartment) return apartment.error();
    apartment_.emplace(std::move(apartment).value());
    enable_per_monitor_dpi_awareness();

    // A missing loader ends the start-up here, before any window exists.
    auto loader = Loader::load();
    if (!loader) return loader.error();
    loader_.emplace(std::move(loader).value());
    auto data_folder = web_view_data_folder(config.identifier);
    if (!data_folder) return data_folder.error();
    data_folder_ = std::move(data_folder).value();
    if (auto queue = queue_.create(); !queue) return queue;

    setup_.scripts = {bridge_page_script()};
    for (auto& script : plugin_scripts) setup_.scripts.push_back(std::move(script));
    setup_.assets = config.assets;
    return {};
  }

  shell::builtins::WindowControl& windows() override { return windows_; }

  shell::opener::SystemOpener system_opener() const override { return webview2::system_opener(); }

  Result<void> run(shell::Bridge& bridge,
                   std::function<Result<void>(shell::AppHandle&)> on_ready) override {
    bridge_ = &bridge;
    on_ready_ = std::move(on_ready);
    // The first message of the loop, so the hook runs before any other event is delivered.
    if (!queue_.post([this] { ready(); })) {
      return win32_error("cannot start the UI thread's message loop", GetLastError());
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (!route_dialog_message(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      queue_.run_refused();
    }
    bridge_ = nullptr;
    return result_;
  }

  Result<void> create_window(const shell::WindowSpec& spec) override {
    if (auto free = windows_.check_free(spec.label); !free) return free;
    if (!environment_requested_) {
      if (auto started = start_environment(spec.additional_browser_arguments); !started) {
        return started;
      }
    }
    WebViewWindowEvents events;
    events.call = [this](IncomingCall call) { deliver(std::move(call)); };
    events.failed = [this](Error error) { end_run(std::move(error)); };
    events.closed = [this, label = spec.label] { closed(label); };
    auto window = WebViewWindow::create(spec, setup_, std::move(events));
    if (!window) return window.error();
    WebViewWindow& opened = windows_.add(spec.label, std::move(window).value());
    if (environment_) opened.attach(environment_.get());
    return {};
  }

  void post(std::function<void()> work, std::function<void(Error)> refused) override {
    queue_.run_on_ui(std::move(work),
                     [refused = std::move(refused)] { refused(ui_thread_overloaded()); });
  }

 private:
  void ready() {
    if (auto done = on_ready_(*this); !done) end_run(done.error());
  }

  // Asks the loader for the environment. The browser arguments go into the options as well as
  // into the environment variable that start-up set.
  //
  // The app scheme is a custom scheme registration served by a filtered WebResourceRequested
  // handler (see WebViewWindow). Registration, because the runtime navigates to a scheme of its
  // own and raises WebResourceRequested for it only when it is registered; and because a
  // registered scheme with a host gives local pages the origin corvina://localhost and a secure
  // context, as on Linux, so one local-content rule (shell/app_scheme.h) serves both backends.
  // Serving from an http(s) host name instead would make local content a look-alike of a web
  // origin.
  Result<void> start_environment(const std::string& browser_arguments) {
    environment_requested_ = true;
    SchemeRegistration app;
    app.scheme = win32::to_wide(shell::app_scheme);
    app.treat_as_secure = true;
    app.has_authority_component = true;
    app.allowed_origins = {win32::to_wide(shell::local_origin)};
    auto options = make_environment_options(win32::to_wide(browser_arguments), {app});
    auto created = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
          environment_created(result, environment);
          return S_OK;
        });
    const HRESULT started =
        loader_->create_environment()(nullptr, data_folder_.c_str(), options.get(), created.get());
    if (FAILED(started)) return environment_error(started);
    return {};
  }

  void environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
      end_run(environment_error(FAILED(result) ? result : E_POINTER));
      return;
    }
    environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
    windows_.for_each([environment](WebViewWindow& window) { window.attach(environment); });
  }

  void deliver(IncomingCall incoming) {
    shell::ipc::CallMessage& message = incoming.message;
    const std::string label = incoming.caller.window_label;
    if (bridge_ == nullptr) {
      post_answer(label,
                  shell::ipc::answer_text(message.id, shell::Answer{shell::Answer::Kind::rejected,
                                                                    "the shell is shutting down"}));
      return;
    }
    // The sink may run on a worker: it carries only text to the UI thread, where the window is
    // looked up again, since the page may have gone meanwhile.
    // Where the system refuses the answer's message, the call is answered with a failure
    // instead, so that the page's promise does not wait for ever.
    shell::AnswerSink sink = [this, label, id = message.id](const shell::Answer& answer) {
      queue_.post_or(
          [this, label, text = shell::ipc::answer_text(id, answer)] { post_answer(label, text); },
          [this, label, id] {
            post_answer(label,
                        shell::ipc::answer_text(id, shell::Answer{shell::Answer::Kind::rejected,
                                                                  ui_thread_overloaded().message}));
          });
    };
    bridge_->dispatch(shell::Invocation{std::move(message.command), std::move(message.payload),
                                        std::move(incoming.caller),
                                        shell::Responder(std::move(sink))});
  }

  void post_answer(const std::string& label, const std::string& text) {
    if (WebViewWindow* window = windows_.find(label)) window->post_answer(text);
  }

  void closed(const std::string& label) {
    if (windows_.remove(label)) PostQuitMessage(0);
  }

  // Ends the loop with `error` as the run's result; the windows go with the backend. The first
  // error is the one reported.
  void end_run(Error error) {
    if (result_) result_ = std::move(error);
    PostQuitMessage(0);
  }

  // Declared in the order they are needed; they go in reverse: the windows and the environment
  // before the loader, everything before the apartment.
  std::optional<ComApartment> apartment_;
  std::optional<Loader> loader_;
  UiQueue queue_;
  std::wstring data_folder_;
  ShellSetup setup_;
  bool environment_requested_ = false;
  ComPtr<ICoreWebView2Environment> environment_;
  shell::WindowRegistry<WebViewWindow> windows_{*this};
  shell::Bridge* bridge_ = nullptr;
  std::function<Result<void>(shell::AppHandle&)> on_ready_;
  Result<void> result_;
};

}  // namespace

std::unique_ptr<shell::Backend> make_backend() { return std::make_unique<WebView2Backend>(); }

}  // namespace corvina::webview2
