// Downloads ask the user first: the runtime's default would save whatever a page starts into the
// Downloads folder without asking.
#pragma once

#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/result.h"
#include "engines/webview2/com.h"
#include "engines/webview2/ui_queue.h"
#include "engines/webview2/webview2_api.h"
#include "shell/download_policy.h"

namespace corvina::webview2 {

// Asks the user, with the system's save dialog titled with the host of the document that started
// the download, where to save each download that the web view starts, as the shell's download
// policy decides (shell/download_policy.h): one question at a time, and a document whose
// download the user refused gets none again until the user starts a navigation in the page or a
// new document comes. Nothing is written before the user accepts. The runtime reports a download
// only once its response has arrived, so no question waits for one. The dialog has no owner, so
// the main window stays enabled and can always be closed; an open question is then answered
// "no" and its dialog closed. Used on the UI thread only.
class DownloadPrompt {
 public:
  // Watches `web_view` for as long as this object lives. On a runtime too old to report
  // downloads, or one that refuses the watch, says so once and leaves downloads to the runtime.
  // `poster` hands the question to the UI thread's queue (tests make it refuse).
  static Result<std::unique_ptr<DownloadPrompt>> create(ICoreWebView2* web_view,
                                                        UiQueue::Poster poster = &PostMessageW);
  ~DownloadPrompt();
  DownloadPrompt(const DownloadPrompt&) = delete;
  DownloadPrompt& operator=(const DownloadPrompt&) = delete;

  // Downloads that start while `refused` holds are cancelled without a question.
  void refuse_while(std::function<bool()> refused) { refused_ = std::move(refused); }

 private:
  explicit DownloadPrompt(UiQueue::Poster poster) : queue_(poster) {}
  Result<void> watch_documents();
  HRESULT download_starting(ICoreWebView2DownloadStartingEventArgs* args);
  void ask();
  // Does what the policy answered for the download asked about; `path` is where an accepted
  // one goes.
  void carry_out(shell::DownloadAction action, const std::wstring& path = {});

  UiQueue queue_;
  ComPtr<ICoreWebView2> web_view_;
  ComPtr<ICoreWebView2_4> downloads_;
  EventToken download_token_;
  EventToken navigation_token_;
  EventToken content_token_;
  shell::DownloadPolicy policy_;
  // The download waiting for the user's answer, and the deferral that holds the runtime back.
  ComPtr<ICoreWebView2DownloadStartingEventArgs> asked_;
  ComPtr<ICoreWebView2Deferral> deferral_;
  // The host of the document that started the asked download, read when it started.
  std::string asked_host_;
  // The dialog on screen, while it is open.
  ComPtr<IFileSaveDialog> dialog_;
  std::function<bool()> refused_;
  // Work that runs after this object is gone finds it expired.
  std::shared_ptr<DownloadPrompt*> self_ = std::make_shared<DownloadPrompt*>(this);
};

}  // namespace corvina::webview2
