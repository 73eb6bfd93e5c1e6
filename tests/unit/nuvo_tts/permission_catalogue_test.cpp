// The plugin's permission catalogue as the shell resolves it.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "nuvo-tts/src/lib.h"
#include "shell/permissions.h"

namespace corvina::nuvo_tts {
namespace {

struct CatalogueCase {
  const char* name;
  std::vector<std::string_view> requested;
  bool ok;
  std::set<std::string> allowed;
};

// Names the case instead of dumping its bytes.
void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }

class SpeechCatalogueTest : public testing::TestWithParam<CatalogueCase> {};

TEST_P(SpeechCatalogueTest, ResolvesWithDenyTakingPrecedence) {
  auto result = shell::resolve_plugin_permissions(permission_catalogue(), GetParam().requested);
  ASSERT_EQ(result.ok(), GetParam().ok);
  if (result.ok()) {
    EXPECT_EQ(result.value(), GetParam().allowed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechCatalogueTest,
    testing::Values(CatalogueCase{"Default", {"default"}, true, {"speak", "stop"}},
                    CatalogueCase{"AllowSpeak", {"allow-speak"}, true, {"speak"}},
                    CatalogueCase{"AllowStop", {"allow-stop"}, true, {"stop"}},
                    CatalogueCase{"DefaultDenySpeak", {"default", "deny-speak"}, true, {"stop"}},
                    CatalogueCase{"DenyBeforeAllow", {"deny-stop", "allow-stop"}, true, {}},
                    CatalogueCase{"DenyAlone", {"deny-speak", "deny-stop"}, true, {}},
                    CatalogueCase{"Nothing", {}, true, {}},
                    CatalogueCase{"Unknown", {"allow-everything"}, false, {}},
                    CatalogueCase{"QualifiedNameIsNotAnEntry", {"nuvo-tts:default"}, false, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace corvina::nuvo_tts
