#include "common/diagnostics.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "common/diagnostics_platform.h"
#include "common/utf8.h"

namespace corvina {
namespace {

constexpr std::string_view dropped_prefix = "[Diagnostics] ";
constexpr std::string_view dropped_suffix = " dropped while standard output was not being read";

// Appends an escape such as "\x1b" or "\u2028": a backslash, `letter`, and `value` in `digits`
// lower-case hex digits.
void append_escape(std::string& out, char letter, int digits, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\%c%0*x", letter, digits, value);
  out += escape;
}

bool needs_escape(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

}  // namespace

std::string escape_diagnostic_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) {
      append_escape(out, 'x', 2, static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    const char32_t code = utf8_code_point(text, at);
    if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code != '\t' && needs_escape(code)) {
      append_escape(out, 'u', 4, static_cast<unsigned>(code));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

std::string dropped_lines_notice(std::size_t count) {
  std::string notice(dropped_prefix);
  notice += std::to_string(count);
  notice += count == 1 ? " line" : " lines";
  notice += dropped_suffix;
  return notice;
}

// Shared by the writer object and its thread, so that a thread stuck in the sink can outlive
// the object.
struct DiagnosticWriter::State {
  Sink sink;
  std::size_t capacity;
  std::mutex mutex;
  std::condition_variable changed;
  std::string queued;       // whole lines, each ending in a line feed
  std::size_t dropped = 0;  // lines lost since the last notice
  bool writing = false;     // the thread holds a batch it took from `queued`
  bool stopping = false;

  // Queues the notice for lines dropped so far; the caller holds the mutex.
  void queue_dropped_notice() {
    if (dropped == 0) return;
    queued += dropped_lines_notice(dropped);
    queued += '\n';
    dropped = 0;
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !queued.empty() || dropped != 0 || stopping; });
      // Once everything queued is out, the reader has room again: the gap is announced.
      if (queued.empty()) queue_dropped_notice();
      if (queued.empty()) return;
      std::string batch = std::exchange(queued, {});
      writing = true;
      lock.unlock();
      // A failing output loses the batch; there is nobody to tell.
      (void)sink(batch);
      lock.lock();
      writing = false;
      changed.notify_all();
    }
  }
};

DiagnosticWriter::DiagnosticWriter(Sink sink, std::size_t capacity_bytes)
    : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
  state_->capacity = capacity_bytes;
  // Signals belong to the main thread; a broken pipe reaches the writer as a failed write, never
  // as a signal that would end the process.
  start_thread_without_signals([state = state_] { state->run(); });
}

DiagnosticWriter::~DiagnosticWriter() {
  (void)flush(diagnostic_exit_wait);
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
}

void DiagnosticWriter::write_line(std::string_view line) {
  std::string escaped = escape_diagnostic_text(line);
  escaped += '\n';
  {
    std::lock_guard lock(state_->mutex);
    // An empty queue takes any line, so that a single long line is never lost to the limit.
    if (!state_->queued.empty() && state_->queued.size() + escaped.size() > state_->capacity) {
      ++state_->dropped;
      return;
    }
    state_->queue_dropped_notice();
    state_->queued += escaped;
  }
  state_->changed.notify_all();
}

bool DiagnosticWriter::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] {
    return state_->queued.empty() && state_->dropped == 0 && !state_->writing;
  });
}

namespace {

// The process's writer. It is never destroyed, so that a thread stuck on an unread output can
// never touch a destroyed object; a normal exit gives the reader a last, bounded chance.
DiagnosticWriter& standard_output_writer() {
  static DiagnosticWriter* const writer = [] {
    auto* created = new DiagnosticWriter(write_standard_output, diagnostic_queue_bytes);
    std::atexit([] { (void)flush_diagnostic_lines(); });
    return created;
  }();
  return *writer;
}

}  // namespace

void write_diagnostic_line(std::string_view line) { standard_output_writer().write_line(line); }

bool flush_diagnostic_lines(std::chrono::milliseconds timeout) {
  return standard_output_writer().flush(timeout);
}

}  // namespace corvina
