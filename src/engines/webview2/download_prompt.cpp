#include "engines/webview2/download_prompt.h"

#include <memory>
#include <string>
#include <utility>

#include "common/system_error.h"
#include "common/warning.h"
#include "common/wide_text.h"
#include "shell/download_name.h"
#include "shell/page_host.h"

namespace corvina::webview2 {
namespace {

// What Show returns when the user closed the dialog without choosing, and what it is told to
// return when the client closes it.
const HRESULT dialog_cancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// Ends a download nobody answered for: nothing is saved.
void cancel(ICoreWebView2DownloadStartingEventArgs* args, ICoreWebView2Deferral* deferral) {
  args->put_cancel(TRUE);
  if (deferral != nullptr) deferral->complete();
}

// The user's Downloads folder, or empty to let the dialog choose.
std::wstring downloads_folder() {
  CoTaskString folder;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, folder.out()))) return {};
  return std::wstring(folder.view());
}

// The suggested name for the runtime's proposed path, reduced to its file name.
std::wstring suggested_name(ICoreWebView2DownloadStartingEventArgs* args) {
  CoTaskString proposed;
  args->get_result_file_path(proposed.out());
  return win32::to_wide(shell::save_name_suggestion(win32::to_utf8(proposed.view())));
}

// A save dialog with the title, the suggested name and the Downloads folder, or the failure to
// make one.
Result<ComPtr<IFileSaveDialog>> save_dialog(const std::wstring& title, const std::wstring& name) {
  ComPtr<IFileSaveDialog> dialog;
  const HRESULT created =
      CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                       reinterpret_cast<void**>(dialog.out()));
  if (FAILED(created) || !dialog) {
    return hresult_error("cannot open the save dialog", FAILED(created) ? created : E_POINTER);
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // The dialog itself asks before an existing file is replaced.
  dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                     FOS_NOCHANGEDIR);
  dialog->SetTitle(title.c_str());
  dialog->SetFileName(name.c_str());
  if (const std::wstring folder = downloads_folder(); !folder.empty()) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(item.out())))) {
      dialog->SetFolder(item.get());
    }
  }
  return dialog;
}

// The file the user chose in a dialog whose Show succeeded, or empty.
std::wstring chosen_path(IFileSaveDialog* dialog) {
  ComPtr<IShellItem> item;
  CoTaskString path;
  if (FAILED(dialog->GetResult(item.out())) || !item ||
      FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, path.out()))) {
    return {};
  }
  return std::wstring(path.view());
}

}  // namespace

Result<std::unique_ptr<DownloadPrompt>> DownloadPrompt::create(ICoreWebView2* web_view,
                                                               UiQueue::Poster poster) {
  std::unique_ptr<DownloadPrompt> prompt(new DownloadPrompt(poster));
  prompt->web_view_ = ComPtr<ICoreWebView2>::share(web_view);
  prompt->downloads_ = prompt->web_view_.query<ICoreWebView2_4>();
  if (!prompt->downloads_) {
    warn(
        "the installed WebView2 Runtime cannot ask before a download; it saves downloads "
        "without asking");
    return prompt;
  }
  if (auto queue = prompt->queue_.create(); !queue) return queue.error();
  if (auto watched = prompt->watch_documents(); !watched) return watched.error();
  const std::weak_ptr<DownloadPrompt*> alive = prompt->self_;
  auto handler = make_callback<ICoreWebView2DownloadStartingEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self && *self != nullptr && args != nullptr ? (*self)->download_starting(args)
                                                           : S_OK;
      });
  const HRESULT added =
      prompt->downloads_->add_download_starting(handler.get(), &prompt->download_token_);
  if (FAILED(added)) {
    // The window still opens: the platform matters more than the prompt, and the runtime's own
    // download handling is what a client without the prompt would have.
    warn(hresult_error("cannot watch the web view's downloads", added).message +
         "; downloads are saved without asking");
    prompt->downloads_.reset();
  }
  return prompt;
}

Result<void> DownloadPrompt::watch_documents() {
  const std::weak_ptr<DownloadPrompt*> alive = self_;
  // A navigation the user started in the page is the user acting there; navigations the client
  // starts count as the user's too, and each brings a new document anyway.
  auto on_navigation = make_callback<ICoreWebView2NavigationStartingEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        BOOL by_user = FALSE;
        if (self && *self != nullptr && args != nullptr &&
            SUCCEEDED(args->get_is_user_initiated(&by_user)) && by_user) {
          (*self)->policy_.report(shell::UserActed{});
        }
        return S_OK;
      });
  auto on_content = make_callback<ICoreWebView2ContentLoadingEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
        const auto self = alive.lock();
        if (self && *self != nullptr) (*self)->policy_.report(shell::NewDocument{});
        return S_OK;
      });
  const HRESULT navigations =
      web_view_->add_navigation_starting(on_navigation.get(), &navigation_token_);
  if (FAILED(navigations)) {
    return hresult_error("cannot watch the navigations for the download prompt", navigations);
  }
  const HRESULT documents = web_view_->add_content_loading(on_content.get(), &content_token_);
  if (FAILED(documents)) {
    return hresult_error("cannot watch the documents for the download prompt", documents);
  }
  return {};
}

