#include "shell/download_policy.h"

#include <utility>

namespace corvina::shell {
namespace {

struct Decide {
  DownloadPolicyState& state;

  DownloadAction operator()(const DownloadReady&) const {
    // One question at a time, so a page cannot stack dialogs; and once the user has refused, the
    // same document gets no new question until the user acts in it, so a page cannot bring the
    // dialog back as fast as it is dismissed.
    if (state.closing || state.asked_document || state.declined_document == state.document) {
      return DownloadAction::cancel;
    }
    state.asked_document = state.document;
    return DownloadAction::ask;
  }

  DownloadAction operator()(const QuestionAnswered& answered) const {
    if (!state.asked_document) return DownloadAction::none;
    const unsigned asked = *std::exchange(state.asked_document, std::nullopt);
    if (answered.answer == SaveAnswer::accepted) return DownloadAction::save;
    state.declined_document = asked;
    return DownloadAction::cancel_asked;
  }

  DownloadAction operator()(const QuestionFailed&) const {
    if (!state.asked_document) return DownloadAction::none;
    state.asked_document.reset();
    return DownloadAction::cancel_asked;
  }

  DownloadAction operator()(const AskedDownloadEnded&) const {
    if (!state.asked_document) return DownloadAction::none;
    state.asked_document.reset();
    return DownloadAction::close_question;
  }

  DownloadAction operator()(const UserActed&) const {
    state.declined_document.reset();
    return DownloadAction::none;
  }

  DownloadAction operator()(const NewDocument&) const {
    ++state.document;
    return DownloadAction::none;
  }

  DownloadAction operator()(const WindowClosing&) const {
    state.closing = true;
    state.asked_document.reset();
    return DownloadAction::cancel_all;
  }
};

}  // namespace

DownloadStep next_download_step(DownloadPolicyState state, const DownloadEvent& event) {
  const DownloadAction action = std::visit(Decide{state}, event);
  return {state, action};
}

}  // namespace corvina::shell
