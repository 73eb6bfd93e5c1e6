#include "shell/ipc/call_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result_matchers.h"

namespace corvina::shell::ipc {
namespace {

using test::FailsWith;
using test::IsOk;

using nlohmann::json;

TEST(ReadCall, ReadsJsonAndBytesPayloads) {
  auto call = read_call(R"({"id":"a-1","cmd":"log_message","payload":{"message":"hi"}})");
  ASSERT_THAT(call, IsOk());
  EXPECT_EQ(call.value().id, "a-1");
  EXPECT_EQ(call.value().command, "log_message");
  ASSERT_NE(call.value().payload.json(), nullptr);
  EXPECT_EQ(*call.value().payload.json(), (json{{"message", "hi"}}));

  auto bytes = read_call(R"({"id":"a-2","cmd":"upload","bytes":"AAEC/w=="})");
  ASSERT_THAT(bytes, IsOk());
  ASSERT_TRUE(bytes.value().payload.is_bytes());
  EXPECT_EQ(*bytes.value().payload.bytes(), (Bytes{0, 1, 2, 255}));
}

TEST(ReadCall, APayloadLeftOutIsAnEmptyObjectAndNullStaysNull) {
  auto absent = read_call(R"({"id":"a","cmd":"get_device_id"})");
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent.value().payload.json(), json::object());
  auto null = read_call(R"({"id":"a","cmd":"get_device_id","payload":null})");
  ASSERT_TRUE(null);
  const auto* null_payload = null.value().payload.json();
  ASSERT_NE(null_payload, nullptr);
  EXPECT_TRUE(null_payload->is_null());
}

TEST(ReadCall, RefusesMalformedCallsAndKeepsTheirIdWhenItCanBeRead) {
  const std::string deep = std::string(R"({"id":"d","cmd":"x","payload":)") +
                           std::string(max_call_depth, '[') + std::string(max_call_depth, ']') +
                           "}";
  struct Case {
    std::string text;
    std::string failure;
    std::string id;
  };
  const std::vector<Case> cases = {
      {"not json", "invoke request is not a JSON object", ""},
      {"[1,2]", "invoke request is not a JSON object", ""},
      {R"({"id":"a","cmd":5})", "invoke request lacks its id or command", "a"},
      {R"({"cmd":"x"})", "invoke request lacks its id or command", ""},
      {R"({"id":"a","cmd":"x","bytes":"@@@@"})", "bytes payload is not valid base64", "a"},
      {R"({"id":"a","cmd":"x","bytes":[]})", "bytes payload is not valid base64", "a"},
      {R"({"id":"a","cmd":"x","bytes":"","payload":{}})", "bytes payload is not valid base64", "a"},
      {deep, "invoke request is nested more than 128 levels deep", ""},
  };
  for (const auto& c : cases) {
    auto call = read_call(c.text);
    EXPECT_THAT(call, FailsWith(c.failure)) << c.text;
    EXPECT_EQ(call_id(c.text), c.id) << c.text;
  }
}

TEST(ReadCall, NestingIsCountedOutsideStringsOnly) {
  // Brackets inside a string are text; one level short of the limit is still read.
  const std::string brackets = R"({"id":"a","cmd":"x","payload":")" + std::string(500, '[') + "\"}";
  EXPECT_TRUE(read_call(brackets));
  const std::string escaped = R"({"id":"a","cmd":"x","payload":"\"[[[[\\"})";
  EXPECT_TRUE(read_call(escaped));
  const std::string at_limit = std::string(R"({"id":"d","cmd":"x","payload":)") +
                               std::string(max_call_depth - 1, '[') +
                               std::string(max_call_depth - 1, ']') + "}";
  EXPECT_TRUE(read_call(at_limit));
}

TEST(ReadCall, RefusesACallAboveTheLimitUnreadAndFindsItsIdAtItsStart) {
  const std::string head = R"({"id":"big-1","cmd":"log_message","payload":{"message":")";
  const std::string tail = "\"}}";
  const std::string at_limit =
      head + std::string(max_call_bytes - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(at_limit.size(), max_call_bytes);
  EXPECT_TRUE(read_call(at_limit));

  // One byte more is refused before any parsing: the text need not even be JSON to the end.
  const std::string above = head + std::string(max_call_bytes, 'x');
  auto refused = read_call(above);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, oversized_call_reason());
  EXPECT_EQ(refused.error().message, "invoke request is larger than the limit of 1048576 bytes");
  EXPECT_EQ(call_id(above), "big-1");
  EXPECT_EQ(json::parse(oversized_call_answer(above)),
            (json{{"id", "big-1"},
                  {"ok", false},
                  {"error",
                   "malformed invoke request: invoke request is larger than the limit of "
                   "1048576 bytes"}}));
}

TEST(ReadCall, TheIdOfARefusedCallIsReadFromItsStartOnly) {
  struct Case {
    std::string start;
    std::string id;
  };
  const std::vector<Case> cases = {
      {R"({"id":"9f3a-1c-5","cmd":"x")", "9f3a-1c-5"},
      {R"({"id":"a")", "a"},
      // Only the form the page's invoke writes: the id first, nothing to unescape.
      {R"({"cmd":"x","id":"a"})", ""},
      {R"({"id":"a\"b")", ""},
      {R"({ "id":"a")", ""},
      {R"({"id":5})", ""},
      {R"({"id":"")", ""},
      {R"({"id":")" + std::string(call_id_prefix_bytes, 'a') + "\"", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(leading_call_id(c.start), c.id) << c.start;
    EXPECT_EQ(oversized_call_answer(c.start).empty(), c.id.empty()) << c.start;
  }
}

TEST(DecodeBase64, DecodesWhatBtoaWritesAndRejectsTheRest) {
  const std::vector<std::pair<std::string, Bytes>> good = {
      {"", {}}, {"AA==", {0}}, {"AAE=", {0, 1}}, {"AAEC", {0, 1, 2}}, {"/+8=", {255, 239}},
  };
  for (const auto& [text, bytes] : good) {
    auto decoded = decode_base64(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(decoded.value(), bytes) << text;
  }
  for (const char* bad : {"A", "AAA", "AA=A", "A===", "AA-_", "AA AA"}) {
    EXPECT_FALSE(decode_base64(bad)) << bad;
  }
}

TEST(AnswerText, CarriesTheIdAndTheValueOrTheFailureAndSurvivesInvalidText) {
  EXPECT_EQ(json::parse(answer_text("a-1", {Answer::Kind::resolved, {{"a", 1}}})),
            (json{{"id", "a-1"}, {"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(json::parse(answer_text("a-2", {Answer::Kind::rejected, "Command x not found"})),
            (json{{"id", "a-2"}, {"ok", false}, {"error", "Command x not found"}}));
  // A failure text may quote page input; broken UTF-8 must not stop the answer.
  const json answer =
      json::parse(answer_text("a\"3", {Answer::Kind::rejected, std::string("bad \xff byte")}));
  EXPECT_EQ(answer["id"], "a\"3");
  EXPECT_EQ(answer["error"], "bad \xef\xbf\xbd byte");
}

}  // namespace
}  // namespace corvina::shell::ipc
