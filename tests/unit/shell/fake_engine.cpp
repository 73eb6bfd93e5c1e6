#include "fake_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>

namespace corvina::test {

FakeWindow::FakeWindow(FakeEngine& engine, std::string label, shell::WindowReports& reports)
    : engine_(engine), label_(std::move(label)), reports_(reports) {
  engine_.windows_[label_] = this;
}

FakeWindow::~FakeWindow() { engine_.windows_.erase(label_); }

shell::CallRoute FakeWindow::call(std::string_view text, std::string origin,
                                  std::string view_address) {
  const shell::CallRoute route{document_, ++last_reply_};
  reports_.call(label_, shell::CallFacts{route, std::move(origin), std::move(view_address)}, text);
  return route;
}

shell::CallRoute FakeWindow::oversized_call(std::string_view call_start) {
  const shell::CallRoute route{document_, ++last_reply_};
  reports_.oversized_call(label_, route, call_start);
  return route;
}

void FakeWindow::close() {
  shell::WindowReports& reports = reports_;
  const std::string label = label_;
  reports.closed(label);
}

void FakeWindow::post_answer(const shell::CallRoute& route, const std::string& answer) {
  EXPECT_EQ(route.document, document_) << "an answer reached a document that did not call";
  EXPECT_FALSE(answers.contains(route.reply)) << "a call was answered twice";
  answers[route.reply] = answer;
}

void FakeWindow::drop_call(const shell::CallRoute& route) { dropped.push_back(route.reply); }

shell::builtins::WindowState FakeWindow::state() const {
  shell::builtins::WindowState state;
  state.title = label_;
  state.maximized = maximized_;
  return state;
}

Result<void> FakeEngine::init(const shell::ShellConfig&) {
  log_.events.push_back("engine init");
  return script_.init_result;
}

Result<std::unique_ptr<shell::EngineWindow>> FakeEngine::open_window(
    const shell::WindowSpec& spec, std::vector<std::string> page_scripts,
    shell::WindowReports& reports) {
  log_.events.push_back("window " + spec.label);
  log_.windows.push_back(spec);
  log_.page_scripts.push_back(std::move(page_scripts));
  return std::unique_ptr<shell::EngineWindow>(
      std::make_unique<FakeWindow>(*this, spec.label, reports));
}

Result<void> FakeEngine::run(OnceFunction<void()> on_start) {
  loop_thread_ = std::this_thread::get_id();
  log_.events.push_back("loop ready");
  ++log_.ready_calls;
  std::move(on_start)();
  if (!quit_ && script_.while_running) script_.while_running(*this);
  run_posted();
  return script_.run_result;
}

void FakeEngine::post(OnceFunction<void(Result<void>)> work) {
  if (std::this_thread::get_id() == loop_thread_) {
    std::move(work)(Result<void>{});
    return;
  }
  if (refusing_) {
    // A real loop runs refused work later on its own thread; this one keeps it with the rest.
    std::lock_guard lock(mutex_);
    posted_.push_back([work = std::move(work)](const Result<void>&) mutable {
      std::move(work)(Error{"the loop's queue is full"});
    });
  } else {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  posted_changed_.notify_all();
}

void FakeEngine::run_posted() {
  std::deque<OnceFunction<void(Result<void>)>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(posted_);
  }
  for (auto& work : due) std::move(work)(Result<void>{});
}

bool FakeEngine::wait_for_posted(std::size_t count) {
  std::unique_lock lock(mutex_);
  return posted_changed_.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return posted_.size() >= count; });
}

FakeWindow& FakeEngine::window(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) {
    ADD_FAILURE() << "no window labelled " << label;
    std::abort();
  }
  return *it->second;
}

}  // namespace corvina::test
