// The platform bodies of the speech commands. No platform speaks natively: speak always asks
// the page to use the web view's own speech synthesis.
#pragma once

#include <string_view>

#include "common/result.h"
#include "nuvo-tts/src/lib.h"

namespace corvina::nuvo_tts {

// The failure value of every valid speak: the page's signal to fall back to web speech.
inline constexpr std::string_view web_fallback_signal = "tts_use_web_fallback";

// Always fails with web_fallback_signal.
Result<void> platform_speak(const SpeakArgs& args);

// Does nothing and succeeds.
Result<void> platform_stop();

}  // namespace corvina::nuvo_tts
