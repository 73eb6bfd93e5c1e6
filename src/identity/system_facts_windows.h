// The steps of the Windows fact source, shown to the tests so that they can drive the registry
// read with chosen answers. Windows only; no Windows header is needed to use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvina::identity::windows_facts {

// The key that describes the installed Windows, under HKEY_LOCAL_MACHINE.
inline constexpr std::wstring_view current_version_key =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr std::wstring_view build_number_value = L"CurrentBuildNumber";
inline constexpr std::wstring_view major_version_value = L"CurrentMajorVersionNumber";
inline constexpr std::wstring_view product_name_value = L"ProductName";

inline constexpr std::size_t first_buffer_bytes = 2048;
// A value that keeps growing between queries must not keep the reader busy for ever.
inline constexpr int max_value_queries = 8;

// One query of a registry value into `data`, which holds `size` bytes. Sets `size` to the
// bytes written, or to the bytes needed when the answer is ERROR_MORE_DATA, and returns the
// Win32 status code.
using ValueQuery = std::function<long(unsigned char* data, std::uint32_t& size)>;

// Runs `query` with a 2048-byte buffer, grown to the reported size while the answer is
// ERROR_MORE_DATA, and decodes the bytes it gets. Absent on any other error and when the value
// still grows after max_value_queries queries.
std::optional<std::string> read_string_value(const ValueQuery& query);

// Pure: registry string bytes as UTF-8. The byte count is halved (an odd last byte is
// dropped), the UTF-16 units are decoded with U+FFFD for ill-formed sequences, and every
// trailing NUL is removed. The value's registry type plays no part.
std::string registry_string_from_bytes(std::string_view bytes);

// The string value `name` of the current-version key; the key is opened for this read alone.
std::optional<std::string> read_registry_string(std::wstring_view name);

// The 32-bit number value `name` of the current-version key, read into a 4-byte buffer.
std::optional<std::uint32_t> read_registry_number(std::wstring_view name);

// The physical DNS host name; absent when the system does not tell it or it is not valid
// UTF-16.
std::optional<std::string> physical_dns_host_name();

}  // namespace corvina::identity::windows_facts
