// The seam between the shell and one web engine: what the shell asks of an engine room. An engine
// gives the shell its event loop and opens engine windows; a window hands page calls and its
// closing to the shell's session (shell/session.h) with the facts the engine reports, and carries
// answers back to the document that called. Everything else about a call (reading it, who the
// caller is, the permission check, where the answer goes) is the session's and the bridge's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/once_function.h"
#include "common/result.h"
#include "shell/app.h"
#include "shell/builtins/builtin_plugins.h"

namespace corvina::shell {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs the loop on the calling thread until quit(). `on_start` runs once from the loop before
  // anything else the loop delivers. Fails when the loop cannot start.
  virtual Result<void> run(OnceFunction<void()> on_start) = 0;
  // Ends run() once the loop has finished what it is doing now; called on the loop thread.
  virtual void quit() = 0;
  // Runs `work` once on the loop thread with success: at once when called there, otherwise from
  // the loop. Where the loop cannot take it (its queue is full), `work` runs later on the loop
  // thread all the same, with the loop's reason, and then owes its caller only a small answer,
  // such as a failure.
  virtual void post(OnceFunction<void(Result<void>)> work) = 0;
};

// Which top-level document of a window made a call, and the engine's own way back for the call
// where it has one per call. A window numbers both; the shell only compares and hands them back.
struct CallRoute {
  std::uint64_t document = 0;
  std::uint64_t reply = 0;
};

// What the engine says about a call, never what the page says.
struct CallFacts {
  CallRoute route;
  // The origin of the calling document, and the address of the document the view shows.
  std::string origin;
  std::string view_address;
};

// What an engine window reports to the shell; called on the loop thread.
class WindowReports {
 public:
  virtual ~WindowReports() = default;
  // A message that the page's bridge posted, as the engine received it.
  virtual void call(const std::string& window_label, const CallFacts& facts,
                    std::string_view text) = 0;
  // A message above ipc::max_call_bytes, of which the engine read only `call_start` (at least
  // ipc::call_id_prefix_bytes of it, or all of it).
  virtual void oversized_call(const std::string& window_label, const CallRoute& route,
                              std::string_view call_start) = 0;
  // A message that cannot be a call for a reason of the engine's own, answered as malformed.
  virtual void refused_call(const std::string& window_label, const CallRoute& route,
                            std::string_view text, std::string_view reason) = 0;
  // The window cannot go on; the run ends with `error`.
  virtual void failed(Error error) = 0;
  // The window is gone. The shell releases it here, so the window touches nothing of itself
  // after this call.
  virtual void closed(const std::string& window_label) = 0;
};

// One window of an engine room with one web view; used on the loop thread only.
class EngineWindow {
 public:
  virtual ~EngineWindow() = default;
  // The number of the top-level document the view shows now; each new document counts up.
  virtual std::uint64_t current_document() const = 0;
  // Hands an answer text (ipc::answer_text) to the current document, on `route`.
  virtual void post_answer(const CallRoute& route, const std::string& answer) = 0;
  // The call on `route` gets no answer (it carried no id to answer to); an engine that keeps
  // something for each call lets it go.
  virtual void drop_call(const CallRoute& /*route*/) {}
  virtual builtins::WindowState state() const = 0;
  virtual void toggle_maximize() = 0;
};

// An engine room as the program hands it to the shell's builder.
class Engine {
 public:
  virtual ~Engine() = default;
  // Prepares the engine on the calling thread, which becomes the loop thread. `config` outlives
  // the engine's windows.
  virtual Result<void> init(const ShellConfig& config) = 0;
  // Valid after init().
  virtual EventLoop& loop() = 0;
  // The bridge's transport on this engine: the function that invoke.js is completed with.
  virtual std::string bridge_transport() const = 0;
  // See AppHandle::prepare_load.
  virtual void prepare_load(std::string_view /*address*/) {}
  // Opens a window for `spec` whose every top-level document runs `page_scripts` first, in that
  // order, and which reports to `reports`. Fails, opening nothing, when the address does not
  // parse or the engine cannot make the window.
  virtual Result<std::unique_ptr<EngineWindow>> open_window(const WindowSpec& spec,
                                                            std::vector<std::string> page_scripts,
                                                            WindowReports& reports) = 0;
};

}  // namespace corvina::shell