DownloadPrompt::~DownloadPrompt() {
  *self_ = nullptr;
  if (downloads_ && download_token_.value != 0) {
    downloads_->remove_download_starting(download_token_);
  }
  if (navigation_token_.value != 0) web_view_->remove_navigation_starting(navigation_token_);
  if (content_token_.value != 0) web_view_->remove_content_loading(content_token_);
  // The window is going: an open question is a "no", answered now while the web view is still
  // there to hear it, and its dialog closes.
  carry_out(policy_.report(shell::WindowClosing{}));
}

HRESULT DownloadPrompt::download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  if (refused_ && refused_()) return args->put_cancel(TRUE);
  if (policy_.report(shell::DownloadReady{}) != shell::DownloadAction::ask) {
    return args->put_cancel(TRUE);
  }
  // The deferral holds the download until the user has answered; Handled keeps the runtime's
  // own download dialog away.
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->get_deferral(deferral.out())) || !deferral) {
    policy_.report(shell::QuestionFailed{});
    return args->put_cancel(TRUE);
  }
  args->put_handled(TRUE);
  asked_ = ComPtr<ICoreWebView2DownloadStartingEventArgs>::share(args);
  deferral_ = std::move(deferral);
  // Read now: by the time the dialog opens, the view may show another document.
  CoTaskString source;
  web_view_->get_source(source.out());
  asked_host_ = shell::page_host(win32::to_utf8(source.view()));
  // The dialog runs a message loop of its own, so it opens after the handler has returned.
  const std::weak_ptr<DownloadPrompt*> alive = self_;
  const bool posted = queue_.post([alive] {
    if (const auto self = alive.lock(); self && *self != nullptr) (*self)->ask();
  });
  // Nobody will be asked, so the download is cancelled now rather than held for ever.
  if (!posted) carry_out(policy_.report(shell::QuestionFailed{}));
  return S_OK;
}

void DownloadPrompt::ask() {
  if (!asked_) return;
  auto made = save_dialog(win32::to_wide(shell::save_dialog_title_from(asked_host_)),
                          suggested_name(asked_.get()));
  if (!made) {
    warn(made.error().message);
    carry_out(policy_.report(shell::QuestionFailed{}));
    return;
  }
  const ComPtr<IFileSaveDialog> dialog = std::move(made).value();
  dialog_ = dialog;
  const std::weak_ptr<DownloadPrompt*> alive = self_;
  // Without an owner the dialog disables no window of ours, and its message loop goes on
  // handling the main window's messages, its close button and Alt+F4 included.
  const HRESULT shown = dialog->Show(nullptr);
  // The window may have gone while the dialog was open, or closed the dialog itself; the
  // question was answered then.
  const auto still = alive.lock();
  if (!still || *still == nullptr || dialog_.get() != dialog.get()) return;
  dialog_.reset();
  if (FAILED(shown) && shown != dialog_cancelled) {
    warn(hresult_error("cannot show the save dialog", shown).message);
    carry_out(policy_.report(shell::QuestionFailed{}));
    return;
  }
  const std::wstring path = SUCCEEDED(shown) ? chosen_path(dialog.get()) : std::wstring();
  // The system's dialog tells its cancel button and its close button apart for nobody: both are
  // the same "no".
  const shell::SaveAnswer answer =
      path.empty() ? shell::SaveAnswer::closed : shell::SaveAnswer::accepted;
  carry_out(policy_.report(shell::QuestionAnswered{answer}), path);
}

void DownloadPrompt::carry_out(shell::DownloadAction action, const std::wstring& path) {
  switch (action) {
    case shell::DownloadAction::save:
      if (asked_) {
        asked_->put_result_file_path(path.c_str());
        deferral_->complete();
      }
      break;
    case shell::DownloadAction::cancel_all:
      if (dialog_) std::exchange(dialog_, nullptr)->Close(dialog_cancelled);
      [[fallthrough]];
    case shell::DownloadAction::cancel_asked:
    case shell::DownloadAction::close_question:
      if (asked_) cancel(asked_.get(), deferral_.get());
      break;
    case shell::DownloadAction::none:
    case shell::DownloadAction::ask:
    case shell::DownloadAction::cancel:
      return;
  }
  asked_.reset();
  deferral_.reset();
}

}  // namespace corvina::webview2
