#include "engines/webkitgtk/web_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "common/startup_trace.h"
#include "engines/webkitgtk/download_prompt.h"
#include "engines/webkitgtk/fullscreen_notice.h"
#include "engines/webkitgtk/navigation_guard.h"
#include "engines/webkitgtk/script_dialogs.h"
#include "shell/browser_switches.h"

namespace corvina::webkitgtk {
namespace {

constexpr std::string_view reply_signal = "script-message-with-reply-received::";

// The start-up trace's stages of the first load. The engine reports no paint, so the trace ends
// with the finished load.
void on_traced_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      startup_trace::stage("first request issued (load started)");
      break;
    case WEBKIT_LOAD_COMMITTED:
      startup_trace::stage("load committed");
      break;
    case WEBKIT_LOAD_FINISHED:
      startup_trace::stage("load finished");
      g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_traced_load),
                                           nullptr);
      break;
    default:
      break;
  }
}

UserScriptPtr add_page_script(WebKitUserContentManager* content, const std::string& source) {
  UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
  webkit_user_content_manager_add_script(content, script.get());
  return script;
}

UserScriptPtr add_relay_script(WebKitUserContentManager* content, const std::string& source) {
  UserScriptPtr script(
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                       std::string(bridge_world).c_str(), nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
  return script;
}

GObjectPtr<WebKitWebsitePolicies> website_policies(std::string_view browser_arguments) {
  const shell::EngineSwitches switches = shell::engine_switches(browser_arguments);
  if (switches.autoplay == shell::AutoplayPolicy::allow) {
    return GObjectPtr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  }
  return GObjectPtr<WebKitWebsitePolicies>::adopt(webkit_website_policies_new());
}

void apply_icon(GtkWindow* window, const shell::RgbaIcon& icon) {
  const auto expected =
      static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4;
  if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != expected) return;
  // The pixels are compiled into the program, so the pixbuf may point at them without a copy.
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

void PageReply::send(const std::string& answer) {
  if (!reply_ || !context_) return;
  auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), answer.c_str()));
  webkit_script_message_reply_return_value(reply_.get(), value.get());
  reply_.reset();
}

