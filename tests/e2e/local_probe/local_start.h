// Test builds only: the main window opens on a page of the embedded files instead of the start
// address, as the client's own first load, and the page finds the start address in its query
// ("start") to move on to. Remote pages may not open local content, so this is how a test build
// runs script as local content in the real window.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "page/start_url.h"
#include "shell/engine.h"

namespace corvina::e2e {

// The real engine; only the address of each window it opens is changed.
class LocalStartEngine final : public shell::Engine {
 public:
  LocalStartEngine(std::unique_ptr<shell::Engine> engine, std::string local_address)
      : engine_(std::move(engine)), local_address_(std::move(local_address)) {}

  Result<void> init(const shell::ShellConfig& config) override { return engine_->init(config); }
  shell::EventLoop& loop() override { return engine_->loop(); }
  std::string bridge_transport() const override { return engine_->bridge_transport(); }
  void prepare_load(std::string_view address) override { engine_->prepare_load(address); }
  Result<std::unique_ptr<shell::EngineWindow>> open_window(const shell::WindowSpec& spec,
                                                           std::vector<std::string> page_scripts,
                                                           shell::WindowReports& reports) override {
    shell::WindowSpec local = spec;
    local.url = local_address_ + "?start=" + page::encode_query_value(spec.url);
    return engine_->open_window(local, std::move(page_scripts), reports);
  }

 private:
  std::unique_ptr<shell::Engine> engine_;
  std::string local_address_;
};

}  // namespace corvina::e2e
