// The script that every top-level document of the main web view runs before its own scripts.
#pragma once

#include <string>
#include <string_view>

#include "identity/device_profile.h"

namespace corvina::page {

std::string build_init_script(std::string_view device_id, const identity::DeviceProfile& profile);

}  // namespace corvina::page
