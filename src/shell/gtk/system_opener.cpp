// The opener service's system side on Linux: GIO's default handlers.
#include <gio/gio.h>

#include "shell/gtk/glib_ptr.h"
#include "shell/opener/opener_plugin.h"

namespace corvina::shell::opener {
namespace {

Result<void> launch(const std::string& uri) {
  gtk::GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out())) {
    return fail("cannot open " + uri + ": " + error.message());
  }
  return {};
}

Result<void> launch_path(const std::string& path) {
  gtk::GErrorPtr error;
  gtk::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, error.out()));
  if (uri.get() == nullptr) return fail("cannot open " + path + ": " + error.message());
  return launch(uri.str());
}

}  // namespace

SystemOpener default_system_opener() {
  return SystemOpener{
      launch,
      launch_path,
      [](const std::string& path) {
        gtk::GCharPtr folder(g_path_get_dirname(path.c_str()));
        return launch_path(folder.str());
      },
  };
}

}  // namespace corvina::shell::opener
