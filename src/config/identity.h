// The client's identity as the shell, the platform and the package see it.
#pragma once

#include <string_view>

namespace corvina::config {

inline constexpr std::string_view product_name = "Corvina";
inline constexpr std::string_view version = "3.0.0";
inline constexpr std::string_view app_identifier = "com.corvina.secure";
inline constexpr std::string_view package_name = "corvina";
inline constexpr std::string_view package_authors = "Corvina Team";
inline constexpr std::string_view package_description = "Corvina - Secure Learning Platform";

// Reported beside the device profile.
inline constexpr std::string_view device_type = "desktop";

}  // namespace corvina::config
