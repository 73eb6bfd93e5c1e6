// One command call from a page and the object that answers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/once_function.h"

namespace corvina::shell {

// Where the calling document came from, as the engine reports it. Local content is what the
// shell served from its own scheme; everything else is remote.
enum class OriginKind { local, remote };

// The caller as the engine reports it. Nothing inside a payload ever fills these fields.
struct Caller {
  std::string window_label;
  std::string webview_label;
  OriginKind origin_kind = OriginKind::remote;
  std::string origin;
};

using Bytes = std::vector<std::uint8_t>;

// What the page passed to invoke: a JSON value, or raw bytes when the page sent bytes.
class Payload {
 public:
  // The page's default arguments are an empty object.
  Payload() : body_(nlohmann::json::object()) {}
  Payload(nlohmann::json value) : body_(std::move(value)) {}
  Payload(Bytes bytes) : body_(std::move(bytes)) {}

  bool is_bytes() const { return std::holds_alternative<Bytes>(body_); }
  // Null when the payload is bytes.
  const nlohmann::json* json() const { return std::get_if<nlohmann::json>(&body_); }
  // Null when the payload is JSON.
  const Bytes* bytes() const { return std::get_if<Bytes>(&body_); }

 private:
  std::variant<nlohmann::json, Bytes> body_;
};

// The single answer of a call: the value the page's promise resolves with, or the failure value
// it rejects with.
struct Answer {
  enum class Kind { resolved, rejected };
  Kind kind = Kind::resolved;
  nlohmann::json value;

  bool resolved() const { return kind == Kind::resolved; }
};

// Receives the answer of one call, once. The session's sink may be called from any thread and
// hops to the event-loop thread before the answer reaches the page.
using AnswerSink = OnceFunction<void(Answer)>;

// The failure text of a call whose responder was destroyed without an answer.
inline constexpr std::string_view no_answer_text = "The command ended without an answer";

// Answers one call exactly once. The first resolve or reject goes to the sink; later ones are
// ignored. A responder destroyed while the call is still open rejects it with no_answer_text, so
// a page never waits forever. Move-only: whoever holds it owns the duty to answer. Not shared
// between threads: it moves to the thread that answers.
class Responder {
 public:
  Responder() = default;  // Already answered: has nowhere to deliver.
  explicit Responder(AnswerSink sink) : sink_(std::move(sink)) {}
  Responder(Responder&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(nlohmann::json value);
  void reject(nlohmann::json failure);
  // Failures this client produces are JSON strings.
  void reject(std::string failure_text) { reject(nlohmann::json(std::move(failure_text))); }
  void reject(std::string_view failure_text) { reject(std::string(failure_text)); }
  void reject(const char* failure_text) { reject(std::string(failure_text)); }

  // True until the call has been answered (or the responder was moved from).
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  void deliver(Answer answer);

  AnswerSink sink_;
};

// A call as the bridge routes it.
struct Invocation {
  std::string name;  // the invoke name exactly as the page sent it
  Payload payload;
  Caller caller;
  Responder responder;
};

}  // namespace corvina::shell
