// The stand-in's plumbing: the call log, the UI-thread queue, the control file and the recorders
// of the program's window calls.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "standin.h"

namespace corvina::standin {
namespace {

constexpr UINT run_posted_work = WM_APP + 1;
constexpr UINT_PTR control_timer = 1;
constexpr UINT control_poll_ms = 40;

// The folder of this DLL, for the default log and control files beside it.
std::wstring own_folder() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&own_folder), &self);
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size())));
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// The path named by `variable`, or `file` beside this DLL.
std::wstring configured_path(const wchar_t* variable, const wchar_t* file) {
  wchar_t buffer[MAX_PATH * 2] = {};
  const DWORD length = GetEnvironmentVariableW(variable, buffer, MAX_PATH * 2);
  if (length > 0 && length < MAX_PATH * 2) return std::wstring(buffer, length);
  return own_folder() + L"\\" + file;
}

struct Log {
  std::mutex mutex;
  FILE* file = nullptr;
};

Log& log() {
  static Log instance;
  return instance;
}

struct Ui {
  HWND window = nullptr;
  DWORD thread = 0;
  std::wstring control_path;
  long long control_offset = 0;
  std::string partial_line;
};

Ui& ui() {
  static Ui instance;
  return instance;
}

void poll_control_file() {
  Ui& state = ui();
  FILE* file = _wfopen(state.control_path.c_str(), L"rb");
  if (file == nullptr) return;
  std::string fresh;
  if (_fseeki64(file, state.control_offset, SEEK_SET) == 0) {
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0) fresh.append(buffer, read);
  }
  std::fclose(file);
  state.control_offset += static_cast<long long>(fresh.size());
  state.partial_line += fresh;
  // Only whole lines are commands; a line still being written waits for the next poll.
  std::size_t start = 0;
  for (auto end = state.partial_line.find('\n'); end != std::string::npos;
       end = state.partial_line.find('\n', start)) {
    const std::string line = state.partial_line.substr(start, end - start);
    start = end + 1;
    if (line.find_first_not_of(" \r\t") == std::string::npos) continue;
    const auto command = nlohmann::json::parse(line, nullptr, false);
    if (command.is_object()) {
      play(command);
    } else {
      record({{"event", "bad_command"}, {"line", line}});
    }
  }
  state.partial_line.erase(0, start);
}

LRESULT CALLBACK ui_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == run_posted_work) {
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
    (*work)();
    return 0;
  }
  if (message == WM_TIMER && wparam == control_timer) {
    poll_control_file();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The system's network notifications, as the program imports them from iphlpapi.dll. The
// stand-in takes the registration in place of the system, so a test decides when the network
// changes. The row and the notification type stay opaque here.
using InterfaceChangeCallback = void(WINAPI*)(PVOID context, PVOID row, int notification_type);
constexpr int mib_parameter_notification = 0;

struct NetworkWatch {
  std::mutex mutex;
  InterfaceChangeCallback callback = nullptr;
  PVOID context = nullptr;
};

NetworkWatch& network_watch() {
  static NetworkWatch instance;
  return instance;
}

// A handle of its own, never one of the system's.
int network_watch_handle = 0;

DWORD WINAPI recorded_notify_ip_interface_change(USHORT family, InterfaceChangeCallback callback,
                                                 PVOID context, BOOLEAN initial_notification,
                                                 HANDLE* handle) {
  record({{"call", "NotifyIpInterfaceChange"},
          {"family", family},
          {"initial_notification", initial_notification != 0}});
  if (callback == nullptr || handle == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(network_watch().mutex);
  network_watch().callback = callback;
  network_watch().context = context;
  *handle = &network_watch_handle;
  return NO_ERROR;
}

DWORD WINAPI recorded_cancel_mib_change_notify2(HANDLE handle) {
  record({{"call", "CancelMibChangeNotify2"}, {"known", handle == &network_watch_handle}});
  if (handle != &network_watch_handle) return ERROR_INVALID_HANDLE;
  // As the system does: a report under way finishes before the cancellation returns.
  std::lock_guard lock(network_watch().mutex);
  network_watch().callback = nullptr;
  network_watch().context = nullptr;
  return NO_ERROR;
}

DWORD WINAPI report_network_change(LPVOID) {
  std::lock_guard lock(network_watch().mutex);
  if (network_watch().callback != nullptr) {
    network_watch().callback(network_watch().context, nullptr, mib_parameter_notification);
  }
  return 0;
}

using SetAffinity = BOOL(WINAPI*)(HWND, DWORD);
using GetAffinity = BOOL(WINAPI*)(HWND, DWORD*);
SetAffinity real_set_affinity = nullptr;
GetAffinity real_get_affinity = nullptr;

BOOL WINAPI recorded_set_affinity(HWND hwnd, DWORD affinity) {
  const BOOL granted = real_set_affinity(hwnd, affinity);
  const DWORD error = granted ? 0 : GetLastError();
  record({{"call", "SetWindowDisplayAffinity"},
          {"window", reinterpret_cast<std::uintptr_t>(hwnd)},
          {"affinity", affinity},
          {"result", granted != 0},
          {"error", error}});
  SetLastError(error);
  return granted;
}

BOOL WINAPI recorded_get_affinity(HWND hwnd, DWORD* affinity) {
  const BOOL read = real_get_affinity(hwnd, affinity);
  const DWORD error = read ? 0 : GetLastError();
  record({{"call", "GetWindowDisplayAffinity"},
          {"window", reinterpret_cast<std::uintptr_t>(hwnd)},
          {"result", read != 0},
          {"affinity", read && affinity != nullptr ? *affinity : 0}});
  SetLastError(error);
  return read;
}

using ShowWindowFunction = BOOL(WINAPI*)(HWND, int);
ShowWindowFunction real_show_window = nullptr;

BOOL WINAPI recorded_show_window(HWND hwnd, int command) {
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  record({{"call", "ShowWindow"},
          {"window", reinterpret_cast<std::uintptr_t>(hwnd)},
          {"title", utf8(title)},
          {"command", command}});
  return real_show_window(hwnd, command);
}

// Points every import of `target` in `module` at `replacement`.
void patch_imports(HMODULE module, void* target, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
         slot->u1.Function != 0; ++slot) {
      if (reinterpret_cast<void*>(slot->u1.Function) != target) continue;
      DWORD protection = 0;
      VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), PAGE_READWRITE, &protection);
      slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), protection, &protection);
    }
  }
}

}  // namespace

