// An engine without a web engine: its loop runs what the test says and its windows record what
// the shell hands them, so the builder and the session are tested without an engine. The test
// owns the script the engine follows and the log it writes, and hands the engine over as a
// program would.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/engine.h"

namespace corvina::test {

class FakeEngine;

struct FakeEngineScript {
  // What init() answers.
  Result<void> init_result;
  // What the loop's run() returns once the test's part is done (success: the loop was quit).
  Result<void> run_result;
  // Called while the loop runs, after its start, unless the start quit it.
  std::function<void(FakeEngine&)> while_running;
  // The bridge's transport the engine hands out.
  std::string transport = "(fake transport)";
};

struct FakeEngineLog {
  std::vector<std::string> events;
  std::vector<shell::WindowSpec> windows;
  // The page scripts of each window opened, in the order they were opened.
  std::vector<std::vector<std::string>> page_scripts;
  int ready_calls = 0;
};

// A window that records the answers it is handed; its documents change when the test says.
class FakeWindow final : public shell::EngineWindow {
 public:
  FakeWindow(FakeEngine& engine, std::string label, shell::WindowReports& reports);
  ~FakeWindow() override;

  // The document the view shows now posts `text`; the facts are the engine's.
  shell::CallRoute call(std::string_view text, std::string origin, std::string view_address);
  shell::CallRoute oversized_call(std::string_view call_start);
  // The view moves on to a new top-level document.
  void navigate() { ++document_; }
  // The user closes the window; the shell releases this object inside the call.
  void close();

  std::uint64_t current_document() const override { return document_; }
  void post_answer(const shell::CallRoute& route, const std::string& answer) override;
  void drop_call(const shell::CallRoute& route) override;
  shell::builtins::WindowState state() const override;
  void toggle_maximize() override { maximized_ = !maximized_; }

  // What the shell posted, by reply number, and the calls it let go without an answer.
  std::map<std::uint64_t, std::string> answers;
  std::vector<std::uint64_t> dropped;

 private:
  FakeEngine& engine_;
  std::string label_;
  shell::WindowReports& reports_;
  std::uint64_t document_ = 1;
  std::uint64_t last_reply_ = 0;
  bool maximized_ = false;
};

class FakeEngine final : public shell::Engine, public shell::EventLoop {
 public:
  // Both must outlive the engine.
  FakeEngine(const FakeEngineScript& script, FakeEngineLog& log) : script_(script), log_(log) {}

  Result<void> init(const shell::ShellConfig& config) override;
  shell::EventLoop& loop() override { return *this; }
  std::string bridge_transport() const override { return script_.transport; }
  Result<std::unique_ptr<shell::EngineWindow>> open_window(const shell::WindowSpec& spec,
                                                           std::vector<std::string> page_scripts,
                                                           shell::WindowReports& reports) override;

  Result<void> run(OnceFunction<void()> on_start) override;
  void quit() override { quit_ = true; }
  // At once on the loop's thread, otherwise kept for run_posted(), or refused when the test
  // says so.
  void post(OnceFunction<void(Result<void>)> work) override;

  // Runs the work posted from other threads so far, on the calling thread, which plays the loop.
  void run_posted();
  // Waits until `count` pieces of work are waiting; the limit only keeps a broken build from
  // hanging.
  bool wait_for_posted(std::size_t count);
  // From now on work posted from another thread is refused with "the loop's queue is full".
  void refuse_posts() { refusing_ = true; }

  bool quit_called() const { return quit_; }
  // The open window labelled `label`; the test fails at once when there is none.
  FakeWindow& window(const std::string& label);

 private:
  friend class FakeWindow;

  const FakeEngineScript& script_;
  FakeEngineLog& log_;
  std::map<std::string, FakeWindow*> windows_;
  std::thread::id loop_thread_ = std::this_thread::get_id();
  bool quit_ = false;
  bool refusing_ = false;
  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<OnceFunction<void(Result<void>)>> posted_;
};

}  // namespace corvina::test
