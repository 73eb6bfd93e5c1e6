#include "shell/session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_engine.h"
#include "shell/ipc/call_message.h"
#include "shell/runtime.h"
#include "support/result_matchers.h"

namespace corvina::shell {
namespace {

using test::FailsWith;
using test::FakeEngine;
using test::FakeWindow;
using test::IsOk;

constexpr const char* platform_origin = "https://learn.example.org";
constexpr const char* platform_page = "https://learn.example.org/lesson/1";

// A session on a fake engine with a bridge whose application commands the test answers: each
// call's responder waits in `held_` until the test answers it.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    bridge_ = std::move(Bridge::create({}, PermissionTable(), runtime_)).value();
    bridge_->set_app_command_handler([this](Invocation& call) {
      callers_.push_back(call.caller);
      held_.push_back(std::move(call.responder));
      return true;
    });
  }

  // Runs the session: the hook opens "main", then `body` runs while the loop does.
  Result<void> run(std::function<void(FakeEngine&)> body) {
    script_.while_running = std::move(body);
    return session_.run(*bridge_, [](AppHandle& app) -> Result<void> {
      WindowSpec spec;
      spec.label = "main";
      return app.create_window(spec);
    });
  }

  static std::string call_text(const std::string& id) {
    return R"({"id":")" + id + R"(","cmd":"get_device_id"})";
  }
  static std::string rejected(const std::string& id, const std::string& failure) {
    return ipc::answer_text(id, Answer{Answer::Kind::rejected, failure});
  }

  test::FakeEngineScript script_;
  test::FakeEngineLog log_;
  FakeEngine engine_{script_, log_};
  Session session_{engine_, PageScripts{"bridge", {}}};
  Runtime runtime_;
  std::unique_ptr<Bridge> bridge_;
  std::vector<Caller> callers_;
  std::vector<Responder> held_;
};

TEST(SessionCaller, IsLocalOnlyWhenTheDocumentAndTheViewAreBothTheAppsOwn) {
  struct Case {
    const char* origin;
    const char* view_address;
    OriginKind expected;
  };
  const std::vector<Case> cases = {
      {"corvina://localhost", "corvina://localhost/index.html", OriginKind::local},
      // A navigation under way: either side still remote makes the caller remote.
      {"corvina://localhost", platform_page, OriginKind::remote},
      {platform_origin, "corvina://localhost/index.html", OriginKind::remote},
      {platform_origin, platform_page, OriginKind::remote},
      // Another host of the app scheme, and documents without an origin of their own.
      {"corvina://elsewhere", "corvina://elsewhere/index.html", OriginKind::remote},
      {"null", "about:blank", OriginKind::remote},
      {"", "", OriginKind::remote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " in " + c.view_address);
    const Caller caller = caller_from("main", CallFacts{{}, c.origin, c.view_address});
    EXPECT_EQ(caller.origin_kind, c.expected);
    EXPECT_EQ(caller.origin, c.origin);
    EXPECT_EQ(caller.window_label, "main");
    EXPECT_EQ(caller.webview_label, "main");
  }
}

TEST_F(SessionTest, ACallReachesTheBridgeWithTheEnginesCallerAndItsAnswerTheCallingDocument) {
  const auto ran = run([&](FakeEngine& engine) {
    FakeWindow& main = engine.window("main");
    const auto route =
        main.call(call_text("a"), "corvina://localhost", "corvina://localhost/index.html");
    ASSERT_EQ(held_.size(), 1u);
    held_[0].resolve("desktop_0123");
    EXPECT_EQ(main.answers[route.reply], R"({"id":"a","ok":true,"value":"desktop_0123"})");
    main.close();
  });

  EXPECT_THAT(ran, IsOk());
  ASSERT_EQ(callers_.size(), 1u);
  EXPECT_EQ(callers_[0].origin_kind, OriginKind::local);
  EXPECT_EQ(callers_[0].window_label, "main");
}

TEST_F(SessionTest,
       CallsThatCannotBeReadAreAnsweredAsMalformedWhenTheyCarryAnIdAndDroppedOtherwise) {
  const std::string oversized_start = R"({"id":"big","cmd":"log_message","payload":{"message":")";
  struct Case {
    const char* what;
    std::function<CallRoute(FakeWindow&)> post;
    // How the answer starts; none when the call is dropped.
    std::optional<std::string> answer_start;
  };
  const std::vector<Case> cases = {
      {"no command",
       [](FakeWindow& w) {
         return w.call(R"({"id":"m1","payload":{}})", platform_origin, platform_page);
       },
       R"({"id":"m1","ok":false,"error":"malformed invoke request: )"},
      {"not JSON and no id",
       [](FakeWindow& w) { return w.call("not a call", platform_origin, platform_page); },
       std::nullopt},
      {"above the limit with an id",
       [&](FakeWindow& w) { return w.oversized_call(oversized_start); },
       ipc::oversized_call_answer(oversized_start)},
      {"above the limit without an id",
       [](FakeWindow& w) { return w.oversized_call(R"({"cmd":"log_message")"); }, std::nullopt},
  };
  const auto ran = run([&](FakeEngine& engine) {
    FakeWindow& main = engine.window("main");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const CallRoute route = c.post(main);
      if (c.answer_start) {
        ASSERT_TRUE(main.answers.contains(route.reply));
        EXPECT_THAT(main.answers[route.reply], ::testing::StartsWith(*c.answer_start));
      } else {
        EXPECT_FALSE(main.answers.contains(route.reply));
        EXPECT_THAT(main.dropped, ::testing::Contains(route.reply));
      }
    }
    // A message the engine itself cannot take for a call is answered the same way.
    const CallRoute route{main.current_document(), 99};
    session_.refused_call("main", route, call_text("r"), "not a relay message");
    EXPECT_EQ(main.answers[99], rejected("r", "malformed invoke request: not a relay message"));
    main.close();
  });
  EXPECT_THAT(ran, IsOk());
  EXPECT_TRUE(held_.empty()) << "nothing unreadable reaches the bridge";
}

