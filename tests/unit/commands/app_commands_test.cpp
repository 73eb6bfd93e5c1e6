#include "commands/app_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/answer_recorder.h"

namespace corvina::commands {
namespace {

using nlohmann::json;
using shell::Invocation;
using shell::Payload;
using test::AnswerRecorder;

class AppCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = std::filesystem::path(::testing::TempDir()) /
                ("app_commands_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(data_dir_);
  }

  // Runs one call; returns whether the handler took it.
  bool run(std::string name, Payload payload) {
    AppCommands handler([this] { return data_dir_; },
                        [this](std::string_view line) { lines_.emplace_back(line); });
    Invocation call{std::move(name), std::move(payload), test::remote_main(),
                    recorder_.responder()};
    return handler(call);
  }

  std::filesystem::path data_dir_;
  std::vector<std::string> lines_;
  AnswerRecorder recorder_;
};

struct LogCase {
  const char* name;
  Payload payload;
  bool resolved;
  json value;
  std::vector<std::string> lines;
};

// Names the case instead of dumping its bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogMessageTest : public AppCommandsTest, public testing::WithParamInterface<LogCase> {};

TEST_P(LogMessageTest, WritesOneLineOrRejectsWithoutWriting) {
  const auto& c = GetParam();
  EXPECT_TRUE(run("log_message", c.payload));
  auto answer = recorder_.single();
  EXPECT_EQ(answer.resolved(), c.resolved);
  EXPECT_EQ(answer.value, c.value);
  EXPECT_EQ(lines_, c.lines);
}

const std::string invalid_args_prefix = "invalid args `message` for command `log_message`: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, LogMessageTest,
    testing::Values(
        LogCase{"Plain", json{{"message", "page ready"}}, true, nullptr, {"[App] page ready"}},
        LogCase{"Empty", json{{"message", ""}}, true, nullptr, {"[App] "}},
        LogCase{"ExtraKeysIgnored",
                json{{"message", "m"}, {"level", "warn"}, {"n", 1}},
                true,
                nullptr,
                {"[App] m"}},
        LogCase{"KeepsSpacesAndUnicode",
                json{{"message", "  Grüße\t😀  "}},
                true,
                nullptr,
                {"[App]   Grüße\t😀  "}},
        LogCase{"LineBreaksCannotForgeLines",
                json{{"message", "a\n[Tauri Setup] UA: x\r\nb"}},
                true,
                nullptr,
                {"[App] a\\n[Tauri Setup] UA: x\\r\\nb"}},
        LogCase{"Null",
                json{{"message", nullptr}},
                false,
                invalid_args_prefix + "invalid type: null, expected a string",
                {}},
        LogCase{"Number",
                json{{"message", 5}},
                false,
                invalid_args_prefix + "invalid type: integer `5`, expected a string",
                {}},
        LogCase{"Boolean",
                json{{"message", false}},
                false,
                invalid_args_prefix + "invalid type: boolean `false`, expected a string",
                {}},
        LogCase{"Array",
                json{{"message", json::array()}},
                false,
                invalid_args_prefix + "invalid type: sequence, expected a string",
                {}},
        LogCase{"Object",
                json{{"message", json::object()}},
                false,
                invalid_args_prefix + "invalid type: map, expected a string",
                {}},
        LogCase{"MissingKey",
                json::object(),
                false,
                invalid_args_prefix + "command log_message missing required key message",
                {}},
        LogCase{"BytesPayload",
                Payload(shell::Bytes{'h', 'i'}),
                false,
                invalid_args_prefix +
                    "command log_message expected a value for key message but the IPC call "
                    "used a bytes payload",
                {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AppLogLineTest, WritesControlCharactersAsVisibleEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "[App] "},
      {"x\r\ny", "[App] x\\r\\ny"},
      {"already \\n escaped", "[App] already \\n escaped"},
      {std::string("nul\0byte", 8), "[App] nul\\u0000byte"},
      {"\t\v\f", "[App] \t\\u000b\\u000c"},
      {"\x1b[1A\x1b[2K[Tauri Setup] forged", "[App] \\u001b[1A\\u001b[2K[Tauri Setup] forged"},
      {"a\xE2\x80\xA8"
       "b",
       "[App] a\\u2028b"},
  };
  for (const auto& [message, line] : cases) EXPECT_EQ(app_log_line(message), line) << message;
}

TEST_F(AppCommandsTest, OtherNamesAreLeftUntouched) {
  for (const char* name :
       {"Log_message", "LOG_MESSAGE", "logmessage", "log-message", "get_device_Id", "getdeviceid",
        "get_device_id ", "", "plugin:app|log_message"}) {
    AppCommands handler([this] { return data_dir_; }, [](std::string_view) {});
    Invocation call{name, json{{"message", "x"}}, test::local_main(), recorder_.responder()};
    EXPECT_FALSE(handler(call)) << name;
    EXPECT_TRUE(call.responder.pending()) << name;
    call.responder.resolve(nullptr);  // settle it so the recorder stays clean
  }
  EXPECT_TRUE(lines_.empty());
}

TEST_F(AppCommandsTest, GetDeviceIdCreatesThenReusesTheStoredIdentifier) {
  ASSERT_TRUE(run("get_device_id", json::object()));
  ASSERT_TRUE(run("get_device_id", json{{"ignored", 1}, {"message", "x"}}));
  ASSERT_TRUE(run("get_device_id", Payload(shell::Bytes{1, 2})));
  auto entries = recorder_.entries();
  ASSERT_EQ(entries.size(), 3u);
  const auto first = entries[0].answer.value.get<std::string>();
  EXPECT_TRUE(std::regex_match(first, std::regex("desktop_[0-9a-f]{24}"))) << first;
  for (const auto& entry : entries) {
    EXPECT_TRUE(entry.answer.resolved());
    EXPECT_EQ(entry.answer.value, first);
  }
  std::ifstream file(data_dir_ / "device_id.txt");
  std::string stored;
  std::getline(file, stored);
  EXPECT_EQ(stored, first);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(AppCommandsTest, GetDeviceIdReturnsTheFileContentAndANewOneAfterDeletion) {
  std::filesystem::create_directories(data_dir_);
  { std::ofstream(data_dir_ / "device_id.txt") << "desktop_0123456789abcdef01234567"; }
  ASSERT_TRUE(run("get_device_id", json::object()));
  std::filesystem::remove(data_dir_ / "device_id.txt");
  ASSERT_TRUE(run("get_device_id", json::object()));
  auto entries = recorder_.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].answer.value, "desktop_0123456789abcdef01234567");
  EXPECT_NE(entries[1].answer.value, entries[0].answer.value);
  EXPECT_TRUE(std::filesystem::exists(data_dir_ / "device_id.txt"));
}

TEST_F(AppCommandsTest, GetDeviceIdNeverRejectsEvenWhenTheFolderCannotBeMade) {
  // A plain file where the data folder should be: the store cannot save, yet still answers.
  std::filesystem::create_directories(data_dir_);
  auto blocked = data_dir_ / "not_a_folder";
  { std::ofstream(blocked) << "x"; }
  AppCommands handler([&] { return blocked / "com.corvina.secure"; }, [](std::string_view) {});
  Invocation call{"get_device_id", json::object(), test::local_main(), recorder_.responder()};
  ASSERT_TRUE(handler(call));
  auto answer = recorder_.single();
  EXPECT_TRUE(answer.resolved());
  EXPECT_TRUE(answer.value.get<std::string>().starts_with("desktop_"));
}

}  // namespace
}  // namespace corvina::commands
