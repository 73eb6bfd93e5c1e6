// Reading /etc/os-release, the Linux distributions' description of themselves. Pure, so it is
// built and tested on every platform.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvina::identity {

// The assignments of an os-release file (KEY=value lines, values optionally in single or
// double quotes with shell-style escapes in double quotes). Comments, blank lines and lines
// that are not assignments are skipped; a later assignment of a key wins.
std::map<std::string, std::string, std::less<>> parse_os_release(std::string_view text);

// The Linux version text: the distribution's version, a space and the kernel release in
// parentheses, e.g. "12 (6.1.0-18-amd64)". A part the system does not offer is left out.
std::optional<std::string> linux_version_text(std::optional<std::string> version_id,
                                              std::optional<std::string> kernel_release);

}  // namespace corvina::identity
