#include "shell/bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/answer_recorder.h"
#include "support/result_matchers.h"

namespace corvina::shell {
namespace {

using test::FailsWith;
using test::IsOk;

using nlohmann::json;
using test::AnswerRecorder;
using test::local_main;
using test::remote_main;

// Answers "echo" with its command name and payload; records every call it sees.
class EchoPlugin final : public Plugin {
 public:
  explicit EchoPlugin(std::string name, std::vector<std::string>* seen)
      : name_(std::move(name)), seen_(seen) {}
  std::string_view name() const override { return name_; }
  bool dispatch(std::string_view command, Invocation& call, const CommandContext&) override {
    seen_->push_back(std::string(command));
    if (command != "echo") return false;
    call.responder.resolve(json{{"plugin", name_}, {"payload", *call.payload.json()}});
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>* seen_;
};

struct BridgeFixture {
  Runtime runtime{1};
  std::vector<std::string> seen;
  std::unique_ptr<Bridge> bridge;
  AnswerRecorder recorder;

  BridgeFixture() {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<EchoPlugin>("alpha", &seen));
    plugins.push_back(std::make_unique<EchoPlugin>("beta", &seen));
    PermissionGrant grant{"main",
                          OriginKind::local,
                          {"plugin:alpha|echo", "plugin:alpha|unknown", "plugin:ghost|echo"}};
    bridge =
        std::move(Bridge::create(std::move(plugins), PermissionTable({grant}), runtime).value());
    bridge->set_app_command_handler([](Invocation& call) {
      if (call.name != "hello") return false;
      call.responder.resolve(call.caller.origin);
      return true;
    });
  }

  Answer call(std::string name, Caller caller, json payload = json::object()) {
    bridge->dispatch(Invocation{std::move(name), Payload(std::move(payload)), std::move(caller),
                                recorder.responder()});
    EXPECT_TRUE(recorder.wait_for(1));
    return recorder.single();
  }
};

struct RouteCase {
  const char* name;
  std::string invoke_name;
  Caller caller;
  bool resolved;
  json value;
  std::vector<std::string> plugin_saw;
};

// Names the case instead of dumping its bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class BridgeRouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(BridgeRouteTest, AnswersOnceAndOnlyAdmittedCallsReachPlugins) {
  const auto& c = GetParam();
  BridgeFixture fixture;
  auto answer = fixture.call(c.invoke_name, c.caller);
  EXPECT_EQ(answer.resolved(), c.resolved);
  EXPECT_EQ(answer.value, c.value);
  EXPECT_EQ(fixture.seen, c.plugin_saw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeRouteTest,
    testing::Values(
        RouteCase{"GrantedPluginCommand",
                  "plugin:alpha|echo",
                  local_main(),
                  true,
                  json{{"plugin", "alpha"}, {"payload", json::object()}},
                  {"echo"}},
        RouteCase{"RemoteOriginRefused",
                  "plugin:alpha|echo",
                  remote_main(),
                  false,
                  "Command plugin:alpha|echo not allowed by ACL",
                  {}},
        RouteCase{"OtherWindowRefused",
                  "plugin:alpha|echo",
                  {"other", "other", OriginKind::local, "corvina://localhost"},
                  false,
                  "Command plugin:alpha|echo not allowed by ACL",
                  {}},
        RouteCase{"UngrantedPluginRefused",
                  "plugin:beta|echo",
                  local_main(),
                  false,
                  "Command plugin:beta|echo not allowed by ACL",
                  {}},
        RouteCase{"GrantedButUnknownToThePlugin",
                  "plugin:alpha|unknown",
                  local_main(),
                  false,
                  "Command plugin:alpha|unknown not found",
                  {"unknown"}},
        RouteCase{"GrantedButNoSuchPlugin",
                  "plugin:ghost|echo",
                  local_main(),
                  false,
                  "Command plugin:ghost|echo not found",
                  {}},
        RouteCase{"AppCommandRunsUncheckedFromRemote",
                  "hello",
                  remote_main(),
                  true,
                  "https://learn.example.org",
                  {}},
        RouteCase{
            "AppCommandNotHandled", "Hello", local_main(), false, "Command Hello not found", {}},
        RouteCase{"EmptyName", "", local_main(), false, "Command  not found", {}},
        RouteCase{"PrefixWithoutBar",
                  "plugin:alpha",
                  local_main(),
                  false,
                  "Command plugin:alpha not allowed by ACL",
                  {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BridgeTest, WithoutAppHandlerAppCommandsAreNotFound) {
  Runtime runtime(1);
  auto bridge = Bridge::create({}, PermissionTable(), runtime);
  ASSERT_THAT(bridge, IsOk());
  AnswerRecorder recorder;
  bridge.value()->dispatch({"log_message", Payload(), local_main(), recorder.responder()});
  EXPECT_EQ(recorder.single().value, "Command log_message not found");
}

TEST(BridgeTest, AHandlerThatClaimsACallButDropsItStillAnswersOnce) {
  Runtime runtime(1);
  auto bridge = std::move(Bridge::create({}, PermissionTable(), runtime).value());
  bridge->set_app_command_handler([](Invocation&) { return true; });
  AnswerRecorder recorder;
  bridge->dispatch({"anything", Payload(), local_main(), recorder.responder()});
  auto answer = recorder.single();
  EXPECT_FALSE(answer.resolved());
  EXPECT_EQ(answer.value, std::string(no_answer_text));
}

TEST(BridgeTest, RefusesDuplicatePluginNames) {
  Runtime runtime(1);
  std::vector<std::string> seen;
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<EchoPlugin>("same", &seen));
  plugins.push_back(std::make_unique<EchoPlugin>("same", &seen));
  auto bridge = Bridge::create(std::move(plugins), PermissionTable(), runtime);
  EXPECT_THAT(bridge, FailsWith("two plugins are named \"same\""));
}

TEST(BridgeTest, KeepsPluginsInRegistrationOrder) {
  BridgeFixture fixture;
  ASSERT_EQ(fixture.bridge->plugins().size(), 2u);
  EXPECT_EQ(fixture.bridge->plugins()[0]->name(), "alpha");
  EXPECT_EQ(fixture.bridge->plugins()[1]->name(), "beta");
}

struct AddressCase {
  std::string name;
  bool is_plugin;
  std::string plugin;
  std::string command;
  bool has_bar;
};

TEST(ParsePluginAddressTest, SplitsAtTheFirstBar) {
  const AddressCase cases[] = {
      {"plugin:nuvo-tts|speak", true, "nuvo-tts", "speak", true},
      {"plugin:nuvo-tts|", true, "nuvo-tts", "", true},
      {"plugin:nuvo-tts", true, "nuvo-tts", "", false},
      {"plugin:a|b|c", true, "a", "b|c", true},
      {"plugin:|x", true, "", "x", true},
      {"Plugin:a|b", false, "", "", false},
      {"log_message", false, "", "", false},
  };
  for (const auto& c : cases) {
    PluginAddress address;
    EXPECT_EQ(parse_plugin_address(c.name, address), c.is_plugin) << c.name;
    if (!c.is_plugin) continue;
    EXPECT_EQ(address.plugin, c.plugin) << c.name;
    EXPECT_EQ(address.command, c.command) << c.name;
    EXPECT_EQ(address.has_bar, c.has_bar) << c.name;
  }
}

}  // namespace
}  // namespace corvina::shell
