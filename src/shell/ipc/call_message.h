// The bridge's wire format, the same for every engine: one JSON object per call from the page,
// one JSON object per answer back. Pure text handling, so it is tested and fuzzed without an
// engine. Where a call comes from is never part of this text: the session takes it from the
// engine (see shell/app_scheme.h and Caller).
//
//   call:   {"id": "<id>", "cmd": "<invoke name>", "payload": <any JSON>}
//           {"id": "<id>", "cmd": "<invoke name>", "bytes": "<standard base64>"}
//   answer: {"id": "<id>", "ok": true, "value": <JSON>}
//           {"id": "<id>", "ok": false, "error": <JSON>}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/invoke.h"

namespace corvina::shell::ipc {

// Calls nested deeper than this are refused before they are read. The JSON library copies,
// compares and writes values recursively, so a payload nested a hundred thousand levels deep
// would overflow the stack of whichever thread touched it next; real arguments stay far below.
inline constexpr std::size_t max_call_depth = 128;

// Calls longer than this many bytes are refused before they are read. Real calls carry a few
// hundred bytes (a log line, a text to speak); the reader works on the UI thread, so without a
// bound one page could keep the window from answering, and its closing, for seconds per call.
// The engines check it as early as they can: the relay before it posts a call, the native side
// before it copies the text.
inline constexpr std::size_t max_call_bytes = std::size_t{1024} * 1024;

// How much of a call's start is read for its id when the call as a whole is refused unread. The
// page's invoke writes the id first, and ids are a few dozen characters.
inline constexpr std::size_t call_id_prefix_bytes = 256;

// The start of the failure text for a call that cannot be read.
inline constexpr std::string_view malformed_call_text = "malformed invoke request: ";

// A call as the page sent it. `id` routes the answer back to the page's waiting promise.
struct CallMessage {
  std::string id;
  std::string command;
  Payload payload;
};

// Reads one call. A missing "payload" (the page passed undefined) is an empty object.
Result<CallMessage> read_call(std::string_view text);

// The id of a call that read_call refused, when the text holds a readable one, so that the
// page's call can still be answered; empty otherwise. A call above max_call_bytes is not parsed:
// its id is read from its start only (leading_call_id).
std::string call_id(std::string_view text);

// The id of a call as the page's invoke writes it, {"id":"<id>", …, read from the first
// call_id_prefix_bytes of `text` alone; empty when it is not there or needs unescaping.
std::string leading_call_id(std::string_view text);

// Why a call above max_call_bytes is refused; the page sees it after malformed_call_text.
std::string oversized_call_reason();

// The answer to a call above max_call_bytes, of which `call_start` is the start (at least
// call_id_prefix_bytes of it, or all of it): routed to the call's id when its start holds one,
// empty when it does not and the call is dropped.
std::string oversized_call_answer(std::string_view call_start);

// The answer text for the call `id`. Invalid UTF-8 in the value is replaced, since a failure
// text may quote page input.
std::string answer_text(std::string_view id, const Answer& answer);

// Standard base64 with padding, as the page's btoa() writes it.
Result<Bytes> decode_base64(std::string_view text);

}  // namespace corvina::shell::ipc
