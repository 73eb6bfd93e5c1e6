// The one window the configuration declares. Start-up never opens it; the main window reuses
// its label.
#pragma once

#include <optional>
#include <string_view>

namespace corvina::config {

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct DeclaredWindow {
  std::string_view label;
  bool create_at_start = false;
  std::string_view content_page;  // a path among the embedded files
  std::string_view title;
  LogicalSize size;
  LogicalSize min_size;
  std::optional<LogicalSize> max_size;
  bool centred = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool file_drop = true;
  bool devtools = false;
  bool link_preview = true;
  bool incognito = false;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool https_scheme = false;
  bool javascript_disabled = false;
};

inline constexpr std::string_view main_window_label = "main";

inline constexpr DeclaredWindow declared_window{
    .label = main_window_label,
    .create_at_start = false,
    .content_page = "index.html",
    .title = "Corvina",
    .size = {1600, 1000},
    .min_size = {800, 600},
    .max_size = std::nullopt,
};

}  // namespace corvina::config
