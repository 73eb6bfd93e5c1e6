#include "app/start.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/process.h"
#include "app/setup.h"
#include "commands/app_commands.h"
#include "common/startup_trace.h"
#include "config/browser_arguments.h"
#include "nuvo-tts/src/lib.h"
#include "shell/opener/opener_plugin.h"

namespace corvina::app {
namespace {

int fatal(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  return fatal_exit_status;
}

}  // namespace

int run_client(std::unique_ptr<shell::Engine> engine, shell::opener::SystemOpener system_opener,
               const std::function<shell::ShellConfig()>& make_config) {
  prepare_process();

  // Replaces any inherited value, before anything else exists.
  if (auto set =
          set_environment_variable(config::browser_arguments_variable, config::BROWSER_ARGUMENTS);
      !set) {
    return fatal(set.error().message);
  }

  if (!engine) return fatal(std::string(run_failure_text) + ": the shell was given no engine");
  auto opener = shell::opener::make_opener_plugin(std::move(system_opener));
  shell::Builder builder(std::move(engine));
  builder.plugin(std::move(opener))
      .plugin(nuvo_tts::make_plugin())
      .setup(run_setup)
      .invoke_handler(commands::AppCommands());

  shell::ShellConfig config = make_config();
  startup_trace::stage("config built");
  if (auto ran = std::move(builder).run(config); !ran) {
    return fatal(std::string(run_failure_text) + ": " + ran.error().message);
  }
  return 0;
}

}  // namespace corvina::app
