// The engine-neutral command bridge: checks, routes and answers every call from a page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/invoke.h"
#include "shell/permissions.h"
#include "shell/plugin.h"
#include "shell/runtime.h"

namespace corvina::shell {

// The application's own command handler. Returns true when it handled the call (and has then
// answered it); false leaves the call untouched and the bridge answers "not found".
using AppCommandHandler = std::function<bool(Invocation&)>;

// "Command <name> not found"
std::string not_found_text(std::string_view invoke_name);

// How an invoke name addresses a plugin. `command` is empty when the bar is missing.
struct PluginAddress {
  std::string_view plugin;
  std::string_view command;
  bool has_bar = false;
};

// Splits "plugin:<plugin>|<command>" at the first bar; false for names without the prefix.
bool parse_plugin_address(std::string_view invoke_name, PluginAddress& address);

// The session only delivers calls to dispatch() and answers to the page; the permission check
// and routing live here, behind a non-virtual entry, so nothing that delivers calls can skip them.
class Bridge {
 public:
  // Fails when two plugins share a name. Plugins keep their order; the bridge does not
  // initialise them (the builder does). The runtime must outlive the bridge.
  static Result<std::unique_ptr<Bridge>> create(std::vector<std::unique_ptr<Plugin>> plugins,
                                                PermissionTable permissions, Runtime& runtime);

  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void set_app_command_handler(AppCommandHandler handler) { app_handler_ = std::move(handler); }

  // Answers `call` exactly once, now or later from a worker: application commands go to the
  // handler unchecked; plugin commands are checked against the permission table and then go
  // to their plugin; anything else is refused or answered "not found".
  void dispatch(Invocation call);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  Plugin* find_plugin(std::string_view name) const;
  const PermissionTable& permissions() const { return permissions_; }
  Runtime& runtime() const { return runtime_; }

 private:
  Bridge(std::vector<std::unique_ptr<Plugin>> plugins, PermissionTable permissions,
         Runtime& runtime);

  std::vector<std::unique_ptr<Plugin>> plugins_;
  PermissionTable permissions_;
  Runtime& runtime_;
  AppCommandHandler app_handler_;
};

}  // namespace corvina::shell
