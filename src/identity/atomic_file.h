// The few file operations the identifier store needs, implemented once per platform
// (atomic_file_posix.cpp, atomic_file_windows.cpp). Writers never leave a torn file: content
// goes to a fresh temporary file in the same folder first and is then moved into place; on
// every failure that temporary file is removed again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace corvina::identity::atomic_file {

// The whole content of `path`; std::nullopt when no file exists there. A symbolic link at
// `path` is not followed and counts as unreadable (an error), as does anything that is not a
// regular file.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path);

enum class Published { created, already_exists };

// Writes `content` to a temporary file beside `path` and moves it to `path` only when nothing
// exists there yet (not even a dangling link). Returns already_exists, leaving the existing
// entry untouched, when another writer came first.
Result<Published> publish_if_absent(const std::filesystem::path& path, std::string_view content);

// Writes `content` to a temporary file beside `path` and moves it over whatever `path` names;
// a symbolic link at `path` is itself replaced, never written through.
Result<void> replace_file(const std::filesystem::path& path, std::string_view content);

}  // namespace corvina::identity::atomic_file
