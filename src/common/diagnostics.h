// Diagnostic lines on standard output.
#pragma once

#include <string_view>

namespace corvina {

// Writes `line` and a line feed to standard output as one write and flushes it. The client may
// run without a usable standard output, so write errors are dropped.
void write_diagnostic_line(std::string_view line);

}  // namespace corvina
