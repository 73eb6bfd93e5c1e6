#include "page/init_script.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#ifdef CORVINA_NODE_EXECUTABLE
#include <unistd.h>  // mkstemps and close; the Node.js checks run on the POSIX build host only
#include <nlohmann/json.hpp>
#endif

namespace corvina::page {
namespace {

using identity::DeviceProfile;

struct EscapeCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const EscapeCase& test, std::ostream* out) { *out << test.name; }

class EscapeForSingleQuotedLiteralTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeForSingleQuotedLiteralTest, WritesLiteralContent) {
  EXPECT_EQ(escape_for_single_quoted_literal(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeForSingleQuotedLiteralTest,
    testing::Values(
        EscapeCase{"Plain", "desktop_0123456789abcdef01234567", "desktop_0123456789abcdef01234567"},
        EscapeCase{"Empty", "", ""}, EscapeCase{"Backslash", "a\\b", "a\\\\b"},
        EscapeCase{"Apostrophe", "it's", "it\\'s"},
        EscapeCase{"DoubleQuoteStays", "say \"hi\"", "say \"hi\""},
        EscapeCase{"LineFeed", "a\nb", "a\\nb"}, EscapeCase{"CarriageReturn", "a\r\nb", "a\\r\\nb"},
        EscapeCase{"LineSeparator", "a\xE2\x80\xA8z", "a\\u2028z"},
        EscapeCase{"ParagraphSeparator", "a\xE2\x80\xA9z", "a\\u2029z"},
        EscapeCase{"OtherControlCharacters", std::string("a\0b\tc\x7F", 6),
                   "a\\u0000b\\u0009c\\u007F"},
        EscapeCase{"ValidUtf8Stays", "B\xC3\xBCro \xE6\x97\xA5 \xF0\x9F\x98\x80",
                   "B\xC3\xBCro \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        EscapeCase{"StrayByte", "a\xFFz", "a\xEF\xBF\xBDz"},
        EscapeCase{"TruncatedSequence", "a\xE6\x97", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"OverlongForm", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"EncodedSurrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        EscapeCase{"ScriptEndTagNeedsNothing", "</script>", "</script>"}),
    [](const testing::TestParamInfo<EscapeCase>& param_info) { return param_info.param.name; });

const DeviceProfile usual_profile{"Windows", "11 (22631)", "DESKTOP-7",
                                  "x86_64",  "PC-01",      "Windows 11 Pro"};
constexpr const char* usual_id = "desktop_0123456789abcdef01234567";

TEST(BuildInitScriptTest, UsualValuesAreFilledInUnchanged) {
  const std::string script = build_init_script(usual_id, usual_profile);
  for (const std::string& line : std::vector<std::string>{
           "var DEVICE_ID = 'desktop_0123456789abcdef01234567';",
           "var APP_VERSION = '" + std::string(build::version) + "';", "var DEVICE_OS = 'Windows';",
           "var OS_VERSION = '11 (22631)';", "var DEVICE_BRAND = 'PC-01';",
           "var DEVICE_MODEL = 'Windows 11 Pro';", "var HOST_NAME = 'DESKTOP-7';"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(script.find("{{device_id}}"), std::string::npos);
  EXPECT_EQ(script.find("'{{"), std::string::npos) << "a placeholder was left unfilled";
}

#ifdef CORVINA_NODE_EXECUTABLE

// A file in the temporary folder that is removed with its owner. Owns the path; move-only.
class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvina-page-XXXXXX.js").string();
    const int fd = mkstemps(pattern.data(), 3);
    if (fd < 0) {
      ADD_FAILURE() << "cannot create a temporary file";
      return;
    }
    close(fd);
    path_ = pattern;
    std::ofstream(path_, std::ios::binary) << contents;
  }
  TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct NodeRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

NodeRun run_node(const std::string& arguments) {
  NodeRun run;
  const std::string command =
      std::string("'") + CORVINA_NODE_EXECUTABLE + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer{};
  std::size_t count = 0;
  while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), count);
  }
  run.status = pclose(pipe);
  return run;
}

constexpr std::array literal_names{"DEVICE_ID",    "APP_VERSION",  "DEVICE_OS", "OS_VERSION",
                                   "DEVICE_BRAND", "DEVICE_MODEL", "HOST_NAME"};

// Copies the filled literal of each value out of the script and lets Node.js evaluate it, so the
// test reads what the page would read, without running the script.
std::map<std::string, std::string> evaluate_literals(const std::string& script) {
  std::string program = "process.stdout.write(JSON.stringify({\n";
  for (const char* name : literal_names) {
    const std::string start = std::string("var ") + name + " = '";
    const std::size_t begin = script.find(start);
    if (begin == std::string::npos) {
      ADD_FAILURE() << "no literal for " << name;
      return {};
    }
    const std::size_t end = script.find('\n', begin);
    const std::string line = script.substr(begin, end - begin);
    if (!line.ends_with("';")) {
      ADD_FAILURE() << "literal of " << name << " does not end its line: " << line;
      return {};
    }
    program += std::string("  \"") + name +
               "\": " + line.substr(start.size() - 1, line.size() - start.size()) + ",\n";
  }
  program += "}));\n";
  const TempFile file(program);
  const NodeRun run = run_node("'" + file.path() + "'");
  if (run.status != 0) {
    ADD_FAILURE() << "node failed: " << run.output;
    return {};
  }
  return nlohmann::json::parse(run.output).get<std::map<std::string, std::string>>();
}

#endif  // CORVINA_NODE_EXECUTABLE

struct HostileCase {
  const char* name;
  std::string device_id;
  DeviceProfile profile;
  // What each literal must hold: the value after its removals.
  std::map<std::string, std::string> expected;
};

void PrintTo(const HostileCase& test, std::ostream* out) { *out << test.name; }

class HostileValuesTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileValuesTest, ScriptParsesAndLiteralsHoldTheCleanedValues) {
#ifndef CORVINA_NODE_EXECUTABLE
  GTEST_SKIP() << "needs Node.js, which a cross-built test cannot start; the native build runs it";
#else
  const HostileCase& test = GetParam();
  const std::string script = build_init_script(test.device_id, test.profile);

  const TempFile file(script);
  const NodeRun check = run_node("--check '" + file.path() + "'");
  ASSERT_EQ(check.status, 0) << check.output;

  const auto literals = evaluate_literals(script);
  for (const auto& [name, value] : test.expected) {
    EXPECT_EQ(literals.at(name), value) << name;
  }
  EXPECT_EQ(literals.at("APP_VERSION"), build::version);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileValuesTest,
    testing::Values(HostileCase{"RemovalsDifferPerValue",
                                "desktop_;'\"0123456789ab",
                                {"Win;dows 'x\"", "11; (1)", "host'\"; x", "x86_64",
                                 "Dell's \"Best\"; PC", "A;B'C\"D"},
                                {{"DEVICE_ID", "desktop_;'\"0123456789ab"},
                                 {"DEVICE_OS", "Windows 'x\""},
                                 {"OS_VERSION", "11 (1)"},
                                 {"HOST_NAME", "host\" x"},
                                 {"DEVICE_BRAND", "Dells Best PC"},
                                 {"DEVICE_MODEL", "ABCD"}}},
                    HostileCase{
                        "BackslashesAndLineBreaks",
                        "desktop_\\'\\\n0123456789ab",
                        {"C:\\Windows\\", "11\r\n(1)", "a\\'b", "x86_64", "end\\", "two\nlines"},
                        {{"DEVICE_ID", "desktop_\\'\\\n0123456789ab"},
                         {"DEVICE_OS", "C:\\Windows\\"},
                         {"OS_VERSION", "11\r\n(1)"},
                         {"HOST_NAME", "a\\b"},
                         {"DEVICE_BRAND", "end\\"},
                         {"DEVICE_MODEL", "two\nlines"}}},
                    HostileCase{"SeparatorsScriptTagsAndControls",
                                std::string("desktop_\0\xE2\x80\xA8", 12),
                                {"</script><script>alert(1)</script>", "\xE2\x80\xA9", "tab\there",
                                 "x86_64", "\xE2\x80\xA8\xE2\x80\xA9", "</SCRIPT"},
                                {{"DEVICE_ID", std::string("desktop_\0\xE2\x80\xA8", 12)},
                                 {"DEVICE_OS", "</script><script>alert(1)</script>"},
                                 {"OS_VERSION", "\xE2\x80\xA9"},
                                 {"HOST_NAME", "tab\there"},
                                 {"DEVICE_BRAND", "\xE2\x80\xA8\xE2\x80\xA9"},
                                 {"DEVICE_MODEL", "</SCRIPT"}}},
                    HostileCase{"PlaceholderNamesStayText",
                                "{{host_name}}",
                                {"{{device_id}}", "{{os_version}}", "{{brand}}'{{model}}", "x86_64",
                                 "{{model}}", "{{app_version}}"},
                                {{"DEVICE_ID", "{{host_name}}"},
                                 {"DEVICE_OS", "{{device_id}}"},
                                 {"OS_VERSION", "{{os_version}}"},
                                 {"HOST_NAME", "{{brand}}{{model}}"},
                                 {"DEVICE_BRAND", "{{model}}"},
                                 {"DEVICE_MODEL", "{{app_version}}"}}},
                    HostileCase{"NonUtf8BytesBecomeReplacementCharacters",
                                "desktop_0123456789ab\xFF",
                                {"Linux", "12", "caf\xE9", "x86_64", "B\xC3\xBCro", "\xC3"},
                                {{"DEVICE_ID", "desktop_0123456789ab\xEF\xBF\xBD"},
                                 {"HOST_NAME", "caf\xEF\xBF\xBD"},
                                 {"DEVICE_BRAND", "B\xC3\xBCro"},
                                 {"DEVICE_MODEL", "\xEF\xBF\xBD"}}}),
    [](const testing::TestParamInfo<HostileCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace corvina::page
