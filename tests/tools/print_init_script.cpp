// Prints the page initialization script for an identifier and a device profile read as one JSON
// object from standard input, so that browser tests run the very text the client would inject.
// Keys: device_id, os_name, os_version, host_name, arch, brand, model; a missing key takes a
// sample value.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "identity/device_profile.h"
#include "page/init_script.h"

namespace {

constexpr int exit_bad_input = 2;

struct Input {
  std::string device_id;
  corvina::identity::DeviceProfile profile;
};

// Reads `key` into `target` when present; a present value must be a string.
bool read_string(const nlohmann::json& object, const char* key, std::string& target) {
  const auto found = object.find(key);
  if (found == object.end()) {
    return true;
  }
  if (!found->is_string()) {
    std::cerr << "corvina-print-init-script: \"" << key << "\" must be a string\n";
    return false;
  }
  target = found->get<std::string>();
  return true;
}

}  // namespace

int main() try {
  std::ostringstream input_text;
  input_text << std::cin.rdbuf();
  const std::string text = input_text.str();
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) {
    std::cerr << "corvina-print-init-script: standard input must hold one JSON object\n";
    return exit_bad_input;
  }

  Input input{"desktop_0123456789abcdef01234567",
              {"Windows", "11 (22631)", "PC-01", "x86_64", "PC-01", "Windows 11 Pro"}};
  corvina::identity::DeviceProfile& profile = input.profile;
  const bool ok = read_string(object, "device_id", input.device_id) &&
                  read_string(object, "os_name", profile.os_name) &&
                  read_string(object, "os_version", profile.os_version) &&
                  read_string(object, "host_name", profile.host_name) &&
                  read_string(object, "arch", profile.arch) &&
                  read_string(object, "brand", profile.brand) &&
                  read_string(object, "model", profile.model);
  if (!ok) {
    return exit_bad_input;
  }

  std::cout << corvina::page::build_init_script(input.device_id, profile);
  return std::cout.flush() ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "corvina-print-init-script: " << error.what() << "\n";
  return 1;
}
