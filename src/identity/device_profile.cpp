#include "identity/device_profile.h"

#include <array>
#include <limits>
#include <string_view>

#include "common/diagnostics.h"
#include "common/utf8.h"

namespace corvina::identity {
namespace {

constexpr std::string_view fallback_name = "Desktop";
constexpr std::string_view device_info_prefix = "[DeviceInfo] OS: ";
constexpr std::string_view apple_brand = "Apple";

// Builds from this number on are Windows 11, although the registry still says major version 10.
constexpr std::uint32_t first_windows_11_build = 22000;
constexpr std::uint32_t windows_11_major = 11;
constexpr std::string_view windows_10_edition = "Windows 10 ";
constexpr std::string_view windows_11_edition = "Windows 11 ";

struct AppleModel {
  std::string_view pattern;
  std::string_view model;
};

// Longer names come before the names they contain: the first match wins.
constexpr std::array<AppleModel, 7> apple_models{{
    {"macbook air", "MacBook Air"},
    {"macbook pro", "MacBook Pro"},
    {"macbook", "MacBook"},
    {"mac mini", "Mac mini"},
    {"mac studio", "Mac Studio"},
    {"mac pro", "Mac Pro"},
    {"imac", "iMac"},
}};

// The build number as an unsigned 32-bit decimal: one optional leading '+', then digits only.
// Anything else, an empty text or an overflow gives 0.
std::uint32_t parse_build_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    if (number > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(number);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string apple_model(const std::string& host_name) {
  std::string spaced = replace_all(host_name, "-", " ");
  const std::string key = ascii_lower(spaced);
  for (const auto& row : apple_models) {
    if (key.find(row.pattern) != std::string::npos) return std::string(row.model);
  }
  return spaced;
}

}  // namespace

AppleName apple_name(std::string_view os_name) {
  const std::string key = ascii_lower(os_name);
  if (key.find("mac") != std::string::npos) return AppleName::mac;
  if (key == "darwin") return AppleName::darwin;
  return AppleName::none;
}

DeviceProfile derive_profile(const SystemFacts& facts) {
  DeviceProfile profile;
  profile.os_name =
      facts.os_name && !facts.os_name->empty() ? *facts.os_name : std::string(fallback_name);

  const std::string build_text = facts.build_number.value_or("");
  const bool windows_11 = parse_build_number(build_text) >= first_windows_11_build;
  if (facts.version_text) {
    profile.os_version = *facts.version_text;
  } else {
    const std::uint32_t major = windows_11 ? windows_11_major : facts.major_version.value_or(0);
    profile.os_version = std::to_string(major) + " (" + build_text + ")";
  }

  std::string edition = facts.product_name.value_or("");
  if (windows_11) edition = replace_all(std::move(edition), windows_10_edition, windows_11_edition);

  profile.host_name = facts.host_name.value_or(std::string(fallback_name));
  profile.arch = facts.arch;

  if (apple_name(profile.os_name) != AppleName::none) {
    profile.brand = apple_brand;
    profile.model = apple_model(profile.host_name);
  } else {
    profile.brand = profile.host_name;
    profile.model = edition.empty() ? profile.os_name + " " + profile.arch : edition;
  }
  return profile;
}

std::string device_info_line(const DeviceProfile& profile) {
  std::string line(device_info_prefix);
  line += profile.os_name;
  line += ' ';
  line += profile.os_version;
  line += "  Host: " + profile.host_name;
  line += "  Arch: " + profile.arch;
  line += "  Brand: " + profile.brand;
  line += "  Model: " + profile.model;
  return line;
}

DeviceProfile collect_device_profile() {
  DeviceProfile profile = derive_profile(gather_system_facts());
  write_diagnostic_line(device_info_line(profile));
  return profile;
}

}  // namespace corvina::identity
