// The shell's built-in command groups "app" and "window", addressed like plugins
// ("plugin:app|version", "plugin:window|inner_size"). The permission table decides who may call
// them; these plugins only carry out what it admitted.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/once_function.h"
#include "common/result.h"
#include "shell/plugin.h"

namespace corvina::shell::builtins {

inline constexpr std::string_view app_plugin_name = "app";
inline constexpr std::string_view window_plugin_name = "window";

// Command names of the built-in groups (the text after the bar).
namespace app_command {
inline constexpr std::string_view name = "name";
inline constexpr std::string_view version = "version";
inline constexpr std::string_view identifier = "identifier";
inline constexpr std::string_view shell_version = "shell_version";
}  // namespace app_command

namespace window_command {
inline constexpr std::string_view inner_size = "inner_size";
inline constexpr std::string_view outer_size = "outer_size";
inline constexpr std::string_view inner_position = "inner_position";
inline constexpr std::string_view outer_position = "outer_position";
inline constexpr std::string_view scale_factor = "scale_factor";
inline constexpr std::string_view title = "title";
inline constexpr std::string_view is_focused = "is_focused";
inline constexpr std::string_view is_visible = "is_visible";
inline constexpr std::string_view is_maximized = "is_maximized";
inline constexpr std::string_view is_minimized = "is_minimized";
inline constexpr std::string_view is_fullscreen = "is_fullscreen";
inline constexpr std::string_view is_decorated = "is_decorated";
inline constexpr std::string_view is_resizable = "is_resizable";
inline constexpr std::string_view toggle_maximize = "toggle_maximize";
}  // namespace window_command

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
  std::string shell_version;
};

// Positions and sizes in physical pixels; scale_factor converts them to logical ones.
struct WindowState {
  int inner_x = 0, inner_y = 0, inner_width = 0, inner_height = 0;
  int outer_x = 0, outer_y = 0, outer_width = 0, outer_height = 0;
  double scale_factor = 1.0;
  std::string title;
  bool focused = false, visible = false, maximized = false, minimized = false, fullscreen = false,
       decorated = false, resizable = false;
};

// The run's windows, as the window commands need them. Both operations run on the
// event-loop thread (at once when called there) and report through `done` exactly once.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void read_state(std::string label, OnceFunction<void(Result<WindowState>)> done) = 0;
  virtual void toggle_maximize(std::string label, OnceFunction<void(Result<void>)> done) = 0;
};

// The failure of a window command for a label that no open window carries.
Error window_not_found(std::string_view label);

// The JSON value a window read command answers with; null for a name that is not a read.
nlohmann::json window_state_value(std::string_view command, const WindowState& state);

std::unique_ptr<Plugin> make_app_plugin(AppInfo info);
// `windows` must outlive the plugin. A command acts on the window the call came from.
std::unique_ptr<Plugin> make_window_plugin(WindowControl& windows);

}  // namespace corvina::shell::builtins
