#include "engines/webview2/page_rules.h"

#include <algorithm>
#include <cctype>

#include "shell/app_scheme.h"
#include "shell/ipc/page_scripts.h"

namespace corvina::webview2 {

// The bridge's transport, compiled in from transport.js.
extern const std::string_view transport_js;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string_view bridge_transport() { return transport_js; }

std::string bridge_page_script() { return shell::ipc::bridge_page_script(transport_js); }

std::string top_level_only(std::string_view script) {
  std::string wrapped = "if (window.top === window) {\n";
  wrapped += script;
  wrapped += "\n}\n";
  return wrapped;
}

std::string origin_of(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || address.substr(colon + 1, 2) != "//") return "null";
  const std::string_view rest = address.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  if (authority.empty()) return "null";
  return lower(address.substr(0, colon)) + "://" + lower(authority);
}

}  // namespace corvina::webview2
