// The WebView2 room's decisions about documents, as plain text functions: the bridge's page
// side, which documents run the shell's scripts, and where a message comes from.
#pragma once

#include <string>
#include <string_view>

namespace corvina::webview2 {

// The bridge's transport on this engine: the web view's own message port, window.chrome.webview.
std::string_view bridge_transport();

// The bridge's page side over that transport.
std::string bridge_page_script();

// WebView2 runs document-created scripts in every frame as well; wrapped like this, `script`
// acts in top-level documents only. A frame cannot fake the test: its window.top is the top
// document's, and the script runs before any script of the frame.
std::string top_level_only(std::string_view script);

// The origin of the document at `address`, as scheme://host[:port] in lower case, or "null"
// when the address has no host (about:, data:, blob: and the like).
std::string origin_of(std::string_view address);

}  // namespace corvina::webview2
