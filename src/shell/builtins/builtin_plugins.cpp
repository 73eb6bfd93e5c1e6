#include "shell/builtins/builtin_plugins.h"

#include <utility>

namespace corvina::shell::builtins {
namespace {

using nlohmann::json;

json size_value(int width, int height) { return json{{"width", width}, {"height", height}}; }
json position_value(int x, int y) { return json{{"x", x}, {"y", y}}; }

class AppPlugin final : public Plugin {
 public:
  explicit AppPlugin(AppInfo info) : info_(std::move(info)) {}

  std::string_view name() const override { return app_plugin_name; }

  bool dispatch(std::string_view command, Invocation& call,
                const CommandContext& context) override {
    const std::string* value = nullptr;
    if (command == app_command::name) value = &info_.name;
    if (command == app_command::version) value = &info_.version;
    if (command == app_command::identifier) value = &info_.identifier;
    if (command == app_command::shell_version) value = &info_.shell_version;
    if (value == nullptr) return false;
    context.runtime.spawn([answer = *value, responder = std::move(call.responder)]() mutable {
      responder.resolve(answer);
    });
    return true;
  }

 private:
  AppInfo info_;
};

class WindowPlugin final : public Plugin {
 public:
  explicit WindowPlugin(WindowControl& windows) : windows_(windows) {}

  std::string_view name() const override { return window_plugin_name; }

  bool dispatch(std::string_view command, Invocation& call, const CommandContext&) override {
    // Window state belongs to the event-loop thread, so these bodies run there rather than on
    // the worker pool; the control answers at once when already on that thread.
    if (command == window_command::toggle_maximize) {
      windows_.toggle_maximize(call.caller.window_label, [responder = std::move(call.responder)](
                                                             const Result<void>& done) mutable {
        if (done) {
          responder.resolve(nullptr);
        } else {
          responder.reject(done.error().message);
        }
      });
      return true;
    }
    if (window_state_value(command, WindowState{}).is_null()) return false;
    windows_.read_state(call.caller.window_label,
                        [command = std::string(command),
                         responder = std::move(call.responder)](Result<WindowState> state) mutable {
                          if (state) {
                            responder.resolve(window_state_value(command, state.value()));
                          } else {
                            responder.reject(state.error().message);
                          }
                        });
    return true;
  }

 private:
  WindowControl& windows_;
};

}  // namespace

Error window_not_found(std::string_view label) {
  return fail("window not found: " + std::string(label));
}

json window_state_value(std::string_view command, const WindowState& s) {
  namespace c = window_command;
  if (command == c::inner_size) return size_value(s.inner_width, s.inner_height);
  if (command == c::outer_size) return size_value(s.outer_width, s.outer_height);
  if (command == c::inner_position) return position_value(s.inner_x, s.inner_y);
  if (command == c::outer_position) return position_value(s.outer_x, s.outer_y);
  if (command == c::scale_factor) return s.scale_factor;
  if (command == c::title) return s.title;
  if (command == c::is_focused) return s.focused;
  if (command == c::is_visible) return s.visible;
  if (command == c::is_maximized) return s.maximized;
  if (command == c::is_minimized) return s.minimized;
  if (command == c::is_fullscreen) return s.fullscreen;
  if (command == c::is_decorated) return s.decorated;
  if (command == c::is_resizable) return s.resizable;
  return nullptr;
}

std::unique_ptr<Plugin> make_app_plugin(AppInfo info) {
  return std::make_unique<AppPlugin>(std::move(info));
}

std::unique_ptr<Plugin> make_window_plugin(WindowControl& windows) {
  return std::make_unique<WindowPlugin>(windows);
}

}  // namespace corvina::shell::builtins
