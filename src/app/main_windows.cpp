// Process entry of the Windows client: the start-up with the shipped configuration, on the
// WebView2 engine with the shell's default handlers. A windowed program: it opens no console.
#include "app/shell_config.h"
#include "app/start.h"
#include "engines/webview2/engine.h"
#include "engines/webview2/system_opener.h"

int main() {
  return corvina::app::run_client(corvina::webview2::make_engine(),
                                  corvina::webview2::system_opener(), corvina::app::shell_config);
}
