// The WebKitGTK engine: the GTK event loop and its posting from any thread, the web context with
// the app's own scheme, and the windows.
#include "engines/webkitgtk/engine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <memory>
#include <string>

#include "common/placeholders.h"
#include "engines/webkitgtk/accessible_name.h"
#include "engines/webkitgtk/app_scheme.h"
#include "engines/webkitgtk/drawing_path.h"
#include "engines/webkitgtk/glib_ptr.h"
#include "engines/webkitgtk/spell_checking.h"
#include "engines/webkitgtk/web_process_sandbox.h"
#include "engines/webkitgtk/web_window.h"
#include "shell/ipc/call_message.h"

namespace corvina::webkitgtk {

// The relay of the bridge, compiled in from relay.js.
extern const std::string_view relay_js;
// The bridge's transport, compiled in from transport.js.
extern const std::string_view transport_js;

namespace {

constexpr std::string_view web_view_data_folder = "webview";

using Work = OnceFunction<void()>;

// Hands `work` to a GLib source callback, which runs it once; the source frees it.
gboolean run_work(gpointer data) {
  std::move (*static_cast<Work*>(data))();
  return G_SOURCE_REMOVE;
}
void free_work(gpointer data) { delete static_cast<Work*>(data); }

std::string join_path(const gchar* base, std::string_view a, std::string_view b) {
  GCharPtr path(g_build_filename(base, std::string(a).c_str(), std::string(b).c_str(), nullptr));
  return path.str();
}

class GtkEngine final : public shell::Engine, public shell::EventLoop {
 public:
  Result<void> init(const shell::ShellConfig& config) override {
    config_ = &config;
    // The engine reads its drawing variables when it starts, so they are set before anything of it.
    apply_drawing_path_for_this_machine();
    if (!config.identifier.empty()) g_set_prgname(config.identifier.c_str());
    // GLib takes the application name once per process.
    if (!config.product_name.empty() && !application_name_set_) {
      g_set_application_name(config.product_name.c_str());
      application_name_set_ = true;
    }
    // GTK gets no command line: the client's arguments have no effect.
    if (!gtk_init_check(nullptr, nullptr)) {
      return fail("failed to initialise GTK: cannot open the display");
    }
    name_accessible_application();

    // Web-view data (storage, caches) lives beside the client's other data.
    const std::string data =
        join_path(g_get_user_data_dir(), config.identifier, web_view_data_folder);
    const std::string cache =
        join_path(g_get_user_cache_dir(), config.identifier, web_view_data_folder);
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context_ = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    register_app_scheme(context_.get(), config.assets);
    enable_spell_checking(context_.get());
    if (auto sandbox = enable_web_process_sandbox(context_.get()); !sandbox) return sandbox;

    const std::string max_call_bytes = std::to_string(shell::ipc::max_call_bytes);
    const std::string id_prefix_bytes = std::to_string(shell::ipc::call_id_prefix_bytes);
    // Goes into a script's string literal: the failure text holds no quote or backslash.
    const std::string oversized_call_error =
        std::string(shell::ipc::malformed_call_text) + shell::ipc::oversized_call_reason();
    const std::array names{Placeholder{"@REQUEST_EVENT@", request_event},
                           Placeholder{"@RESPONSE_EVENT@", response_event},
                           Placeholder{"@HANDLER@", bridge_handler},
                           Placeholder{"@MAX_CALL_BYTES@", max_call_bytes},
                           Placeholder{"@CALL_ID_PREFIX_BYTES@", id_prefix_bytes},
                           Placeholder{"@OVERSIZED_CALL_ERROR@", oversized_call_error}};
    transport_ = fill_placeholders(transport_js, names);
    relay_ = fill_placeholders(relay_js, names);
    return {};
  }

  shell::EventLoop& loop() override { return *this; }

  std::string bridge_transport() const override { return transport_; }

  void prepare_load(std::string_view address) override {
    GUriPtr uri(g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    // The engine starts its network process for the look-up, which the first load would
    // otherwise wait for after the web view is built.
    if (host != nullptr && *host != '\0') webkit_web_context_prefetch_dns(context_.get(), host);
  }

  Result<std::unique_ptr<shell::EngineWindow>> open_window(const shell::WindowSpec& spec,
                                                           std::vector<std::string> page_scripts,
                                                           shell::WindowReports& reports) override {
    auto window = WebWindow::create(spec, context_.get(), relay_, page_scripts,
                                    config_->window_icon, reports);
    if (!window) return window.error();
    return std::unique_ptr<shell::EngineWindow>(std::move(window).value());
  }

  Result<void> run(OnceFunction<void()> on_start) override {
    // High priority, so that it runs before the loop delivers any other event.
    g_idle_add_full(G_PRIORITY_HIGH, &run_work, new Work(std::move(on_start)), &free_work);
    gtk_main();
    return {};
  }

  void quit() override { gtk_main_quit(); }

  // At once on the loop thread, otherwise from an idle source of the default context; the work
  // is destroyed on the loop thread too. The default context takes every source it is given, so
  // nothing is ever refused.
  void post(OnceFunction<void(Result<void>)> work) override {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT, &run_work,
        new Work([work = std::move(work)]() mutable { std::move(work)(Result<void>{}); }),
        &free_work);
  }

 private:
  static inline bool application_name_set_ = false;
  const shell::ShellConfig* config_ = nullptr;
  GObjectPtr<WebKitWebContext> context_;
  std::string transport_;
  std::string relay_;
};

}  // namespace

std::unique_ptr<shell::Engine> make_engine() { return std::make_unique<GtkEngine>(); }

}  // namespace corvina::webkitgtk
