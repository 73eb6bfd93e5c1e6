// Our desktop shell as the client sees it: a builder that keeps plugins, a setup hook and an
// application command handler, and runs the event loop with the application configuration.
// Engine-neutral: the program hands the builder its engine (engines/webkitgtk/ on Linux,
// engines/webview2/ on Windows), which implements the seam in shell/engine.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.h"
#include "common/result.h"
#include "shell/bridge.h"
#include "shell/builtins/builtin_plugins.h"
#include "shell/plugin.h"

namespace corvina::shell {

// Our shell's own version, reported by the built-in "app" plugin: the client's own.
inline constexpr std::string_view shell_version = build::version;

struct LogicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// A window with one web view, both carrying `label`.
struct WindowSpec {
  std::string label;
  std::string title;
  // An absolute address; the engine parses it and fails the build when it does not parse.
  std::string url;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_size;
  bool resizable = true;
  bool decorations = true;
  bool focused = true;
  // Exclusion from screen capture; granted only where the system offers it, silently dropped
  // elsewhere.
  bool content_protection = false;
  bool centred = false;
  // Empty keeps the engine's own user agent.
  std::string user_agent;
  // Scripts run at document start in every top-level document, after the shell's own.
  std::vector<std::string> init_scripts;
  // Browser switches for the web view; an engine applies those it has a meaning for.
  std::string additional_browser_arguments;
};

// A window the configuration declares; only those marked to be created open at start.
struct DeclaredWindow {
  WindowSpec spec;
  // The local document the window shows, a path of the embedded files.
  std::string content_path;
  bool create_at_start = false;
};

// Raw RGBA pixels, row by row without padding; the bytes live as long as the program.
struct RgbaIcon {
  std::span<const std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// One embedded file as the app scheme serves it. The views point at data compiled into the
// program and stay valid for the whole run.
struct Asset {
  std::string_view path;
  std::string_view content_type;
  std::string_view body;
};

// The file served for a request path of the app scheme, if any.
using AssetLookup = std::function<std::optional<Asset>(std::string_view request_path)>;

// The static description of the application that the shell runs with.
struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<DeclaredWindow> windows;
  AssetLookup assets;
  PermissionTable permissions;
  // The default icon of every window.
  std::optional<RgbaIcon> window_icon;
};

// What the setup hook gets: the running application, through which it opens windows.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Lets the engine start what a first load of `address` needs (its processes, the look-up of
  // the host's name) while the caller still prepares the window. Nothing is requested from the
  // address. Engines that have nothing to start early ignore it.
  virtual void prepare_load(std::string_view /*address*/) {}
  virtual Result<void> create_window(const WindowSpec& spec) = 0;
};

using SetupHook = std::function<Result<void>(AppHandle& app)>;

class Engine;

class Builder {
 public:
  // The program hands over its web engine; tests hand over a fake one.
  explicit Builder(std::unique_ptr<Engine> engine);
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // Plugins are initialised in the order they are added.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Called once on the event-loop thread when the loop is ready; an error ends the run.
  Builder& setup(SetupHook hook);
  // Serves every call that addresses no plugin.
  Builder& invoke_handler(AppCommandHandler handler);

  // Prepares the engine and its event loop on the calling thread, initialises the plugins, calls
  // the setup hook and runs until the last window closes. Returns success then, or the shell's
  // description of what failed when building or the setup hook fails. Everything the shell built is
  // released before it returns.
  Result<void> run(const ShellConfig& config) &&;

  // What the builder has collected; opaque outside app.cpp.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace corvina::shell
