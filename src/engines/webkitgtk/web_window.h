// One native window with one web view, the page-side bridge and the relay's message channel.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "engines/webkitgtk/call_limit.h"
#include "engines/webkitgtk/glib_ptr.h"
#include "engines/webkitgtk/load_recovery.h"
#include "shell/app.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/engine.h"

namespace corvina::webkitgtk {

class DownloadPrompt;
class FullscreenNotice;
class ScriptDialogs;

// The way back to the page for one call. Move-only: it owns a reference of the engine's reply
// and of the script context the answer is made in. send() must run on the GTK main thread; a
// reply whose page has gone away is dropped by the engine.
class PageReply {
 public:
  PageReply(ScriptReplyPtr reply, GObjectPtr<JSCContext> context)
      : reply_(std::move(reply)), context_(std::move(context)) {}
  PageReply(PageReply&&) noexcept = default;
  PageReply& operator=(PageReply&&) noexcept = default;

  // Hands an answer text (ipc::answer_text) to the relay.
  void send(const std::string& answer);

 private:
  ScriptReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
};

// Wire names shared by the page-side scripts and this engine: the events between the page's
// invoke and the relay, and the relay's script world and message handler.
inline constexpr std::string_view request_event = "corvina:invoke-request";
inline constexpr std::string_view response_event = "corvina:invoke-response";
inline constexpr std::string_view bridge_world = "corvina-bridge";
inline constexpr std::string_view bridge_handler = "corvinaInvoke";

// Owns the GTK window (and through it the web view) from creation until the window is
// destroyed, by the user or by this object's destructor. Each call keeps its page reply here
// until the shell answers or drops it.
class WebWindow final : public shell::EngineWindow {
 public:
  // `relay` goes into the relay's isolated world, `page_scripts` into the page's, in order.
  static Result<std::unique_ptr<WebWindow>> create(const shell::WindowSpec& spec,
                                                   WebKitWebContext* context,
                                                   const std::string& relay,
                                                   const std::vector<std::string>& page_scripts,
                                                   const std::optional<shell::RgbaIcon>& icon,
                                                   shell::WindowReports& reports);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  std::uint64_t current_document() const override { return document_; }
  void post_answer(const shell::CallRoute& route, const std::string& answer) override;
  void drop_call(const shell::CallRoute& route) override;
  shell::builtins::WindowState state() const override;
  void toggle_maximize() override;

 private:
  explicit WebWindow(shell::WindowReports& reports);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);

  std::string label_;
  GObjectPtr<GtkWidget> window_;
  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by window_ as its child
  std::unique_ptr<DownloadPrompt> downloads_;
  std::unique_ptr<ScriptDialogs> script_dialogs_;
  std::unique_ptr<FullscreenNotice> fullscreen_notice_;
  shell::WindowReports& reports_;
  CallLengthCheck call_lengths_;
  // The top-level documents committed so far; the replies of calls not yet answered, by number.
  std::uint64_t document_ = 0;
  std::uint64_t last_reply_ = 0;
  std::map<std::uint64_t, PageReply> replies_;
  GdkWindowState window_state_ = static_cast<GdkWindowState>(0);
  bool destroyed_ = false;
  // Destroyed first of the members, and it holds references of its own to the view and the
  // content manager, so its signal handlers go before anything they point at.
  std::unique_ptr<LoadRecovery> recovery_;
};

}  // namespace corvina::webkitgtk
