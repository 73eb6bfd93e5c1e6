// The default window icon: the application icon as raw pixels, compiled into the program.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvina::config {

inline constexpr int window_icon_width = 32;
inline constexpr int window_icon_height = 32;
inline constexpr std::size_t window_icon_bytes =
    std::size_t{window_icon_width} * window_icon_height * 4;

// 32 x 32 pixels of 8-bit red, green, blue and alpha, row by row from the top
// (icons/32x32.rgba, made by icons/generate).
extern const std::string_view window_icon_rgba;

}  // namespace corvina::config
