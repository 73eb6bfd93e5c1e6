// The download policy as a table: from a run of room reports, what the next report makes the room
// do. Each case names the situation it starts from and the report that follows.
#include "shell/download_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvina::shell {
namespace {

using Events = std::vector<DownloadEvent>;
using Action = DownloadAction;

const DownloadEvent ready = DownloadReady{};
const DownloadEvent accepted = QuestionAnswered{SaveAnswer::accepted};
const DownloadEvent declined = QuestionAnswered{SaveAnswer::declined};
const DownloadEvent closed = QuestionAnswered{SaveAnswer::closed};

struct Case {
  const char* what;
  Events before;
  DownloadEvent event;
  Action action;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    DownloadPolicy policy;
    for (const auto& event : c.before) policy.report(event);
    EXPECT_EQ(policy.report(c.event), c.action) << c.what;
  }
}

TEST(DownloadPolicy, EachDownloadAsksOneQuestionAtATimeAndOnlyAnAcceptedOneSaves) {
  expect_cases({
      {"a download is ready: the user is asked", {}, ready, Action::ask},
      {"the user accepts: it is saved", {ready}, accepted, Action::save},
      {"the user declines: it is cancelled", {ready}, declined, Action::cancel_asked},
      {"the user closes the dialog: that is a no", {ready}, closed, Action::cancel_asked},
      {"another download while the question is on screen is cancelled at once",
       {ready},
       ready,
       Action::cancel},
      {"the first question stays the user's to answer", {ready, ready}, accepted, Action::save},
      {"after an accepted one the next download asks", {ready, accepted}, ready, Action::ask},
      {"the asked download ends by itself: its question goes",
       {ready},
       AskedDownloadEnded{},
       Action::close_question},
      {"and the next download asks", {ready, AskedDownloadEnded{}}, ready, Action::ask},
      {"a question that could not be shown cancels its download",
       {ready},
       QuestionFailed{},
       Action::cancel_asked},
      {"and counts as no refusal: the next download asks",
       {ready, QuestionFailed{}},
       ready,
       Action::ask},
      {"a late answer with no question on screen does nothing",
       {ready, accepted},
       declined,
       Action::none},
      {"a late end with no question on screen does nothing",
       {ready, declined},
       AskedDownloadEnded{},
       Action::none},
  });
}

TEST(DownloadPolicy, AfterARefusalTheSameDocumentIsCancelledWithoutAskingUntilTheUserActs) {
  expect_cases({
      {"declined, and the same document starts another: cancelled without a question",
       {ready, declined},
       ready,
       Action::cancel},
      {"closed counts as declined", {ready, closed}, ready, Action::cancel},
      {"however often the page tries", {ready, declined, ready, ready}, ready, Action::cancel},
      {"the user acts in the page: the next download asks",
       {ready, declined, ready, UserActed{}},
       ready,
       Action::ask},
      {"a new document: the next download asks",
       {ready, declined, NewDocument{}},
       ready,
       Action::ask},
      {"a refusal counts against the document that was current when it was asked",
       {ready, NewDocument{}, declined},
       ready,
       Action::ask},
      {"the user acting while the question is open leaves its refusal in force",
       {ready, UserActed{}, declined},
       ready,
       Action::cancel},
      {"an acceptance leaves the document free to ask again",
       {ready, accepted},
       ready,
       Action::ask},
  });
}

TEST(DownloadPolicy, ClosingTheWindowCancelsWhatIsUnansweredAndAsksNothingMore) {
  expect_cases({
      {"closing with a question on screen: it goes and its download is cancelled",
       {ready},
       WindowClosing{},
       Action::cancel_all},
      {"closing with nothing asked still cancels what waits",
       {},
       WindowClosing{},
       Action::cancel_all},
      {"a download that comes while the window closes is cancelled",
       {WindowClosing{}},
       ready,
       Action::cancel},
      {"an answer that comes after the close does nothing",
       {ready, WindowClosing{}},
       accepted,
       Action::none},
  });
}

}  // namespace
}  // namespace corvina::shell
