// The version block and icon that resources/windows/corvina.rc puts into a program; this test
// program links them and reads them back from its own file.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "common/wide_text.h"
#include "config/identity.h"
#include "config/window_icon.h"

namespace corvina {
namespace {

// Has to be the number under which the resource script links the icon.
constexpr int application_icon_id = 32512;

// A null module means the running program itself. The buffer starts zeroed, so a failed call gives
// an empty path.
std::wstring own_file() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Loads the block afresh for each test. A failed assertion in SetUp keeps the test's body from
// running on an empty block.
class VersionBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring file = own_file();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "the program carries no version block";
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block_.data()));
  }

  // The bytes under `query`, empty when the block has none.
  std::pair<const void*, UINT> query(const std::wstring& path) {
    // Receives a pointer into block_, not a copy, so it is valid only while block_ is left
    // unchanged.
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), path.c_str(), &data, &length)) return {nullptr, 0};
    return {data, length};
  }

  std::string string_value(const std::wstring& name) {
    // The key joins language 0000 and code page 04b0, which is 1200 in decimal, the pair that the
    // Translation entry must also name.
    const auto [data, length] = query(L"\\StringFileInfo\\000004b0\\" + name);
    if (!data) return "<missing>";
    // For strings the length counts characters, including the terminator, which the loop below
    // strips.
    std::wstring text(static_cast<const wchar_t*>(data), length);
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return win32::to_utf8(text);
  }

 private:
  std::vector<BYTE> block_;
};

TEST_F(VersionBlock, FixedVersionsAre3000) {
  const auto [data, length] = query(L"\\");
  ASSERT_NE(data, nullptr);
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // "major.minor.patch" of the build, as the four numbers of a version block.
  unsigned major = 0, minor = 0, patch = 0;
  // The copy gives sscanf a terminated string. The expected numbers follow the configured version,
  // so a new version needs no change here.
  ASSERT_EQ(std::sscanf(std::string(config::version).c_str(), "%u.%u.%u", &major, &minor, &patch),
            3);
  // MAKELONG takes the low word first. Version 1.2.3 gives 0x00010002 here and 0x00030000 for the
  // lower half, whose last number is 0.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, patch));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(minor, major));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, patch));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST_F(VersionBlock, StringsAreLanguageNeutralUnicode) {
  const struct {
    const wchar_t* name;
    std::string value;
  } strings[] = {
      {L"ProductName", std::string(config::product_name)},
      {L"FileDescription", std::string(config::product_name)},
      {L"CompanyName", std::string(config::product_name)},
      {L"ProductVersion", std::string(config::version)},
      {L"FileVersion", std::string(config::version)},
      {L"LegalCopyright", "Copyright (C) 2026 " + std::string(config::package_authors)},
  };
  for (const auto& s : strings) {
    EXPECT_EQ(string_value(s.name), s.value) << win32::to_utf8(s.name);
  }

  const auto [data, length] = query(L"\\VarFileInfo\\Translation");
  // One language and code page pair is two WORDs, so four bytes also rule out a second pair. A
  // missing entry has length 0 and stops here, before the pointer is read.
  ASSERT_EQ(length, 4u);
  const auto* translation = static_cast<const WORD*>(data);
  EXPECT_EQ(translation[0], 0x0000);  // language neutral
  EXPECT_EQ(translation[1], 1200);    // Unicode
}

TEST(ApplicationIcon, LoadsInTheSizesTheShellAsksFor) {
  for (const int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    // Loaded without LR_SHARED, so the test owns the icon and must destroy it.
    const HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(application_icon_id),
                                   IMAGE_ICON, size, size, 0);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // Creates copies of the icon's bitmaps, which the caller has to delete separately from the
    // icon.
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info));
    BITMAP bitmap{};
    // A monochrome icon has no colour bitmap, only a mask of double height; the width is right in
    // both cases.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(static_cast<HICON>(icon));
  }
  // LoadIconW returns a shared icon, which must not be destroyed.
  EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(application_icon_id)), nullptr);
}

TEST(WindowIcon, IsThirtyTwoSquareRgbaPixels) {
  // 32 rows of 32 pixels at 4 bytes each.
  ASSERT_EQ(config::window_icon_rgba.size(), 4096u);
  ASSERT_EQ(config::window_icon_bytes, 4096u);
  // The badge has rounded corners: the corner pixel is transparent, the centre is opaque.
  const auto alpha = [](std::size_t x, std::size_t y) {
    // Rows follow each other and alpha is the fourth byte of a pixel: (16, 16) is byte (16 * 32 +
    // 16) * 4 + 3 = 2115. The cast keeps 255 from reading as -1 where char is signed.
    return static_cast<unsigned char>(config::window_icon_rgba[(y * 32 + x) * 4 + 3]);
  };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(16, 16), 255);
}

}  // namespace
}  // namespace corvina
