// A test build of the client: the real start-up with one more embedded page, which the window
// opens first, so that the reliability tests can run the authorization matrix as local content.
// The shipped client carries no such page.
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

namespace corvina::reliability {
extern const std::string_view local_page_html;
extern const std::string_view matrix_js;
}  // namespace corvina::reliability

namespace corvina::app {
namespace {

// The path under corvina://localhost/ at which the page is served.
constexpr std::string_view local_page_path = "/reliability/local.html";
constexpr std::string_view matrix_placeholder = "@MATRIX_COMMANDS@";

// The page takes its command list from the same file the platform's matrix page loads, so both
// sides call exactly the same commands.
std::string local_page() {
  std::string_view list = reliability::matrix_js;
  const auto begin = list.find('[');
  const auto end = list.find("];");
  std::string page(reliability::local_page_html);
  const auto at = page.find(matrix_placeholder);
  if (at != std::string::npos && begin != std::string_view::npos && end != std::string_view::npos) {
    page.replace(at, matrix_placeholder.size(), list.substr(begin, end - begin + 1));
  }
  return page;
}

shell::ShellConfig shell_config_with_reliability_page() {
  static const std::string page = local_page();
  shell::ShellConfig config = shell_config();
  config.assets =
      [shipped = std::move(config.assets)](std::string_view path) -> std::optional<assets::Asset> {
    if (path == local_page_path)
      return assets::Asset{local_page_path, assets::html_content_type, page};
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
          "corvina://localhost" + std::string(corvina::app::local_page_path)),
      corvina::webkitgtk::system_opener(), corvina::app::shell_config_with_reliability_page);
}
