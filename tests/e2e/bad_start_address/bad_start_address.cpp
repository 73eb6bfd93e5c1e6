// A test build of the client whose start address does not parse: the real start-up on the real
// engine, with the address of every window broken on its way from the setup hook to the engine.
// The shipped client cannot get such an address, since its platform address is checked when it
// is built.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_config.h"
#include "app/start.h"
#include "engines/webkitgtk/engine.h"
#include "engines/webkitgtk/system_opener.h"
#include "shell/engine.h"

namespace corvina::e2e {
namespace {

// The real engine; each window it opens gets an address that no URL parser takes: its authority
// opens an IPv6 bracket that never closes.
class BrokenAddressEngine final : public shell::Engine {
 public:
  explicit BrokenAddressEngine(std::unique_ptr<shell::Engine> real) : real_(std::move(real)) {}

  Result<void> init(const shell::ShellConfig& config) override { return real_->init(config); }
  shell::EventLoop& loop() override { return real_->loop(); }
  std::string bridge_transport() const override { return real_->bridge_transport(); }
  Result<std::unique_ptr<shell::EngineWindow>> open_window(const shell::WindowSpec& spec,
                                                           std::vector<std::string> page_scripts,
                                                           shell::WindowReports& reports) override {
    shell::WindowSpec broken = spec;
    const std::size_t authority = broken.url.find("://");
    broken.url = "http://[" +
                 (authority == std::string::npos ? broken.url : broken.url.substr(authority + 3));
    return real_->open_window(broken, std::move(page_scripts), reports);
  }

 private:
  std::unique_ptr<shell::Engine> real_;
};

}  // namespace
}  // namespace corvina::e2e

int main() {
  return corvina::app::run_client(
      std::make_unique<corvina::e2e::BrokenAddressEngine>(corvina::webkitgtk::make_engine()),
      corvina::webkitgtk::system_opener(), corvina::app::shell_config);
}
