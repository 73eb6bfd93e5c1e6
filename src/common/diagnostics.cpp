#include "common/diagnostics.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace corvina {

void write_diagnostic_line(std::string_view line) {
  // One buffer, one write: lines from different callers never interleave mid-line.
  std::string buffer;
  buffer.reserve(line.size() + 1);
  buffer.append(line);
  buffer.push_back('\n');
#ifdef _WIN32
  // Text mode would turn the line feed into CR LF. A windowed program started from the desktop
  // has no standard output at all, and the runtime ends a process that passes it a bad handle.
  if (const int fd = _fileno(stdout); fd >= 0) _setmode(fd, _O_BINARY);
#endif
  std::fwrite(buffer.data(), 1, buffer.size(), stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

}  // namespace corvina
