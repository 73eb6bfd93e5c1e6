// The persistent device identifier kept in device_id.txt in the application data directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvina::identity {

inline constexpr const char* device_id_file_name = "device_id.txt";

// Every identifier starts with this; generated ones carry 24 hexadecimal digits after it.
inline constexpr std::string_view device_id_prefix = "desktop_";

// Stored identifiers shorter than this many bytes are not accepted.
inline constexpr std::size_t device_id_min_length = 20;

// The clock can exceed 64 bits of nanoseconds; the generator works on 128-bit numbers.
__extension__ typedef unsigned __int128 uint128;

// Where the identifier's inputs come from; tests pass fixed values.
struct IdentifierSeed {
  uint128 nanoseconds_since_epoch;  // 0 when the clock reads before 1970
  std::uint32_t process_id;
};

// Pure: "desktop_" followed by 24 lower-case hexadecimal digits.
std::string make_device_id(IdentifierSeed seed);

// Pure: nanoseconds from 1970-01-01T00:00:00 UTC to `now`, or 0 when `now` is earlier.
uint128 nanoseconds_since_epoch(std::chrono::system_clock::time_point now);

// The seed from the system clock and the current process.
IdentifierSeed current_seed();

// Pure: the identifier that stored bytes hold, trimmed of Unicode white space at both ends, or
// an empty string when the bytes are not valid UTF-8 or the trimmed text is not acceptable
// (it must start with "desktop_" and be at least 20 bytes long).
std::string accepted_device_id(std::string_view stored_bytes);

// Reads the identifier from dir/device_id.txt, or makes and saves a new one. Never fails.
// Saving is atomic (a reader sees the old content or the whole new identifier), and when no
// file exists the first writer wins, so concurrent first calls all return one identifier.
std::string load_or_create_device_id(const std::filesystem::path& dir);

// The per-user application data directory joined with the application identifier, or "."
// when the system cannot tell (implemented once per platform).
std::filesystem::path application_data_dir();

}  // namespace corvina::identity
