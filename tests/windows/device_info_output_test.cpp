// The "[DeviceInfo]" line as another process receives it through a redirected standard output.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "identity/device_profile.h"

namespace corvina::identity {
namespace {

// Owns one handle and closes it when it goes out of scope. Move-only.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&&) = delete;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, nullptr));
  }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// The probe program, built beside this test program.
std::wstring probe_path() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path);
  return file.substr(0, file.find_last_of(L"\\/") + 1) + L"windows_device_info_probe.exe";
}

// Everything the probe writes to its standard output, byte for byte.
std::string run_probe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end;
  if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)) return "<no pipe>";
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + probe_path() + L"\"";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return "<probe did not start>";
  }
  const Handle process_handle(process.hProcess), thread_handle(process.hThread);
  write_end.reset();  // the probe holds the only write end now, so reading ends with it

  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  WaitForSingleObject(process_handle.get(), INFINITE);
  return output;
}

TEST(DeviceInfoOutput, OneLineEndingInALineFeed) {
  const std::string expected = device_info_line(derive_profile(gather_system_facts())) + "\n";
  EXPECT_EQ(run_probe(), expected);
}

}  // namespace
}  // namespace corvina::identity
