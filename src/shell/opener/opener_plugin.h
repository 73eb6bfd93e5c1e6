// The opener service: hands addresses and paths to the system's default handler. Its commands
// are plugin commands, so the permission table decides whether a page may reach them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/plugin.h"

namespace corvina::shell::opener {

inline constexpr std::string_view plugin_name = "opener";
inline constexpr std::string_view open_url_command = "open_url";
inline constexpr std::string_view open_path_command = "open_path";
inline constexpr std::string_view reveal_item_command = "reveal_item_in_dir";

inline constexpr std::string_view url_key = "url";
inline constexpr std::string_view path_key = "path";

// How the system opens things; the program's main() supplies it. Called on a worker thread.
struct SystemOpener {
  std::function<Result<void>(const std::string& uri)> open_uri;
  std::function<Result<void>(const std::string& path)> open_path;
  std::function<Result<void>(const std::string& path)> reveal_item;
};

// The page script with its command name filled in.
std::string opener_page_script();

std::unique_ptr<Plugin> make_opener_plugin(SystemOpener system);

}  // namespace corvina::shell::opener
