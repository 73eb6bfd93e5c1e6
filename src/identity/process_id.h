// The current process identifier (implemented once per platform).
#pragma once

#include <cstdint>

namespace corvina::identity {

std::uint32_t current_process_id();

}  // namespace corvina::identity
