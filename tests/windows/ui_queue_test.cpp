// Work that cannot reach the UI thread: the queue says so, the caller's replacement runs in its
// place, and a download or a page's dialog waiting for its question is answered "no" rather than
// held for ever. A
// refusing poster plays the system's answer to a full message queue.
#include "engines/webview2/ui_queue.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <thread>

#include "engines/webview2/com.h"
#include "engines/webview2/download_prompt.h"
#include "engines/webview2/script_dialogs.h"
#include "engines/webview2/webview2_api.h"

namespace corvina::webview2 {
namespace {

// Has PostMessageW's signature, so the tests can give it to UiQueue, DownloadPrompt and
// ScriptDialogs as their poster. No message reaches a queue through it, so work handed over this
// way cannot run from a message loop.
BOOL WINAPI refuse(HWND, UINT, WPARAM, LPARAM) {
  // PostMessageW reports a full queue through this error code, so it is set before the FALSE that
  // tells the caller to look at it.
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return FALSE;
}

// Handles the UI thread's messages until `done` holds or a generous deadline passes.
template <class Condition>
bool pump_until(Condition done) {
  // Ten seconds in milliseconds. The 64-bit tick count does not wrap in practice, so a plain
  // comparison is enough.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  MSG message;
  // The condition is tested before any waiting, so work that is already done costs no time.
  while (!done() && GetTickCount64() < deadline) {
    // A null window takes messages for every window of this thread as well as thread messages. The
    // queue is emptied before the wait below, which wakes for newly arrived input.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // With no handles this sleeps until a message arrives or 20 ms pass. The limit lets `done` and
    // the deadline be looked at again even if no message ever comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  // Asked once more after the loop, so a condition that came true just as the deadline passed
  // still counts as met.
  return done();
}

// The worker is joined before any message is handled, so the posted work can run only inside
// pump_until on this thread. Run on the worker, it would leave the worker's id and fail the last
// comparison. No thread has the id 0, so 0 means "not run yet".
TEST(UiQueue, PostedWorkRunsOnTheUiThread) {
  UiQueue queue;
  ASSERT_TRUE(queue.create());
  DWORD ran_on = 0;
  std::thread worker([&] { EXPECT_TRUE(queue.post([&] { ran_on = GetCurrentThreadId(); })); });
  worker.join();
  EXPECT_TRUE(pump_until([&] { return ran_on != 0; }));
  EXPECT_EQ(ran_on, GetCurrentThreadId());
}

TEST(UiQueue, RefusedWorkIsReportedAndRunsOnTheUiThreadWithTheReason) {
  UiQueue queue(&refuse);
  ASSERT_TRUE(queue.create());
  // The reference count shows whether the closure still exists: its captured copy makes the count
  // 2, and it falls back to 1 once every copy of the closure is destroyed.
  auto owned = std::make_shared<int>(0);
  EXPECT_FALSE(queue.post([owned] { ++*owned; }));
  // The refused work is gone, not kept anywhere.
  EXPECT_EQ(owned.use_count(), 1);

  DWORD ran_on = 0;
  // Stays empty until the callback runs, which keeps "never called" apart from "called with an
  // error".
  std::optional<Result<void>> taken;
  // The callback captures this test's locals by reference, so they must live until run_refused has
  // run it, well after the worker has ended.
  std::thread worker([&] {
    queue.run_on_ui([&](Result<void> result) {
      ran_on = GetCurrentThreadId();
      taken = std::move(result);
    });
  });
  worker.join();
  // Any other value here would mean that the callback had run on the worker, the wrong thread for
  // work meant for the UI.
  EXPECT_EQ(ran_on, 0u);
  // Called on the thread that created the queue; here the kept callback finally runs and is given
  // an error in place of success.
  queue.run_refused();
  EXPECT_EQ(ran_on, GetCurrentThreadId());
  ASSERT_TRUE(taken.has_value());
  ASSERT_FALSE(*taken);
  EXPECT_EQ(taken->error().message, UiQueue::overloaded().message);
  // Each runs once.
  ran_on = 0;
  // With ran_on back at 0, a second call would set it again if the first had left the callback in
  // place.
  queue.run_refused();
  EXPECT_EQ(ran_on, 0u);
}

// --- A web view that only raises DownloadStarting ---------------------------------------------

// What a played download ended with.
struct Outcome {
  // Starts as false in the download test, so a true value there must have come through put_cancel.
  bool cancel = false;
  bool handled = false;
  // A count rather than a flag: 0 shows a request left waiting, 2 shows a deferral completed
  // twice.
  int completions = 0;
};

// Reports its completion to an Outcome that it does not own; the Outcome must outlive every
// reference to the deferral.
class Deferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  explicit Deferral(Outcome& outcome) : outcome_(outcome) {}
  HRESULT STDMETHODCALLTYPE complete() override {
    ++outcome_.completions;
    return S_OK;
  }

 private:
  Outcome& outcome_;
};

// Plays the event's arguments, with the cancel and handled flags kept in the test's Outcome so
// that they can be read after the handler returns.
class DownloadArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit DownloadArgs(Outcome& outcome) : outcome_(outcome) {}
  HRESULT STDMETHODCALLTYPE get_download_operation(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_cancel(BOOL* out) override {
    *out = outcome_.cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_cancel(BOOL value) override {
    outcome_.cancel = value != 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_result_file_path(LPWSTR* out) override {
    return copy_out(L"C:\\Downloads\\report.pdf", out);
  }
  // The new path is accepted but dropped; get_result_file_path goes on giving the fixed one.
  HRESULT STDMETHODCALLTYPE put_result_file_path(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_handled(BOOL* out) override {
    *out = outcome_.handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_handled(BOOL value) override {
    outcome_.handled = value != 0;
    return S_OK;
  }
  // Each call makes a new Deferral on the same Outcome, so completions of several deferrals would
  // add up in one count.
  HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** out) override {
    return make_com<Deferral>(outcome_).copy_to(out);
  }

 private:
  Outcome& outcome_;
};

// A web view object with ICoreWebView2_4's table in which only IUnknown, the download event's
// two methods and the watches of navigations and documents work; the prompt calls nothing else.
struct DownloadOnlyWebView {
  // Must stay the first member, and the struct must have no virtual functions: a COM caller reads
  // the table pointer from the very start of the object.
  const void* const* table;
  // Set by `add` and emptied by `remove`, so the test can raise the event through it and later see
  // that the registration was given back.
  ComPtr<ICoreWebView2DownloadStartingEventHandler> handler;

  // The functions are static with the object as explicit first parameter, which is where a COM
  // call puts its object pointer. An unknown id yields a null pointer along with the error.
  static HRESULT STDMETHODCALLTYPE query(DownloadOnlyWebView* self, REFIID riid, void** out) {
    const bool known =
        riid == IID_IUnknown || riid == ICoreWebView2::iid || riid == ICoreWebView2_4::iid;
    *out = known ? self : nullptr;
    return known ? S_OK : E_NOINTERFACE;
  }
  // Serves both AddRef and Release. The object lives on the test's stack, so no count may ever
  // destroy it.
  static ULONG STDMETHODCALLTYPE reference(DownloadOnlyWebView*) { return 1; }
  static HRESULT STDMETHODCALLTYPE unused(DownloadOnlyWebView*) { return E_NOTIMPL; }
  static HRESULT STDMETHODCALLTYPE add(DownloadOnlyWebView* self,
                                       ICoreWebView2DownloadStartingEventHandler* handler,
                                       EventToken* token) {
    self->handler = ComPtr<ICoreWebView2DownloadStartingEventHandler>::share(handler);
    token->value = 1;
    return S_OK;
  }
  // The token is ignored because only one handler is held at a time.
  static HRESULT STDMETHODCALLTYPE remove(DownloadOnlyWebView* self, EventToken) {
    self->handler.reset();
    return S_OK;
  }
  // Navigations and documents never come here; their watches are only taken and given back.
  static HRESULT STDMETHODCALLTYPE watch(DownloadOnlyWebView*, IUnknown*, EventToken* token) {
    token->value = 2;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE unwatch(DownloadOnlyWebView*, EventToken) { return S_OK; }

  // Each event's remove method follows its add method, so one constant gives both: 7 and 8, 9 and
  // 10, 75 and 76. The last of these, 76, is why the table has 77 entries.
  static constexpr std::size_t add_navigation_starting_slot = 7;
  static constexpr std::size_t add_content_loading_slot = 9;
  static constexpr std::size_t add_download_starting_slot = 75;
  static const std::array<const void*, 77>& vtable() {
    static const std::array<const void*, 77> slots = [] {
      std::array<const void*, 77> t{};
      // Filling comes first and the working entries overwrite it. A call to any other method in
      // the table then returns E_NOTIMPL instead of jumping through a null pointer.
      t.fill(reinterpret_cast<const void*>(&unused));
      t[0] = reinterpret_cast<const void*>(&query);
      t[1] = reinterpret_cast<const void*>(&reference);
      t[2] = reinterpret_cast<const void*>(&reference);
      t[add_download_starting_slot] = reinterpret_cast<const void*>(&add);
      t[add_download_starting_slot + 1] = reinterpret_cast<const void*>(&remove);
      for (std::size_t slot : {add_navigation_starting_slot, add_content_loading_slot}) {
        t[slot] = reinterpret_cast<const void*>(&watch);
        t[slot + 1] = reinterpret_cast<const void*>(&unwatch);
      }
      return t;
    }();
    return slots;
  }
  DownloadOnlyWebView() : table(vtable().data()) {}
  ICoreWebView2* as_web_view() { return reinterpret_cast<ICoreWebView2*>(this); }
};

TEST(DownloadPrompt, ADownloadWhoseQuestionCannotBePostedIsCancelledAtOnce) {
  // Declared before the prompt and so destroyed after it, because the prompt calls `remove` on it
  // when it goes.
  DownloadOnlyWebView web_view;
  auto prompt = DownloadPrompt::create(web_view.as_web_view(), &refuse);
  ASSERT_TRUE(prompt);
  ASSERT_TRUE(web_view.handler);

  // Twice: the first refused question leaves nothing pending that would cancel the second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Outcome outcome;
    auto args = make_com<DownloadArgs>(outcome);
    // No messages are handled between this call and the checks, so the cancellation and the
    // completion must both happen inside invoke.
    EXPECT_EQ(web_view.handler->invoke(web_view.as_web_view(), args.get()), S_OK);
    EXPECT_TRUE(outcome.cancel) << attempt;
    EXPECT_EQ(outcome.completions, 1) << attempt;
  }
  // Dropping the prompt must unregister its handler, which empties the fake's pointer.
  prompt.value().reset();
  EXPECT_FALSE(web_view.handler);
}

// A page's dialog as the runtime raises it; what the client answered is counted in `outcome`
// (`cancel` stands for "not accepted").
class DialogArgs final : public ComObject<ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  explicit DialogArgs(Outcome& outcome) : outcome_(outcome) {}
  HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* out) override {
    return copy_out(L"https://platform.example/?token=secret", out);
  }
  HRESULT STDMETHODCALLTYPE get_kind(ScriptDialogKind* out) override {
    *out = ScriptDialogKind::confirm;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_message(LPWSTR* out) override { return copy_out(L"Go on?", out); }
  // The event has no method for "no": a dialog is turned down by completing it without this call.
  // Clearing `cancel` here therefore records a "yes".
  HRESULT STDMETHODCALLTYPE accept() override {
    outcome_.cancel = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_default_text(LPWSTR* out) override { return copy_out(L"", out); }
  HRESULT STDMETHODCALLTYPE get_result_text(LPWSTR* out) override { return copy_out(L"", out); }
  HRESULT STDMETHODCALLTYPE put_result_text(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** out) override {
    return make_com<Deferral>(outcome_).copy_to(out);
  }

 private:
  Outcome& outcome_;
};

// A settings object in which only IUnknown and the switch of the default dialogs work.
struct DialogSettings {
  const void* const* table;
  // Starts as TRUE so that the FALSE seen by the test proves that `put` was called.
  BOOL default_dialogs = TRUE;

  static HRESULT STDMETHODCALLTYPE query(DialogSettings* self, REFIID, void** out) {
    *out = self;
    return S_OK;
  }
  static ULONG STDMETHODCALLTYPE reference(DialogSettings*) { return 1; }
  static HRESULT STDMETHODCALLTYPE unused(DialogSettings*) { return E_NOTIMPL; }
  // Sits in slot 8 of the table, the one entry beyond IUnknown's three that does anything.
  static HRESULT STDMETHODCALLTYPE put(DialogSettings* self, BOOL enabled) {
    self->default_dialogs = enabled;
    return S_OK;
  }
  static constexpr std::size_t put_default_dialogs_slot = 8;
  static const std::array<const void*, 21>& vtable() {
    static const std::array<const void*, 21> slots = [] {
      std::array<const void*, 21> t{};
      t.fill(reinterpret_cast<const void*>(&unused));
      t[0] = reinterpret_cast<const void*>(&query);
      t[1] = reinterpret_cast<const void*>(&reference);
      t[2] = reinterpret_cast<const void*>(&reference);
      t[put_default_dialogs_slot] = reinterpret_cast<const void*>(&put);
      return t;
    }();
    return slots;
  }
  DialogSettings() : table(vtable().data()) {}
};

// A web view object with ICoreWebView2's table in which only IUnknown, the settings and the
// dialog event's two methods work; the dialogs call nothing else.
struct DialogOnlyWebView {
  const void* const* table;
  // Part of the web view, so the pointer given out by get_settings is valid for as long as the web
  // view is.
  DialogSettings settings;
  ComPtr<ICoreWebView2ScriptDialogOpeningEventHandler> handler;

  static HRESULT STDMETHODCALLTYPE query(DialogOnlyWebView* self, REFIID, void** out) {
    *out = self;
    return S_OK;
  }
  static ULONG STDMETHODCALLTYPE reference(DialogOnlyWebView*) { return 1; }
  static HRESULT STDMETHODCALLTYPE unused(DialogOnlyWebView*) { return E_NOTIMPL; }
  static HRESULT STDMETHODCALLTYPE get_settings(DialogOnlyWebView* self, void** out) {
    *out = &self->settings;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add(DialogOnlyWebView* self,
                                       ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                       EventToken* token) {
    self->handler = ComPtr<ICoreWebView2ScriptDialogOpeningEventHandler>::share(handler);
    token->value = 1;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE remove(DialogOnlyWebView* self, EventToken) {
    self->handler.reset();
    return S_OK;
  }

  // The settings getter has a slot of its own; the dialog event's remove method is again one after
  // its add method, 21 and 22. The table's 61 entries cover slots 0 to 60.
  static constexpr std::size_t get_settings_slot = 3;
  static constexpr std::size_t add_dialog_opening_slot = 21;
  static const std::array<const void*, 61>& vtable() {
    static const std::array<const void*, 61> slots = [] {
      std::array<const void*, 61> t{};
      t.fill(reinterpret_cast<const void*>(&unused));
      t[0] = reinterpret_cast<const void*>(&query);
      t[1] = reinterpret_cast<const void*>(&reference);
      t[2] = reinterpret_cast<const void*>(&reference);
      t[get_settings_slot] = reinterpret_cast<const void*>(&get_settings);
      t[add_dialog_opening_slot] = reinterpret_cast<const void*>(&add);
      t[add_dialog_opening_slot + 1] = reinterpret_cast<const void*>(&remove);
      return t;
    }();
    return slots;
  }
  DialogOnlyWebView() : table(vtable().data()) {}
  ICoreWebView2* as_web_view() { return reinterpret_cast<ICoreWebView2*>(this); }
};

TEST(ScriptDialogs, AQuestionThatCannotBePostedIsAnsweredNoAtOnce) {
  DialogOnlyWebView web_view;
  auto dialogs = ScriptDialogs::create(nullptr, web_view.as_web_view(), &refuse);
  ASSERT_TRUE(dialogs);
  ASSERT_TRUE(web_view.handler);
  // The runtime raises the dialog event only with its own dialogs switched off, so without this
  // the handler would never be asked.
  EXPECT_FALSE(web_view.settings.default_dialogs);

  // Twice: the first refused question leaves nothing open that would turn the second away.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Outcome outcome;
    // Starts as "not accepted"; only accept() could change it, so a value still true below means
    // that nobody said yes.
    outcome.cancel = true;
    auto args = make_com<DialogArgs>(outcome);
    EXPECT_EQ(web_view.handler->invoke(web_view.as_web_view(), args.get()), S_OK);
    EXPECT_TRUE(outcome.cancel) << attempt;
    // The completion matters as much as the answer: a page stays blocked in its dialog until the
    // deferral is completed.
    EXPECT_EQ(outcome.completions, 1) << attempt;
  }
  dialogs.value().reset();
  EXPECT_FALSE(web_view.handler);
}

}  // namespace
}  // namespace corvina::webview2
