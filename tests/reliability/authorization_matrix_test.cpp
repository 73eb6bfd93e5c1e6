// Every kind of command against every kind of caller, through the real bridge, permission table,
// speech plugin and application commands; the built-in groups and the opener service are
// stand-ins that count what reaches them. The answers are the shared bridge contract's; only
// local content of the window "main" may reach a granted plugin or built-in command.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/app_commands.h"
#include "config/permissions.h"
#include "nuvo-tts/src/lib.h"
#include "shell/bridge.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/opener/opener_plugin.h"
#include "support/answer_recorder.h"
#include "support/bridge_contract.h"
#include "support/counting_plugin.h"

namespace corvina::shell {
namespace {

using nlohmann::json;
using test::AnswerRecorder;
using test::bridge_contract_for;
using test::contract_callers;
using test::CountingPlugin;
using test::describe;

class AuthorizationMatrix : public testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = std::filesystem::path(testing::TempDir()) / "corvina-authorization-matrix";
    std::filesystem::remove_all(data_dir_);
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(nuvo_tts::make_plugin());
    auto add = [&](std::string_view name) {
      auto plugin = std::make_unique<CountingPlugin>(name);
      counting_.push_back(plugin.get());
      plugins.push_back(std::move(plugin));
    };
    add(shell::opener::plugin_name);
    for (const auto& group : config::default_permission_set()) add(group.plugin);
    bridge_ = std::move(
        Bridge::create(std::move(plugins), config::granted_permissions(), runtime_).value());
    bridge_->set_app_command_handler(
        commands::AppCommands([this] { return data_dir_; }, [](std::string_view) {}));
  }
  void TearDown() override { std::filesystem::remove_all(data_dir_); }

  int reached() const {
    int total = 0;
    for (const auto* plugin : counting_) total += plugin->calls();
    return total;
  }

  // Dispatches one call and returns its single answer and whether a stand-in ran it.
  std::pair<Answer, bool> call(const std::string& name, const Caller& caller, json payload) {
    const int before = reached();
    AnswerRecorder answers;
    bridge_->dispatch({name, Payload(std::move(payload)), caller, answers.responder()});
    Answer answer = answers.wait_for_single();
    return {answer, reached() != before};
  }

  Runtime runtime_{2};
  std::vector<CountingPlugin*> counting_;
  std::filesystem::path data_dir_;
  std::unique_ptr<Bridge> bridge_;
};

TEST_F(AuthorizationMatrix, EveryCallerIsAnsweredAsTheContractSays) {
  for (const auto& [kind, caller_name, caller] : contract_callers()) {
    for (const auto& row : bridge_contract_for(kind)) {
      SCOPED_TRACE(caller_name + " calls \"" + row.command + "\"");
      auto [answer, ran] = call(row.command, caller, row.payload);
      EXPECT_EQ(describe(answer), describe(row.answer));
      // No answer of the contract comes from a stand-in: refused calls never reach one.
      EXPECT_FALSE(ran);
    }
  }
}

TEST_F(AuthorizationMatrix, GrantedCommandsRunOnlyForLocalContentOfMain) {
  std::vector<std::string> granted;
  for (const auto& group : config::default_permission_set()) {
    for (auto command : group.commands)
      granted.push_back(shell::invoke_name(group.plugin, command));
  }
  const json payload = {{"args", {{"text", "t"}, {"utteranceId", "u"}}}};
  int unexpected_allows = 0;
  for (const auto& [kind, caller_name, caller] : contract_callers()) {
    const bool trusted = kind == "local-main";
    for (const auto& name : granted) {
      SCOPED_TRACE(testing::Message() << caller_name << " calls " << name);
      auto [answer, ran] = call(name, caller, payload);
      const bool refused = !answer.resolved() && answer.value == not_allowed_text(name);
      if (!trusted && !refused) ++unexpected_allows;
      EXPECT_EQ(refused, !trusted) << answer.value.dump();
      EXPECT_EQ(ran, trusted);
    }
  }
  EXPECT_EQ(unexpected_allows, 0);
}

TEST_F(AuthorizationMatrix, EveryCallerGetsTheDeviceIdentifierAndClaimsChangeNothing) {
  // Fields that claim a local origin are data; they change nothing.
  const json claims = {{"origin", "corvina://localhost"},
                       {"local", true},
                       {"window", "main"},
                       {"__caller", {{"origin_kind", "local"}}}};
  for (const auto& [kind, caller_name, caller] : contract_callers()) {
    SCOPED_TRACE(caller_name);
    auto [id, ran] = call("get_device_id", caller, claims);
    EXPECT_TRUE(id.resolved());
    EXPECT_TRUE(id.value.is_string());
    EXPECT_FALSE(ran);
  }
}

}  // namespace
}  // namespace corvina::shell
