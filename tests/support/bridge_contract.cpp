#include "support/bridge_contract.h"

#include <stdexcept>
#include <string_view>

namespace corvina::test {

// The table's bytes, embedded at build time.
extern const std::string_view bridge_contract_json;

namespace {

using nlohmann::json;
using shell::Answer;
using shell::OriginKind;

std::vector<ContractCall> read_table() {
  const json table = json::parse(bridge_contract_json);
  std::vector<ContractCall> calls;
  for (const auto& row : table.at("rows")) {
    for (const auto& [kind, answer] : row.at("answers").items()) {
      if (!table.at("callers").contains(kind)) {
        throw std::runtime_error("the bridge contract names an unknown caller kind: " + kind);
      }
      const bool ok = answer.at("ok").get<bool>();
      calls.push_back({kind, row.at("command").get<std::string>(), row.at("payload"),
                       Answer{ok ? Answer::Kind::resolved : Answer::Kind::rejected,
                              ok ? answer.at("value") : answer.at("error")}});
    }
  }
  return calls;
}

}  // namespace

const std::vector<ContractCall>& bridge_contract() {
  static const std::vector<ContractCall> calls = read_table();
  return calls;
}

std::vector<ContractCall> bridge_contract_for(const std::string& caller_kind) {
  std::vector<ContractCall> calls;
  for (const auto& call : bridge_contract()) {
    if (call.caller_kind == caller_kind) calls.push_back(call);
  }
  return calls;
}

const std::vector<ContractCaller>& contract_callers() {
  constexpr std::string_view platform = "http://127.0.0.1:8787";
  constexpr std::string_view local = "corvina://localhost";
  static const std::vector<ContractCaller> all = {
      {"local-main", "local main", {"main", "main", OriginKind::local, std::string(local)}},
      {"local-main",
       "local main, second web view",
       {"main", "second", OriginKind::local, std::string(local)}},
      {"platform", "platform", {"main", "main", OriginKind::remote, std::string(platform)}},
      {"platform",
       "platform, second web view",
       {"main", "second", OriginKind::remote, std::string(platform)}},
      {"other-remote",
       "other remote",
       {"main", "main", OriginKind::remote, "https://elsewhere.example"}},
      {"other-remote",
       "remote naming the local origin",
       {"main", "main", OriginKind::remote, std::string(local)}},
      {"other-remote",
       "look-alike http",
       {"main", "main", OriginKind::remote, "http://localhost.evil"}},
      {"other-remote",
       "look-alike scheme",
       {"main", "main", OriginKind::remote, "corvina://localhost.evil"}},
      {"other-remote",
       "opaque (about:blank, data:, sandbox)",
       {"main", "main", OriginKind::remote, "null"}},
      {"other-remote", "blob", {"main", "main", OriginKind::remote, "blob:corvina://localhost/1"}},
      {"local-other-window",
       "local other window",
       {"other", "other", OriginKind::local, std::string(local)}},
      {"local-other-window",
       "local window main2",
       {"main2", "main2", OriginKind::local, std::string(local)}},
      {"local-other-window",
       "local window Main",
       {"Main", "Main", OriginKind::local, std::string(local)}},
      {"local-other-window",
       "local window main with a space",
       {"main ", "main ", OriginKind::local, std::string(local)}},
      {"local-other-window", "local unlabelled", {"", "", OriginKind::local, std::string(local)}},
  };
  return all;
}

std::string describe(const shell::Answer& answer) {
  return (answer.resolved() ? "ok " : "error ") + answer.value.dump();
}

}  // namespace corvina::test
