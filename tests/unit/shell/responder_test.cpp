#include "shell/invoke.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/answer_recorder.h"

namespace corvina::shell {
namespace {

using test::AnswerRecorder;

TEST(ResponderTest, ResolvesOnceAndIgnoresLaterAnswers) {
  AnswerRecorder recorder;
  {
    Responder responder = recorder.responder();
    EXPECT_TRUE(responder.pending());
    responder.resolve(42);
    EXPECT_FALSE(responder.pending());
    responder.resolve(43);
    responder.reject("too late");
  }
  auto answer = recorder.single();
  EXPECT_TRUE(answer.resolved());
  EXPECT_EQ(answer.value, 42);
}

TEST(ResponderTest, RejectsWithAJsonString) {
  AnswerRecorder recorder;
  recorder.responder().reject(std::string("went wrong"));
  auto answer = recorder.single();
  EXPECT_FALSE(answer.resolved());
  EXPECT_EQ(answer.value, nlohmann::json("went wrong"));
}

TEST(ResponderTest, DestroyedWithoutAnswerRejectsTheCall) {
  AnswerRecorder recorder;
  { Responder forgotten = recorder.responder(); }
  auto answer = recorder.single();
  EXPECT_FALSE(answer.resolved());
  EXPECT_EQ(answer.value, nlohmann::json(std::string(no_answer_text)));
}

TEST(ResponderTest, MovingHandsOverTheDutyToAnswer) {
  AnswerRecorder recorder;
  Responder first = recorder.responder();
  Responder second = std::move(first);
  // The moved-from state is defined: no duty left, and answers go nowhere.
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_FALSE(first.pending());
  first.resolve("ignored");
  EXPECT_TRUE(recorder.entries().empty());
  second.resolve("kept");
  EXPECT_EQ(recorder.single().value, "kept");
}

TEST(ResponderTest, AssigningOverAnOpenCallRejectsIt) {
  AnswerRecorder recorder;
  Responder target = recorder.responder(1);
  target = recorder.responder(2);
  auto entries = recorder.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].call, 1u);
  EXPECT_FALSE(entries[0].answer.resolved());
  target.resolve(nullptr);
  ASSERT_EQ(recorder.entries().size(), 2u);
  EXPECT_EQ(recorder.entries()[1].call, 2u);
}

TEST(ResponderTest, DefaultResponderHasNowhereToDeliver) {
  Responder responder;
  EXPECT_FALSE(responder.pending());
  responder.resolve(1);  // must not crash
}

}  // namespace
}  // namespace corvina::shell
