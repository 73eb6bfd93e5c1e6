#include "shell/window_registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "support/result_matchers.h"

namespace corvina::shell {
namespace {

using test::FailsWith;
using test::IsOk;

// A loop that runs posted work when the test says so, or refuses it.
class StepLoop final : public EventLoop {
 public:
  Result<void> run(OnceFunction<void()>) override { return {}; }
  void quit() override {}
  void post(OnceFunction<void(Result<void>)> work) override {
    if (refuse) {
      std::move(work)(Error{"the loop's queue is full"});
      return;
    }
    queued.push_back(std::move(work));
  }
  void run() {
    while (!queued.empty()) {
      auto work = std::move(queued.front());
      queued.pop_front();
      std::move(work)(Result<void>{});
    }
  }
  bool refuse = false;
  std::deque<OnceFunction<void(Result<void>)>> queued;
};

// The registry asks only for a window's state and its maximize.
class FakeWindow final {
 public:
  builtins::WindowState state() const {
    builtins::WindowState state;
    state.title = title;
    state.maximized = maximized;
    return state;
  }
  void toggle_maximize() { maximized = !maximized; }
  std::string title;
  bool maximized = false;
};

TEST(WindowRegistry, CommandsActOnTheWindowThatCarriesTheLabelWhenTheLoopRunsThem) {
  StepLoop loop;
  WindowRegistry<FakeWindow> windows(loop);
  auto main = std::make_unique<FakeWindow>();
  main->title = "Corvina";
  windows.add("main", std::move(main));

  std::optional<Result<builtins::WindowState>> state;
  std::optional<Result<void>> toggled;
  windows.toggle_maximize("main", [&](Result<void> done) { toggled = std::move(done); });
  windows.read_state("main", [&](Result<builtins::WindowState> done) { state = std::move(done); });
  // Nothing happens off the loop.
  EXPECT_FALSE(toggled.has_value());
  EXPECT_FALSE(state.has_value());
  loop.run();

  ASSERT_TRUE(toggled.has_value());
  EXPECT_THAT(*toggled, IsOk());
  ASSERT_TRUE(state.has_value());
  ASSERT_THAT(*state, IsOk());
  EXPECT_EQ(state->value().title, "Corvina");
  EXPECT_TRUE(state->value().maximized);
}

TEST(WindowRegistry, AWindowGoneBeforeTheLoopRunsTheCommandIsNotFound) {
  StepLoop loop;
  WindowRegistry<FakeWindow> windows(loop);
  windows.add("main", std::make_unique<FakeWindow>());
  std::optional<Result<builtins::WindowState>> state;
  windows.read_state("main", [&](Result<builtins::WindowState> done) { state = std::move(done); });
  EXPECT_TRUE(windows.remove("main"));
  loop.run();

  ASSERT_TRUE(state.has_value());
  EXPECT_THAT(*state, FailsWith(builtins::window_not_found("main").message));
}

TEST(WindowRegistry, ARefusedCommandIsAnsweredWithTheLoopsReason) {
  StepLoop loop;
  loop.refuse = true;
  WindowRegistry<FakeWindow> windows(loop);
  windows.add("main", std::make_unique<FakeWindow>());
  std::optional<Result<void>> toggled;
  windows.toggle_maximize("main", [&](Result<void> done) { toggled = std::move(done); });

  ASSERT_TRUE(toggled.has_value());
  EXPECT_THAT(*toggled, FailsWith("the loop's queue is full"));
  const FakeWindow* main_window = windows.find("main");
  ASSERT_NE(main_window, nullptr);
  EXPECT_FALSE(main_window->maximized);
}

TEST(WindowRegistry, ALabelIsTakenOnce) {
  StepLoop loop;
  WindowRegistry<FakeWindow> windows(loop);
  EXPECT_THAT(windows.check_free("main"), IsOk());
  windows.add("main", std::make_unique<FakeWindow>());
  EXPECT_THAT(windows.check_free("main"), FailsWith("a window labelled 'main' already exists"));
  EXPECT_FALSE(windows.remove("other"));
  EXPECT_TRUE(windows.remove("main"));
}

}  // namespace
}  // namespace corvina::shell
