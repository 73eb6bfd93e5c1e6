#include "common/placeholders.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace corvina {
namespace {

struct FillCase {
  const char* name;
  std::string text;
  std::string expected;
};

void PrintTo(const FillCase& test, std::ostream* out) { *out << test.name; }

class FillPlaceholdersTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillPlaceholdersTest, ReplacesTokensInOnePass) {
  // The values deliberately hold tokens: they must come out as written.
  const std::array placeholders{Placeholder{"{{a}}", "<{{b}}>"}, Placeholder{"{{b}}", "[{{a}}]"}};
  EXPECT_EQ(fill_placeholders(GetParam().text, placeholders), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillPlaceholdersTest,
    testing::Values(FillCase{"Empty", "", ""},
                    FillCase{"NoTokens", "var x = '{{c}}' + '{{' + '}}';",
                             "var x = '{{c}}' + '{{' + '}}';"},
                    FillCase{"ValuesAreNotExpandedAgain", "'{{a}}' '{{b}}'", "'<{{b}}>' '[{{a}}]'"},
                    FillCase{"AdjacentAndRepeated", "{{a}}{{a}}{{b}}", "<{{b}}><{{b}}>[{{a}}]"},
                    FillCase{"TokenAtBothEnds", "{{b}} x {{a}}", "[{{a}}] x <{{b}}>"},
                    FillCase{"PartialTokenAtEnd", "x {{a", "x {{a"}),
    [](const testing::TestParamInfo<FillCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace corvina
