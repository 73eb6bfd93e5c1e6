// The persistent device identifier kept in device_id.txt in the application data directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvina::identity {

inline constexpr const char* device_id_file_name = "device_id.txt";

// The clock can exceed 64 bits of nanoseconds; the generator works on 128-bit numbers.
__extension__ typedef unsigned __int128 uint128;

// Where the identifier's inputs come from; tests pass fixed values.
struct IdentifierSeed {
  uint128 nanoseconds_since_epoch;  // 0 when the clock reads before 1970
  std::uint32_t process_id;
};

// Pure: "desktop_" followed by 24 lower-case hexadecimal digits.
std::string make_device_id(IdentifierSeed seed);

// The seed from the system clock and the current process.
IdentifierSeed current_seed();

// Reads the identifier from dir/device_id.txt, or makes and saves a new one. Never fails.
std::string load_or_create_device_id(const std::filesystem::path& dir);

// The per-user application data directory joined with the application identifier, or "."
// when the system cannot tell (implemented once per platform).
std::filesystem::path application_data_dir();

}  // namespace corvina::identity
