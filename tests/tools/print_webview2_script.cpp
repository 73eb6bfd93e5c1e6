// Prints page scripts as the WebView2 room adds them to its web view, so that browser tests
// run the very text the Windows client injects:
//   corvina-print-webview2-script bridge   the bridge's page side, for top-level documents only
//   corvina-print-webview2-script wrap     standard input, for top-level documents only
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "engines/webview2/page_rules.h"

int main(int argc, char** argv) {
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode == "bridge") {
    std::cout << corvina::webview2::top_level_only(corvina::webview2::bridge_page_script());
  } else if (mode == "wrap") {
    std::ostringstream text;
    text << std::cin.rdbuf();
    std::cout << corvina::webview2::top_level_only(text.str());
  } else {
    std::cerr << "usage: corvina-print-webview2-script bridge|wrap\n";
    return 2;
  }
  return std::cout.flush() ? 0 : 1;
}
