#include "shell/invoke.h"

namespace corvina::shell {

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The call this responder held must not be left hanging by the assignment.
    if (pending()) deliver({Answer::Kind::rejected, nlohmann::json(std::string(no_answer_text))});
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (pending()) deliver({Answer::Kind::rejected, nlohmann::json(std::string(no_answer_text))});
}

void Responder::resolve(nlohmann::json value) {
  deliver({Answer::Kind::resolved, std::move(value)});
}

void Responder::reject(nlohmann::json failure) {
  deliver({Answer::Kind::rejected, std::move(failure)});
}

void Responder::deliver(Answer answer) {
  if (!sink_) return;
  // Cleared before the call, so a sink that somehow re-enters cannot answer twice.
  AnswerSink sink = std::exchange(sink_, nullptr);
  std::move(sink)(std::move(answer));
}

}  // namespace corvina::shell
