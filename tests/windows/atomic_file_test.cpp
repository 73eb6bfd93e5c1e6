// The identifier store's file operations and data folder with Windows semantics, under Wine.
#include "identity/atomic_file.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "identity/device_id.h"
#include "support/result_matchers.h"
#include "support/scratch_dir.h"

namespace corvina::identity {
namespace {

using test::FailsWith;
using test::IsOk;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using atomic_file::Published;

using test::entries;
using test::read_bytes;
using test::ScratchDir;
using test::write_bytes;

// Moves the last-write time of the entry itself (a folder too) two minutes back.
void age_entry(const fs::path& path) {
  const HANDLE entry = CreateFileW(
      path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(entry, INVALID_HANDLE_VALUE) << path;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  ticks.QuadPart -= 2ull * 60 * 10000000;  // file times count 100-nanosecond ticks
  const FILETIME then{ticks.LowPart, ticks.HighPart};
  const bool set = SetFileTime(entry, nullptr, nullptr, &then);
  CloseHandle(entry);
  ASSERT_TRUE(set) << path;
}

TEST(WindowsAtomicFile, ReadsWholeFilesAndReportsAbsentOnes) {
  ScratchDir dir;
  EXPECT_EQ(atomic_file::read_whole_file(dir.path() / "missing.txt").value(), std::nullopt);
  EXPECT_EQ(atomic_file::read_whole_file(dir.path() / "no-folder" / "missing.txt").value(),
            std::nullopt);

  const std::string big(10000, 'x');
  write_bytes(dir.path() / "big.txt", big + "\r\n");
  EXPECT_EQ(atomic_file::read_whole_file(dir.path() / "big.txt").value(), big + "\r\n");
}

TEST(WindowsAtomicFile, AFolderIsNotAFile) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "device_id.txt");
  EXPECT_THAT(atomic_file::read_whole_file(dir.path() / "device_id.txt"), Not(IsOk()));
}

TEST(WindowsAtomicFile, FirstPublisherWins) {
  ScratchDir dir;
  const fs::path file = dir.path() / "device_id.txt";

  auto first = atomic_file::publish_if_absent(file, "first");
  ASSERT_THAT(first, IsOk());
  EXPECT_EQ(first.value(), Published::created);

  auto second = atomic_file::publish_if_absent(file, "second");
  ASSERT_THAT(second, IsOk());
  EXPECT_EQ(second.value(), Published::already_exists);

  EXPECT_EQ(read_bytes(file), "first");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"device_id.txt"});
}

TEST(WindowsAtomicFile, ReplaceOverwritesWhateverIsThere) {
  ScratchDir dir;
  const fs::path file = dir.path() / "device_id.txt";

  ASSERT_THAT(atomic_file::replace_file(file, "new file"), IsOk());
  EXPECT_EQ(read_bytes(file), "new file");

  write_bytes(file, "a much longer old content");
  ASSERT_THAT(atomic_file::replace_file(file, "short"), IsOk());
  EXPECT_EQ(read_bytes(file), "short");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"device_id.txt"});
}

TEST(WindowsAtomicFile, ReplaceRefusedByAnOpenFileKeepsTheOldContent) {
  // Windows does not replace a file that another handle holds open; the old content must stay
  // whole and the temporary file must go.
  ScratchDir dir;
  const fs::path file = dir.path() / "device_id.txt";
  write_bytes(file, "old");
  const HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto replaced = atomic_file::replace_file(file, "new");
  CloseHandle(holder);

  EXPECT_THAT(replaced, FailsWith(HasSubstr("device_id.txt")));
  EXPECT_EQ(read_bytes(file), "old");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"device_id.txt"});
}

TEST(WindowsAtomicFile, FailuresLeaveNoTemporaryFile) {
  ScratchDir dir;
  // A folder in the way cannot be replaced by a file.
  fs::create_directory(dir.path() / "device_id.txt");
  EXPECT_THAT(atomic_file::replace_file(dir.path() / "device_id.txt", "x"), Not(IsOk()));
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"device_id.txt"});

  // A missing folder: nothing can be created at all.
  const auto published = atomic_file::publish_if_absent(dir.path() / "gone" / "f.txt", "x");
  EXPECT_THAT(published, FailsWith(HasSubstr("gone")));
}

