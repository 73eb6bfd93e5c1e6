// The WebView2 side of the shell's recovery machine (shell/recovery/recovery_machine.h): turns
// the web view's reports into the machine's events and carries out its actions.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/once_function.h"
#include "common/result.h"
#include "engines/webview2/com.h"
#include "engines/webview2/network_watch.h"
#include "engines/webview2/webview2_api.h"
#include "shell/recovery/recovery_driver.h"

namespace corvina::webview2 {

struct LoadRecoveryEvents {
  // The runtime's browser process ended and took the web view with it; the window makes a new
  // one and attaches it.
  std::function<void()> web_view_gone;
  // A page script could not be added; the window cannot go on without it.
  std::function<void(Error error)> failed;
};

// Watches the web view of one window, and outlives it when the runtime's browser process ends.
// Owns the window's page scripts: they are in every document but the shell's pages, which
// NavigateToString shows with none of them (no bridge, no identification). Such a page's
// document is "about:blank", an origin the local-content rule never takes for the app's own.
// While the window shows no platform document, downloads are refused, so neither the start nor a
// try asks the user to save something. Used on the UI thread only.
class LoadRecovery {
 public:
  // `window` gets the timers and the network reports, which the window hands back through
  // timer_ran_out() and network_changed(). `page_scripts` in the order they are to run;
  // `platform_address` is the window's start address, whose host is the platform's.
  LoadRecovery(HWND window, std::vector<std::wstring> page_scripts,
               std::string_view platform_address, LoadRecoveryEvents events);
  ~LoadRecovery();
  LoadRecovery(const LoadRecovery&) = delete;
  LoadRecovery& operator=(const LoadRecovery&) = delete;

  // Watches `web_view` and adds every page script to it; `ready` runs once they are all in
  // force, before anything navigates.
  Result<void> attach(ICoreWebView2* web_view, OnceFunction<void()> ready);
  // The web view is closed or gone; nothing more is asked of it.
  void detach();

  // A top-level navigation that the window's own rules let through. A reload the shell's page
  // asks for is cancelled here and becomes the user's try.
  void navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  // The window made a new web view after its browser process ended, and it is ready.
  void web_view_replaced();
  // Whether a download the web view starts now must be cancelled.
  bool refuses_downloads() const;
  void timer_ran_out(UINT_PTR id);
  void network_changed();

 private:
  HRESULT content_loading(ICoreWebView2ContentLoadingEventArgs* args);
  HRESULT navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  bool is_reload(ICoreWebView2NavigationStartingEventArgs* args, std::wstring_view uri) const;

  // Hands `event` to the machine and carries out what it answers. Reports that come while
  // actions are carried out wait their turn.
  void carry_out(const shell::recovery::RecoveryAction& action);
  void add_scripts();
  void script_added(unsigned generation, std::size_t index, HRESULT result, LPCWSTR id);
  void remove_scripts();
  void load(const shell::recovery::Load& load);
  // Navigates to the waiting load once the scripts are in force and the page is marked.
  void navigate_when_ready();
  void start_timer(UINT_PTR id, std::chrono::seconds after);
  void stop_timer(UINT_PTR id);
  void fail_with(Error error);

  HWND window_;
  std::vector<std::wstring> page_scripts_;
  LoadRecoveryEvents events_;
  ComPtr<ICoreWebView2> web_view_;
  std::vector<EventToken> tokens_;
  EventToken certificate_token_;
  shell::recovery::RecoveryDriver machine_;

  // The ids the runtime gave the scripts in force, by their place; empty while being added.
  std::vector<std::wstring> script_ids_;
  std::size_t scripts_pending_ = 0;
  // Counts every set of scripts added, so an answer for a set since removed removes its script.
  unsigned script_generation_ = 0;
  OnceFunction<void()> when_scripts_ready_;

  // The load waiting for the scripts and the page's mark, and the count of loads, so a mark
  // that finishes after a newer load or page loads nothing.
  std::optional<std::wstring> waiting_load_;
  bool marking_ = false;
  unsigned loads_ = 0;

  // The top-level navigation under way: its id, the address it reached, whether its document
  // came.
  std::optional<UINT64> navigation_;
  std::wstring navigation_address_;
  bool document_came_ = false;

  std::unique_ptr<NetworkWatch> network_watch_;
  // Completions and reports that come after this object is gone find it expired.
  std::shared_ptr<LoadRecovery*> self_ = std::make_shared<LoadRecovery*>(this);
};

}  // namespace corvina::webview2
