// The name under which screen readers announce the application.
#pragma once

namespace corvina::webkitgtk {

// Makes the accessibility tree's application object report the application name that GLib
// holds (g_get_application_name), instead of the program name. GTK reports the program name
// there, and the program name must stay the application identifier, since the desktop matches
// windows to the launcher by it. Call after GTK has been initialised.
void name_accessible_application();

}  // namespace corvina::webkitgtk
