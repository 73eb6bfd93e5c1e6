// The client's start-up sequence, shared by the shipped executable and test builds.
#pragma once

#include <functional>

#include "shell/app.h"

namespace corvina::app {

// Prepares the web view's environment, registers the plugins, the setup hook and the command
// handler, and runs the shell with the configuration that `make_config` builds. Returns only
// when start-up fails, with the process's exit status.
int run_client(const std::function<shell::ShellConfig()>& make_config);

}  // namespace corvina::app
