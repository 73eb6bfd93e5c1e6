// The setup hook: what the client does once the shell's event loop is ready.
#pragma once

#include <string_view>

#include "common/result.h"
#include "shell/app.h"

namespace corvina::app {

inline constexpr std::string_view device_id_log_prefix = "[Tauri Setup] Device ID: ";
inline constexpr std::string_view user_agent_log_prefix = "[Tauri Setup] UA: ";

// The main window as the client asks for it; the three texts are copied.
shell::WindowSpec main_window_spec(std::string_view start_url, std::string_view user_agent,
                                   std::string_view init_script);

// Opens the main window on the start address; the shell's error when it cannot.
Result<void> create_main_window(shell::AppHandle& app, std::string_view start_url,
                                std::string_view user_agent, std::string_view init_script);

// Device profile, device identifier, init script, start address and user agent, then the main
// window, in that order, with the start-up log lines.
Result<void> run_setup(shell::AppHandle& app);

}  // namespace corvina::app
