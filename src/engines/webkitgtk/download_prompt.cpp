#include "engines/webkitgtk/download_prompt.h"

#include <algorithm>

#include "shell/download_name.h"
#include "shell/page_host.h"
#include "shell/print_policy.h"

namespace corvina::webkitgtk {
namespace {

// The user's download folder, or the home folder when the desktop names none or it is missing.
std::string initial_folder() {
  const gchar* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

}  // namespace

DownloadPrompt::DownloadPrompt(WebKitWebContext* context, WebKitWebView* view)
    : context_(GObjectPtr<WebKitWebContext>::share(context)),
      view_(GObjectPtr<WebKitWebView>::share(view)) {
  g_signal_connect(context, "download-started", G_CALLBACK(&DownloadPrompt::on_download_started),
                   this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&DownloadPrompt::on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(&DownloadPrompt::on_load_changed), this);
}

DownloadPrompt::~DownloadPrompt() {
  g_signal_handlers_disconnect_by_data(context_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  // A question left open, or not yet asked, when the window goes is a "no".
  policy_.report(shell::WindowClosing{});
  close_question();
  auto unanswered = std::move(unanswered_);
  for (const auto& download : unanswered) {
    g_signal_handlers_disconnect_by_data(download.get(), this);
  }
  for (const auto& download : unanswered) webkit_download_cancel(download.get());
}

void DownloadPrompt::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                         gpointer data) {
  auto* self = static_cast<DownloadPrompt*>(data);
  // The context is shared by every window; each window answers for its own view.
  if (webkit_download_get_web_view(download) != self->view_.get()) return;
  self->unanswered_.push_back(GObjectPtr<WebKitDownload>::share(download));
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(&DownloadPrompt::on_decide_destination), self);
  // Also emitted after "failed", so every way a download ends passes here.
  g_signal_connect(download, "finished", G_CALLBACK(&DownloadPrompt::on_download_finished), self);
}

gboolean DownloadPrompt::on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                               gpointer data) {
  auto* self = static_cast<DownloadPrompt*>(data);
  if (self->policy_.report(shell::DownloadReady{}) == shell::DownloadAction::ask) {
    self->ask(download, suggested_name);
  } else {
    self->cancel(download);
  }
  // Handled without a destination yet: the engine holds the download, writing nothing, until
  // the destination is set or the download is cancelled.
  return TRUE;
}

void DownloadPrompt::ask(WebKitDownload* download, const gchar* suggested_name) {
  asking_ = GObjectPtr<WebKitDownload>::share(download);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_.get()));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  const gchar* address = webkit_web_view_get_uri(view_.get());
  const std::string title =
      shell::save_dialog_title_from(shell::page_host(address != nullptr ? address : ""));
  dialog_ = GObjectPtr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_.get());
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, initial_folder().c_str());
  gtk_file_chooser_set_current_name(
      chooser,
      shell::save_name_suggestion(suggested_name != nullptr ? suggested_name : "").c_str());
  // Not modal: a modal dialog would hold the window's close button until it is answered.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), FALSE);
  g_signal_connect(dialog_.get(), "response", G_CALLBACK(&DownloadPrompt::on_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void DownloadPrompt::on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<DownloadPrompt*>(data);
  if (!self->asking_) return;
  GCharPtr file(response == GTK_RESPONSE_ACCEPT
                    ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                    : nullptr);
  shell::SaveAnswer answer = shell::SaveAnswer::closed;
  if (file.get() != nullptr) {
    answer = shell::SaveAnswer::accepted;
  } else if (response == GTK_RESPONSE_CANCEL) {
    answer = shell::SaveAnswer::declined;
  }
  const auto download = GObjectPtr<WebKitDownload>::share(self->asking_.get());
  self->close_question();
  if (self->policy_.report(shell::QuestionAnswered{answer}) == shell::DownloadAction::save) {
    self->forget(download.get());
    // The dialog has already asked before replacing an existing file.
    webkit_download_set_allow_overwrite(download.get(), TRUE);
    webkit_download_set_destination(download.get(), file.get());
  } else {
    self->cancel(download.get());
  }
}

void DownloadPrompt::on_download_finished(WebKitDownload* download, gpointer data) {
  // The transfer ended before the user answered (a network error, or our own cancel); the
  // question is moot.
  auto* self = static_cast<DownloadPrompt*>(data);
  const auto held = GObjectPtr<WebKitDownload>::share(download);
  if (self->asking_.get() == download &&
      self->policy_.report(shell::AskedDownloadEnded{}) == shell::DownloadAction::close_question) {
    self->close_question();
  }
  self->forget(download);
}

gboolean DownloadPrompt::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  // Only watches: a navigation that the user started in the page lets the page ask again.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (webkit_navigation_action_is_user_gesture(action)) {
      static_cast<DownloadPrompt*>(data)->policy_.report(shell::UserActed{});
    }
  }
  return FALSE;
}

void DownloadPrompt::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    static_cast<DownloadPrompt*>(data)->policy_.report(shell::NewDocument{});
  }
}

void DownloadPrompt::close_question() {
  if (dialog_) {
    g_signal_handlers_disconnect_by_data(dialog_.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
    dialog_.reset();
  }
  asking_.reset();
}

void DownloadPrompt::cancel(WebKitDownload* download) {
  const auto held = GObjectPtr<WebKitDownload>::share(download);
  forget(download);
  webkit_download_cancel(download);
}

void DownloadPrompt::forget(WebKitDownload* download) {
  g_signal_handlers_disconnect_by_data(download, this);
  std::erase_if(unanswered_, [download](const auto& held) { return held.get() == download; });
}

void refuse_print_requests(WebKitWebView* view) {
  // Handling the request without running it ends it before the engine shows its dialog. The
  // page script's own print replacement stays as it is.
  g_signal_connect(view, "print",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean {
                     return !shell::print_allowed(shell::PrintRequest::page);
                   }),
                   nullptr);
}

}  // namespace corvina::webkitgtk