TEST(WindowsAtomicFile, ReplaceWritesInPlaceWhenNoTemporaryFileFitsBesideIt) {
  // A name so long that the temporary name beside it exceeds what the file system takes, as a
  // folder that takes no new file would refuse it.
  ScratchDir dir;
  const fs::path file = dir.path() / std::string(240, 'n');
  write_bytes(file, "a much longer old content");

  const auto replaced = atomic_file::replace_file(file, "new");

  ASSERT_THAT(replaced, IsOk());
  EXPECT_EQ(read_bytes(file), "new");
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{file.filename().string()});
}

TEST(WindowsAtomicFile, ReadsThroughASymbolicLinkToAFile) {
  ScratchDir dir;
  const fs::path target = dir.path() / "elsewhere.txt";
  const fs::path link = dir.path() / "device_id.txt";
  write_bytes(target, "desktop_planted-elsewhere");
  // Wine 8 reports success but makes no link.
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  EXPECT_EQ(atomic_file::read_whole_file(link).value(), "desktop_planted-elsewhere");
  EXPECT_EQ(load_or_create_device_id(dir.path()), "desktop_planted-elsewhere");
}

TEST(WindowsDeviceId, SavingRemovesOnlyTheStoresOwnStaleTemporaryFiles) {
  // Wine makes no symbolic links, so the link case is covered by the POSIX tests only.
  ScratchDir scratch;
  const fs::path& dir = scratch.path();
  // Content the store replaces, so that the call saves.
  write_bytes(dir / device_id_file_name, "Desktop_not-acceptable");
  const std::string stale = ".device_id.txt.123.4.0123456789abcdef.tmp";
  const std::string young = ".device_id.txt.124.5.0123456789abcdef.tmp";
  const std::string folder = ".device_id.txt.126.7.0123456789abcdef.tmp";
  const std::string other = ".device_id.txt.tmp";
  write_bytes(dir / stale, "desktop_half");
  write_bytes(dir / young, "desktop_being-written");
  fs::create_directory(dir / folder);
  write_bytes(dir / other, "x");
  for (const auto& name : {stale, folder, other}) age_entry(dir / name);

  const std::string id = load_or_create_device_id(dir);

  EXPECT_TRUE(id.starts_with("desktop_")) << id;
  EXPECT_EQ(entries(dir), (std::set<std::string>{"device_id.txt", young, folder, other}));
}

TEST(WindowsDataDir, IsTheRoamingApplicationDataFolderWithTheIdentifier) {
  const fs::path dir = application_data_dir();
  EXPECT_EQ(dir.filename(), "com.corvina.secure");
  // Windows names the same folder in APPDATA.
  wchar_t appdata[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH), 0u);
  EXPECT_EQ(dir, fs::path(appdata) / "com.corvina.secure");
}

TEST(WindowsDeviceId, StoreRoundTrip) {
  ScratchDir scratch;
  const fs::path dir = scratch.path() / "Roaming" / "com.corvina.secure";
  const fs::path file = dir / device_id_file_name;

  // No file: a new identifier, the folders created, exactly its bytes stored.
  const std::string id = load_or_create_device_id(dir);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_TRUE(id.starts_with("desktop_"));
  EXPECT_EQ(read_bytes(file), id);

  // Reused as long as it is acceptable.
  EXPECT_EQ(load_or_create_device_id(dir), id);

  // A hand-edited value with CR LF is accepted and the file left alone.
  write_bytes(file, "desktop_123456789012\r\n");
  EXPECT_EQ(load_or_create_device_id(dir), "desktop_123456789012");
  EXPECT_EQ(read_bytes(file), "desktop_123456789012\r\n");

  // Unacceptable content is replaced.
  write_bytes(file, "Desktop_123456789012345");
  const std::string replaced = load_or_create_device_id(dir);
  EXPECT_TRUE(replaced.starts_with("desktop_"));
  EXPECT_EQ(read_bytes(file), replaced);
  EXPECT_EQ(entries(dir), std::set<std::string>{"device_id.txt"});
}

TEST(WindowsDeviceId, ConcurrentFirstCallsAgreeOnOneIdentifier) {
  ScratchDir scratch;
  constexpr int callers = 8;
  std::vector<std::string> ids(callers);
  std::vector<std::thread> threads;
  threads.reserve(callers);
  for (int i = 0; i < callers; ++i) {
    threads.emplace_back(
        [&, i] { ids[static_cast<std::size_t>(i)] = load_or_create_device_id(scratch.path()); });
  }
  for (auto& thread : threads) thread.join();

  const std::set<std::string> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_EQ(read_bytes(scratch.path() / device_id_file_name), ids.front());
}

}  // namespace
}  // namespace corvina::identity
