// The app's own scheme and the rule that tells local content from remote content. Local content
// is what the shell serves from the embedded files under corvina://localhost/; every other
// document is remote. The session and the permission check use this one rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace corvina::shell {

inline constexpr std::string_view app_scheme = "corvina";
inline constexpr std::string_view local_host = "localhost";
inline constexpr std::string_view local_origin = "corvina://localhost";
inline constexpr std::string_view local_address_prefix = "corvina://localhost/";

// True when the calling document is local content: its origin, as the engine reports it, is
// the app's local origin, and the web view's current top-level address is under the app's
// scheme as well. Both must agree, so a call made while a navigation is under way counts as
// local only if the document and the view are both still local. Everything else, including
// about:blank, data:, blob: and opaque origins ("null"), is remote.
bool is_local_content(std::string_view document_origin, std::string_view view_address);

// The path of an app-scheme request that the embedded files may answer: only addresses on the
// host "localhost" without user or port qualify; the query and fragment are not part of it.
std::optional<std::string> app_request_path(std::string_view address);

// Whether a top-level navigation of a web view to `target` may go on, from the document at
// `source`: the view's current address, empty before its first document. Only local content and
// the view's first load may open an address of the app scheme, on any host; a remote document
// that did would leave the user on a local page, with the local grant and no way back. Every
// other navigation is the engine's to make.
bool navigation_allowed(std::string_view source, std::string_view target);

// What the app scheme answers to a request: the embedded file of an exact path on the host
// "localhost", "Not Found" for anything else. A request never names a file on disk. The views
// point at data compiled into the program.
struct AppResponse {
  int status = 0;
  std::string_view reason;
  std::string_view content_type;
  std::string_view body;
};
AppResponse respond_to_app_request(std::string_view address, const AssetLookup& assets);

}  // namespace corvina::shell
