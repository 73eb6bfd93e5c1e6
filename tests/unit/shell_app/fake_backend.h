// A backend that runs no event loop: it records what the builder asks of it, so the builder's
// ordering and error paths are tested without an engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace corvina::shell::testing {

struct FakeBackendScript {
  // What init() answers.
  Result<void> init_result;
  // Returned by run() after the ready callback succeeded (success: the last window closed).
  Result<void> run_result;
  // Called during run() after the ready callback, with the bridge, while the "loop" runs.
  std::function<void(Bridge&)> while_running;
};

struct FakeBackendLog {
  std::vector<std::string> events;
  std::vector<std::string> plugin_scripts;
  std::vector<WindowSpec> windows;
  int ready_calls = 0;
};

// The script the next backend follows and the log it writes; reset by each test.
FakeBackendScript& fake_backend_script();
FakeBackendLog& fake_backend_log();

}  // namespace corvina::shell::testing
