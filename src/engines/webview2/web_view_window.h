// One main window with one WebView2 web view in it: the scripts every document gets, the bridge's
// message channel, whose calls go to the shell with what the engine says of the calling document
// and whose answers go to the document shown, which the window counts, the app scheme, which remote
// documents cannot navigate to, blocked pop-ups, downloads that ask first, the page's dialogs shown
// with the host only, full screen with its way out, and the shell's recovery from a platform it
// cannot reach and from a page process that ended.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "engines/webview2/com.h"
#include "engines/webview2/download_prompt.h"
#include "engines/webview2/fullscreen.h"
#include "engines/webview2/load_recovery.h"
#include "engines/webview2/native_window.h"
#include "engines/webview2/script_dialogs.h"
#include "engines/webview2/webview2_api.h"
#include "shell/app.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/engine.h"

namespace corvina::webview2 {

// Owns the native window, the controller and the web view. Used on the UI thread only. Calls,
// a web view that cannot be made and the window's end go to the shell's reports.
class WebViewWindow final : public shell::EngineWindow {
 public:
  // Checks the address, then opens the native window; the web view follows with attach().
  // `page_scripts` run in every top-level document, in order; `assets` (the embedded files of the
  // app scheme) and `reports` outlive the window.
  static Result<std::unique_ptr<WebViewWindow>> create(const shell::WindowSpec& spec,
                                                       const std::vector<std::string>& page_scripts,
                                                       const shell::AssetLookup& assets,
                                                       shell::WindowReports& reports);
  ~WebViewWindow() override;
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  // Creates the web view in the window from `environment`. Scripts, settings and handlers are in
  // place before the first navigation starts.
  void attach(ICoreWebView2Environment* environment);
  // The environment for the web view could not be made; the run ends with `error`.
  void environment_failed(Error error) { fail_with(std::move(error)); }
  // A handle that finds this object expired once it is gone.
  std::weak_ptr<WebViewWindow*> alive() const { return self_; }

  std::uint64_t current_document() const override { return document_; }
  void post_answer(const shell::CallRoute& route, const std::string& answer) override;
  shell::builtins::WindowState state() const override { return native_->state(); }
  void toggle_maximize() override { native_->toggle_maximize(); }

 private:
  WebViewWindow(const shell::WindowSpec& spec, const shell::AssetLookup& assets,
                shell::WindowReports& reports);
  HRESULT controller_created(HRESULT result, ICoreWebView2Controller* controller);
  Result<void> configure();
  void show_web_view();
  void navigate();
  // The runtime's browser process ended: a new web view in the same window takes over.
  void replace_web_view();
  HRESULT message_received(ICoreWebView2WebMessageReceivedEventArgs* args);
  // Refuses a remote document's navigation to the app scheme (shell::navigation_allowed).
  HRESULT navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  void fail_with(Error error);
  void destroyed();

  shell::WindowSpec spec_;
  const shell::AssetLookup& assets_;
  shell::WindowReports& reports_;
  // The top-level documents that began to load so far, in this web view and those before it.
  std::uint64_t document_ = 0;
  std::unique_ptr<NativeWindow> native_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  std::unique_ptr<DownloadPrompt> download_prompt_;
  std::unique_ptr<ScriptDialogs> script_dialogs_;
  std::unique_ptr<FullScreen> full_screen_;
  std::unique_ptr<LoadRecovery> recovery_;
  bool replacing_ = false;
  bool failed_ = false;
  bool first_navigation_ = true;
  // Completions the runtime delivers after this object is gone find it expired.
  std::shared_ptr<WebViewWindow*> self_ = std::make_shared<WebViewWindow*>(this);
};

}  // namespace corvina::webview2
