#include "identity/os_release.h"

#include <utility>

namespace corvina::identity {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of one assignment; std::nullopt when its quoting is broken.
std::optional<std::string> unquote(std::string_view raw) {
  if (raw.empty() || (raw.front() != '"' && raw.front() != '\'')) return std::string(raw);
  const char quote = raw.front();
  std::string value;
  for (std::size_t i = 1; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == quote) {
      // Only blanks may follow the closing quote.
      return trim_blanks(raw.substr(i + 1)).empty() ? std::optional(value) : std::nullopt;
    }
    // Inside double quotes a backslash escapes these characters, as in the shell.
    if (quote == '"' && c == '\\' && i + 1 < raw.size() &&
        std::string_view("\"\\$`").find(raw[i + 1]) != std::string_view::npos) {
      value.push_back(raw[++i]);
      continue;
    }
    value.push_back(c);
  }
  return std::nullopt;
}

}  // namespace

std::map<std::string, std::string, std::less<>> parse_os_release(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = trim_blanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == 0 || equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    bool valid_key = true;
    for (const char c : key) valid_key = valid_key && is_key_char(c);
    if (!valid_key) continue;
    if (auto value = unquote(line.substr(equals + 1))) values[std::string(key)] = std::move(*value);
  }
  return values;
}

std::optional<std::string> linux_version_text(std::optional<std::string> version_id,
                                              std::optional<std::string> kernel_release) {
  if (version_id && version_id->empty()) version_id.reset();
  if (kernel_release && kernel_release->empty()) kernel_release.reset();
  if (!kernel_release) return version_id;
  const std::string kernel = "(" + *kernel_release + ")";
  return version_id ? *version_id + " " + kernel : kernel;
}

}  // namespace corvina::identity
