// The device profile reported to the platform, derived from raw system facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvina::identity {

struct DeviceProfile {
  std::string os_name;
  std::string os_version;
  std::string host_name;
  std::string arch;
  std::string brand;
  std::string model;

  bool operator==(const DeviceProfile&) const = default;
};

// Raw facts as one platform's fact source gathers them; absent when the system offers none.
struct SystemFacts {
  std::optional<std::string> os_name;
  std::optional<std::string> build_number;    // Windows: CurrentBuildNumber
  std::optional<std::uint32_t> major_version;  // Windows: CurrentMajorVersionNumber
  std::optional<std::string> product_name;     // the edition name
  std::optional<std::string> host_name;
  std::string arch;
  // Linux only: the version text is assembled by the fact source (see system_facts_linux.cpp).
  std::optional<std::string> version_text;
};

// Pure: the profile that the given facts yield.
DeviceProfile derive_profile(const SystemFacts& facts);

// The "[DeviceInfo] OS: ..." line for a profile, without the line feed.
std::string device_info_line(const DeviceProfile& profile);

// Implemented once per platform (system_facts_<platform>.cpp).
SystemFacts gather_system_facts();

// Gathers the facts, derives the profile and writes the device-info line to standard output.
DeviceProfile collect_device_profile();

}  // namespace corvina::identity
