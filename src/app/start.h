// The client's start-up sequence, shared by the shipped executable and test builds.
#pragma once

#include <functional>
#include <memory>

#include "shell/app.h"
#include "shell/engine.h"
#include "shell/opener/opener_plugin.h"

namespace corvina::app {

// The exit status of a start-up that failed.
inline constexpr int fatal_exit_status = 101;
// The fatal text's start when the shell cannot be run; ": " and the shell's error follow.
inline constexpr std::string_view run_failure_text = "error while running tauri application";

// Prepares the web view's environment, registers the plugins, the setup hook and the command
// handler, and runs the shell on `engine` with the configuration that `make_config` builds.
// `system_opener` is how this platform hands addresses and paths to the system's handlers.
// Returns the process's exit status: 0 when the last window closed, fatal_exit_status when
// start-up failed (the fatal text is on standard error by then).
int run_client(std::unique_ptr<shell::Engine> engine, shell::opener::SystemOpener system_opener,
               const std::function<shell::ShellConfig()>& make_config);

}  // namespace corvina::app
