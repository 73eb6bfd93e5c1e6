// The drawing facts of a Linux machine: its DRM render nodes and the process's environment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "engines/webkitgtk/drawing_path.h"

namespace corvina::webkitgtk {
namespace {

constexpr std::string_view render_node_prefix = "renderD";

// A render node is a character device; opening it has no effect beyond the open itself.
bool opens(const std::filesystem::path& node) {
  struct stat status {};
  if (stat(node.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string driver_of(const std::filesystem::path& class_folder, const std::string& node) {
  std::error_code error;
  const auto target =
      std::filesystem::read_symlink(class_folder / node / "device" / "driver", error);
  return error ? std::string() : target.filename().string();
}

}  // namespace

std::vector<RenderNode> read_render_nodes(const std::filesystem::path& device_folder,
                                          const std::filesystem::path& class_folder) {
  std::vector<RenderNode> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(device_folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(render_node_prefix)) continue;
    nodes.push_back({driver_of(class_folder, name), opens(entry.path())});
  }
  return nodes;
}

DrawingFacts read_drawing_facts() {
  DrawingFacts facts;
  facts.render_nodes = read_render_nodes("/dev/dri", "/sys/class/drm");
  for (const std::string_view name :
       {disable_dmabuf_renderer, disable_compositing_mode, libgl_always_software}) {
    if (const char* value = std::getenv(std::string(name).c_str())) {
      facts.environment.emplace(name, value);
    }
  }
  return facts;
}

void apply_drawing_path_for_this_machine() {
  for (const auto& [name, value] : drawing_variables(choose_drawing_path(read_drawing_facts()))) {
    // Called before the engine and the worker pool start a thread that could read them.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    setenv(std::string(name).c_str(), std::string(value).c_str(), 0);
  }
}

}  // namespace corvina::webkitgtk
