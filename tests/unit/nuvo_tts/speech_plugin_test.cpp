#include "nuvo-tts/src/lib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>

#include "support/answer_recorder.h"
#include "support/result_matchers.h"

namespace corvina::nuvo_tts {
namespace {

using test::IsOk;

using nlohmann::json;
using shell::Payload;
using test::AnswerRecorder;

const std::string invalid_args_prefix = "invalid args `args` for command `speak`: ";

struct SpeakCase {
  const char* name;
  Payload payload;
  std::string failure;  // every speak fails; a valid one with the fallback signal
};

// Names the case instead of dumping its bytes.
void PrintTo(const SpeakCase& c, std::ostream* os) { *os << c.name; }

class SpeakTest : public testing::TestWithParam<SpeakCase> {};

TEST_P(SpeakTest, FailsWithTheFallbackSignalOrTheArgumentFailure) {
  AnswerRecorder recorder;
  {
    auto responder = recorder.responder();
    speak(GetParam().payload, responder);
  }
  auto answer = recorder.single();
  EXPECT_FALSE(answer.resolved());
  EXPECT_EQ(answer.value, GetParam().failure);
}

json args(json value) { return json{{"args", std::move(value)}}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeakTest,
    testing::Values(
        SpeakCase{"TextAndId", args({{"text", "Hallo"}, {"utteranceId", "u1"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"AllFourNullOptionals",
                  args({{"text", "t"}, {"lang", nullptr}, {"rate", nullptr}, {"utteranceId", "u"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"AllFourSet",
                  args({{"text", "t"}, {"lang", "de-DE"}, {"rate", 1.25}, {"utteranceId", "u"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"RateZero", args({{"text", "t"}, {"rate", 0}, {"utteranceId", "u"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"RateNegative", args({{"text", "t"}, {"rate", -3.5}, {"utteranceId", "u"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"RateHuge", args({{"text", "t"}, {"rate", 1e300}, {"utteranceId", "u"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"RateHugeInteger",
                  args({{"text", "t"}, {"rate", 18446744073709551615ull}, {"utteranceId", "u"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"ExtraKey", args({{"text", "t"}, {"utteranceId", "u"}, {"voice", "x"}}),
                  "tts_use_web_fallback"},
        SpeakCase{"EmptyStrings", args({{"text", ""}, {"utteranceId", ""}}),
                  "tts_use_web_fallback"},
        SpeakCase{"ArrayForm", args(json::array({"t", nullptr, 2, "u"})), "tts_use_web_fallback"},
        SpeakCase{"ArrayFormAllSet", args(json::array({"t", "en", 0.5, "u"})),
                  "tts_use_web_fallback"},
        SpeakCase{"MissingUtteranceId", args({{"text", "t"}}),
                  invalid_args_prefix + "missing field `utteranceId`"},
        SpeakCase{"MissingText", args({{"utteranceId", "u"}}),
                  invalid_args_prefix + "missing field `text`"},
        SpeakCase{"MissingBoth", args(json::object()),
                  invalid_args_prefix + "missing field `text`"},
        SpeakCase{"KeyCaseDiffers", args({{"text", "t"}, {"utteranceid", "u"}}),
                  invalid_args_prefix + "missing field `utteranceId`"},
        SpeakCase{"TextNull", args({{"text", nullptr}, {"utteranceId", "u"}}),
                  invalid_args_prefix + "invalid type: null, expected a string"},
        SpeakCase{"UtteranceIdNull", args({{"text", "t"}, {"utteranceId", nullptr}}),
                  invalid_args_prefix + "invalid type: null, expected a string"},
        SpeakCase{"TextNumber", args({{"text", 5}, {"utteranceId", "u"}}),
                  invalid_args_prefix + "invalid type: integer `5`, expected a string"},
        SpeakCase{"LangNumber", args({{"text", "t"}, {"lang", 1}, {"utteranceId", "u"}}),
                  invalid_args_prefix + "invalid type: integer `1`, expected a string"},
        SpeakCase{"RateString", args({{"text", "t"}, {"rate", "fast"}, {"utteranceId", "u"}}),
                  invalid_args_prefix + "invalid type: string \"fast\", expected a number"},
        SpeakCase{"RateBoolean", args({{"text", "t"}, {"rate", true}, {"utteranceId", "u"}}),
                  invalid_args_prefix + "invalid type: boolean `true`, expected a number"},
        SpeakCase{"TypeErrorBeforeMissingField", args({{"lang", 1}}),
                  invalid_args_prefix + "invalid type: integer `1`, expected a string"},
        SpeakCase{
            "ArrayTooShort", args(json::array({"t", nullptr, 1})),
            invalid_args_prefix + "invalid length 3, expected struct SpeakArgs with 4 elements"},
        SpeakCase{
            "ArrayEmpty", args(json::array()),
            invalid_args_prefix + "invalid length 0, expected struct SpeakArgs with 4 elements"},
        SpeakCase{
            "ArrayTooLong", args(json::array({"t", nullptr, 1, "u", "extra"})),
            invalid_args_prefix + "invalid length 5, expected struct SpeakArgs with 4 elements"},
        SpeakCase{"ArrayWrongElementType", args(json::array({"t", nullptr, "fast", "u"})),
                  invalid_args_prefix + "invalid type: string \"fast\", expected a number"},
        SpeakCase{
            "ArgsString", args("hello"),
            invalid_args_prefix + "invalid type: string \"hello\", expected struct SpeakArgs"},
        SpeakCase{"ArgsNull", args(nullptr),
                  invalid_args_prefix + "invalid type: null, expected struct SpeakArgs"},
        SpeakCase{"EmptyPayload", json::object(),
                  invalid_args_prefix + "command speak missing required key args"},
        SpeakCase{"ArgsKeyCaseDiffers", json{{"Args", {{"text", "t"}, {"utteranceId", "u"}}}},
                  invalid_args_prefix + "command speak missing required key args"},
        SpeakCase{"FieldsWithoutArgsWrapper", json{{"text", "t"}, {"utteranceId", "u"}},
                  invalid_args_prefix + "command speak missing required key args"},
        SpeakCase{"BytesPayload", Payload(shell::Bytes{1, 2, 3}),
                  invalid_args_prefix +
                      "command speak expected a value for key args but the IPC call used a "
                      "bytes payload"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SpeakArgsTest, ReadsEveryFieldOfBothForms) {
  auto from_object =
      read_speak_args({{"text", "t"}, {"lang", "en"}, {"rate", 2}, {"utteranceId", "u"}});
  ASSERT_THAT(from_object, IsOk());
  EXPECT_EQ(from_object.value().text, "t");
  EXPECT_EQ(from_object.value().lang, "en");
  EXPECT_EQ(from_object.value().rate, 2.0f);
  EXPECT_EQ(from_object.value().utterance_id, "u");

  auto from_array = read_speak_args(json::array({"t", nullptr, nullptr, "u"}));
  ASSERT_THAT(from_array, IsOk());
  EXPECT_FALSE(from_array.value().lang.has_value());
  EXPECT_FALSE(from_array.value().rate.has_value());
}

struct DispatchFixture {
  shell::Runtime runtime{2};
  std::unique_ptr<shell::Plugin> plugin = make_plugin();
  AnswerRecorder recorder;

  bool dispatch(std::string_view command, Payload payload) {
    shell::Invocation call{"plugin:nuvo-tts|" + std::string(command), std::move(payload),
                           test::local_main(), recorder.responder()};
    return plugin->dispatch(command, call, shell::CommandContext{runtime});
  }
};

TEST(SpeechPluginTest, StopSucceedsWithNullWhateverThePayload) {
  DispatchFixture fixture;
  const Payload payloads[] = {json::object(),      json(nullptr), json{{"args", 1}},
                              json::array({1, 2}), json("x"),     Payload(shell::Bytes{9})};
  for (const auto& payload : payloads) ASSERT_TRUE(fixture.dispatch("stop", payload));
  ASSERT_TRUE(fixture.recorder.wait_for(std::size(payloads)));
  for (const auto& entry : fixture.recorder.entries()) {
    EXPECT_TRUE(entry.answer.resolved());
    EXPECT_TRUE(entry.answer.value.is_null());
  }
}

TEST(SpeechPluginTest, UnknownCommandsAreNotHandledAndLeftUntouched) {
  DispatchFixture fixture;
  for (const char* command : {"Speak", "STOP", "pause", "", "speak "}) {
    shell::Invocation call{"x", json::object(), test::local_main(), fixture.recorder.responder()};
    EXPECT_FALSE(fixture.plugin->dispatch(command, call, shell::CommandContext{fixture.runtime}))
        << command;
    EXPECT_TRUE(call.responder.pending()) << command;
    call.responder.resolve(nullptr);
  }
}

TEST(SpeechPluginTest, BodiesRunOnTheWorkerPoolNotTheCaller) {
  // The sink notes the thread it runs on; the plugin answers from the worker's task.
  std::thread::id answered_on;
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  shell::Runtime runtime(1);
  auto plugin = make_plugin();
  EXPECT_EQ(plugin->name(), "nuvo-tts");
  EXPECT_TRUE(plugin->page_script().empty());
  EXPECT_THAT(plugin->initialise(), IsOk());
  shell::Invocation call{"plugin:nuvo-tts|speak", args({{"text", "t"}, {"utteranceId", "u"}}),
                         test::local_main(), shell::Responder([&](const shell::Answer&) {
                           std::lock_guard lock(mutex);
                           answered_on = std::this_thread::get_id();
                           answered = true;
                           done.notify_all();
                         })};
  ASSERT_TRUE(plugin->dispatch("speak", call, shell::CommandContext{runtime}));
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(60), [&] { return answered; }));
  EXPECT_NE(answered_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace corvina::nuvo_tts
