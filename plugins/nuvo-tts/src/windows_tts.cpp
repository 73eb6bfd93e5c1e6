#include "nuvo-tts/src/windows_tts.h"

#include <string>

namespace corvina::nuvo_tts {

Result<void> platform_speak(const SpeakArgs&) { return fail(std::string(web_fallback_signal)); }

Result<void> platform_stop() { return {}; }

}  // namespace corvina::nuvo_tts
