#include "engines/webkitgtk/spell_checking.h"

#include <string>
#include <string_view>
#include <vector>

#include "shell/spelling.h"

namespace corvina::webkitgtk {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string_view> locale_names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    locale_names.emplace_back(*name);
  }
  const std::vector<std::string> languages = shell::spelling_languages(locale_names);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  if (languages.empty()) return;
  std::vector<const gchar*> codes;
  codes.reserve(languages.size() + 1);
  for (const auto& language : languages) codes.push_back(language.c_str());
  codes.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, codes.data());
}

}  // namespace corvina::webkitgtk
