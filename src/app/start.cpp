#include "app/start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/setup.h"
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

// Started without a standard stream, the process would hand its number to the next file it
// opens (the display connection, an engine socket), and diagnostic lines would be written into
// that. Each closed standard descriptor is therefore parked on /dev/null before anything else.
void park_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free number, which is `fd`, since the lower ones are open.
    const int parked = open("/dev/null", O_RDWR);
    if (parked >= 0 && parked != fd) {
      dup2(parked, fd);
      close(parked);
    }
  }
}

}  // namespace

namespace corvina::app {

int run_client(const std::function<shell::ShellConfig()>& make_config) {
  park_closed_standard_streams();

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
      .setup(run_setup)
      .invoke_handler(commands::AppCommands());

  const Error error = std::move(builder).run(make_config());
  die(std::string(run_failure_text) + ": " + error.message);
}

}  // namespace corvina::app
