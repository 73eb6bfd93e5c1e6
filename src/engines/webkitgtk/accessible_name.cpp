#include "engines/webkitgtk/accessible_name.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

namespace corvina::webkitgtk {
namespace {

const gchar* application_name(AtkObject*) { return g_get_application_name(); }

}  // namespace

void name_accessible_application() {
  // The application object's class reads the program name at each query and ignores a name
  // set on the object, so the query itself is replaced. The class has this one instance.
  AtkObject* root = atk_get_root();
  if (root == nullptr) return;
  ATK_OBJECT_GET_CLASS(root)->get_name = &application_name;
}

}  // namespace corvina::webkitgtk
