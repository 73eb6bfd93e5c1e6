// A test build of the client: the real start-up with one more embedded page, which the window
// opens first, so that the end-to-end tests can run script as local content. The shipped client
// carries no such page.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/shell_config.h"
#include "app/start.h"
#include "assets/asset_table.h"
#include "engines/webkitgtk/engine.h"
#include "engines/webkitgtk/system_opener.h"
#include "local_start.h"

namespace corvina::e2e {
extern const std::string_view local_probe_html;
}  // namespace corvina::e2e

namespace corvina::app {

// The path under corvina://localhost/ at which the probe page is served.
constexpr std::string_view local_probe_path = "/e2e/probe.html";

namespace {

shell::ShellConfig shell_config_with_local_probe() {
  shell::ShellConfig config = shell_config();
  config.assets =
      [shipped = std::move(config.assets)](std::string_view path) -> std::optional<assets::Asset> {
    if (path == local_probe_path) {
      return assets::Asset{local_probe_path, assets::html_content_type, e2e::local_probe_html};
    }
    return shipped(path);
  };
  return config;
}

}  // namespace

}  // namespace corvina::app

int main() {
  return corvina::app::run_client(
      std::make_unique<corvina::e2e::LocalStartEngine>(
          corvina::webkitgtk::make_engine(),
          "corvina://localhost" + std::string(corvina::app::local_probe_path)),
      corvina::webkitgtk::system_opener(), corvina::app::shell_config_with_local_probe);
}
