// A backend that runs no event loop: it records what the builder asks of it, so the builder's
// ordering and error paths are tested without an engine. The test owns the script the backend
// follows and the log it writes, and hands the backend to the builder as a program would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/backend.h"

namespace corvina::test {

struct FakeBackendScript {
  // What init() answers.
  Result<void> init_result;
  // Returned by run() after the ready callback succeeded (success: the last window closed).
  Result<void> run_result;
  // Called during run() after the ready callback, with the bridge, while the "loop" runs.
  std::function<void(shell::Bridge&)> while_running;
};

struct FakeBackendLog {
  std::vector<std::string> events;
  std::vector<std::string> plugin_scripts;
  std::vector<shell::WindowSpec> windows;
  int ready_calls = 0;
};

class FakeBackend final : public shell::Backend,
                          public shell::AppHandle,
                          public shell::builtins::WindowControl {
 public:
  // Both must outlive the backend.
  FakeBackend(const FakeBackendScript& script, FakeBackendLog& log) : script_(script), log_(log) {}

  Result<void> init(const shell::ShellConfig& config,
                    std::vector<std::string> plugin_scripts) override;
  shell::builtins::WindowControl& windows() override { return *this; }
  shell::opener::SystemOpener system_opener() const override { return {}; }
  Result<void> run(shell::Bridge& bridge,
                   std::function<Result<void>(shell::AppHandle&)> on_ready) override;
  Result<void> create_window(const shell::WindowSpec& spec) override;
  void read_state(std::string label,
                  OnceFunction<void(Result<shell::builtins::WindowState>)> done) override;
  void toggle_maximize(std::string label, OnceFunction<void(Result<void>)> done) override;

 private:
  const FakeBackendScript& script_;
  FakeBackendLog& log_;
};

}  // namespace corvina::test
