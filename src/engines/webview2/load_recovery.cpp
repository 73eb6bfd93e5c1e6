#include "engines/webview2/load_recovery.h"

#include <utility>

#include "common/system_error.h"
#include "common/warning.h"
#include "common/wide_text.h"
#include "engines/webview2/load_failure.h"

namespace corvina::webview2 {

namespace recovery = shell::recovery;

namespace {

constexpr UINT_PTR retry_timer_id = 0x5201;
constexpr UINT_PTR deadline_timer_id = 0x5202;

// Marks the shell's page as trying again; the check keeps it off any other document. The
// runtime keeps showing a document until the next one replaces it, so the mark stays in view
// for the whole try.
constexpr const wchar_t* show_retrying =
    L"(() => { const root = document.documentElement;"
    L" if (root.hasAttribute('data-next-try')) root.classList.add('retrying'); })();";

using Alive = std::weak_ptr<LoadRecovery*>;

}  // namespace

LoadRecovery::LoadRecovery(HWND window, std::vector<std::wstring> page_scripts,
                           std::string_view platform_address, LoadRecoveryEvents events)
    : window_(window),
      page_scripts_(std::move(page_scripts)),
      events_(std::move(events)),
      machine_(platform_address,
               [this](const recovery::RecoveryAction& action) { carry_out(action); }) {}

LoadRecovery::~LoadRecovery() {
  detach();
  stop_timer(retry_timer_id);
  stop_timer(deadline_timer_id);
}

Result<void> LoadRecovery::attach(ICoreWebView2* web_view, OnceFunction<void()> ready) {
  web_view_ = ComPtr<ICoreWebView2>::share(web_view);
  navigation_.reset();
  const Alive alive = self_;
  EventToken token;
  auto on_content = make_callback<ICoreWebView2ContentLoadingEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self && args != nullptr ? (*self)->content_loading(args) : S_OK;
      });
  if (FAILED(web_view_->add_content_loading(on_content.get(), &token))) {
    return fail("cannot watch the documents of the web view");
  }
  tokens_.push_back(token);
  auto on_completed = make_callback<ICoreWebView2NavigationCompletedEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self && args != nullptr ? (*self)->navigation_completed(args) : S_OK;
      });
  if (FAILED(web_view_->add_navigation_completed(on_completed.get(), &token))) {
    return fail("cannot watch the navigations of the web view");
  }
  tokens_.push_back(token);
  auto on_failed = make_callback<ICoreWebView2ProcessFailedEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self && args != nullptr ? (*self)->process_failed(args) : S_OK;
      });
  if (FAILED(web_view_->add_process_failed(on_failed.get(), &token))) {
    return fail("cannot watch the processes of the web view");
  }
  tokens_.push_back(token);

  // A certificate that cannot be verified is never offered to be accepted anyway: the navigation
  // fails, and the shell's page says the connection is not secure. A runtime without the event
  // shows its own warning page, which offers no way on either.
  if (const auto with_certificates = web_view_.query<ICoreWebView2_14>()) {
    auto on_certificate = make_callback<ICoreWebView2ServerCertificateErrorDetectedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
          return args != nullptr ? args->put_action(ServerCertificateErrorAction::cancel) : S_OK;
        });
    if (FAILED(with_certificates->add_server_certificate_error_detected(on_certificate.get(),
                                                                        &certificate_token_))) {
      warn("cannot answer the web view's certificate errors; its own warning page shows them");
    }
  }

  // A web view made while the shell's page is shown starts without the scripts, as the page
  // did; the next load puts them back.
  if (machine_.state().scripts_removed) {
    std::move(ready)();
    return {};
  }
  when_scripts_ready_ = std::move(ready);
  add_scripts();
  return {};
}

void LoadRecovery::detach() {
  network_watch_.reset();
  if (!web_view_) return;
  // The tokens in the order attach() got them.
  if (tokens_.size() > 0) web_view_->remove_content_loading(tokens_[0]);
  if (tokens_.size() > 1) web_view_->remove_navigation_completed(tokens_[1]);
  if (tokens_.size() > 2) web_view_->remove_process_failed(tokens_[2]);
  tokens_.clear();
  if (certificate_token_.value != 0) {
    if (const auto with_certificates = web_view_.query<ICoreWebView2_14>()) {
      with_certificates->remove_server_certificate_error_detected(certificate_token_);
    }
    certificate_token_ = {};
  }
  web_view_.reset();
  script_ids_.clear();
  scripts_pending_ = 0;
  ++script_generation_;
  waiting_load_.reset();
  marking_ = false;
  navigation_.reset();
}

