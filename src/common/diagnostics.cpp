#include "common/diagnostics.h"

#include <cstdio>
#include <string>

namespace corvina {

void write_diagnostic_line(std::string_view line) {
  // One buffer, one write: lines from different callers never interleave mid-line.
  std::string buffer;
  buffer.reserve(line.size() + 1);
  buffer.append(line);
  buffer.push_back('\n');
  std::fwrite(buffer.data(), 1, buffer.size(), stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

}  // namespace corvina
