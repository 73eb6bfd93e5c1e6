#include "shell/session.h"

#include <utility>

#include "shell/app_scheme.h"
#include "shell/ipc/call_message.h"

namespace corvina::shell {

std::vector<std::string> PageScripts::for_window(const WindowSpec& spec) const {
  std::vector<std::string> scripts;
  scripts.reserve(1 + plugins.size() + spec.init_scripts.size());
  scripts.push_back(bridge);
  scripts.insert(scripts.end(), plugins.begin(), plugins.end());
  scripts.insert(scripts.end(), spec.init_scripts.begin(), spec.init_scripts.end());
  return scripts;
}

Caller caller_from(const std::string& window_label, const CallFacts& facts) {
  Caller caller;
  caller.window_label = window_label;
  caller.webview_label = window_label;
  caller.origin_kind =
      is_local_content(facts.origin, facts.view_address) ? OriginKind::local : OriginKind::remote;
  caller.origin = facts.origin;
  return caller;
}

Session::Session(Engine& engine, PageScripts scripts)
    : engine_(engine), scripts_(std::move(scripts)), windows_(engine.loop()) {}

Session::~Session() {
  // The windows go first; they report to this object.
  windows_.clear();
}

Result<void> Session::run(Bridge& bridge, OnceFunction<Result<void>(AppHandle&)> on_ready) {
  bridge_ = &bridge;
  const Result<void> ran = engine_.loop().run([this, on_ready = std::move(on_ready)]() mutable {
    if (auto ready = std::move(on_ready)(*this); !ready) end_run(ready.error());
  });
  bridge_ = nullptr;
  if (!ran && result_) result_ = ran.error();
  return result_;
}

void Session::prepare_load(std::string_view address) { engine_.prepare_load(address); }

Result<void> Session::create_window(const WindowSpec& spec) {
  if (auto free = windows_.check_free(spec.label); !free) return free;
  auto window = engine_.open_window(spec, scripts_.for_window(spec), *this);
  if (!window) return window.error();
  windows_.add(spec.label, std::move(window).value());
  return {};
}

void Session::call(const std::string& window_label, const CallFacts& facts, std::string_view text) {
  auto message = ipc::read_call(text);
  if (!message) {
    reject(window_label, facts.route, ipc::call_id(text),
           std::string(ipc::malformed_call_text) + message.error().message);
    return;
  }
  ipc::CallMessage& call = message.value();
  if (bridge_ == nullptr) {
    reject(window_label, facts.route, call.id, std::string(shutting_down_text));
    return;
  }
  bridge_->dispatch(Invocation{std::move(call.command), std::move(call.payload),
                               caller_from(window_label, facts),
                               Responder(answer_sink(window_label, facts.route, call.id))});
}

void Session::oversized_call(const std::string& window_label, const CallRoute& route,
                             std::string_view call_start) {
  send(window_label, route, ipc::oversized_call_answer(call_start));
}

void Session::refused_call(const std::string& window_label, const CallRoute& route,
                           std::string_view text, std::string_view reason) {
  reject(window_label, route, ipc::call_id(text),
         std::string(ipc::malformed_call_text) + std::string(reason));
}

void Session::failed(Error error) { end_run(std::move(error)); }

void Session::closed(const std::string& window_label) {
  if (windows_.remove(window_label)) engine_.loop().quit();
}

void Session::send(const std::string& window_label, const CallRoute& route,
                   const std::string& answer) {
  EngineWindow* window = windows_.find(window_label);
  if (window == nullptr) return;
  // The engine would hand an answer for a document that has gone to whichever document the view
  // shows now, which never made the call.
  if (answer.empty() || window->current_document() != route.document) {
    window->drop_call(route);
    return;
  }
  window->post_answer(route, answer);
}

void Session::reject(const std::string& window_label, const CallRoute& route, std::string_view id,
                     std::string failure) {
  send(window_label, route,
       id.empty() ? std::string()
                  : ipc::answer_text(id, Answer{Answer::Kind::rejected, std::move(failure)}));
}

AnswerSink Session::answer_sink(std::string window_label, CallRoute route, std::string id) {
  // The sink may run on a worker: only text crosses to the loop thread, where the window is
  // looked up again, since it may have gone meanwhile.
  return [loop = &engine_.loop(), alive = std::weak_ptr<Session*>(alive_),
          window_label = std::move(window_label), route,
          id = std::move(id)](const Answer& answer) mutable {
    std::string text = ipc::answer_text(id, answer);
    loop->post([alive = std::move(alive), window_label = std::move(window_label), route,
                id = std::move(id), text = std::move(text)](const Result<void>& taken) {
      const auto self = alive.lock();
      if (!self) return;
      if (taken) {
        (*self)->send(window_label, route, text);
      } else {
        // The loop could not take the answer in time; the page learns why instead of waiting.
        (*self)->reject(window_label, route, id, taken.error().message);
      }
    });
  };
}

void Session::end_run(Error error) {
  // The first error is the one the run reports.
  if (result_) result_ = std::move(error);
  engine_.loop().quit();
}

}  // namespace corvina::shell
