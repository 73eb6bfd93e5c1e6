// Process entry of the Linux client: the start-up with the shipped configuration, on the
// WebKitGTK engine with GIO's default handlers.
#include "app/shell_config.h"
#include "app/start.h"
#include "engines/webkitgtk/engine.h"
#include "engines/webkitgtk/system_opener.h"

int main() {
  return corvina::app::run_client(corvina::webkitgtk::make_engine(),
                                  corvina::webkitgtk::system_opener(), corvina::app::shell_config);
}
