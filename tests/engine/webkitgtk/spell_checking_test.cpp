// Spell checking as the engine takes it from the user's locale.
#include "engines/webkitgtk/spell_checking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/webkitgtk/glib_ptr.h"

namespace corvina::webkitgtk {
namespace {

std::vector<std::string> engine_languages(WebKitWebContext* context) {
  std::vector<std::string> languages;
  const gchar* const* codes = webkit_web_context_get_spell_checking_languages(context);
  for (; codes != nullptr && *codes != nullptr; ++codes) languages.emplace_back(*codes);
  return languages;
}

TEST(SpellChecking, IsOnInTheUsersLanguages) {
  // The harness sets the user's languages to American English, then English.
  auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  ASSERT_FALSE(webkit_web_context_get_spell_checking_enabled(context.get()));

  enable_spell_checking(context.get());

  EXPECT_TRUE(webkit_web_context_get_spell_checking_enabled(context.get()));
  // The engine keeps the languages it has a dictionary for; English is installed with the
  // engine's own dependencies here.
  const auto languages = engine_languages(context.get());
  ASSERT_FALSE(languages.empty());
  EXPECT_EQ(languages.front(), "en_US");
}

}  // namespace
}  // namespace corvina::webkitgtk
