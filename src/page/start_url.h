// The start address and the user-agent string that identify the client to the platform.
#pragma once

#include <string>
#include <string_view>

#include "identity/device_profile.h"

namespace corvina::page {

// Percent-encodes the UTF-8 bytes of a query value; unreserved characters stay, space is %20.
std::string encode_query_value(std::string_view text);

// The base address followed by the seven identifying query parameters.
std::string compose_start_url(std::string_view base_url, std::string_view device_id,
                              const identity::DeviceProfile& profile);

std::string compose_user_agent(const identity::DeviceProfile& profile);

}  // namespace corvina::page
