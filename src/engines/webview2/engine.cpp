// The WebView2 engine: the Win32 message loop on the UI thread and its posting from any thread,
// the WebView2 environment made through the run-time loader, and the windows.
#include "engines/webview2/engine.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/system_error.h"
#include "common/wide_text.h"
#include "engines/webview2/com.h"
#include "engines/webview2/dpi_functions.h"
#include "engines/webview2/environment_options.h"
#include "engines/webview2/loader.h"
#include "engines/webview2/native_window.h"
#include "engines/webview2/page_rules.h"
#include "engines/webview2/script_dialogs.h"
#include "engines/webview2/ui_queue.h"
#include "engines/webview2/web_view_window.h"
#include "shell/app_scheme.h"

namespace corvina::webview2 {
namespace {

// The COM apartment of the UI thread, which WebView2 requires to be single-threaded. Entered
// for the engine's life; move-only.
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

Error environment_error(HRESULT code) {
  return Error{environment_failure_text(code, win32_error_text(static_cast<unsigned long>(code))),
               ErrorSource::hresult, code};
}

class WebView2Engine final : public shell::Engine, public shell::EventLoop {
 public:
  ~WebView2Engine() override {
    // The shell's windows are gone by now; the environment belongs to the loader.
    environment_.reset();
  }

  Result<void> init(const shell::ShellConfig& config) override {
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
    config_ = &config;
    return {};
  }

  shell::EventLoop& loop() override { return *this; }

  std::string bridge_transport() const override {
    return std::string(webview2::bridge_transport());
  }

  Result<std::unique_ptr<shell::EngineWindow>> open_window(const shell::WindowSpec& spec,
                                                           std::vector<std::string> page_scripts,
                                                           shell::WindowReports& reports) override {
    if (!environment_requested_) {
      if (auto started = start_environment(spec.additional_browser_arguments); !started) {
        return started.error();
      }
    }
    auto window = WebViewWindow::create(spec, page_scripts, config_->assets, reports);
    if (!window) return window.error();
    if (environment_) {
      window.value()->attach(environment_.get());
    } else {
      waiting_.push_back(window.value()->alive());
    }
    return std::unique_ptr<shell::EngineWindow>(std::move(window).value());
  }

  Result<void> run(OnceFunction<void()> on_start) override {
    // The first message of the loop, so that it runs before any other event is delivered.
    if (!queue_.post(std::move(on_start))) {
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
    return {};
  }

  void quit() override { PostQuitMessage(0); }

  void post(OnceFunction<void(Result<void>)> work) override { queue_.run_on_ui(std::move(work)); }

 private:
  // Asks the loader for the environment. The browser arguments go into the options as well as
  // into the environment variable that start-up set.
  //
  // The app scheme is a custom scheme registration served by a filtered WebResourceRequested
  // handler (see WebViewWindow). Registration, because the runtime navigates to a scheme of its
  // own and raises WebResourceRequested for it only when it is registered; and because a
  // registered scheme with a host gives local pages the origin corvina://localhost and a secure
  // context, as on Linux, so one local-content rule (shell/app_scheme.h) serves both engines.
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

  // Every window opened so far gets the environment, or its failure, which ends the run.
  void environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    const bool made = SUCCEEDED(result) && environment != nullptr;
    if (made) environment_ = ComPtr<ICoreWebView2Environment>::share(environment);
    for (const auto& waiting : std::exchange(waiting_, {})) {
      const auto window = waiting.lock();
      if (!window) continue;
      if (made) {
        (*window)->attach(environment);
      } else {
        (*window)->environment_failed(environment_error(FAILED(result) ? result : E_POINTER));
      }
    }
  }

  // Declared in the order they are needed; they go in reverse: the environment before the
  // loader, everything before the apartment.
  std::optional<ComApartment> apartment_;
  std::optional<Loader> loader_;
  UiQueue queue_;
  std::wstring data_folder_;
  const shell::ShellConfig* config_ = nullptr;
  bool environment_requested_ = false;
  ComPtr<ICoreWebView2Environment> environment_;
  // The windows opened before the environment came.
  std::vector<std::weak_ptr<WebViewWindow*>> waiting_;
};

}  // namespace

std::unique_ptr<shell::Engine> make_engine() { return std::make_unique<WebView2Engine>(); }

}  // namespace corvina::webview2
