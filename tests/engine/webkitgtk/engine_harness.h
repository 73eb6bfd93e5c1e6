// Runs our WebKitGTK engine for real in a private X server, so the page-side bridge, the app's
// scheme and the opener script are tested in the engine they run in.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace corvina::test {

// A page server on 127.0.0.1 with a free port; serves fixed pages and records requests. Lives on
// the GTK main loop, so it answers while a page runs.
class LoopbackSite {
 public:
  // `port` 0 takes a free port.
  explicit LoopbackSite(std::map<std::string, std::string> pages, unsigned port = 0);
  ~LoopbackSite();
  LoopbackSite(const LoopbackSite&) = delete;
  LoopbackSite& operator=(const LoopbackSite&) = delete;

  // "http://127.0.0.1:<port>"
  const std::string& origin() const { return origin_; }
  // The user agent of each request, in order, with its path.
  const std::vector<std::pair<std::string, std::string>>& requests() const { return requests_; }
  // Path and query of each request, in order.
  const std::vector<std::string>& targets() const { return targets_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string origin_;
  std::vector<std::pair<std::string, std::string>> requests_;
  std::vector<std::string> targets_;
};

// Echoes each call back with the caller the engine reported; "slow" answers after a while.
class ProbeCounters {
 public:
  std::atomic<int> slow_answered{0};
};
std::unique_ptr<shell::Plugin> make_probe_plugin(std::shared_ptr<ProbeCounters> counters);

struct PageRun {
  std::string url;
  std::map<std::string, std::string> local_pages;  // served under corvina://localhost
  std::vector<std::unique_ptr<shell::Plugin>> plugins;
  std::vector<shell::PermissionGrant> grants;
  std::vector<std::string> init_scripts;
  std::string user_agent;
};

// Opens one window on run.url and returns what the page passed to invoke('report', value), or
// an error text when the page does not report in time.
nlohmann::json run_page(PageRun run);

}  // namespace corvina::test
