// The shell's recovery in WebKitGTK itself: what the page for a failed load shows, that it runs
// none of the window's page scripts, how the window gets back to the platform, and the reload
// after the page's process ended.
#include "engines/webkitgtk/load_recovery.h"

#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "shell/ipc/page_scripts.h"
#include "shell/recovery/shell_page.h"

namespace corvina::webkitgtk {
namespace {

using namespace corvina::test;

using webkitgtk::GObjectPtr;
using webkitgtk::LoadRecovery;
using webkitgtk::UserScriptPtr;

// Runs the GTK main loop until `done` holds or the time is up; whether it held.
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(10000);
  }
  return true;
}

void run_for(std::chrono::milliseconds time) {
  run_until([] { return false; }, time);
}

// A loopback port where nothing listens, so a load there is refused.
unsigned closed_port() {
  const int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_GE(socket_fd, 0) << "cannot open a socket";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), length), 0)
      << "cannot bind a loopback port";
  EXPECT_EQ(getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  close(socket_fd);
  return ntohs(address.sin_port);
}

UserScriptPtr top_frame_script(std::string_view source) {
  return UserScriptPtr(
      webkit_user_script_new(std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
}

constexpr auto load_limit = std::chrono::seconds(15);
const std::string platform_page = "<!doctype html><title>platform</title><p>platform</p>";

// One window with the bridge's page script and a marker script, watched by a LoadRecovery.
class LoadRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral());
    content_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    std::vector<UserScriptPtr> scripts;
    // The bridge over a transport that sends nowhere: these tests only look for its presence.
    scripts.push_back(
        top_frame_script(shell::ipc::bridge_page_script("(settle) => (text) => undefined")));
    scripts.push_back(top_frame_script("window.pageScriptRan = true;"));
    for (const auto& script : scripts) {
      webkit_user_content_manager_add_script(content_.get(), script.get());
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content_.get(), nullptr));
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    recovery_ = std::make_unique<LoadRecovery>(view_, content_.get(), std::move(scripts),
                                               "http://127.0.0.1/");
  }

  void TearDown() override {
    recovery_.reset();
    gtk_widget_destroy(window_);
  }

  // The value of a page-world expression as text; an error's message when it throws.
  std::string evaluate(const std::string& expression) {
    struct Outcome {
      bool done = false;
      std::string text;
    };
    auto outcome = std::make_shared<Outcome>();
    auto* pending = new std::shared_ptr<Outcome>(outcome);
    webkit_web_view_evaluate_javascript(
        view_, expression.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Outcome>> owned(
              static_cast<std::shared_ptr<Outcome>*>(data));
          Outcome& out = **owned;
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value != nullptr) {
            gchar* text = jsc_value_to_string(value);
            out.text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            out.text = std::string("error: ") + error->message;
            g_error_free(error);
          }
          out.done = true;
        },
        pending);
    run_until([&] { return outcome->done; }, load_limit);
    return outcome->text;
  }

  // The seconds until the next try that the shown page counts down from; "" for other pages.
  std::string next_try() {
    return evaluate("document.documentElement.getAttribute('data-next-try') || ''");
  }

  bool shows(const std::string& title) { return evaluate("document.title") == title; }

  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by window_
  GtkWidget* window_ = nullptr;
  std::unique_ptr<LoadRecovery> recovery_;
};

