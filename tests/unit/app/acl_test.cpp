// The configured permission table as the bridge applies it, with the real speech plugin and
// application commands, and stand-ins for the built-in window group and the opener service.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "commands/app_commands.h"
#include "config/permissions.h"
#include "nuvo-tts/src/lib.h"
#include "shell/bridge.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/opener/opener_plugin.h"
#include "support/answer_recorder.h"
#include "support/counting_plugin.h"

namespace corvina::shell {
namespace {

using nlohmann::json;
using test::AnswerRecorder;
using test::CountingPlugin;
using test::local_main;
using test::remote_main;

const json valid_speak = {{"args", {{"text", "Hallo"}, {"utteranceId", "u1"}}}};

struct AclCase {
  const char* name;
  std::string invoke_name;
  Caller caller;
  json payload;
  bool resolved;
  json value;
};

// Names the case instead of dumping its bytes.
void PrintTo(const AclCase& c, std::ostream* os) { *os << c.name; }

class AclTest : public testing::TestWithParam<AclCase> {
 protected:
  void SetUp() override {
    data_dir_ =
        std::filesystem::path(::testing::TempDir()) /
        ("acl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(data_dir_);
    std::vector<std::unique_ptr<Plugin>> plugins;
    auto opener = std::make_unique<CountingPlugin>(shell::opener::plugin_name);
    auto window = std::make_unique<CountingPlugin>(shell::builtins::window_plugin_name);
    opener_ = opener.get();
    window_ = window.get();
    plugins.push_back(std::move(opener));
    plugins.push_back(nuvo_tts::make_plugin());
    plugins.push_back(std::move(window));
    bridge_ = std::move(
        Bridge::create(std::move(plugins), config::granted_permissions(), runtime_).value());
    bridge_->set_app_command_handler(
        commands::AppCommands([this] { return data_dir_; }, [](std::string_view) {}));
  }

  Runtime runtime_{2};
  CountingPlugin* opener_ = nullptr;
  CountingPlugin* window_ = nullptr;
  std::filesystem::path data_dir_;
  std::unique_ptr<Bridge> bridge_;
};

TEST_P(AclTest, AdmitsOrRefusesToTheLetter) {
  const auto& c = GetParam();
  AnswerRecorder recorder;
  bridge_->dispatch({c.invoke_name, Payload(c.payload), c.caller, recorder.responder()});
  ASSERT_TRUE(recorder.wait_for(1));
  auto answer = recorder.single();
  EXPECT_EQ(answer.resolved(), c.resolved);
  if (c.value.is_string() && c.value.get<std::string>() == "<device id>") {
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_TRUE(answer.value.get<std::string>().starts_with("desktop_"));
  } else {
    EXPECT_EQ(answer.value, c.value);
  }
  EXPECT_EQ(opener_->calls(), 0);
  bool reached_window = c.resolved && c.invoke_name.starts_with("plugin:window|");
  EXPECT_EQ(window_->calls(), reached_window ? 1 : 0);
}

Caller with_window(const std::string& label) {
  return {label, label, OriginKind::local, "corvina://localhost"};
}

std::string refused(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AclTest,
    testing::Values(
        AclCase{"RemoteSpeak", "plugin:nuvo-tts|speak", remote_main(), valid_speak, false,
                refused("plugin:nuvo-tts|speak")},
        AclCase{"RemoteStop", "plugin:nuvo-tts|stop", remote_main(), json::object(), false,
                refused("plugin:nuvo-tts|stop")},
        AclCase{"RemoteGetDeviceId", "get_device_id", remote_main(), json::object(), true,
                "<device id>"},
        AclCase{"RemoteLogMessage", "log_message", remote_main(), json{{"message", "hi"}}, true,
                nullptr},
        AclCase{"LocalSpeak", "plugin:nuvo-tts|speak", local_main(), valid_speak, false,
                "tts_use_web_fallback"},
        AclCase{"LocalStop", "plugin:nuvo-tts|stop", local_main(), json::object(), true, nullptr},
        AclCase{"LocalInnerSize", "plugin:window|inner_size", local_main(), json::object(), true,
                "inner_size"},
        AclCase{"LocalToggleMaximize", "plugin:window|toggle_maximize", local_main(),
                json::object(), true, "toggle_maximize"},
        AclCase{"LocalSetTitle", "plugin:window|set_title", local_main(), json{{"value", "x"}},
                false, refused("plugin:window|set_title")},
        AclCase{"RemoteInnerSize", "plugin:window|inner_size", remote_main(), json::object(), false,
                refused("plugin:window|inner_size")},
        AclCase{"LocalOpenUrl", "plugin:opener|open_url", local_main(),
                json{{"url", "https://example.org"}}, false, refused("plugin:opener|open_url")},
        AclCase{"RemoteOpenUrl", "plugin:opener|open_url", remote_main(),
                json{{"url", "https://example.org"}}, false, refused("plugin:opener|open_url")},
        AclCase{"LocalOpenPath", "plugin:opener|open_path", local_main(), json::object(), false,
                refused("plugin:opener|open_path")},
        AclCase{"LocalRevealItem", "plugin:opener|reveal_item_in_dir", local_main(), json::object(),
                false, refused("plugin:opener|reveal_item_in_dir")},
        AclCase{"WindowMain2", "plugin:nuvo-tts|stop", with_window("main2"), json::object(), false,
                refused("plugin:nuvo-tts|stop")},
        AclCase{"WindowUpperCase", "plugin:nuvo-tts|stop", with_window("Main"), json::object(),
                false, refused("plugin:nuvo-tts|stop")},
        AclCase{"WindowTrailingSpace", "plugin:nuvo-tts|stop", with_window("main "), json::object(),
                false, refused("plugin:nuvo-tts|stop")},
        AclCase{"WindowEmpty", "plugin:nuvo-tts|stop", with_window(""), json::object(), false,
                refused("plugin:nuvo-tts|stop")},
        AclCase{"PluginNameCase", "plugin:Nuvo-tts|speak", local_main(), valid_speak, false,
                refused("plugin:Nuvo-tts|speak")},
        AclCase{"CommandCase", "plugin:nuvo-tts|Speak", local_main(), valid_speak, false,
                refused("plugin:nuvo-tts|Speak")},
        AclCase{"MissingBar", "plugin:nuvo-tts", local_main(), valid_speak, false,
                refused("plugin:nuvo-tts")},
        AclCase{"EmptyCommand", "plugin:nuvo-tts|", local_main(), valid_speak, false,
                refused("plugin:nuvo-tts|")},
        AclCase{"PayloadCannotClaimLocalOrigin", "plugin:nuvo-tts|stop", remote_main(),
                json{{"origin", "corvina://localhost"}, {"window", "main"}, {"local", true}}, false,
                refused("plugin:nuvo-tts|stop")},
        AclCase{"AppCommandCaseDiffers", "Get_Device_Id", remote_main(), json::object(), false,
                "Command Get_Device_Id not found"},
        AclCase{"AppCommandWithoutUnderscore", "logmessage", local_main(), json{{"message", "x"}},
                false, "Command logmessage not found"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace corvina::shell
