#include "page/start_url.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvina::page {
namespace {

using identity::DeviceProfile;

struct EncodingCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const EncodingCase& test, std::ostream* out) { *out << test.name; }

class EncodeQueryValueTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodeQueryValueTest, EncodesEachByte) {
  EXPECT_EQ(encode_query_value(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeQueryValueTest,
    testing::Values(EncodingCase{"Empty", "", ""},
                    EncodingCase{"UnreservedStay", "AZaz09-._~", "AZaz09-._~"},
                    EncodingCase{"SpaceIsPercentTwenty", "Windows 11 Pro", "Windows%2011%20Pro"},
                    EncodingCase{"ReservedCharacters", "()+/&=?#", "%28%29%2B%2F%26%3D%3F%23"},
                    // encodeURIComponent keeps these; the query encoding does not.
                    EncodingCase{"MarksOutsideTheUnreservedSet", "!*'", "%21%2A%27"},
                    EncodingCase{"PercentItself", "100%", "100%25"},
                    EncodingCase{"ControlCharacters", std::string("a\nb\0c", 5), "a%0Ab%00c"},
                    EncodingCase{"TwoByteUtf8", "\xC3\xA9", "%C3%A9"},
                    EncodingCase{"ThreeByteUtf8", "\xE6\x97\xA5", "%E6%97%A5"},
                    EncodingCase{"HighBytesUpperCaseHex", "\xFF\xAB", "%FF%AB"},
                    EncodingCase{"OsVersion", "11 (22631)", "11%20%2822631%29"}),
    [](const testing::TestParamInfo<EncodingCase>& param_info) { return param_info.param.name; });

const DeviceProfile windows_profile{"Windows", "11 (22631)", "DESKTOP-7",
                                    "x86_64",  "PC-01",      "Windows 11 Pro"};

TEST(ComposeStartUrlTest, AppendsTheSevenParametersInOrder) {
  EXPECT_EQ(compose_start_url("https://learn.example.org/", "desktop_0123456789abcdef01234567",
                              windows_profile),
            "https://learn.example.org/?tauri_handshake=desktop_0123456789abcdef01234567"
            "&tauri_device_type=desktop&tauri_app_version=" +
                std::string(build::version) +
                "&tauri_device_brand=PC-01&tauri_device_model=Windows%2011%20Pro"
                "&tauri_device_os=Windows&tauri_os_version=11%20%2822631%29");
}

TEST(ComposeStartUrlTest, EmptyValuesKeepTheirKeys) {
  EXPECT_EQ(compose_start_url("http://127.0.0.1:8787/", "", DeviceProfile{}),
            "http://127.0.0.1:8787/?tauri_handshake=&tauri_device_type=desktop"
            "&tauri_app_version=" +
                std::string(build::version) +
                "&tauri_device_brand=&tauri_device_model="
                "&tauri_device_os=&tauri_os_version=");
}

TEST(ComposeStartUrlTest, NonAsciiBrandIsSentAsUtf8Bytes) {
  DeviceProfile profile = windows_profile;
  profile.brand = "B\xC3\xBCro-PC";
  EXPECT_NE(compose_start_url("https://x.example/", "desktop_0123456789abcdef01234567", profile)
                .find("&tauri_device_brand=B%C3%BCro-PC&"),
            std::string::npos);
}

// A hand-edited identifier is data: it must not add parameters or a fragment to the address.
TEST(ComposeStartUrlTest, IdentifierCannotChangeTheQuery) {
  const std::string url = compose_start_url(
      "https://x.example/", "desktop_0123456789ab&tauri_device_type=mobile#top", windows_profile);
  EXPECT_EQ(
      url.substr(0, url.find("&tauri_device_type=desktop")),
      "https://x.example/?tauri_handshake=desktop_0123456789ab%26tauri_device_type%3Dmobile%23top");
  EXPECT_EQ(url.find('#'), std::string::npos);
}

struct UserAgentCase {
  const char* name;
  DeviceProfile profile;
  std::string expected;
};

void PrintTo(const UserAgentCase& test, std::ostream* out) { *out << test.name; }

class ComposeUserAgentTest : public testing::TestWithParam<UserAgentCase> {};

TEST_P(ComposeUserAgentTest, NamesPlatformArchitectureAndVersion) {
  EXPECT_EQ(compose_user_agent(GetParam().profile), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeUserAgentTest,
    testing::Values(
        UserAgentCase{"Windows", windows_profile,
                      "Mozilla/5.0 (Windows NT 10.0; Win64; x86_64 x86_64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)},
        UserAgentCase{"WindowsInAnyCase",
                      {"Microsoft WINDOWS", "10 (19045)", "h", "x86_64", "b", "m"},
                      "Mozilla/5.0 (Windows NT 10.0; Win64; x86_64 x86_64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)},
        UserAgentCase{"MacVersionUsesUnderscores",
                      {"macOS", "14.2.1", "h", "aarch64", "Apple", "Mac"},
                      "Mozilla/5.0 (Macintosh; aarch64 Mac OS X 14_2_1 aarch64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)},
        UserAgentCase{"MacInUpperCase",
                      {"MAC OS X", "10.15", "h", "x86_64", "Apple", "Mac"},
                      "Mozilla/5.0 (Macintosh; x86_64 Mac OS X 10_15 x86_64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)},
        // Only "mac" selects the Apple form; a bare kernel name does not.
        UserAgentCase{"DarwinTakesTheLinuxForm",
                      {"Darwin", "23.1.0", "h", "aarch64", "Apple", "Mac"},
                      "Mozilla/5.0 (X11; Linux aarch64 aarch64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)},
        UserAgentCase{"Linux",
                      {"Linux", "12 (6.1.0-18-amd64)", "h", "x86_64", "b", "m"},
                      "Mozilla/5.0 (X11; Linux x86_64 x86_64) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)},
        UserAgentCase{"EmptyProfile",
                      {},
                      "Mozilla/5.0 (X11; Linux  ) AppleWebKit/537.36 "
                      "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                          std::string(build::version)}),
    [](const testing::TestParamInfo<UserAgentCase>& param_info) { return param_info.param.name; });

TEST(AppleSystems, ADarwinSystemIsAnAppleDeviceWithTheLinuxFormOfTheUserAgent) {
  identity::SystemFacts facts;
  facts.os_name = "Darwin";
  facts.version_text = "23.1.0";
  facts.host_name = "MacBook-Air-3";
  facts.arch = "aarch64";
  const DeviceProfile profile = identity::derive_profile(facts);
  EXPECT_EQ(profile.brand, "Apple");
  EXPECT_EQ(profile.model, "MacBook Air");
  EXPECT_EQ(compose_user_agent(profile),
            "Mozilla/5.0 (X11; Linux aarch64 aarch64) AppleWebKit/537.36 "
            "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 TauriApp/" +
                std::string(build::version));
}

}  // namespace
}  // namespace corvina::page
