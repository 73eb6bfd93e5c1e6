#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_engine.h"
#include "shell/app.h"
#include "shell/ipc/page_scripts.h"
#include "support/result_matchers.h"

namespace corvina::shell {
namespace {

using test::IsOk;

using test::FakeEngine;
using test::FakeEngineLog;
using test::FakeEngineScript;

class LoggingPlugin final : public Plugin {
 public:
  LoggingPlugin(FakeEngineLog& log, std::string name, std::string script = {},
                Result<void> init = {})
      : log_(log), name_(std::move(name)), script_(std::move(script)), init_(std::move(init)) {}
  std::string_view name() const override { return name_; }
  std::string_view page_script() const override { return script_; }
  bool dispatch(std::string_view, Invocation&, const CommandContext&) override { return false; }
  Result<void> initialise() override {
    log_.events.push_back("init " + name_);
    return init_;
  }

 private:
  FakeEngineLog& log_;
  std::string name_;
  std::string script_;
  Result<void> init_;
};

ShellConfig config_with_windows(std::vector<DeclaredWindow> windows = {}) {
  ShellConfig config;
  config.product_name = "Corvina";
  config.version = "9.8.7";
  config.identifier = "com.corvina.secure";
  config.windows = std::move(windows);
  config.permissions =
      PermissionTable({PermissionGrant{"main", OriginKind::local, {"plugin:app|version"}}});
  return config;
}

// Opens the window "main", from which the tests' calls come.
Result<void> open_main(AppHandle& app) {
  WindowSpec spec;
  spec.label = "main";
  return app.create_window(spec);
}

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = {};
    script_ = {};
    // Tests that do not check the normal end stop the run with a recognisable error.
    script_.run_result = fail("loop stopped by the test");
  }

  // A builder on a fake engine that follows script_ and writes log_.
  Builder builder() { return Builder(std::make_unique<FakeEngine>(script_, log_)); }

  // The run's error; the runs these tests make all end with one.
  static Error run_error(Builder builder, const ShellConfig& config) {
    auto ran = std::move(builder).run(config);
    return ran ? Error{"(the run succeeded)"} : ran.error();
  }

  FakeEngineScript script_;
  FakeEngineLog log_;
};

TEST_F(BuilderTest, BuildsTheLoopThenInitialisesPluginsInOrderThenCallsTheHookOnce) {
  Builder builder = this->builder();
  builder.plugin(std::make_unique<LoggingPlugin>(log_, "first", "first script"))
      .plugin(std::make_unique<LoggingPlugin>(log_, "quiet"))
      .plugin(std::make_unique<LoggingPlugin>(log_, "second", "second script"))
      .setup([this](AppHandle& app) -> Result<void> {
        log_.events.push_back("hook");
        WindowSpec spec;
        spec.label = "main";
        spec.init_scripts = {"window script"};
        return app.create_window(spec);
      });

  const Error error = run_error(std::move(builder), config_with_windows());

  EXPECT_EQ(error.message, "loop stopped by the test");
  EXPECT_EQ(log_.events,
            (std::vector<std::string>{"engine init", "init first", "init quiet", "init second",
                                      "loop ready", "hook", "window main"}));
  // The bridge over the engine's transport, the plugins' scripts in order, the window's own.
  ASSERT_EQ(log_.page_scripts.size(), 1u);
  EXPECT_EQ(log_.page_scripts[0],
            (std::vector<std::string>{ipc::bridge_page_script(script_.transport), "first script",
                                      "second script", "window script"}));
  EXPECT_EQ(log_.ready_calls, 1);
}