void LoadRecovery::add_scripts() {
  const unsigned generation = ++script_generation_;
  script_ids_.assign(page_scripts_.size(), std::wstring());
  scripts_pending_ = page_scripts_.size();
  const Alive alive = self_;
  for (std::size_t index = 0; index < page_scripts_.size(); ++index) {
    auto added = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [alive, generation, index](HRESULT result, LPCWSTR id) -> HRESULT {
          if (const auto self = alive.lock()) (*self)->script_added(generation, index, result, id);
          return S_OK;
        });
    const HRESULT queued = web_view_->add_script_to_execute_on_document_created(
        page_scripts_[index].c_str(), added.get());
    if (FAILED(queued)) {
      fail_with(hresult_error("cannot add a page script", queued));
      return;
    }
  }
  if (scripts_pending_ == 0) {
    if (auto ready = std::exchange(when_scripts_ready_, nullptr)) std::move(ready)();
    navigate_when_ready();
  }
}

void LoadRecovery::script_added(unsigned generation, std::size_t index, HRESULT result,
                                LPCWSTR id) {
  if (FAILED(result)) {
    fail_with(hresult_error("cannot add a page script", result));
    return;
  }
  if (generation != script_generation_) {
    // Added for a document that is no longer to get it: the shell's page came in between.
    if (web_view_ && id != nullptr) web_view_->remove_script_to_execute_on_document_created(id);
    return;
  }
  script_ids_[index] = id != nullptr ? id : L"";
  if (scripts_pending_ > 0 && --scripts_pending_ == 0) {
    if (auto ready = std::exchange(when_scripts_ready_, nullptr)) std::move(ready)();
    navigate_when_ready();
  }
}

void LoadRecovery::remove_scripts() {
  for (const auto& id : script_ids_) {
    if (!id.empty()) web_view_->remove_script_to_execute_on_document_created(id.c_str());
  }
  script_ids_.clear();
  scripts_pending_ = 0;
  // Scripts still on their way are taken out as their answers come.
  ++script_generation_;
}

void LoadRecovery::navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  CoTaskString uri;
  UINT64 id = 0;
  BOOL redirected = FALSE;
  if (args == nullptr || FAILED(args->get_uri(uri.out())) || FAILED(args->get_navigation_id(&id))) {
    return;
  }
  args->get_is_redirected(&redirected);
  if (!redirected && recovery::shows_shell_page(machine_.state()) && is_reload(args, uri.view())) {
    // The page asks for another try as a reload of itself; the try loads the address it stands
    // for, not the page.
    args->put_cancel(TRUE);
    machine_.report(recovery::RetryRequested{});
    return;
  }
  navigation_ = id;
  navigation_address_ = uri.view();
  document_came_ = false;
  if (!redirected) machine_.report(recovery::LoadStarted{win32::to_utf8(uri.view())});
}

bool LoadRecovery::is_reload(ICoreWebView2NavigationStartingEventArgs* args,
                             std::wstring_view uri) const {
  const auto with_kind = ComPtr<ICoreWebView2NavigationStartingEventArgs>::share(args)
                             .query<ICoreWebView2NavigationStartingEventArgs3>();
  NavigationKind kind{};
  if (with_kind && SUCCEEDED(with_kind->get_navigation_kind(&kind))) {
    return kind == NavigationKind::reload;
  }
  // An older runtime does not say; a navigation to the page's own address is its reload.
  CoTaskString current;
  return web_view_ && SUCCEEDED(web_view_->get_source(current.out())) && current.view() == uri;
}

HRESULT LoadRecovery::content_loading(ICoreWebView2ContentLoadingEventArgs* args) {
  UINT64 id = 0;
  BOOL error_page = FALSE;
  if (FAILED(args->get_navigation_id(&id)) || navigation_ != id) return S_OK;
  // The runtime's own error page is no document of the load; its failure follows.
  if (SUCCEEDED(args->get_is_error_page(&error_page)) && error_page) return S_OK;
  document_came_ = true;
  machine_.report(recovery::LoadCommitted{});
  return S_OK;
}

HRESULT LoadRecovery::navigation_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  BOOL success = FALSE;
  // A navigation that another one replaced reports its end after the next one began.
  if (FAILED(args->get_navigation_id(&id)) || navigation_ != id) return S_OK;
  navigation_.reset();
  if (FAILED(args->get_is_success(&success))) return S_OK;
  if (success) {
    if (!document_came_) machine_.report(recovery::LoadEndedWithoutDocument{});
    return S_OK;
  }
  WebErrorStatus status = WebErrorStatus::unknown;
  args->get_web_error_status(&status);
  machine_.report(failed_navigation_event(status, win32::to_utf8(navigation_address_)));
  return S_OK;
}

