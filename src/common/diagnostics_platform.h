// What the diagnostic writer needs of the operating system, once per platform
// (diagnostics_posix.cpp, diagnostics_windows.cpp).
#pragma once

#include <string_view>

#include "common/once_function.h"

namespace corvina {

// Writes all of `bytes` to the process's standard output, blocking for as long as its reader
// makes it wait; false when there is no usable standard output or a write failed.
bool write_standard_output(std::string_view bytes);

// Runs `body` on a thread of its own that no signal is delivered to, and lets the thread go.
void start_thread_without_signals(OnceFunction<void()> body);

}  // namespace corvina
