#include "shell/win32/capture_exclusion.h"

#include <windows.h>

namespace corvina::shell::win32 {

bool request_capture_exclusion(void* hwnd) {
  const HWND window = static_cast<HWND>(hwnd);
  return SetWindowDisplayAffinity(window, exclude_from_capture_affinity) != 0;
}

}  // namespace corvina::shell::win32