TEST_F(BuilderTest, BuildFailuresEndTheRunBeforeTheLoopStarts) {
  struct Case {
    const char* what;
    Result<void> engine_init;
    Result<void> second_plugin_init;
    std::string expected_error;
    std::vector<std::string> expected_events;
  };
  const std::vector<Case> cases = {
      {"engine cannot start", fail("no display"), {}, "no display", {"engine init"}},
      {"plugin cannot start",
       {},
       fail("no voices"),
       "plugin second failed to initialise: no voices",
       {"engine init", "init first", "init second"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    script_.init_result = c.engine_init;
    bool hook_called = false;
    Builder builder = this->builder();
    builder.plugin(std::make_unique<LoggingPlugin>(log_, "first"))
        .plugin(std::make_unique<LoggingPlugin>(log_, "second", "", c.second_plugin_init))
        .plugin(std::make_unique<LoggingPlugin>(log_, "third"))
        .setup([&](AppHandle&) -> Result<void> {
          hook_called = true;
          return {};
        });

    const Error error = run_error(std::move(builder), config_with_windows());

    EXPECT_EQ(error.message, c.expected_error);
    EXPECT_EQ(log_.events, c.expected_events);
    EXPECT_FALSE(hook_called);
  }
}

TEST_F(BuilderTest, PluginNamesMustBeUniqueIncludingTheBuiltInGroups) {
  for (const char* name : {"opener", "app", "window"}) {
    SCOPED_TRACE(name);
    SetUp();
    Builder builder = this->builder();
    builder.plugin(std::make_unique<LoggingPlugin>(log_, "opener"));
    builder.plugin(std::make_unique<LoggingPlugin>(log_, name));
    const Error error = run_error(std::move(builder), config_with_windows());
    EXPECT_EQ(error.message, "two plugins are named \"" + std::string(name) + "\"");
    EXPECT_EQ(log_.ready_calls, 0);
  }
}

TEST_F(BuilderTest, TheHooksErrorIsTheRunsError) {
  Builder builder = this->builder();
  builder.setup([](AppHandle&) -> Result<void> { return fail("invalid start address"); });
  const Error error = run_error(std::move(builder), config_with_windows());
  EXPECT_EQ(error.message, "invalid start address");
}

TEST_F(BuilderTest, OnlyDeclaredWindowsMarkedForStartAreOpenedAndBeforeTheHook) {
  DeclaredWindow kept;
  kept.spec.label = "main";
  kept.content_path = "index.html";
  kept.create_at_start = false;
  DeclaredWindow opened;
  opened.spec.label = "splash";
  opened.content_path = "splash.html";
  opened.create_at_start = true;

  Builder builder = this->builder();
  builder.setup([this](AppHandle&) -> Result<void> {
    log_.events.push_back("hook");
    return {};
  });
  (void)std::move(builder).run(config_with_windows({kept, opened}));

  ASSERT_EQ(log_.windows.size(), 1u);
  EXPECT_EQ(log_.windows[0].label, "splash");
  EXPECT_EQ(log_.windows[0].url, "corvina://localhost/splash.html");
  EXPECT_EQ(log_.events,
            (std::vector<std::string>{"engine init", "loop ready", "window splash", "hook"}));
}

TEST_F(BuilderTest, PageCallsReachTheHandlerAndTheBuiltInsThroughTheBridge) {
  std::vector<std::string> handled;
  std::vector<std::string> answers;
  script_.while_running = [&](FakeEngine& engine) {
    test::FakeWindow& main = engine.window("main");
    const std::string local = "corvina://localhost";
    const std::string remote = "https://learn.example.org";
    std::vector<CallRoute> routes;
    for (const auto& [id, command, origin] :
         {std::tuple{"1", "log_message", remote}, std::tuple{"2", "plugin:app|version", local},
          std::tuple{"3", "plugin:app|version", remote}}) {
      routes.push_back(
          main.call(R"({"id":")" + std::string(id) + R"(","cmd":")" + command + R"("})", origin,
                    origin + "/index.html"));
    }
    // The plugin's body answers from a worker, through the loop.
    ASSERT_TRUE(engine.wait_for_posted(1));
    engine.run_posted();
    for (const auto& route : routes) answers.push_back(main.answers[route.reply]);
  };
  Builder builder = this->builder();
  builder.setup(open_main).invoke_handler([&](Invocation& call) {
    handled.push_back(call.name);
    call.responder.resolve(nullptr);
    return true;
  });
  (void)std::move(builder).run(config_with_windows());

  EXPECT_EQ(handled, std::vector<std::string>{"log_message"});
  EXPECT_EQ(
      answers,
      (std::vector<std::string>{
          R"({"id":"1","ok":true,"value":null})", R"({"id":"2","ok":true,"value":"9.8.7"})",
          R"({"id":"3","ok":false,"error":"Command plugin:app|version not allowed by ACL"})"}));
}

TEST_F(BuilderTest, WhenTheLastWindowClosesTheRunSucceedsAndReleasesTheShell) {
  script_.run_result = Result<void>{};
  bool released = false;
  class Sentinel final : public Plugin {
   public:
    explicit Sentinel(bool& released) : released_(released) {}
    ~Sentinel() override { released_ = true; }
    std::string_view name() const override { return "sentinel"; }
    bool dispatch(std::string_view, Invocation&, const CommandContext&) override { return false; }

   private:
    bool& released_;
  };
  Builder builder = this->builder();
  builder.plugin(std::make_unique<Sentinel>(released));

  const auto ran = std::move(builder).run(config_with_windows());

  EXPECT_THAT(ran, IsOk());
  EXPECT_TRUE(released) << "the run returns only after the shell it built is gone";
}

}  // namespace
}  // namespace corvina::shell
