// A shell plugin: a named group of commands that pages call as "plugin:<name>|<command>".
#pragma once

#include <string_view>

#include "common/result.h"
#include "shell/invoke.h"
#include "shell/runtime.h"

namespace corvina::shell {

// What the bridge hands a plugin with each call besides the call itself.
struct CommandContext {
  Runtime& runtime;  // where command bodies run; plugins must not block the caller's thread
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The name in "plugin:<name>|<command>"; fixed for the plugin's life.
  virtual std::string_view name() const = 0;

  // Receives a call that the permission check has already admitted, with `command` being the
  // text after the bar. Returns true when the plugin took the call: it has answered it or moved
  // call.responder into a task that will. Returns false, leaving the call untouched, for a
  // command it does not know; the bridge then answers "not found".
  virtual bool dispatch(std::string_view command, Invocation& call,
                        const CommandContext& context) = 0;

  // A script the shell adds to every document before the page's own scripts; empty for none.
  virtual std::string_view page_script() const { return {}; }

  // Called once when the shell is built, in registration order. An error stops the build.
  virtual Result<void> initialise() { return {}; }
};

}  // namespace corvina::shell
