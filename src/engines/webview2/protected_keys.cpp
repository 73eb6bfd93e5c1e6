#include "engines/webview2/protected_keys.h"

#include "shell/print_policy.h"

namespace corvina::webview2 {
namespace {

// Letter keys have their upper-case character as virtual key code.
constexpr unsigned key_c = 'C';
constexpr unsigned key_i = 'I';
constexpr unsigned key_j = 'J';
constexpr unsigned key_p = 'P';
constexpr unsigned key_s = 'S';
constexpr unsigned key_u = 'U';
constexpr unsigned key_f12 = 0x7B;

// The runtime's print shortcuts, with and without Shift, go as the shell's print policy says.
bool refused_print(unsigned virtual_key) {
  return virtual_key == key_p && !shell::print_allowed(shell::PrintRequest::shortcut);
}

}  // namespace

bool is_protected_shortcut(unsigned virtual_key, KeyModifiers modifiers) {
  // The developer tools answer F12 whatever is held with it.
  if (virtual_key == key_f12) return true;
  // Control with Alt is AltGr on many layouts, which types characters; those stay the page's.
  if (!modifiers.control || modifiers.alt) return false;
  if (modifiers.shift) {
    // Print with the system's dialog, and the developer tools' panels.
    return refused_print(virtual_key) || virtual_key == key_i || virtual_key == key_j ||
           virtual_key == key_c;
  }
  // Print, save and view source.
  return refused_print(virtual_key) || virtual_key == key_s || virtual_key == key_u;
}

}  // namespace corvina::webview2
