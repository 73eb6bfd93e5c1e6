// The WebKitGTK engine, as the program hands it to the shell's builder. No GTK or WebKit type
// shows here.
#pragma once

#include <memory>

#include "shell/engine.h"

namespace corvina::webkitgtk {

std::unique_ptr<shell::Engine> make_engine();

}  // namespace corvina::webkitgtk