HRESULT LoadRecovery::process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  ProcessFailedKind kind{};
  if (FAILED(args->get_process_failed_kind(&kind))) return S_OK;
  switch (kind) {
    case ProcessFailedKind::render_process_exited:
    case ProcessFailedKind::render_process_unresponsive:
      // Ended or hanging, the page is gone either way: the window loads it again.
      machine_.report(recovery::ProcessEnded{std::chrono::steady_clock::now()});
      break;
    case ProcessFailedKind::browser_process_exited: {
      // The whole web view is gone; the window makes a new one, then the page loads again. A
      // copy, since the callback detaches this object from the web view that calls it.
      auto gone = events_.web_view_gone;
      if (gone) gone();
      break;
    }
    default:
      // A frame's process, or one the page does not run in: the runtime recovers by itself.
      break;
  }
  return S_OK;
}

void LoadRecovery::web_view_replaced() {
  machine_.report(recovery::ProcessEnded{std::chrono::steady_clock::now()});
}

bool LoadRecovery::refuses_downloads() const {
  return !recovery::takes_top_level_downloads(machine_.state());
}

void LoadRecovery::timer_ran_out(UINT_PTR id) {
  if (id != retry_timer_id && id != deadline_timer_id) return;
  // The system repeats a timer until it is killed; each of these runs out once.
  KillTimer(window_, id);
  if (id == retry_timer_id && machine_.state().retry_timer)
    machine_.report(recovery::RetryPauseElapsed{});
  if (id == deadline_timer_id && machine_.state().deadline)
    machine_.report(recovery::TryDeadlinePassed{});
}

void LoadRecovery::network_changed() {
  if (network_watch_) machine_.report(recovery::NetworkBack{});
}

void LoadRecovery::carry_out(const recovery::RecoveryAction& action) {
  if (const auto* show = std::get_if<recovery::ShowPage>(&action)) {
    ++loads_;
    waiting_load_.reset();
    if (web_view_)
      web_view_->navigate_to_string(win32::to_wide(recovery::page_html(show->page)).c_str());
  } else if (std::holds_alternative<recovery::RemovePageScripts>(action)) {
    if (web_view_) remove_scripts();
  } else if (std::holds_alternative<recovery::RestorePageScripts>(action)) {
    if (web_view_) add_scripts();
  } else if (const auto* load_action = std::get_if<recovery::Load>(&action)) {
    load(*load_action);
  } else if (const auto* timer = std::get_if<recovery::StartRetryTimer>(&action)) {
    start_timer(retry_timer_id, timer->pause);
  } else if (std::holds_alternative<recovery::StopRetryTimer>(action)) {
    stop_timer(retry_timer_id);
  } else if (const auto* deadline = std::get_if<recovery::StartTryDeadline>(&action)) {
    start_timer(deadline_timer_id, deadline->limit);
  } else if (std::holds_alternative<recovery::StopTryDeadline>(action)) {
    stop_timer(deadline_timer_id);
  } else if (std::holds_alternative<recovery::WatchNetwork>(action)) {
    if (!network_watch_) {
      auto watch = NetworkWatch::start(window_);
      // Without the system's reports the page still tries on its schedule.
      if (watch)
        network_watch_ = std::move(watch).value();
      else
        warn(watch.error().message);
    }
  } else if (std::holds_alternative<recovery::UnwatchNetwork>(action)) {
    network_watch_.reset();
  }
}

void LoadRecovery::load(const recovery::Load& load) {
  const unsigned this_load = ++loads_;
  waiting_load_ = win32::to_wide(load.address);
  marking_ = false;
  if (load.mark_page && web_view_) {
    const Alive alive = self_;
    auto marked = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
        [alive, this_load](HRESULT, LPCWSTR) -> HRESULT {
          const auto self = alive.lock();
          // A mark that fails still loads; a newer load or page leaves this one behind.
          if (self && (*self)->loads_ == this_load) {
            (*self)->marking_ = false;
            (*self)->navigate_when_ready();
          }
          return S_OK;
        });
    if (SUCCEEDED(web_view_->execute_script(show_retrying, marked.get()))) marking_ = true;
  }
  navigate_when_ready();
}

void LoadRecovery::navigate_when_ready() {
  if (!web_view_ || !waiting_load_ || marking_ || scripts_pending_ > 0) return;
  const std::wstring address = *std::exchange(waiting_load_, std::nullopt);
  const HRESULT started = web_view_->navigate(address.c_str());
  // The deadline runs, so a navigation the runtime refuses ends on the shell's page too.
  if (FAILED(started)) warn("cannot load '" + win32::to_utf8(address) + "'");
}

void LoadRecovery::start_timer(UINT_PTR id, std::chrono::seconds after) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(after).count();
  SetTimer(window_, id, static_cast<UINT>(milliseconds), nullptr);
}

void LoadRecovery::stop_timer(UINT_PTR id) { KillTimer(window_, id); }

void LoadRecovery::fail_with(Error error) {
  auto failed = events_.failed;
  if (failed) failed(std::move(error));
}

}  // namespace corvina::webview2
