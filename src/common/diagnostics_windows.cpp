#include <windows.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "common/diagnostics_platform.h"

namespace corvina {

bool write_standard_output(std::string_view bytes) {
  // A windowed program started from the desktop has no standard output at all. WriteFile
  // writes the bytes as they are, with no text-mode translation of line feeds.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(output, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

void start_thread_without_signals(OnceFunction<void()> body) {
  // Windows delivers no signals to threads; there is nothing to block.
  std::thread(std::move(body)).detach();
}

}  // namespace corvina
