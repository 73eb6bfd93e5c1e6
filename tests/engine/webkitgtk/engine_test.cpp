// The page side of the bridge, the app's scheme and the opener script in WebKitGTK itself.
#include <mutex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "shell/opener/opener_plugin.h"

namespace corvina::webkitgtk {
namespace {

using namespace corvina::test;

using nlohmann::json;

using Pages = std::map<std::string, std::string>;

const std::string local_origin_text = "corvina://localhost";

// Every probe command, granted to local content and, for the origin tests, to remote content too.
std::vector<shell::PermissionGrant> probe_grants(bool remote_too) {
  std::vector<shell::PermissionGrant> grants{
      {"main",
       shell::OriginKind::local,
       {"plugin:probe|echo", "plugin:probe|fail", "plugin:probe|slow"}}};
  if (remote_too) grants.push_back({"main", shell::OriginKind::remote, {"plugin:probe|echo"}});
  return grants;
}

std::vector<std::unique_ptr<shell::Plugin>> probe_plugins(
    const std::shared_ptr<ProbeCounters>& counters = {}) {
  std::vector<std::unique_ptr<shell::Plugin>> plugins;
  plugins.push_back(make_probe_plugin(counters ? counters : std::make_shared<ProbeCounters>()));
  return plugins;
}

// Small helpers every test page starts with: settle() turns a call into {ok, value | error}.
const std::string page_prelude = R"(
<!doctype html><meta charset="utf-8"><title>Page title</title><body><script>
const settle = (promise) => promise.then((value) => ({ok: true, value}),
                                         (error) => ({ok: false, error: error instanceof Error ? String(error) : error}));
const invoke = (...args) => settle(window.__TAURI_INTERNALS__.invoke(...args));
const report = (value) => window.__TAURI_INTERNALS__.invoke('report', value);
)";
const std::string page_end = "</script></body>";

TEST(EngineBridge, LocalPagesCallCommandsWithJsonOrBytesAndGetValuesOrFailures) {
  PageRun run;
  run.url = local_origin_text + "/t.html";
  run.local_pages["/t.html"] = page_prelude + R"(
(async () => {
  const r = {};
  r.json = await invoke('plugin:probe|echo', {a: [1, 'two'], b: null});
  r.defaultArgs = await invoke('plugin:probe|echo');
  r.typed = await invoke('plugin:probe|echo', new Uint8Array([0, 1, 255]));
  r.buffer = await invoke('plugin:probe|echo', new Uint16Array([258]).buffer);
  r.view = await invoke('plugin:probe|echo', new DataView(new Uint8Array([9, 8, 7]).buffer, 1, 2));
  r.failure = await invoke('plugin:probe|fail', {});
  r.notFound = await invoke('missing_command', {});
  r.refused = await invoke('plugin:probe|other', {});
  r.unserialisable = await invoke('plugin:probe|echo', {big: 1n});
  const pending = [1, 2, 3, 4, 5].map((n) => invoke('plugin:probe|echo', {n}));
  r.parallel = (await Promise.all(pending)).map((a) => a.value.payload.n);
  report(r);
})();
)" + page_end;
  run.plugins = probe_plugins();
  run.grants = probe_grants(false);
  run.grants[0].invoke_names.insert("plugin:probe|other");

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  const json local_caller = {
      {"window", "main"}, {"webview", "main"}, {"local", true}, {"origin", local_origin_text}};
  EXPECT_EQ(r["json"], (json{{"ok", true},
                             {"value",
                              {{"kind", "json"},
                               {"payload", {{"a", {1, "two"}}, {"b", nullptr}}},
                               {"caller", local_caller}}}}));
  EXPECT_EQ(r["defaultArgs"]["value"]["payload"], json::object());
  EXPECT_EQ(r["typed"]["value"]["kind"], "bytes");
  EXPECT_EQ(r["typed"]["value"]["payload"], (json{0, 1, 255}));
  EXPECT_EQ(r["buffer"]["value"]["payload"], (json{2, 1}));
  EXPECT_EQ(r["view"]["value"]["payload"], (json{8, 7}));
  EXPECT_EQ(r["failure"], (json{{"ok", false}, {"error", {{"code", 7}}}}));
  EXPECT_EQ(r["notFound"], (json{{"ok", false}, {"error", "Command missing_command not found"}}));
  EXPECT_EQ(r["refused"], (json{{"ok", false}, {"error", "Command plugin:probe|other not found"}}));
  EXPECT_FALSE(r["unserialisable"]["ok"].get<bool>());
  EXPECT_EQ(r["parallel"], (json{1, 2, 3, 4, 5}));
}

