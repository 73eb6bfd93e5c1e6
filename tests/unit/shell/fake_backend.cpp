#include "fake_backend.h"

namespace corvina::test {

Result<void> FakeBackend::init(const shell::ShellConfig&, std::vector<std::string> plugin_scripts) {
  log_.events.push_back("backend init");
  log_.plugin_scripts = std::move(plugin_scripts);
  return script_.init_result;
}

Result<void> FakeBackend::run(shell::Bridge& bridge,
                              std::function<Result<void>(shell::AppHandle&)> on_ready) {
  log_.events.push_back("loop ready");
  ++log_.ready_calls;
  if (auto ready = on_ready(*this); !ready) return ready;
  if (script_.while_running) script_.while_running(bridge);
  return script_.run_result;
}

Result<void> FakeBackend::create_window(const shell::WindowSpec& spec) {
  log_.events.push_back("window " + spec.label);
  log_.windows.push_back(spec);
  return {};
}

void FakeBackend::read_state(std::string label,
                             OnceFunction<void(Result<shell::builtins::WindowState>)> done) {
  shell::builtins::WindowState state;
  state.title = std::move(label);
  std::move(done)(state);
}

void FakeBackend::toggle_maximize(std::string, OnceFunction<void(Result<void>)> done) {
  std::move(done)(Result<void>{});
}

}  // namespace corvina::test
