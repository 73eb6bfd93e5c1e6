#include "shell/gtk/ipc_message.h"


namespace corvina::shell::gtk {
namespace {

using nlohmann::json;

const json* string_member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &*it;
}

}  // namespace

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return fail("bytes payload is not valid base64");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;

  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    auto digit = alphabet.find(text[i]);
    if (digit == std::string_view::npos) return fail("bytes payload is not valid base64");
    buffer = (buffer << 6) | static_cast<std::uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

Result<RelayedCall> parse_relayed_call(std::string_view message) {
  json outer = json::parse(message, nullptr, false);
  if (!outer.is_object()) return fail("relay message is not a JSON object");
  const json* request_text = string_member(outer, "request");
  const json* origin = string_member(outer, "origin");
  const json* href = string_member(outer, "href");
  if (request_text == nullptr || origin == nullptr || href == nullptr) {
    return fail("relay message lacks its request or the document address");
  }

  json request = json::parse(request_text->get<std::string>(), nullptr, false);
  if (!request.is_object()) return fail("invoke request is not a JSON object");
  const json* command = string_member(request, "cmd");
  const json* kind = string_member(request, "kind");
  if (command == nullptr || kind == nullptr) return fail("invoke request lacks its command");

  RelayedCall call;
  call.command = command->get<std::string>();
  call.page_origin = origin->get<std::string>();
  call.page_address = href->get<std::string>();
  auto payload = request.find("payload");
  if (*kind == "bytes") {
    if (payload == request.end() || !payload->is_string()) {
      return fail("bytes payload is not valid base64");
    }
    auto bytes = decode_base64(payload->get_ref<const std::string&>());
    if (!bytes) return bytes.error();
    call.is_bytes = true;
    call.bytes_payload = std::move(bytes).value();
  } else if (*kind == "json") {
    // JSON.stringify leaves out a payload of undefined; the page then sent no arguments.
    call.json_payload = payload == request.end() ? json::object() : *payload;
  } else {
    return fail("invoke request has an unknown payload kind");
  }
  return call;
}

bool is_local_content(std::string_view page_address, std::string_view view_address) {
  return page_address.starts_with(kLocalAddressPrefix) &&
         view_address.starts_with(kLocalAddressPrefix);
}

// Answers are written with invalid UTF-8 replaced, since a failure text may quote page input.
std::string resolved_answer(const nlohmann::json& value) {
  return json{{"ok", true}, {"value", value}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string rejected_answer(const nlohmann::json& failure) {
  return json{{"ok", false}, {"error", failure}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string fill_placeholders(std::string_view script, std::initializer_list<Placeholder> values) {
  std::string text(script);
  for (const auto& [name, value] : values) {
    const std::string marker = "@" + std::string(name) + "@";
    for (auto at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + value.size())) {
      text.replace(at, marker.size(), value);
    }
  }
  return text;
}

}  // namespace corvina::shell::gtk
