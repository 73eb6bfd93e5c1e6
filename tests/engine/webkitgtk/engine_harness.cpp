#include "engine_harness.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "build_config.h"
#include "engines/webkitgtk/drawing_path.h"
#include "engines/webkitgtk/engine.h"
#include "shell/bridge.h"
#include "shell/ipc/page_scripts.h"
#include "shell/runtime.h"
#include "shell/session.h"

namespace corvina::test {
namespace {

using nlohmann::json;

constexpr const char* report_command = "report";
constexpr guint page_timeout_seconds = 30;

// Starts a private X server for the test process and stops it again, by its process id.
class PrivateDisplay final : public ::testing::Environment {
 public:
  void SetUp() override {
    data_home_ = std::filesystem::temp_directory_path() /
                 ("corvina-engine-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(data_home_);
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    setenv("XDG_CACHE_HOME", (data_home_ / "cache").c_str(), 1);
    // Test-only: the engine's sandbox cannot start as root in a container.
    setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    // The user's languages, for the spell-checking test; set here, before GLib and the engine
    // start threads that read the environment.
    setenv("LANGUAGE", "en_US:en", 1);
    // Web views draw as the client's would on this machine, also for the tests that drive a web
    // view without the client's engine and may run first.
    webkitgtk::apply_drawing_path_for_this_machine();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(data_home_, ignored);
  }

 private:
  pid_t server_ = -1;
  std::filesystem::path data_home_;
};

const auto* const display_environment = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

class ProbePlugin final : public shell::Plugin {
 public:
  explicit ProbePlugin(std::shared_ptr<ProbeCounters> counters) : counters_(std::move(counters)) {}
  std::string_view name() const override { return "probe"; }

  bool dispatch(std::string_view command, shell::Invocation& call,
                const shell::CommandContext& context) override {
    if (command == "echo") {
      json payload = call.payload.is_bytes() ? json(*call.payload.bytes()) : *call.payload.json();
      call.responder.resolve(json{{"kind", call.payload.is_bytes() ? "bytes" : "json"},
                                  {"payload", payload},
                                  {"caller",
                                   {{"window", call.caller.window_label},
                                    {"webview", call.caller.webview_label},
                                    {"local", call.caller.origin_kind == shell::OriginKind::local},
                                    {"origin", call.caller.origin}}}});
      return true;
    }
    if (command == "fail") {
      call.responder.reject(json{{"code", 7}});
      return true;
    }
    if (command == "slow") {
      context.runtime.spawn(
          [counters = counters_, responder = std::move(call.responder)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            responder.resolve("late");
            ++counters->slow_answered;
          });
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<ProbeCounters> counters_;
};

}  // namespace

std::unique_ptr<shell::Plugin> make_probe_plugin(std::shared_ptr<ProbeCounters> counters) {
  return std::make_unique<ProbePlugin>(std::move(counters));
}

struct LoopbackSite::Impl {
  SoupServer* server = nullptr;
  std::map<std::string, std::string> pages;
  LoopbackSite* owner = nullptr;

  static void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                    gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* agent = soup_message_headers_get_one(
        soup_server_message_get_request_headers(message), "User-Agent");
    self->owner->requests_.emplace_back(path, agent != nullptr ? agent : "");
    const char* query = g_uri_get_query(soup_server_message_get_uri(message));
    self->owner->targets_.push_back(std::string(path) +
                                    (query != nullptr ? "?" + std::string(query) : ""));
    auto page = self->pages.find(path);
    if (page == self->pages.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                     page->second.data(), page->second.size());
  }
};

LoopbackSite::LoopbackSite(std::map<std::string, std::string> pages, unsigned port)
    : impl_(std::make_unique<Impl>()) {
  impl_->pages = std::move(pages);
  impl_->owner = this;
  impl_->server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(impl_->server, nullptr, &Impl::serve, impl_.get(), nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(impl_->server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    ADD_FAILURE() << "cannot listen: " << error->message;
    g_error_free(error);
    return;
  }
  GSList* uris = soup_server_get_uris(impl_->server);
  auto* uri = static_cast<GUri*>(uris->data);
  origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(uri));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LoopbackSite::~LoopbackSite() {
  if (impl_->server != nullptr) {
    soup_server_disconnect(impl_->server);
    g_object_unref(impl_->server);
  }
}

json run_page(PageRun run) {
  shell::ShellConfig config;
  config.product_name = "Corvina";
  config.version = std::string(build::version);
  config.identifier = "com.corvina.engine-test";
  auto local_pages =
      std::make_shared<std::map<std::string, std::string>>(std::move(run.local_pages));
  config.assets = [local_pages](std::string_view path) -> std::optional<shell::Asset> {
    auto page = local_pages->find(std::string(path));
    if (page == local_pages->end()) return std::nullopt;
    return shell::Asset{page->first, "text/html; charset=utf-8", page->second};
  };
  config.permissions = shell::PermissionTable(std::move(run.grants));

  std::vector<std::string> scripts;
  for (const auto& plugin : run.plugins) {
    if (!plugin->page_script().empty()) scripts.emplace_back(plugin->page_script());
  }
  auto engine = webkitgtk::make_engine();
  if (auto ready = engine->init(config); !ready) {
    return "engine init failed: " + ready.error().message;
  }

  shell::Session session(
      *engine,
      shell::PageScripts{shell::ipc::bridge_page_script(engine->bridge_transport()), scripts});
  shell::Runtime runtime;
  auto bridge = shell::Bridge::create(std::move(run.plugins), config.permissions, runtime);
  if (!bridge) return "bridge failed: " + bridge.error().message;

  json report = "the page did not report in time";
  bridge.value()->set_app_command_handler([&report](shell::Invocation& call) {
    if (call.name != report_command) return false;
    report = call.payload.json() != nullptr ? *call.payload.json() : json("bytes");
    call.responder.resolve(nullptr);
    gtk_main_quit();
    return true;
  });
  bool timed_out = false;
  const guint timeout = g_timeout_add_seconds(
      page_timeout_seconds,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      &timed_out);

  shell::WindowSpec spec;
  spec.label = "main";
  spec.title = "Corvina";
  spec.url = run.url;
  spec.inner_size = {1600, 1000};
  spec.min_size = shell::LogicalSize{800, 600};
  spec.user_agent = run.user_agent;
  spec.init_scripts = run.init_scripts;
  auto ended =
      session.run(*bridge.value(), [&](shell::AppHandle& app) { return app.create_window(spec); });
  if (!timed_out) g_source_remove(timeout);
  if (!ended) return "run failed: " + ended.error().message;
  return report;
}

}  // namespace corvina::test
