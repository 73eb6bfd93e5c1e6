#include "identity/process_id.h"

#include <unistd.h>

namespace corvina::identity {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace corvina::identity
