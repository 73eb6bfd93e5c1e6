#include "shell/permissions.h"

#include <algorithm>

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

std::string invoke_name(std::string_view plugin, std::string_view command) {
  std::string name(plugin_prefix);
  name.append(plugin);
  name.push_back('|');
  name.append(command);
  return name;
}

namespace {

const PluginPermission* find_permission(const std::vector<PluginPermission>& catalogue,
                                        std::string_view name) {
  auto it = std::find_if(catalogue.begin(), catalogue.end(),
                         [&](const PluginPermission& p) { return p.name == name; });
  return it == catalogue.end() ? nullptr : &*it;
}

// Collects allows and denies of `name` and what it includes, depth first in the order of the
// includes; `seen` stops include cycles. The names still to visit are a list of their own rather
// than the call stack, so an include chain of any length costs no stack.
Result<void> collect(const std::vector<PluginPermission>& catalogue, std::string_view name,
                     std::set<std::string_view>& seen, std::set<std::string>& allowed,
                     std::set<std::string>& denied) {
  std::vector<std::string_view> pending{name};
  while (!pending.empty()) {
    const std::string_view next = pending.back();
    pending.pop_back();
    const PluginPermission* permission = find_permission(catalogue, next);
    if (permission == nullptr) return fail("unknown permission \"" + std::string(next) + "\"");
    if (!seen.insert(next).second) continue;
    allowed.insert(permission->allow.begin(), permission->allow.end());
    denied.insert(permission->deny.begin(), permission->deny.end());
    // Last first onto the list, so that the first include is visited next.
    pending.insert(pending.end(), permission->includes.rbegin(), permission->includes.rend());
  }
  return {};
}

}  // namespace

Result<std::set<std::string>> resolve_plugin_permissions(
    const std::vector<PluginPermission>& catalogue, std::span<const std::string_view> requested) {
  std::set<std::string_view> seen;
  std::set<std::string> allowed;
  std::set<std::string> denied;
  for (std::string_view name : requested) {
    auto result = collect(catalogue, name, seen, allowed, denied);
    if (!result) return result.error();
  }
  for (const auto& command : denied) allowed.erase(command);
  return allowed;
}

}  // namespace corvina::shell
