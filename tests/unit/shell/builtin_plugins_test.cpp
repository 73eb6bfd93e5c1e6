#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/bridge.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/runtime.h"

namespace corvina::shell::builtins {
namespace {

using nlohmann::json;

// A window control that answers from a fixed state and records what it was asked.
class StubWindows final : public WindowControl {
 public:
  WindowState state;
  std::vector<std::string> asked;
  bool fail_reads = false;

  void read_state(std::string label, OnceFunction<void(Result<WindowState>)> done) override {
    asked.push_back("read " + label);
    if (fail_reads) {
      std::move(done)(fail("window not found: " + label));
    } else {
      std::move(done)(state);
    }
  }
  void toggle_maximize(std::string label, OnceFunction<void(Result<void>)> done) override {
    asked.push_back("toggle " + label);
    state.maximized = !state.maximized;
    std::move(done)(Result<void>{});
  }
};

WindowState sample_state() {
  WindowState s;
  s.inner_x = 10, s.inner_y = 20, s.inner_width = 1600, s.inner_height = 1000;
  s.outer_x = 5, s.outer_y = 6, s.outer_width = 1610, s.outer_height = 1040;
  s.scale_factor = 2.0;
  s.title = "Corvina";
  s.focused = true, s.visible = true, s.decorated = true, s.resizable = true;
  return s;
}

TEST(WindowStateValue, EachReadCommandReportsItsPartOfTheState) {
  const WindowState s = sample_state();
  const std::vector<std::pair<std::string_view, json>> cases = {
      {window_command::inner_size, json{{"width", 1600}, {"height", 1000}}},
      {window_command::outer_size, json{{"width", 1610}, {"height", 1040}}},
      {window_command::inner_position, json{{"x", 10}, {"y", 20}}},
      {window_command::outer_position, json{{"x", 5}, {"y", 6}}},
      {window_command::scale_factor, 2.0},
      {window_command::title, "Corvina"},
      {window_command::is_focused, true},
      {window_command::is_visible, true},
      {window_command::is_maximized, false},
      {window_command::is_minimized, false},
      {window_command::is_fullscreen, false},
      {window_command::is_decorated, true},
      {window_command::is_resizable, true},
      {window_command::toggle_maximize, nullptr},
      {"set_title", nullptr},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(window_state_value(command, s), expected) << command;
  }
}

class BuiltinBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows_.state = sample_state();
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(make_app_plugin({"Corvina", "9.8.7", "com.corvina.secure", "9.8.7-shell"}));
    plugins.push_back(make_window_plugin(windows_));
    // Every name is granted here, so the tests see what the plugins do, not the table.
    std::set<std::string, std::less<>> names;
    for (auto n :
         {"plugin:app|name", "plugin:app|version", "plugin:app|identifier",
          "plugin:app|shell_version", "plugin:app|restart", "plugin:window|inner_size",
          "plugin:window|title", "plugin:window|toggle_maximize", "plugin:window|set_title"}) {
      names.insert(n);
    }
    auto bridge = Bridge::create(
        std::move(plugins), PermissionTable({PermissionGrant{"main", OriginKind::local, names}}),
        runtime_);
    ASSERT_TRUE(bridge);
    bridge_ = std::move(bridge).value();
  }

  Answer call(std::string name) {
    std::promise<Answer> answered;
    auto answer = answered.get_future();
    bridge_->dispatch(Invocation{std::move(name), Payload(),
                                 Caller{"main", "main", OriginKind::local, "corvina://localhost"},
                                 Responder([&](Answer a) { answered.set_value(std::move(a)); })});
    return answer.get();
  }

  Runtime runtime_;
  StubWindows windows_;
  std::unique_ptr<Bridge> bridge_;
};

TEST_F(BuiltinBridgeTest, AppCommandsReportTheApplicationsIdentity) {
  const std::vector<std::pair<std::string, json>> cases = {
      {"plugin:app|name", "Corvina"},
      {"plugin:app|version", "9.8.7"},
      {"plugin:app|identifier", "com.corvina.secure"},
      {"plugin:app|shell_version", "9.8.7-shell"},
  };
  for (const auto& [name, expected] : cases) {
    const Answer answer = call(name);
    EXPECT_TRUE(answer.resolved()) << name;
    EXPECT_EQ(answer.value, expected) << name;
  }
}

TEST_F(BuiltinBridgeTest, UnknownBuiltInCommandsAreNotFoundEvenWhenGranted) {
  for (const char* name : {"plugin:app|restart", "plugin:window|set_title"}) {
    const Answer answer = call(name);
    EXPECT_FALSE(answer.resolved()) << name;
    EXPECT_EQ(answer.value, std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(windows_.asked.empty());
}

TEST_F(BuiltinBridgeTest, WindowCommandsActOnTheCallersWindow) {
  EXPECT_EQ(call("plugin:window|inner_size").value, (json{{"width", 1600}, {"height", 1000}}));
  EXPECT_EQ(call("plugin:window|toggle_maximize").value, nullptr);
  EXPECT_EQ(call("plugin:window|title").value, "Corvina");
  EXPECT_TRUE(windows_.state.maximized);
  EXPECT_EQ(windows_.asked, (std::vector<std::string>{"read main", "toggle main", "read main"}));
}

TEST_F(BuiltinBridgeTest, AWindowThatCannotBeReadRejectsTheCall) {
  windows_.fail_reads = true;
  const Answer answer = call("plugin:window|inner_size");
  EXPECT_FALSE(answer.resolved());
  EXPECT_EQ(answer.value, "window not found: main");
}

}  // namespace
}  // namespace corvina::shell::builtins