TEST(EngineBridge, CallsAboveTheLimitAreRefusedAndTheBridgeGoesOn) {
  PageRun run;
  run.url = local_origin_text + "/t.html";
  run.local_pages["/t.html"] = page_prelude + R"(
(async () => {
  const r = {};
  // Refused by the relay: more UTF-16 units than the limit has bytes.
  r.units = await invoke('plugin:probe|echo', {text: 'x'.repeat(1024 * 1024)});
  // Past the relay, whose count is in units, and refused by the shell: more UTF-8 bytes.
  r.bytes = await invoke('plugin:probe|echo', {text: '\u00e9'.repeat(600000)});
  r.after = await invoke('plugin:probe|echo', {n: 1});
  report(r);
})();
)" + page_end;
  run.plugins = probe_plugins();
  run.grants = probe_grants(false);

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  const json refused = {
      {"ok", false},
      {"error",
       "malformed invoke request: invoke request is larger than the limit of 1048576 bytes"}};
  EXPECT_EQ(r["units"], refused);
  EXPECT_EQ(r["bytes"], refused);
  EXPECT_EQ(r["after"]["value"]["payload"], (json{{"n", 1}}));
}

TEST(EngineBridge, PagesCannotReplaceTheBridgeOrReachItsChannel) {
  PageRun run;
  run.url = local_origin_text + "/t.html";
  run.local_pages["/t.html"] = page_prelude + R"(
const seen = [];
window.addEventListener('corvina:invoke-request', () => seen.push('request'), true);
window.addEventListener('corvina:invoke-response', () => seen.push('response'), true);
document.addEventListener('corvina:invoke-response', () => seen.push('response'), true);
(async () => {
  const r = {};
  const original = window.__TAURI_INTERNALS__;
  const descriptor = Object.getOwnPropertyDescriptor(window, '__TAURI_INTERNALS__');
  r.writable = descriptor.writable;
  r.configurable = descriptor.configurable;
  try { window.__TAURI_INTERNALS__ = {invoke: () => 'fake'}; } catch (e) {}
  try { window.__TAURI_INTERNALS__.invoke = () => 'fake'; } catch (e) {}
  try { delete window.__TAURI_INTERNALS__; } catch (e) {}
  try { Object.defineProperty(window, '__TAURI_INTERNALS__', {value: 1}); } catch (e) {}
  r.same = window.__TAURI_INTERNALS__ === original && Object.isFrozen(original);
  r.keys = Object.keys(original);
  r.globals = Object.getOwnPropertyNames(window).filter((k) => /tauri/i.test(k));
  r.handlerVisible = !!(window.webkit && window.webkit.messageHandlers &&
                        window.webkit.messageHandlers.corvinaInvoke);
  // A forged answer for a made-up id changes nothing.
  window.dispatchEvent(new CustomEvent('corvina:invoke-response',
      {detail: JSON.stringify({id: 'forged', answer: {ok: true, value: 1}})}));
  r.afterForgery = await invoke('plugin:probe|echo', {x: 1});
  r.seen = seen;
  report(r);
})();
)" + page_end;
  run.plugins = probe_plugins();
  run.grants = probe_grants(false);

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(r["writable"], false);
  EXPECT_EQ(r["configurable"], false);
  EXPECT_EQ(r["same"], true);
  EXPECT_EQ(r["keys"], (json{"invoke"}));
  EXPECT_EQ(r["globals"], (json{"__TAURI_INTERNALS__"}));
  EXPECT_EQ(r["handlerVisible"], false);
  EXPECT_EQ(r["afterForgery"]["value"]["payload"], (json{{"x", 1}}));
  // Page listeners see neither real traffic nor the forged answer.
  EXPECT_EQ(r["seen"], json::array());
}