void record(const nlohmann::json& entry) {
  Log& state = log();
  const std::lock_guard lock(state.mutex);
  if (state.file == nullptr) {
    const std::wstring path = configured_path(L"CORVINA_STANDIN_LOG", L"webview2-standin.log");
    state.file = _wfopen(path.c_str(), L"ab");
    if (state.file == nullptr) return;
  }
  const std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fwrite(line.data(), 1, line.size(), state.file);
  std::fputc('\n', state.file);
  std::fflush(state.file);
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// The analyzer loses the work once its address travels as the message's integer parameter; the
// message owns it then, and the window procedure frees it.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void post_to_ui(std::function<void()> work) {
  auto heap = std::make_unique<std::function<void()>>(std::move(work));
  if (ui().window != nullptr &&
      PostMessageW(ui().window, run_posted_work, 0, reinterpret_cast<LPARAM>(heap.get()))) {
    static_cast<void>(heap.release());  // the message owns it now
  }
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

void check_ui_thread(std::string_view method) {
  if (ui().thread != 0 && GetCurrentThreadId() != ui().thread) {
    record({{"event", "wrong_thread"}, {"method", method}});
  }
}

void start_ui(DWORD ui_thread) {
  Ui& state = ui();
  if (state.window != nullptr) return;
  state.thread = ui_thread;
  state.control_path = configured_path(L"CORVINA_STANDIN_CONTROL", L"webview2-standin.control");
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = ui_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"CorvinaWebView2StandIn";
  RegisterClassW(&window_class);
  state.window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, window_class.hInstance, nullptr);
  SetTimer(state.window, control_timer, control_poll_ms, nullptr);
  // Commands written before the program started, such as an unreachable network, are in force
  // before its first navigation.
  poll_control_file();
}

bool play_network_change() {
  {
    std::lock_guard lock(network_watch().mutex);
    if (network_watch().callback == nullptr) return false;
  }
  // The system reports on a thread of its own.
  HANDLE thread = CreateThread(nullptr, 0, &report_network_change, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

void record_window_calls() {
  const HMODULE program = GetModuleHandleW(nullptr);
  if (const HMODULE iphlpapi = GetModuleHandleW(L"iphlpapi.dll")) {
    if (auto* notify =
            reinterpret_cast<void*>(GetProcAddress(iphlpapi, "NotifyIpInterfaceChange"))) {
      patch_imports(program, notify, reinterpret_cast<void*>(&recorded_notify_ip_interface_change));
    }
    if (auto* cancel =
            reinterpret_cast<void*>(GetProcAddress(iphlpapi, "CancelMibChangeNotify2"))) {
      patch_imports(program, cancel, reinterpret_cast<void*>(&recorded_cancel_mib_change_notify2));
    }
  }
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  if (auto* show = reinterpret_cast<void*>(GetProcAddress(user32, "ShowWindow"))) {
    real_show_window = reinterpret_cast<ShowWindowFunction>(show);
    patch_imports(program, show, reinterpret_cast<void*>(&recorded_show_window));
  }
  auto* set = reinterpret_cast<void*>(GetProcAddress(user32, "SetWindowDisplayAffinity"));
  auto* get = reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDisplayAffinity"));
  if (set == nullptr || get == nullptr) return;
  real_set_affinity = reinterpret_cast<SetAffinity>(set);
  real_get_affinity = reinterpret_cast<GetAffinity>(get);
  patch_imports(program, set, reinterpret_cast<void*>(&recorded_set_affinity));
  patch_imports(program, get, reinterpret_cast<void*>(&recorded_get_affinity));
}

}  // namespace corvina::standin