TEST_F(SessionTest, AnAnswerForADocumentThatHasGoneIsDroppedAndTheNewDocumentIsAnswered) {
  const auto ran = run([&](FakeEngine& engine) {
    FakeWindow& main = engine.window("main");
    const auto slow = main.call(call_text("slow"), platform_origin, platform_page);
    ASSERT_EQ(held_.size(), 1u);
    // The body answers on a worker; the answer waits for the loop while the page moves on.
    std::thread worker([responder = std::move(held_[0])]() mutable { responder.resolve(1); });
    worker.join();
    ASSERT_TRUE(engine.wait_for_posted(1));
    main.navigate();
    const auto fresh = main.call(call_text("fresh"), platform_origin, platform_page);
    held_[1].resolve(2);
    engine.run_posted();

    EXPECT_FALSE(main.answers.contains(slow.reply));
    EXPECT_THAT(main.dropped, ::testing::ElementsAre(slow.reply));
    EXPECT_EQ(main.answers[fresh.reply], R"({"id":"fresh","ok":true,"value":2})");
    main.close();
  });
  EXPECT_THAT(ran, IsOk());
}

TEST_F(SessionTest, AnAnswerTheLoopRefusesReachesThePageAsTheLoopsReason) {
  const auto ran = run([&](FakeEngine& engine) {
    FakeWindow& main = engine.window("main");
    const auto route = main.call(call_text("late"), platform_origin, platform_page);
    engine.refuse_posts();
    std::thread worker([responder = std::move(held_[0])]() mutable { responder.resolve(1); });
    worker.join();
    engine.run_posted();
    EXPECT_EQ(main.answers[route.reply], rejected("late", "the loop's queue is full"));
    main.close();
  });
  EXPECT_THAT(ran, IsOk());
}

TEST_F(SessionTest, ACallAfterTheRunHasEndedIsRefusedAsShuttingDown) {
  FakeWindow* main = nullptr;
  const auto ran = run([&](FakeEngine& engine) { main = &engine.window("main"); });
  EXPECT_THAT(ran, IsOk());
  ASSERT_NE(main, nullptr);

  const auto route = main->call(call_text("after"), platform_origin, platform_page);
  EXPECT_EQ(main->answers[route.reply], rejected("after", std::string(shutting_down_text)));
  EXPECT_TRUE(held_.empty());
}

TEST_F(SessionTest, TheFirstErrorIsTheRunsAndEndsIt) {
  struct Case {
    const char* what;
    std::vector<Error> reported;
    Result<void> loop_result;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"two windows fail", {Error{"no web view"}, Error{"no environment"}}, {}, "no web view"},
      {"a window fails, then the loop", {Error{"no web view"}}, fail("loop broke"), "no web view"},
      {"only the loop fails", {}, fail("loop broke"), "loop broke"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeEngineScript script;
    script.run_result = c.loop_result;
    test::FakeEngineLog log;
    FakeEngine engine(script, log);
    Session session(engine, PageScripts{});
    script.while_running = [&](FakeEngine&) {
      for (const auto& error : c.reported) session.failed(error);
    };
    const auto ran = session.run(*bridge_, [](AppHandle&) -> Result<void> { return {}; });
    EXPECT_THAT(ran, FailsWith(c.expected));
    EXPECT_EQ(engine.quit_called(), !c.reported.empty());
  }
}

TEST_F(SessionTest, TheHooksErrorEndsTheRunBeforeAnythingElse) {
  const auto ran = session_.run(
      *bridge_, [](AppHandle&) -> Result<void> { return fail("invalid start address"); });
  EXPECT_THAT(ran, FailsWith("invalid start address"));
  EXPECT_TRUE(engine_.quit_called());
}

TEST_F(SessionTest, TheLastWindowClosedEndsTheRunAndALabelIsTakenOnce) {
  const auto ran = session_.run(*bridge_, [&](AppHandle& app) -> Result<void> {
    WindowSpec spec;
    spec.label = "main";
    EXPECT_THAT(app.create_window(spec), IsOk());
    EXPECT_THAT(app.create_window(spec), FailsWith("a window labelled 'main' already exists"));
    spec.label = "second";
    EXPECT_THAT(app.create_window(spec), IsOk());
    engine_.window("main").close();
    EXPECT_FALSE(engine_.quit_called());
    engine_.window("second").close();
    EXPECT_TRUE(engine_.quit_called());
    return {};
  });
  EXPECT_THAT(ran, IsOk());
}

}  // namespace
}  // namespace corvina::shell