TEST_F(LoadRecoveryTest, ARefusedLoadShowsThePageWithoutScriptsThenRecoversByItselfCleanly) {
  const unsigned port = closed_port();
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  const std::string address = origin + "/start?id=secret-device";
  webkit_web_view_load_uri(view_, address.c_str());
  ASSERT_TRUE(run_until([&] { return next_try() == "2"; }, load_limit));

  // The view stays at the failed address, while the page is a document of its own with an
  // opaque origin and nothing of the window's scripts.
  EXPECT_EQ(webkit_web_view_get_uri(view_), address);
  EXPECT_EQ(evaluate("location.origin"), "null");
  EXPECT_EQ(evaluate("typeof window.__TAURI_INTERNALS__"), "undefined");
  EXPECT_EQ(evaluate("typeof window.pageScriptRan"), "undefined");
  EXPECT_EQ(evaluate("document.querySelector('h1').textContent"),
            "Corvina cannot reach the learning platform");
  EXPECT_EQ(evaluate("document.querySelector('.offline-reason').textContent"),
            shell::recovery::failure_reason(shell::recovery::LoadFailure::refused, true));
  EXPECT_EQ(evaluate("document.querySelector('.offline-host').textContent"),
            "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(evaluate("document.body.innerText.includes('secret-device')"), "false");
  EXPECT_EQ(evaluate("document.querySelector('button').textContent"), "Try again");

  LoopbackSite platform({{"/start", platform_page}}, port);
  ASSERT_TRUE(run_until([&] { return shows("platform"); }, load_limit));
  ASSERT_EQ(platform.targets(), std::vector<std::string>{"/start?id=secret-device"});
  // The platform's document has every page script again and nothing of the page.
  EXPECT_EQ(evaluate("typeof window.__TAURI_INTERNALS__.invoke"), "function");
  EXPECT_EQ(evaluate("window.pageScriptRan"), "true");
  EXPECT_FALSE(webkit_web_view_can_go_back(view_));
  // No try of the page is left waiting.
  run_for(std::chrono::seconds(5));
  EXPECT_EQ(platform.targets().size(), 1u);

  // A later failure starts the schedule over.
  webkit_web_view_load_uri(view_,
                           ("http://127.0.0.1:" + std::to_string(closed_port()) + "/").c_str());
  EXPECT_TRUE(run_until([&] { return next_try() == "2"; }, load_limit));
}

TEST_F(LoadRecoveryTest, AnotherHostIsNamedWithoutCallingItThePlatform) {
  const unsigned port = closed_port();
  const std::string address = "http://localhost:" + std::to_string(port) + "/file?token=secret";
  webkit_web_view_load_uri(view_, address.c_str());
  ASSERT_TRUE(run_until([&] { return next_try() == "2"; }, load_limit));
  EXPECT_EQ(evaluate("document.querySelector('h1').textContent"), "Corvina cannot reach this site");
  EXPECT_EQ(evaluate("document.title"), "Corvina cannot reach this site");
  EXPECT_EQ(evaluate("document.querySelector('.offline-reason').textContent"),
            "The server refused the connection.");
  EXPECT_EQ(evaluate("document.querySelector('.offline-host').textContent"),
            "localhost:" + std::to_string(port));
  EXPECT_EQ(evaluate("document.body.innerText.includes('secret')"), "false");
}

TEST_F(LoadRecoveryTest, TheNetworkComingBackAndTheButtonTryAtOnceAndLoadTheRequestedAddress) {
  const unsigned port = closed_port();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/start?id=x&y=%20z";
  webkit_web_view_load_uri(view_, address.c_str());
  ASSERT_TRUE(run_until([&] { return next_try() == "4"; }, load_limit));

  // The system reports the network back: the next try does not wait the 4 s, and fails again.
  const auto reported = std::chrono::steady_clock::now();
  g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", TRUE);
  ASSERT_TRUE(run_until([&] { return next_try() == "8"; }, load_limit));
  EXPECT_LT(std::chrono::steady_clock::now() - reported, std::chrono::seconds(3));

  LoopbackSite platform({{"/start", platform_page}}, port);
  const auto pressed = std::chrono::steady_clock::now();
  evaluate("document.getElementById('retry').click()");
  ASSERT_TRUE(run_until([&] { return shows("platform"); }, load_limit));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(4));
  EXPECT_EQ(platform.targets(), std::vector<std::string>{"/start?id=x&y=%20z"});
}

TEST_F(LoadRecoveryTest, APageStartedLoadThatFailsIsTriedAtItsOwnAddressNotAtThePreviousDocument) {
  LoopbackSite platform({{"/home", platform_page}});
  webkit_web_view_load_uri(view_, (platform.origin() + "/home").c_str());
  ASSERT_TRUE(run_until([&] { return shows("platform"); }, load_limit));

  const unsigned port = closed_port();
  const std::string course = "http://127.0.0.1:" + std::to_string(port) + "/course?id=7";
  evaluate("location.href = '" + course + "'");
  ASSERT_TRUE(run_until([&] { return next_try() == "2"; }, load_limit));
  EXPECT_EQ(evaluate("document.querySelector('.offline-host').textContent"),
            "127.0.0.1:" + std::to_string(port));

  LoopbackSite other({{"/course", platform_page}}, port);
  ASSERT_TRUE(run_until([&] { return !other.targets().empty() && shows("platform"); }, load_limit));
  EXPECT_EQ(other.targets(), std::vector<std::string>{"/course?id=7"});
  EXPECT_EQ(platform.targets(), std::vector<std::string>{"/home"});
}

TEST_F(LoadRecoveryTest, AnEndedPageProcessReloadsWithEveryScriptAndEndingAgainSoonShowsThePage) {
  LoopbackSite platform({{"/start", platform_page}});
  const std::string address = platform.origin() + "/start?id=secret-device";
  webkit_web_view_load_uri(view_, address.c_str());
  ASSERT_TRUE(run_until([&] { return shows("platform"); }, load_limit));
  evaluate("window.beforeTheEnd = true");

  webkit_web_view_terminate_web_process(view_);
  ASSERT_TRUE(
      run_until([&] { return platform.targets().size() == 2 && shows("platform"); }, load_limit));
  EXPECT_EQ(platform.targets()[1], "/start?id=secret-device");
  EXPECT_EQ(evaluate("typeof window.beforeTheEnd"), "undefined");
  EXPECT_EQ(evaluate("window.pageScriptRan"), "true");
  EXPECT_EQ(evaluate("typeof window.__TAURI_INTERNALS__.invoke"), "function");

  // A second end right after the reload: the shell's page instead of a third load.
  webkit_web_view_terminate_web_process(view_);
  ASSERT_TRUE(run_until([&] { return shows("The lesson stopped unexpectedly"); }, load_limit));
  EXPECT_EQ(platform.targets().size(), 2u);
  EXPECT_EQ(evaluate("typeof window.pageScriptRan"), "undefined");
  EXPECT_EQ(evaluate("document.querySelector('.offline-host').textContent"),
            platform.origin().substr(std::string("http://").size()));
  EXPECT_EQ(evaluate("document.body.innerText.includes('secret-device')"), "false");

  evaluate("document.getElementById('retry').click()");
  ASSERT_TRUE(
      run_until([&] { return platform.targets().size() == 3 && shows("platform"); }, load_limit));
  EXPECT_EQ(platform.targets()[2], "/start?id=secret-device");
  EXPECT_EQ(evaluate("window.pageScriptRan"), "true");
}

}  // namespace
}  // namespace corvina::webkitgtk
