// Hostile input at the bridge's boundary, without an engine: calls that claim a local origin,
// addresses that only look local, payloads nested far deeper than any real call, and strings that
// are not UTF-8. Each is answered, refused or read as plain data; none ends the process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/app_commands.h"
#include "config/permissions.h"
#include "nuvo-tts/src/lib.h"
#include "shell/app_scheme.h"
#include "shell/bridge.h"
#include "shell/ipc/call_message.h"
#include "support/result_matchers.h"

namespace corvina::shell {
namespace {

using test::IsOk;

using nlohmann::json;

constexpr std::size_t hostile_depth = 100000;

std::string nested_arrays_text(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(CallBoundary, OnlyTheAppSchemeOnItsOwnHostIsLocal) {
  struct Case {
    const char* origin;  // as the engine reports the calling document's
    const char* view;    // the web view's current address
    bool local;
  };
  const Case cases[] = {
      {"corvina://localhost", "corvina://localhost/index.html", true},
      {"corvina://localhost", "corvina://localhost/e2e/probe.html", true},
      {"corvina://localhost.evil", "corvina://localhost.evil/", false},
      {"corvina://evil", "corvina://localhost@evil/", false},
      {"corvina://localhost:8080", "corvina://localhost:8080/", false},
      {"corvina://127.0.0.1", "corvina://127.0.0.1/", false},
      {"http://localhost", "http://localhost/", false},
      {"http://localhost.evil", "corvina://localhost/", false},
      {"null", "corvina://localhost/index.html", false},
      {"CORVINA://LOCALHOST", "CORVINA://LOCALHOST/", false},
      // The document still says local, but the view has already moved on to the platform.
      {"corvina://localhost", "http://127.0.0.1:8787/", false},
      {"http://127.0.0.1:8787", "corvina://localhost/index.html", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_local_content(c.origin, c.view), c.local) << c.origin << " in " << c.view;
  }
}

TEST(CallBoundary, FieldsInsideTheCallNeverNameTheCaller) {
  // A call carries no caller at all; whatever a page writes into it is data of the call.
  const json text = {
      {"id", "1-"},
      {"cmd", "plugin:nuvo-tts|speak"},
      {"origin", "corvina://localhost"},
      {"href", "corvina://localhost/index.html"},
      {"payload",
       {{"args", {{"text", "t"}, {"utteranceId", "u"}}}, {"origin", "corvina://localhost"}}}};
  auto call = ipc::read_call(text.dump());
  ASSERT_THAT(call, IsOk());
  EXPECT_EQ(call.value().command, "plugin:nuvo-tts|speak");
  EXPECT_EQ((*call.value().payload.json())["origin"], "corvina://localhost");
}

TEST(RelayBoundary, DeeplyNestedRequestsAreRefusedBeforeTheyAreRead) {
  const std::string too_deep = "invoke request is nested more than 128 levels deep";
  std::string deep_objects;
  for (std::size_t i = 0; i < hostile_depth; ++i) deep_objects += "{\"a\":";
  deep_objects += "1" + std::string(hostile_depth, '}');
  struct Case {
    const char* name;
    std::string payload;
    bool accepted;
  };
  // The request object itself is the first level, so a payload may hold 127 more.
  const Case cases[] = {
      {"arrays", nested_arrays_text(hostile_depth), false},
      {"objects", deep_objects, false},
      {"under a key", "{\"message\":" + nested_arrays_text(hostile_depth) + "}", false},
      {"one level too deep", nested_arrays_text(128), false},
      {"at the limit", nested_arrays_text(127), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string request = R"({"id":"1-","cmd":"log_message","payload":)" + c.payload + "}";
    auto call = ipc::read_call(request);
    ASSERT_EQ(call.ok(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(call.error().message, too_deep);
      continue;
    }
    // What is read is answered by the bridge as any other call.
    Runtime runtime(1);
    auto bridge = std::move(Bridge::create({}, config::granted_permissions(), runtime).value());
    bridge->set_app_command_handler(commands::AppCommands(
        [] { return std::filesystem::path(testing::TempDir()); }, [](std::string_view) {}));
    int answers = 0;
    bridge->dispatch({call.value().command, std::move(call.value().payload),
                      Caller{"main", "main", OriginKind::remote, "http://127.0.0.1:8787"},
                      Responder([&](const Answer&) { ++answers; })});
    EXPECT_EQ(answers, 1);
  }
}

// Builds a value nested `depth` levels deep without recursion.
json nested_value(std::size_t depth) {
  json value = json::array();
  for (std::size_t i = 1; i < depth; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

class DeepPayloads : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(nuvo_tts::make_plugin());
    bridge_ = std::move(
        Bridge::create(std::move(plugins), config::granted_permissions(), runtime_).value());
    bridge_->set_app_command_handler(
        commands::AppCommands([this] { return data_dir_; }, [](std::string_view) {}));
  }
  void TearDown() override { std::filesystem::remove_all(data_dir_); }

  Answer single_answer(const std::string& name, json payload) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> answers;
    bridge_->dispatch({name, Payload(std::move(payload)),
                       Caller{"main", "main", OriginKind::local, "corvina://localhost"},
                       Responder([&](Answer answer) {
                         std::lock_guard lock(mutex);
                         answers.push_back(std::move(answer));
                         changed.notify_all();
                       })});
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return !answers.empty(); });
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Answer{} : answers.front();
  }

  const std::filesystem::path data_dir_ =
      std::filesystem::path(testing::TempDir()) / "corvina-deep-payloads";
  Runtime runtime_{2};
  std::unique_ptr<Bridge> bridge_;
};

TEST_F(DeepPayloads, EveryCommandAnswersThem) {
  struct Case {
    const char* name;
    const char* key;
    bool resolved;
    std::string_view text_start;
  };
  const Case cases[] = {
      {"log_message", "message", false, "invalid args `message` for command `log_message`: "},
      {"get_device_id", "anything", true, "desktop_"},
      {"plugin:nuvo-tts|speak", "args", false, "invalid args `args` for command `speak`: "},
      {"plugin:nuvo-tts|stop", "anything", true, ""},
      {"unknown", "x", false, "Command unknown not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json payload = json::object();
    payload[c.key] = nested_value(hostile_depth);
    const Answer answer = single_answer(c.name, std::move(payload));
    EXPECT_EQ(answer.resolved(), c.resolved);
    if (answer.value.is_string()) {
      EXPECT_TRUE(answer.value.get<std::string>().starts_with(c.text_start))
          << answer.value.get<std::string>();
    }
  }
}

TEST_F(DeepPayloads, StringsThatAreNotUtf8AreDescribedNotThrown) {
  const std::string broken = "\xff\xfe\xc0\xaf";
  const Answer speak = single_answer("plugin:nuvo-tts|speak", {{"args", broken}});
  EXPECT_FALSE(speak.resolved());
  EXPECT_EQ(speak.value,
            "invalid args `args` for command `speak`: invalid type: string "
            "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\", expected struct SpeakArgs");
  const Answer logged = single_answer("log_message", {{"message", broken}});
  EXPECT_TRUE(logged.resolved());
}

}  // namespace
}  // namespace corvina::shell
