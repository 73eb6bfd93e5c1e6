// Downloads ask the user first: the engine's silent default would write whatever a page starts
// into the user's folders.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "engines/webkitgtk/glib_ptr.h"
#include "shell/download_policy.h"

namespace corvina::webkitgtk {

// Asks the user, with the desktop's save dialog, where to save each download that `view` starts,
// as the shell's download policy decides (shell/download_policy.h): the question comes when the
// download's response arrives, one at a time, and a page whose download the user refused gets
// none again until the user acts in it. Nothing is written before the user accepts. The dialog
// leaves the window free, so the window can always be closed; whatever is still unanswered then
// is cancelled. Watches `context` and `view` for as long as it lives.
class DownloadPrompt {
 public:
  DownloadPrompt(WebKitWebContext* context, WebKitWebView* view);
  ~DownloadPrompt();
  DownloadPrompt(const DownloadPrompt&) = delete;
  DownloadPrompt& operator=(const DownloadPrompt&) = delete;

 private:
  static void on_download_started(WebKitWebContext* context, WebKitDownload* download,
                                  gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                        gpointer self);
  static void on_download_finished(WebKitDownload* download, gpointer self);
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  void ask(WebKitDownload* download, const gchar* suggested_name);
  // Cancels `download`, which gets no question, or no more of one.
  void cancel(WebKitDownload* download);
  // Closes the dialog on screen, if any, and lets go of the download it asked about.
  void close_question();
  // Stops watching `download`, which needs no more answers from this object.
  void forget(WebKitDownload* download);

  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitWebView> view_;
  // This view's downloads that have not ended and have no destination yet.
  std::vector<GObjectPtr<WebKitDownload>> unanswered_;
  GObjectPtr<WebKitDownload> asking_;
  GObjectPtr<GtkFileChooserNative> dialog_;
  shell::DownloadPolicy policy_;
};

// Answers every print request that reaches the engine for `view` as the shell's print policy
// says (shell/print_policy.h), whatever route the page took: no print dialog ever opens.
void refuse_print_requests(WebKitWebView* view);

}  // namespace corvina::webkitgtk
