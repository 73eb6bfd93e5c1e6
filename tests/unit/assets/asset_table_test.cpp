#include "assets/asset_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace corvina::assets {
namespace {

std::string read_web_file(const std::string& name) {
  std::ifstream in(std::string(CORVINA_WEB_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open web/" << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ServedFile {
  std::string_view request_path;
  std::string_view file_name;
  std::string_view content_type;
};

TEST(AssetTable, ServesEachFileByteForByteWithItsContentType) {
  const ServedFile cases[] = {
      {"/index.html", "index.html", "text/html; charset=utf-8"},
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/assets/main.js", "main.js", "text/javascript; charset=utf-8"},
      {"/assets/style.css", "style.css", "text/css; charset=utf-8"},
  };
  for (const ServedFile& c : cases) {
    SCOPED_TRACE(c.request_path);
    const auto asset = find_asset(c.request_path);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->content_type, c.content_type);
    EXPECT_EQ(asset->body, read_web_file(std::string(c.file_name)));
  }
}

TEST(AssetTable, UnknownAndLookAlikePathsAreNotFound) {
  const std::string_view paths[] = {
      "",
      "index.html",
      "//index.html",
      "/../index.html",
      "/./index.html",
      "/assets/../index.html",
      "/index.html?x",
      "/index.html#top",
      "/index.html/",
      "/INDEX.HTML",
      "/Assets/main.js",
      "/assets/",
      "/assets",
      "/main.js",
      "/index.htm",
      "/index.html ",
      "/%69ndex.html",
      "/missing.js",
  };
  for (const std::string_view path : paths) {
    EXPECT_FALSE(find_asset(path).has_value()) << '"' << path << '"';
  }
  EXPECT_FALSE(find_asset(std::string_view("/index.html\0", 12)).has_value());
}

// The document must refer to the script and style sheet by the paths the table holds.
TEST(AssetTable, DocumentRefersToTheTablePaths) {
  const std::string document(find_asset("/index.html")->body);
  for (const Asset& asset : all_assets()) {
    if (asset.path == "/index.html") continue;
    EXPECT_NE(document.find("\"" + std::string(asset.path) + "\""), std::string::npos)
        << asset.path;
  }
}

TEST(AssetTable, PathsAreUniqueAndAbsolute) {
  const auto table = all_assets();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(table[i].path.starts_with('/')) << table[i].path;
    EXPECT_FALSE(table[i].body.empty()) << table[i].path;
    for (std::size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].path, table[j].path);
  }
}

}  // namespace
}  // namespace corvina::assets
