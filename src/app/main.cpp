// Process entry: prepare the web view's environment, then hand control to the shell.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/setup.h"
#include "app/shell_config.h"
#include "commands/app_commands.h"
#include "config/browser_arguments.h"
#include "nuvo-tts/src/lib.h"
#include "shell/app.h"
#include "shell/opener/opener_plugin.h"

namespace {

constexpr int fatal_exit_status = 101;
constexpr std::string_view run_failure_text = "error while running tauri application";

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::exit(fatal_exit_status);
}

}  // namespace

int main() {
  using namespace corvina;

  // Replaces any inherited value, before anything else exists.
  const std::string variable(config::browser_arguments_variable);
  const std::string value(config::BROWSER_ARGUMENTS);
  if (setenv(variable.c_str(), value.c_str(), 1) != 0) {
    die("failed to set " + variable + " to \"" + value + "\": " + std::strerror(errno));
  }
  // A page may write log lines after standard output's reader has gone; that must not end us.
  std::signal(SIGPIPE, SIG_IGN);

  shell::Builder builder;
  builder.plugin(shell::opener::make_opener_plugin(shell::opener::default_system_opener()))
      .plugin(nuvo_tts::make_plugin())
      .setup(app::run_setup)
      .invoke_handler(commands::AppCommands());

  const Error error = std::move(builder).run(app::shell_config());
  die(std::string(run_failure_text) + ": " + error.message);
}