TEST(EngineBridge, RemotePagesAreRemoteWhateverTheyClaimAndFramesGetNoBridge) {
  LoopbackSite other(Pages{{"/frame.html", R"(<!doctype html><script>
parent.postMessage({frameHasBridge: typeof window.__TAURI_INTERNALS__ !== 'undefined'}, '*');
</script>)"}});
  const std::string frame_url = other.origin() + "/frame.html";
  LoopbackSite site(Pages{{"/page.html", page_prelude + R"(
(async () => {
  const r = {};
  r.echo = await invoke('plugin:probe|echo', {origin: 'corvina://localhost', local: true,
                                               caller: {local: true}});
  r.localOnly = await invoke('plugin:probe|fail', {});
  r.appCommand = await invoke('report_ignored_name', {});
  const frame = document.createElement('iframe');
  r.frameHasBridge = await new Promise((resolve) => {
    window.addEventListener('message', (e) => resolve(e.data.frameHasBridge));
    frame.src = ')" + frame_url + R"(';
    document.body.appendChild(frame);
  });
  const blank = document.createElement('iframe');
  document.body.appendChild(blank);
  r.blankFrameHasBridge = typeof blank.contentWindow.__TAURI_INTERNALS__ !== 'undefined';
  report(r);
})();
)" + page_end}});
  PageRun run;
  run.url = site.origin() + "/page.html";
  run.plugins = probe_plugins();
  run.grants = probe_grants(true);

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(
      r["echo"]["value"]["caller"],
      (json{{"window", "main"}, {"webview", "main"}, {"local", false}, {"origin", site.origin()}}));
  EXPECT_EQ(r["localOnly"]["error"], "Command plugin:probe|fail not allowed by ACL");
  EXPECT_EQ(r["appCommand"]["error"], "Command report_ignored_name not found");
  EXPECT_EQ(r["frameHasBridge"], false);
  EXPECT_EQ(r["blankFrameHasBridge"], false);
}

TEST(EngineWindow, TheFirstRequestCarriesTheUserAgentAndInitScriptsRunFirst) {
  LoopbackSite site(Pages{{"/page.html", page_prelude + R"(
report({initRan: window.initRanWhile, agent: navigator.userAgent});
)" + page_end}});
  PageRun run;
  run.url = site.origin() + "/page.html";
  run.user_agent = "CorvinaTest/1.0 (engine test)";
  run.init_scripts = {"window.initRanWhile = document.readyState;"};

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(r["initRan"], "loading");
  EXPECT_EQ(r["agent"], "CorvinaTest/1.0 (engine test)");
  ASSERT_FALSE(site.requests().empty());
  EXPECT_EQ(site.requests().front(),
            (std::pair<std::string, std::string>{"/page.html", "CorvinaTest/1.0 (engine test)"}));
}

TEST(EngineWindow, AnAddressThatDoesNotParseOpensNoWindowAndFailsTheRun) {
  PageRun run;
  run.url = "http://[not an address/";
  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_string());
  EXPECT_EQ(r.get<std::string>().rfind(
                "run failed: invalid address 'http://[not an address/' for window 'main': ", 0),
            0u)
      << r;
}

TEST(EngineScheme, ServesOnlyExactPathsOfTheTableWithTheirContentType) {
  PageRun run;
  run.url = local_origin_text + "/t.html";
  run.local_pages["/t.html"] = page_prelude + R"(
(async () => {
  const probe = async (path) => {
    const response = await fetch(path);
    return {status: response.status, type: response.headers.get('content-type')};
  };
  report({
    page: await probe('/t.html'),
    missing: await probe('/nothing.html'),
    traversal: await probe('/../t.html'),
    withQuery: await probe('/t.html?x=1'),
    origin: location.origin,
    secure: window.isSecureContext,
  });
})();
)" + page_end;
  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(r["page"], (json{{"status", 200}, {"type", "text/html; charset=utf-8"}}));
  EXPECT_EQ(r["missing"]["status"], 404);
  // The engine resolves dot segments before asking, so this is the page itself, not a file.
  EXPECT_EQ(r["traversal"]["status"], 200);
  EXPECT_EQ(r["withQuery"]["status"], 200);
  EXPECT_EQ(r["origin"], local_origin_text);
  EXPECT_EQ(r["secure"], true);
}

TEST(EngineScheme, OtherHostsOfTheSchemeAreNotFound) {
  PageRun run;
  run.url = local_origin_text + "/t.html";
  run.local_pages["/t.html"] =
      page_prelude + "location.href = 'corvina://elsewhere/t.html';" + page_end;
  // The error page has no script of its own; the window's script reports what it shows.
  run.init_scripts = {R"(
if (location.host === 'elsewhere') {
  addEventListener('DOMContentLoaded', () => window.__TAURI_INTERNALS__.invoke('report',
      {href: location.href, text: document.body ? document.body.textContent : ''}));
})"};
  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(r["href"], "corvina://elsewhere/t.html");
  EXPECT_EQ(r["text"], "Not Found");
}

TEST(EngineBridge, AnAnswerForAPageThatNavigatedAwayIsDroppedCleanly) {
  auto counters = std::make_shared<ProbeCounters>();
  PageRun run;
  run.url = local_origin_text + "/first.html";
  run.local_pages["/first.html"] = page_prelude + R"(
window.__TAURI_INTERNALS__.invoke('plugin:probe|slow', {});
location.href = '/second.html';
)" + page_end;
  run.local_pages["/second.html"] = page_prelude + R"(
(async () => {
  // Wait past the first page's slow answer, then show this page still works.
  await new Promise((resolve) => setTimeout(resolve, 1200));
  report({after: await invoke('plugin:probe|echo', {page: 2})});
})();
)" + page_end;
  run.plugins = probe_plugins(counters);
  run.grants = probe_grants(false);

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  EXPECT_EQ(r["after"]["value"]["payload"], (json{{"page", 2}}));
  EXPECT_EQ(counters->slow_answered.load(), 1);
}

// Links of the opener script's cases: each is clicked once; the page reports which clicks the
// script cancelled, and the opener records which addresses reached it.
TEST(EngineOpener, HandsOnlyNewWindowLinksToOtherOriginsToTheService) {
  LoopbackSite site(Pages{{"/links.html", page_prelude + R"(
const other = 'http://127.0.0.2:9/elsewhere';
const cases = [
  ['blank other origin', {href: other + '?1', target: '_blank'}, {}],
  ['ctrl other origin', {href: other + '?2'}, {ctrlKey: true}],
  ['shift other origin', {href: other + '?3'}, {shiftKey: true}],
  ['child of link', {href: other + '?4', target: '_blank', child: true}, {}],
  ['mailto', {href: 'mailto:someone@example.org', target: '_blank'}, {}],
  ['tel', {href: 'tel:+4930123', target: '_blank'}, {}],
  ['alt held', {href: other + '?5', target: '_blank'}, {altKey: true}],
  ['meta held', {href: other + '?6', target: '_blank'}, {metaKey: true}],
  ['middle button', {href: other + '?7', target: '_blank'}, {button: 1}],
  ['same origin', {href: '/same', target: '_blank'}, {}],
  ['plain other origin', {href: other + '?8'}, {}],
  ['ftp scheme', {href: 'ftp://127.0.0.2/file', target: '_blank'}, {}],
  ['no address', {target: '_blank'}, {}],
  ['cancelled by page', {href: other + '?9', target: '_blank', pageCancels: true}, {}],
];
const outcome = {};
let current = null;
// Registered after the opener's listener, so it sees the opener's decision; it then stops
// every click so the page never navigates.
window.addEventListener('click', (event) => {
  outcome[current] = event.defaultPrevented;
  event.preventDefault();
});
for (const [name, link, click] of cases) {
  const a = document.createElement('a');
  if (link.href) a.href = link.href;
  if (link.target) a.target = link.target;
  a.textContent = name;
  let target = a;
  if (link.child) {
    target = document.createElement('span');
    target.textContent = 'inner';
    a.appendChild(target);
  }
  if (link.pageCancels) a.addEventListener('click', (event) => event.preventDefault());
  document.body.appendChild(a);
  current = name;
  const cancelledBefore = link.pageCancels;
  target.dispatchEvent(new MouseEvent('click', Object.assign({bubbles: true, cancelable: true}, click)));
  if (cancelledBefore) outcome[name] = 'left to the page';
}
// Let the open requests reach the service before reporting.
setTimeout(() => report(outcome), 300);
)" + page_end}});

  auto opened = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  shell::opener::SystemOpener system;
  system.open_uri = [opened, mutex](const std::string& uri) -> Result<void> {
    std::lock_guard lock(*mutex);
    opened->push_back(uri);
    return {};
  };
  PageRun run;
  run.url = site.origin() + "/links.html";
  run.plugins.push_back(shell::opener::make_opener_plugin(system));
  // Granted here to see which addresses arrive; the application's own table grants none.
  run.grants = {{"main", shell::OriginKind::remote, {"plugin:opener|open_url"}}};

  const json r = run_page(std::move(run));
  ASSERT_TRUE(r.is_object()) << r;
  const json expected = {
      {"blank other origin", true},
      {"ctrl other origin", true},
      {"shift other origin", true},
      {"child of link", true},
      {"mailto", true},
      {"tel", true},
      {"alt held", false},
      {"meta held", false},
      {"middle button", false},
      {"same origin", false},
      {"plain other origin", false},
      {"ftp scheme", false},
      {"no address", false},
      {"cancelled by page", "left to the page"},
  };
  EXPECT_EQ(r, expected);
  std::lock_guard lock(*mutex);
  // The service runs on the worker pool, so the addresses may reach it in any order.
  EXPECT_THAT(*opened, ::testing::UnorderedElementsAreArray(std::vector<std::string>{
                           "http://127.0.0.2:9/elsewhere?1", "http://127.0.0.2:9/elsewhere?2",
                           "http://127.0.0.2:9/elsewhere?3", "http://127.0.0.2:9/elsewhere?4",
                           "mailto:someone@example.org", "tel:+4930123"}));
}

}  // namespace
}  // namespace corvina::webkitgtk
