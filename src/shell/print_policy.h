// What becomes of a page's request to print. Printing is one more way to take a copy of the
// platform's pages, so no request is let through, whichever way it reached the engine.
#pragma once

namespace corvina::shell {

// The ways a print request reaches an engine.
enum class PrintRequest {
  page,        // window.print() or the engine's print command, in any frame
  shortcut,    // the engine's own print shortcut, whichever frame has the focus
  pdf_viewer,  // the print button of the engine's built-in PDF viewer
};

// Whether the engine may go on with `request`: never.
constexpr bool print_allowed(PrintRequest) { return false; }

}  // namespace corvina::shell
