// A fresh directory per test, removed with everything in it when the test ends. Test cases
// run as parallel processes, so names carry random bits.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace corvina::identity::test_support {

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    std::ostringstream name;
    name << "corvina-identity-" << std::hex << random() << random();
    path_ = std::filesystem::temp_directory_path() / name.str();
    std::filesystem::create_directories(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The names in a directory, so a test can see that nothing was left behind.
inline std::set<std::string> entries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// "desktop_" and 24 lower-case hexadecimal digits, the form of every generated identifier.
inline bool is_generated_form(const std::string& id) {
  constexpr std::string_view prefix = "desktop_";
  if (id.size() != prefix.size() + 24 || !id.starts_with(prefix)) return false;
  return id.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

}  // namespace corvina::identity::test_support
