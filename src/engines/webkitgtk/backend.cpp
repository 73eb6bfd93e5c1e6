// The WebKitGTK backend: the GTK event loop, the web context with the app's own scheme, the
// windows, and the hop of every answer back to the event-loop thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "common/placeholders.h"
#include "engines/webkitgtk/app_scheme.h"
#include "engines/webkitgtk/backend.h"
#include "engines/webkitgtk/drawing_path.h"
#include "engines/webkitgtk/glib_ptr.h"
#include "engines/webkitgtk/spell_checking.h"
#include "engines/webkitgtk/system_opener.h"
#include "engines/webkitgtk/web_process_sandbox.h"
#include "engines/webkitgtk/web_window.h"
#include "shell/ipc/call_message.h"
#include "shell/ipc/page_scripts.h"
#include "shell/window_registry.h"

namespace corvina::webkitgtk {

// The relay of the bridge, compiled in from relay.js.
extern const std::string_view relay_js;
// The bridge's transport, compiled in from transport.js.
extern const std::string_view transport_js;

namespace {

constexpr std::string_view web_view_data_folder = "webview";

// Runs `work` on the event-loop thread: at once when called there, otherwise from an idle
// source of the default context. The closure is destroyed on that thread too.
void run_on_loop_thread(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Holds a page reply until the call's answer arrives. The sink may run on a worker; it moves
// the reply into a closure for the event-loop thread, so engine objects are only ever used and
// released there.
shell::AnswerSink answer_sink(std::string id, PageReply reply) {
  auto slot = std::make_shared<std::optional<PageReply>>(std::move(reply));
  return [slot, id = std::move(id)](const shell::Answer& answer) {
    if (!slot->has_value()) return;
    auto owned = std::make_shared<PageReply>(std::move(**slot));
    slot->reset();
    run_on_loop_thread([owned, text = shell::ipc::answer_text(id, answer)] { owned->send(text); });
  };
}

std::string join_path(const gchar* base, std::string_view a, std::string_view b) {
  GCharPtr path(g_build_filename(base, std::string(a).c_str(), std::string(b).c_str(), nullptr));
  return path.str();
}

class GtkBackend final : public shell::Backend, public shell::AppHandle, public shell::EventLoop {
 public:
  ~GtkBackend() override {
    // Windows go first; their signal handlers point at this object.
    windows_.clear();
  }

  Result<void> init(const shell::ShellConfig& config,
                    std::vector<std::string> plugin_scripts) override {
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
    scripts_.invoke = fill_placeholders(shell::ipc::bridge_page_script(transport_js), names);
    scripts_.relay = fill_placeholders(relay_js, names);
    scripts_.plugins = std::move(plugin_scripts);
    return {};
  }

  shell::builtins::WindowControl& windows() override { return windows_; }

  shell::opener::SystemOpener system_opener() const override { return webkitgtk::system_opener(); }

  Result<void> run(shell::Bridge& bridge,
                   std::function<Result<void>(shell::AppHandle&)> on_ready) override {
    bridge_ = &bridge;
    on_ready_ = std::move(on_ready);
    // High priority, so the hook runs before the loop delivers any other event.
    g_idle_add_full(G_PRIORITY_HIGH, &GtkBackend::ready, this, nullptr);
    gtk_main();
    bridge_ = nullptr;
    return result_;
  }

  void prepare_load(std::string_view address) override {
    GUriPtr uri(g_uri_parse(std::string(address).c_str(), G_URI_FLAGS_NONE, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    // The engine starts its network process for the look-up, which the first load would
    // otherwise wait for after the web view is built.
    if (host != nullptr && *host != '\0') webkit_web_context_prefetch_dns(context_.get(), host);
  }

  Result<void> create_window(const shell::WindowSpec& spec) override {
    if (auto free = windows_.check_free(spec.label); !free) return free;
    auto window = WebWindow::create(
        spec, context_.get(), scripts_, config_->window_icon,
        [this](IncomingCall call, PageReply reply) { deliver(std::move(call), std::move(reply)); },
        [this, label = spec.label] { closed(label); });
    if (!window) return window.error();
    windows_.add(spec.label, std::move(window).value());
    return {};
  }

  // The default main context takes every source it is given, so nothing is ever refused.
  void post(std::function<void()> work, std::function<void(Error)>) override {
    run_on_loop_thread(std::move(work));
  }

 private:
  static gboolean ready(gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    auto done = self->on_ready_(*self);
    if (!done) {
      self->result_ = done.error();
      gtk_main_quit();
    }
    return G_SOURCE_REMOVE;
  }

  void deliver(IncomingCall incoming, PageReply reply) {
    shell::ipc::CallMessage& message = incoming.message;
    if (bridge_ == nullptr) {
      reply.send(shell::ipc::answer_text(
          message.id, {shell::Answer::Kind::rejected, "the shell is shutting down"}));
      return;
    }
    bridge_->dispatch(shell::Invocation{
        std::move(message.command), std::move(message.payload), std::move(incoming.caller),
        shell::Responder(answer_sink(std::move(message.id), std::move(reply)))});
  }

  void closed(const std::string& label) {
    if (windows_.remove(label)) gtk_main_quit();
  }

  static inline bool application_name_set_ = false;
  const shell::ShellConfig* config_ = nullptr;
  GObjectPtr<WebKitWebContext> context_;
  ShellScripts scripts_;
  shell::WindowRegistry<WebWindow> windows_{*this};
  shell::Bridge* bridge_ = nullptr;
  std::function<Result<void>(shell::AppHandle&)> on_ready_;
  Result<void> result_;
};

}  // namespace

std::unique_ptr<shell::Backend> make_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace corvina::webkitgtk
