// The WebView2 engine, as the Windows program hands it to the shell's builder. No Windows or
// WebView2 type shows here.
#pragma once

#include <memory>

#include "shell/engine.h"

namespace corvina::webview2 {

std::unique_ptr<shell::Engine> make_engine();

}  // namespace corvina::webview2
