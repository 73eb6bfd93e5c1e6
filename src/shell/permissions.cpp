#include "shell/permissions.h"

namespace corvina::shell {

bool PermissionTable::allows(std::string_view invoke_name, const Caller& caller) const {
  for (const auto& grant : grants_) {
    if (grant.window_label == caller.window_label && grant.origin_kind == caller.origin_kind &&
        grant.invoke_names.contains(invoke_name)) {
      return true;
    }
  }
  return false;
}

std::string not_allowed_text(std::string_view invoke_name) {
  std::string text = "Command ";
  text.append(invoke_name);
  text.append(" not allowed by ACL");
  return text;
}

}  // namespace corvina::shell
