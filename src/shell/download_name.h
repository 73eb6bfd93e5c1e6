// The file name a save dialog suggests for a download. Both engines ask the user before a
// download writes anything, and both suggest the same name.
#pragma once

#include <string>
#include <string_view>

namespace corvina::shell {

// The title of the save dialog that asks where a download goes.
inline constexpr const char* save_dialog_title = "Save Download";

// The save dialog's title naming the site that offers the file: "Save Download from
// example.org", or the plain title when the offering document has no host (shell/page_host.h).
std::string save_dialog_title_from(std::string_view host);

// The name that the save dialog suggests: the name the engine proposes (the server's file name,
// or a whole path) reduced to its last path component, after either kind of slash, so that no
// folder of the page's choosing reaches the dialog. "download" when nothing usable is left.
std::string save_name_suggestion(std::string_view proposed_name);

}  // namespace corvina::shell
