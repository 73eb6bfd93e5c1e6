#include "shell/json_args.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvina::shell {
namespace {

using nlohmann::json;

struct StringArgCase {
  const char* name;
  Payload payload;
  bool ok;
  std::string expected;  // the value, or the full failure text
};

// Names the case instead of dumping its bytes.
void PrintTo(const StringArgCase& c, std::ostream* os) { *os << c.name; }

class RequiredStringTest : public testing::TestWithParam<StringArgCase> {};

TEST_P(RequiredStringTest, ReadsOrWordsTheFailure) {
  auto result = required_string(GetParam().payload, "log_message", "message");
  ASSERT_EQ(result.ok(), GetParam().ok) << (result.ok() ? result.value() : result.error().message);
  EXPECT_EQ(result.ok() ? result.value() : result.error().message, GetParam().expected);
}

const std::string invalid_args_prefix = "invalid args `message` for command `log_message`: ";

INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredStringTest,
    testing::Values(
        StringArgCase{"String", json{{"message", "hi"}}, true, "hi"},
        StringArgCase{"EmptyString", json{{"message", ""}}, true, ""},
        StringArgCase{"ExtraKeys", json{{"message", "x"}, {"level", 3}}, true, "x"},
        StringArgCase{"MissingKey", json::object(), false,
                      invalid_args_prefix + "command log_message missing required key message"},
        StringArgCase{"KeyCaseDiffers", json{{"Message", "x"}}, false,
                      invalid_args_prefix + "command log_message missing required key message"},
        StringArgCase{"PayloadNotAnObject", json("message"), false,
                      invalid_args_prefix + "command log_message missing required key message"},
        StringArgCase{"Null", json{{"message", nullptr}}, false,
                      invalid_args_prefix + "invalid type: null, expected a string"},
        StringArgCase{"Integer", json{{"message", 5}}, false,
                      invalid_args_prefix + "invalid type: integer `5`, expected a string"},
        StringArgCase{"NegativeInteger", json{{"message", -5}}, false,
                      invalid_args_prefix + "invalid type: integer `-5`, expected a string"},
        StringArgCase{
            "Float", json{{"message", 1.5}}, false,
            invalid_args_prefix + "invalid type: floating point `1.5`, expected a string"},
        StringArgCase{"Boolean", json{{"message", true}}, false,
                      invalid_args_prefix + "invalid type: boolean `true`, expected a string"},
        StringArgCase{"Array", json{{"message", json::array({"a"})}}, false,
                      invalid_args_prefix + "invalid type: sequence, expected a string"},
        StringArgCase{"Object", json{{"message", json{{"a", 1}}}}, false,
                      invalid_args_prefix + "invalid type: map, expected a string"},
        StringArgCase{"Bytes", Payload(Bytes{1, 2, 3}), false,
                      invalid_args_prefix +
                          "command log_message expected a value for key message but the IPC "
                          "call used a bytes payload"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DescribeJsonValueTest, QuotesStringsAsJson) {
  EXPECT_EQ(describe_json_value(json("a\"b")), "string \"a\\\"b\"");
}

TEST(DescribeJsonValueTest, ShowsBytesThatAreNotUtf8WithoutThrowing) {
  EXPECT_EQ(describe_json_value(json("a\xff")), "string \"a\xef\xbf\xbd\"");
}

}  // namespace
}  // namespace corvina::shell