Result<std::unique_ptr<WebWindow>> WebWindow::create(const shell::WindowSpec& spec,
                                                     WebKitWebContext* context,
                                                     const std::string& relay,
                                                     const std::vector<std::string>& page_scripts,
                                                     const std::optional<shell::RgbaIcon>& icon,
                                                     shell::WindowReports& reports) {
  // The address is checked before anything is built, so a bad one opens no window.
  GErrorPtr error;
  GUriPtr address(g_uri_parse(spec.url.c_str(), G_URI_FLAGS_NONE, error.out()));
  if (!address) {
    return error.error("invalid address '" + spec.url + "' for window '" + spec.label + "'");
  }

  std::unique_ptr<WebWindow> self(new WebWindow(reports));
  self->label_ = spec.label;

  // Scripts: the relay in its world, then the page's in the order the shell gave them.
  self->content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = self->content_.get();
  // The handler exists only in the relay's world, so page scripts cannot post to it.
  const std::string handler(bridge_handler);
  const std::string world(bridge_world);
  g_signal_connect(content, (std::string(reply_signal) + handler).c_str(),
                   G_CALLBACK(&WebWindow::on_message), self.get());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content, handler.c_str(), world.c_str())) {
    return fail("cannot register the command bridge for window '" + spec.label + "'");
  }
  std::vector<UserScriptPtr> scripts;
  scripts.push_back(add_relay_script(content, relay));
  for (const auto& script : page_scripts) scripts.push_back(add_page_script(content, script));

  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  // Set before the first load, so the very first request carries it.
  if (!spec.user_agent.empty()) {
    webkit_settings_set_user_agent(settings.get(), spec.user_agent.c_str());
  }
  auto policies = website_policies(spec.additional_browser_arguments);

  GtkWidget* view_widget = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings.get(),
                   "user-content-manager", content, "website-policies", policies.get(), nullptr));
  self->view_ = WEBKIT_WEB_VIEW(view_widget);
  g_signal_connect(view_widget, "context-menu", G_CALLBACK(&WebWindow::on_context_menu), nullptr);
  g_signal_connect(view_widget, "load-changed", G_CALLBACK(&WebWindow::on_load_changed),
                   self.get());
  self->recovery_ =
      std::make_unique<LoadRecovery>(self->view_, content, std::move(scripts), spec.url);
  self->downloads_ = std::make_unique<DownloadPrompt>(context, self->view_);
  refuse_print_requests(self->view_);
  self->script_dialogs_ = std::make_unique<ScriptDialogs>(self->view_);
  refuse_app_scheme_from_remote(self->view_);

  // GTK owns toplevel windows; this reference keeps the object valid until we let go of it.
  self->window_ = GObjectPtr<GtkWidget>::share(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = GTK_WINDOW(self->window_.get());
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, spec.inner_size.width, spec.inner_size.height);
  if (spec.min_size) {
    GdkGeometry geometry{};
    geometry.min_width = spec.min_size->width;
    geometry.min_height = spec.min_size->height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_decorated(window, spec.decorations);
  if (spec.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(window, spec.focused);
  if (icon) apply_icon(window, *icon);
  // Capture exclusion has no counterpart on this engine and display server; the request is
  // dropped without a report, as for any system that refuses it.
  // The view sits in an overlay, so that the full-screen notice can lie over the page.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), view_widget);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  self->fullscreen_notice_ =
      std::make_unique<FullscreenNotice>(window, GTK_OVERLAY(overlay), self->view_);
  g_signal_connect(window, "destroy", G_CALLBACK(&WebWindow::on_destroy), self.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(&WebWindow::on_window_state),
                   self.get());

  if (startup_trace::enabled()) {
    g_signal_connect(view_widget, "load-changed", G_CALLBACK(&on_traced_load), nullptr);
  }
  webkit_web_view_load_uri(self->view_, spec.url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  if (spec.focused) {
    gtk_window_present(window);
    gtk_widget_grab_focus(view_widget);
  }
  return self;
}

WebWindow::WebWindow(shell::WindowReports& reports) : reports_(reports) {}

WebWindow::~WebWindow() {
  if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
  if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
  if (window_ && !destroyed_) {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    gtk_widget_destroy(window_.get());
  }
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->destroyed_ = true;
  // The recovery holds a reference of its own to the view, which may outlive this object.
  if (self->view_ != nullptr) g_signal_handlers_disconnect_by_data(self->view_, self);
  self->view_ = nullptr;
  // The shell releases this object when told, so the report goes from local copies and nothing
  // touches the object afterwards.
  shell::WindowReports& reports = self->reports_;
  const std::string label = self->label_;
  reports.closed(label);
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A committed load is a new top-level document; answers for calls of the one before never
  // reach it.
  if (event == WEBKIT_LOAD_COMMITTED) ++static_cast<WebWindow*>(data)->document_;
}

void WebWindow::post_answer(const shell::CallRoute& route, const std::string& answer) {
  const auto it = replies_.find(route.reply);
  if (it == replies_.end()) return;
  PageReply reply = std::move(it->second);
  replies_.erase(it);
  reply.send(answer);
}

void WebWindow::drop_call(const shell::CallRoute& route) { replies_.erase(route.reply); }

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<WebWindow*>(data)->window_state_ = event->new_window_state;
  return FALSE;
}

gboolean WebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) {
  // The engine's own menu would offer inspection, saving and copying; it never opens.
  return TRUE;
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const shell::CallRoute route{self->document_, ++self->last_reply_};
  self->replies_.emplace(route.reply,
                         PageReply(ScriptReplyPtr::share(reply),
                                   GObjectPtr<JSCContext>::share(jsc_value_get_context(value))));
  // The relay refuses such calls itself; this holds should anything else post one. The answer
  // comes from the call's start alone, and the rest is never copied or read.
  if (auto start = self->call_lengths_.oversized_call_start(value)) {
    self->reports_.oversized_call(self->label_, route, *start);
    return TRUE;
  }
  // The relay's message: the document's origin as its own script world sees it, a line feed,
  // and the page's call text.
  const GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  const std::string_view message = text.get() != nullptr ? text.get() : "";
  const auto line_end = message.find('\n');
  const std::string_view origin = message.substr(0, line_end);
  const std::string_view call_text =
      line_end == std::string_view::npos ? std::string_view() : message.substr(line_end + 1);
  if (line_end == std::string_view::npos || self->view_ == nullptr) {
    self->reports_.refused_call(
        self->label_, route, call_text,
        line_end == std::string_view::npos ? "not a relay message" : "the window is closing");
    return TRUE;
  }
  // The view's address is the engine's own, beside the origin the relay's world saw.
  const gchar* view_address = webkit_web_view_get_uri(self->view_);
  self->reports_.call(
      self->label_,
      shell::CallFacts{route, std::string(origin), view_address != nullptr ? view_address : ""},
      call_text);
  return TRUE;
}

shell::builtins::WindowState WebWindow::state() const {
  shell::builtins::WindowState state;
  if (destroyed_ || !window_) return state;
  GtkWindow* window = GTK_WINDOW(window_.get());
  GtkWidget* widget = window_.get();
  state.title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
  state.decorated = gtk_window_get_decorated(window);
  state.resizable = gtk_window_get_resizable(window);
  state.focused = gtk_window_is_active(window);
  state.visible = gtk_widget_get_visible(widget);
  state.maximized = gtk_window_is_maximized(window);
  state.minimized = (window_state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
  state.fullscreen = (window_state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  const int scale = gtk_widget_get_scale_factor(widget);
  state.scale_factor = scale;

  // Positions and sizes are reported in physical pixels, as a scale factor is reported beside.
  GdkWindow* native = gtk_widget_get_window(widget);
  if (native != nullptr) {
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    state.inner_x = x * scale;
    state.inner_y = y * scale;
    state.inner_width = gdk_window_get_width(native) * scale;
    state.inner_height = gdk_window_get_height(native) * scale;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    state.outer_x = frame.x * scale;
    state.outer_y = frame.y * scale;
    state.outer_width = frame.width * scale;
    state.outer_height = frame.height * scale;
  }
  return state;
}

void WebWindow::toggle_maximize() {
  if (destroyed_ || !window_) return;
  GtkWindow* window = GTK_WINDOW(window_.get());
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

}  // namespace corvina::webkitgtk
