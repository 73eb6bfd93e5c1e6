#include "shell/app.h"

#include <utility>

#include "common/startup_trace.h"
#include "shell/app_scheme.h"
#include "shell/engine.h"
#include "shell/ipc/page_scripts.h"
#include "shell/runtime.h"
#include "shell/session.h"

namespace corvina::shell {

struct Builder::State {
  std::unique_ptr<Engine> engine;
  std::vector<std::unique_ptr<Plugin>> plugins;
  SetupHook setup;
  AppCommandHandler handler;
};

Builder::Builder(std::unique_ptr<Engine> engine) : state_(std::make_unique<State>()) {
  state_->engine = std::move(engine);
}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  state_->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  state_->setup = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(AppCommandHandler handler) {
  state_->handler = std::move(handler);
  return *this;
}

namespace {

// Opens the declared windows that are marked to be created at start, on local content.
Result<void> open_declared_windows(const ShellConfig& config, AppHandle& app) {
  for (const auto& declared : config.windows) {
    if (!declared.create_at_start) continue;
    WindowSpec spec = declared.spec;
    spec.url = std::string(local_address_prefix) + declared.content_path;
    if (auto opened = app.create_window(spec); !opened) return opened;
  }
  return {};
}

Result<void> run_shell(Builder::State& state, const ShellConfig& config) {
  if (!state.engine) return fail("the shell was given no engine");
  for (const auto& plugin : state.plugins) {
    if (!plugin) return fail("a plugin slot is empty");
  }
  std::vector<std::string> scripts;
  for (const auto& plugin : state.plugins) {
    if (auto script = plugin->page_script(); !script.empty()) scripts.emplace_back(script);
  }

  Engine& engine = *state.engine;
  if (auto ready = engine.init(config); !ready) return ready;
  startup_trace::stage("engine init");

  for (const auto& plugin : state.plugins) {
    if (auto ready = plugin->initialise(); !ready) {
      return fail("plugin " + std::string(plugin->name()) +
                  " failed to initialise: " + ready.error().message);
    }
  }

  // Declared first of the run's parts, so it goes last, once no worker can answer a call.
  Session session(
      engine, PageScripts{ipc::bridge_page_script(engine.bridge_transport()), std::move(scripts)});

  // The built-in groups come first; they are part of the shell, not registered plugins.
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(builtins::make_app_plugin(
      {config.product_name, config.version, config.identifier, std::string(shell_version)}));
  plugins.push_back(builtins::make_window_plugin(session.windows()));
  for (auto& plugin : state.plugins) plugins.push_back(std::move(plugin));

  // Declared before the bridge, so queued command bodies finish before the bridge goes.
  Runtime runtime;
  auto bridge = Bridge::create(std::move(plugins), config.permissions, runtime);
  if (!bridge) return bridge.error();
  bridge.value()->set_app_command_handler(std::move(state.handler));

  return session.run(*bridge.value(), [&](AppHandle& app) -> Result<void> {
    if (auto opened = open_declared_windows(config, app); !opened) return opened;
    return state.setup ? state.setup(app) : Result<void>{};
  });
}

}  // namespace

Result<void> Builder::run(const ShellConfig& config) && {
  // The state goes when this returns: plugins, bridge, session and engine are released in turn.
  const auto state = std::move(state_);
  return run_shell(*state, config);
}

}  // namespace corvina::shell
