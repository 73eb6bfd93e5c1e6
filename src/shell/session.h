// One run of the client on one engine, the same on every engine: the windows, the delivery of
// page calls to the bridge with the caller taken from the engine's facts, answers carried back to
// the document that made the call, the run's result and its end when the last window closes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/once_function.h"
#include "common/result.h"
#include "shell/app.h"
#include "shell/bridge.h"
#include "shell/engine.h"
#include "shell/invoke.h"
#include "shell/window_registry.h"

namespace corvina::shell {

// The failure of a call that reaches the shell after its run has ended.
inline constexpr std::string_view shutting_down_text = "the shell is shutting down";

// The scripts that every top-level document of a window runs before the page's own.
struct PageScripts {
  std::string bridge;                // the bridge's page side over the engine's transport
  std::vector<std::string> plugins;  // the plugins' scripts, in registration order

  // In the order they run: the bridge, the plugins' scripts, then the window's own.
  std::vector<std::string> for_window(const WindowSpec& spec) const;
};

// The caller of a call from the window `window_label`, from what the engine says of the calling
// document: local content only when both the document's origin and the view's address are the
// app's own (is_local_content).
Caller caller_from(const std::string& window_label, const CallFacts& facts);

// Owns the windows of a run, on the loop thread. Must be destroyed on the loop thread, before the
// engine and after every worker that may still answer a call has finished.
class Session final : public AppHandle, public WindowReports {
 public:
  Session(Engine& engine, PageScripts scripts);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The windows, for the built-in window commands.
  builtins::WindowControl& windows() { return windows_; }

  // Runs the engine's loop and delivers page calls to `bridge`. `on_ready` runs once when the
  // loop has started; if it fails the run ends with its error. Returns success when the last
  // window has closed, otherwise the first error of the run.
  Result<void> run(Bridge& bridge, OnceFunction<Result<void>(AppHandle&)> on_ready);

  void prepare_load(std::string_view address) override;
  Result<void> create_window(const WindowSpec& spec) override;

  void call(const std::string& window_label, const CallFacts& facts,
            std::string_view text) override;
  void oversized_call(const std::string& window_label, const CallRoute& route,
                      std::string_view call_start) override;
  void refused_call(const std::string& window_label, const CallRoute& route, std::string_view text,
                    std::string_view reason) override;
  void failed(Error error) override;
  void closed(const std::string& window_label) override;

 private:
  // Hands `answer` to the window, if the document on `route` is still the one it shows; an
  // empty text means the call has no id to be answered to.
  void send(const std::string& window_label, const CallRoute& route, const std::string& answer);
  void reject(const std::string& window_label, const CallRoute& route, std::string_view id,
              std::string failure);
  AnswerSink answer_sink(std::string window_label, CallRoute route, std::string id);
  void end_run(Error error);

  Engine& engine_;
  PageScripts scripts_;
  WindowRegistry<EngineWindow> windows_;
  Bridge* bridge_ = nullptr;
  Result<void> result_;
  // Answers that reach the loop after the session has gone find it expired.
  std::shared_ptr<Session*> alive_ = std::make_shared<Session*>(this);
};

}  // namespace corvina::shell
