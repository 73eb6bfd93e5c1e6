// What a window does with the downloads its pages start. The user is asked before anything is
// saved, one question at a time, and a page cannot bring the question back as fast as it is
// dismissed. A pure machine from what an engine room reports to what the room is to do, so both
// rooms keep only their dialogs and the engine's hooks.
#pragma once

#include <optional>
#include <variant>

namespace corvina::shell {

// A download's response has arrived and the download waits for an answer, saving nothing. A
// download still waiting for its response is no event yet, so it holds no question up.
struct DownloadReady {
  bool operator==(const DownloadReady&) const = default;
};

// How the user answered the question on screen: the dialog's accepting button, its declining
// one, or closing it (its close button, Escape). Only an accepted question saves.
enum class SaveAnswer { accepted, declined, closed };
struct QuestionAnswered {
  SaveAnswer answer = SaveAnswer::closed;
  bool operator==(const QuestionAnswered&) const = default;
};

// The question could not be put on screen (the system refused the dialog or the work that opens
// it). The user said nothing, so it counts as no refusal.
struct QuestionFailed {
  bool operator==(const QuestionFailed&) const = default;
};

// The download asked about ended on its own before the user answered: a network error.
struct AskedDownloadEnded {
  bool operator==(const AskedDownloadEnded&) const = default;
};

// The user acted in the page: a navigation that a user gesture started.
struct UserActed {
  bool operator==(const UserActed&) const = default;
};

// A new document replaced the window's last one.
struct NewDocument {
  bool operator==(const NewDocument&) const = default;
};

// The window is closing; nothing asks any more.
struct WindowClosing {
  bool operator==(const WindowClosing&) const = default;
};

using DownloadEvent = std::variant<DownloadReady, QuestionAnswered, QuestionFailed,
                                   AskedDownloadEnded, UserActed, NewDocument, WindowClosing>;

enum class DownloadAction {
  none,
  // Put the question for the ready download on screen, in a dialog that leaves the window free.
  ask,
  // Cancel the ready download without a question.
  cancel,
  // Save the asked download where the user chose.
  save,
  // Cancel the asked download; its question is already off the screen.
  cancel_asked,
  // Take the question off the screen; its download has ended already.
  close_question,
  // Take the question off the screen, if one is there, and cancel every download of the window
  // that has not been saved, asked about or not.
  cancel_all,
};

struct DownloadPolicyState {
  // Documents are counted as they come.
  unsigned document = 0;
  // While a question is on screen: the document that was current when it was asked, against
  // which a refusal counts.
  std::optional<unsigned> asked_document;
  // The document whose download the user refused last, until the user acts in the page.
  std::optional<unsigned> declined_document;
  bool closing = false;
  bool operator==(const DownloadPolicyState&) const = default;
};

struct DownloadStep {
  DownloadPolicyState state;
  DownloadAction action = DownloadAction::none;
};

// The next state and what the room is to do.
DownloadStep next_download_step(DownloadPolicyState state, const DownloadEvent& event);

// One window's machine, for a room to report to.
class DownloadPolicy {
 public:
  DownloadAction report(const DownloadEvent& event) {
    DownloadStep step = next_download_step(state_, event);
    state_ = step.state;
    return step.action;
  }

  // Whether a question is on screen, or on its way there.
  bool asking() const { return state_.asked_document.has_value(); }

 private:
  DownloadPolicyState state_;
};

}  // namespace corvina::shell
