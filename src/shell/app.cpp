#include "shell/app.h"

#include <utility>

#include "common/startup_trace.h"
#include "shell/app_scheme.h"
#include "shell/backend.h"
#include "shell/runtime.h"

namespace corvina::shell {

struct Builder::State {
  std::unique_ptr<Backend> backend;
  std::vector<std::unique_ptr<Plugin>> plugins;
  SetupHook setup;
  AppCommandHandler handler;
};

Builder::Builder(std::unique_ptr<Backend> backend) : state_(std::make_unique<State>()) {
  state_->backend = std::move(backend);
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
  if (!state.backend) return fail("the shell was given no backend");
  for (const auto& plugin : state.plugins) {
    if (!plugin) return fail("a plugin slot is empty");
  }
  std::vector<std::string> scripts;
  for (const auto& plugin : state.plugins) {
    if (auto script = plugin->page_script(); !script.empty()) scripts.emplace_back(script);
  }

  Backend* backend = state.backend.get();
  if (auto ready = backend->init(config, std::move(scripts)); !ready) return ready;
  startup_trace::stage("engine init");

  for (const auto& plugin : state.plugins) {
    if (auto ready = plugin->initialise(); !ready) {
      return fail("plugin " + std::string(plugin->name()) +
                  " failed to initialise: " + ready.error().message);
    }
  }

  // The built-in groups come first; they are part of the shell, not registered plugins.
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(builtins::make_app_plugin(
      {config.product_name, config.version, config.identifier, std::string(shell_version)}));
  plugins.push_back(builtins::make_window_plugin(backend->windows()));
  for (auto& plugin : state.plugins) plugins.push_back(std::move(plugin));

  // Declared before the bridge, so queued command bodies finish before the bridge goes.
  Runtime runtime;
  auto bridge = Bridge::create(std::move(plugins), config.permissions, runtime);
  if (!bridge) return bridge.error();
  bridge.value()->set_app_command_handler(std::move(state.handler));

  bool hook_ran = false;
  return backend->run(*bridge.value(), [&](AppHandle& app) -> Result<void> {
    if (hook_ran) return {};
    hook_ran = true;
    if (auto opened = open_declared_windows(config, app); !opened) return opened;
    return state.setup ? state.setup(app) : Result<void>{};
  });
}

}  // namespace

Result<void> Builder::run(const ShellConfig& config) && {
  // The state goes when this returns: plugins, bridge and backend are released in turn.
  const auto state = std::move(state_);
  return run_shell(*state, config);
}

}  // namespace corvina::shell
