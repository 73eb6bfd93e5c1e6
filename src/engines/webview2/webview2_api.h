// Our own declarations of the WebView2 COM interfaces that this room and its test stand-in use,
// written from Microsoft's WebView2 Win32 reference documentation. No SDK header is needed to
// build. A COM interface is an ABI: what matters is the interface ID, the order of the methods
// (each one's slot in the table of function pointers) and their parameter types. The reference
// pages list members alphabetically, so the order comes from the declaration-order pages of the
// reference and from API documentation generated from Microsoft's metadata; webview2_api_test
// pins every slot the room calls. Method names are the documented ones in this project's
// lower_case spelling (get_Settings is get_settings); the name plays no part in the ABI.
//
// Methods the client never calls still hold their slot, with their documented parameters; an
// interface the client never uses appears as IUnknown.
#pragma once

#include <oaidl.h>
#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

// A COM object is destroyed by its own Release, never through an interface pointer, and a virtual
// destructor would take a slot of the interface's table: none of these interfaces has one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace corvina::webview2 {

// The token an add_* method hands out and the matching remove_* method takes back.
struct EventToken {
  std::int64_t value = 0;
};

// Which requests a WebResourceRequested filter covers.
enum class WebResourceContext : std::int32_t {
  all = 0,
  document = 1,
  stylesheet = 2,
  image = 3,
  media = 4,
  font = 5,
  script = 6,
  xml_http_request = 7,
  fetch = 8,
  text_track = 9,
  event_source = 10,
  websocket = 11,
  manifest = 12,
  signed_exchange = 13,
  ping = 14,
  csp_violation_report = 15,
  other = 16,
};

// Why focus moves into the web view.
enum class MoveFocusReason : std::int32_t { programmatic = 0, next = 1, previous = 2 };

// Which key message raised AcceleratorKeyPressed.
enum class KeyEventKind : std::int32_t {
  key_down = 0,
  key_up = 1,
  system_key_down = 2,
  system_key_up = 3,
};

// The fields of a key message's LPARAM, as AcceleratorKeyPressed reports them.
struct PhysicalKeyStatus {
  UINT32 repeat_count;
  UINT32 scan_code;
  BOOL is_extended_key;
  BOOL is_menu_key_down;
  BOOL was_key_down;
  BOOL is_key_released;
};

// Buttons of the PDF viewer's toolbar, as flags; the ones set are hidden.
enum PdfToolbarItems : std::uint32_t {
  pdf_toolbar_none = 0,
  pdf_toolbar_save = 0x1,
  pdf_toolbar_print = 0x2,
  pdf_toolbar_save_as = 0x4,
};

// Why a navigation failed, as NavigationCompleted reports it.
enum class WebErrorStatus : std::int32_t {
  unknown = 0,
  certificate_common_name_is_incorrect = 1,
  certificate_expired = 2,
  client_certificate_contains_errors = 3,
  certificate_revoked = 4,
  certificate_is_invalid = 5,
  server_unreachable = 6,
  timeout = 7,
  error_http_invalid_server_response = 8,
  connection_aborted = 9,
  connection_reset = 10,
  disconnected = 11,
  cannot_connect = 12,
  host_name_not_resolved = 13,
  operation_canceled = 14,
  redirect_failed = 15,
  unexpected_error = 16,
  valid_authentication_credentials_required = 17,
  valid_proxy_authentication_required = 18,
};

// Which process of the runtime failed, as ProcessFailed reports it.
enum class ProcessFailedKind : std::int32_t {
  browser_process_exited = 0,
  render_process_exited = 1,
  render_process_unresponsive = 2,
  frame_render_process_exited = 3,
  utility_process_exited = 4,
  sandbox_helper_process_exited = 5,
  gpu_process_exited = 6,
  ppapi_plugin_process_exited = 7,
  ppapi_broker_process_exited = 8,
  unknown_process_exited = 9,
};

// What the runtime does about a server certificate it cannot verify.
enum class ServerCertificateErrorAction : std::int32_t {
  always_allow = 0,
  cancel = 1,
  default_action = 2,
};

// What kind of navigation NavigationStarting announces.
enum class NavigationKind : std::int32_t { reload = 0, back_or_forward = 1, new_document = 2 };

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2CustomSchemeRegistration;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;
struct ICoreWebView2ScriptDialogOpeningEventArgs;

// --- Completion handlers and event handlers: the host implements these. ----------------------

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  static constexpr GUID iid = {
      0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  virtual HRESULT STDMETHODCALLTYPE invoke(HRESULT error_code,
                                           ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID iid = {
      0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  virtual HRESULT STDMETHODCALLTYPE invoke(HRESULT error_code,
                                           ICoreWebView2Controller* controller) = 0;
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID iid = {
      0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  virtual HRESULT STDMETHODCALLTYPE invoke(HRESULT error_code, LPCWSTR id) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // The address of the document that posted the message, as the engine saw it.
  virtual HRESULT STDMETHODCALLTYPE get_source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_web_message_as_json(LPWSTR* web_message_as_json) = 0;
  // Fails with E_INVALIDARG when the page posted something other than a string.
  virtual HRESULT STDMETHODCALLTYPE
  try_get_web_message_as_string(LPWSTR* web_message_as_string) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  // The address the navigation goes to.
  virtual HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* uri) = 0;
  // Navigations the host starts through the web view count as user initiated too.
  virtual HRESULT STDMETHODCALLTYPE get_is_user_initiated(BOOL* is_user_initiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_redirected(BOOL* is_redirected) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_request_headers(IUnknown** request_headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_cancel(BOOL* cancel) = 0;
  // Cancelled, the navigation does not happen and the current document stays as it is.
  virtual HRESULT STDMETHODCALLTYPE put_cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_navigation_id(UINT64* navigation_id) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr GUID iid = {
      0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  virtual HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_new_window(ICoreWebView2* new_window) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_new_window(ICoreWebView2** new_window) = 0;
  // Handled without a new window: window.open() gets a dummy window that never loads.
  virtual HRESULT STDMETHODCALLTYPE put_handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_handled(BOOL* handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_user_initiated(BOOL* is_user_initiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_deferral(IUnknown** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_window_features(IUnknown** value) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  virtual HRESULT STDMETHODCALLTYPE get_request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_response(ICoreWebView2WebResourceResponse** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_response(ICoreWebView2WebResourceResponse* response) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_deferral(IUnknown** deferral) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_resource_context(WebResourceContext* context) = 0;
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// Completes an event whose handler took a deferral: the runtime waits for Complete before it acts
// on what the handler set in the event's arguments.
struct ICoreWebView2Deferral : IUnknown {
  static constexpr GUID iid = {
      0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};
  // Called once per deferral.
  virtual HRESULT STDMETHODCALLTYPE complete() = 0;
};

struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
  static constexpr GUID iid = {
      0xe99bbe21, 0x43e9, 0x4544, {0xa7, 0x32, 0x28, 0x27, 0x64, 0xea, 0xfa, 0x60}};
  virtual HRESULT STDMETHODCALLTYPE get_download_operation(IUnknown** download_operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_cancel(BOOL* cancel) = 0;
  // Cancelled, the download saves nothing and shows no dialog, whatever Handled says.
  virtual HRESULT STDMETHODCALLTYPE put_cancel(BOOL cancel) = 0;
  // The runtime's proposal: its download folder and the name it chose for the file.
  virtual HRESULT STDMETHODCALLTYPE get_result_file_path(LPWSTR* result_file_path) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_result_file_path(LPCWSTR result_file_path) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_handled(BOOL* handled) = 0;
  // Handled hides the runtime's own download dialog.
  virtual HRESULT STDMETHODCALLTYPE put_handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** deferral) = 0;
};

struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}};
  virtual HRESULT STDMETHODCALLTYPE get_key_event_kind(KeyEventKind* key_event_kind) = 0;
  // A Win32 virtual key code; the modifiers are read with GetKeyState while the event runs.
  virtual HRESULT STDMETHODCALLTYPE get_virtual_key(UINT* virtual_key) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_key_event_lparam(INT* lparam) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  get_physical_key_status(PhysicalKeyStatus* physical_key_status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_handled(BOOL* handled) = 0;
  // Handled keeps the runtime from acting on the key.
  virtual HRESULT STDMETHODCALLTYPE put_handled(BOOL handled) = 0;
};

// Raised by the controller for every accelerator key, whichever frame has the focus.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2Controller* sender,
                                           ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// Which of the page's dialogs ScriptDialogOpening reports.
enum class ScriptDialogKind : std::int32_t { alert = 0, confirm = 1, prompt = 2, beforeunload = 3 };

// A page's alert, confirm, prompt or question before leaving. With the runtime's own dialogs
// switched off, the page waits until the handler returns or the deferral it took is completed.
struct ICoreWebView2ScriptDialogOpeningEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x7390bb70, 0xabe0, 0x4843, {0x95, 0x29, 0xf1, 0x43, 0xb3, 0x1b, 0x03, 0xd6}};
  // The address of the document that opened the dialog.
  virtual HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_kind(ScriptDialogKind* kind) = 0;
  // Empty for beforeunload.
  virtual HRESULT STDMETHODCALLTYPE get_message(LPWSTR* message) = 0;
  // The "OK" answer; without it, confirm and beforeunload get false and prompt gets null.
  virtual HRESULT STDMETHODCALLTYPE accept() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_default_text(LPWSTR* default_text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_result_text(LPWSTR* result_text) = 0;
  // What prompt returns when the dialog is accepted.
  virtual HRESULT STDMETHODCALLTYPE put_result_text(LPCWSTR result_text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** deferral) = 0;
};

struct ICoreWebView2ScriptDialogOpeningEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xef381bf9, 0xafa8, 0x4e37, {0x91, 0xc4, 0x8a, 0xc4, 0x85, 0x24, 0xbd, 0xfb}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2ScriptDialogOpeningEventArgs* args) = 0;
};

// Raised when the page's document enters or leaves full screen; it carries no arguments (null).
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xe45d98b1, 0xafef, 0x45be, {0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// The later interfaces of NavigationStarting's arguments, found through QueryInterface.
struct ICoreWebView2NavigationStartingEventArgs2 : ICoreWebView2NavigationStartingEventArgs {
  static constexpr GUID iid = {
      0x9086be93, 0x91aa, 0x472d, {0xa7, 0xe0, 0x57, 0x9f, 0x2b, 0xa0, 0x06, 0xad}};
  virtual HRESULT STDMETHODCALLTYPE get_additional_allowed_frame_ancestors(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_additional_allowed_frame_ancestors(LPCWSTR value) = 0;
};

// Offered by runtimes from 1.0.1418.22 on.
struct ICoreWebView2NavigationStartingEventArgs3 : ICoreWebView2NavigationStartingEventArgs2 {
  static constexpr GUID iid = {
      0xddffe494, 0x4942, 0x4bd2, {0xab, 0x73, 0x35, 0xb8, 0xff, 0x40, 0xe1, 0x9f}};
  virtual HRESULT STDMETHODCALLTYPE get_navigation_kind(NavigationKind* navigation_kind) = 0;
};

struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x0c8a1275, 0x9b6b, 0x4901, {0x87, 0xad, 0x70, 0xdf, 0x25, 0xba, 0xfa, 0x6e}};
  // True for the runtime's own error page, which stands in for a document that never came.
  virtual HRESULT STDMETHODCALLTYPE get_is_error_page(BOOL* is_error_page) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_navigation_id(UINT64* navigation_id) = 0;
};

// Raised when the new top-level document starts to replace the previous one.
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
  static constexpr GUID iid = {
      0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
  virtual HRESULT STDMETHODCALLTYPE get_is_success(BOOL* is_success) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_web_error_status(WebErrorStatus* web_error_status) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_navigation_id(UINT64* navigation_id) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  virtual HRESULT STDMETHODCALLTYPE get_process_failed_kind(ProcessFailedKind* kind) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  virtual HRESULT STDMETHODCALLTYPE invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr GUID iid = {
      0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
  virtual HRESULT STDMETHODCALLTYPE invoke(HRESULT error_code, LPCWSTR result_object_as_json) = 0;
};

struct ICoreWebView2ServerCertificateErrorDetectedEventArgs : IUnknown {
  static constexpr GUID iid = {
      0x012193ed, 0x7c13, 0x48ff, {0xad, 0x64, 0x97, 0xf2, 0xb3, 0xb4, 0xc6, 0x5a}};
  virtual HRESULT STDMETHODCALLTYPE get_error_status(WebErrorStatus* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_request_uri(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_server_certificate(IUnknown** value) = 0;
  // The default action shows the runtime's own warning page, which offers to go on.
  virtual HRESULT STDMETHODCALLTYPE get_action(ServerCertificateErrorAction* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_action(ServerCertificateErrorAction value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** deferral) = 0;
};

struct ICoreWebView2ServerCertificateErrorDetectedEventHandler : IUnknown {
  static constexpr GUID iid = {
      0x969b3a26, 0xd85e, 0x4795, {0x81, 0x99, 0xfe, 0xf5, 0x73, 0x44, 0xda, 0x22}};
  virtual HRESULT STDMETHODCALLTYPE
  invoke(ICoreWebView2* sender, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) = 0;
};

// --- Environment options: the host implements these and hands them to the loader. ------------

struct ICoreWebView2EnvironmentOptions : IUnknown {
  static constexpr GUID iid = {
      0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  virtual HRESULT STDMETHODCALLTYPE get_additional_browser_arguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_additional_browser_arguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_target_compatible_browser_version(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_target_compatible_browser_version(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  get_allow_single_sign_on_using_os_primary_account(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  put_allow_single_sign_on_using_os_primary_account(BOOL allow) = 0;
};

// A separate interface of the same options object, found through QueryInterface.
struct ICoreWebView2EnvironmentOptions4 : IUnknown {
  static constexpr GUID iid = {
      0xac52d13f, 0x0d38, 0x475a, {0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79, 0x3e}};
  // The array is allocated with CoTaskMemAlloc and each entry carries a reference.
  virtual HRESULT STDMETHODCALLTYPE get_custom_scheme_registrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** scheme_registrations) = 0;
  virtual HRESULT STDMETHODCALLTYPE set_custom_scheme_registrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** scheme_registrations) = 0;
};

struct ICoreWebView2CustomSchemeRegistration : IUnknown {
  static constexpr GUID iid = {
      0xd60ac92c, 0x37a6, 0x4b26, {0xa3, 0x9e, 0x95, 0xcf, 0xe5, 0x90, 0x47, 0xbb}};
  virtual HRESULT STDMETHODCALLTYPE get_scheme_name(LPWSTR* scheme_name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_treat_as_secure(BOOL* treat_as_secure) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_treat_as_secure(BOOL value) = 0;
  // The array and its strings are allocated with CoTaskMemAlloc; the caller frees them.
  virtual HRESULT STDMETHODCALLTYPE get_allowed_origins(UINT32* allowed_origins_count,
                                                        LPWSTR** allowed_origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE set_allowed_origins(UINT32 allowed_origins_count,
                                                        LPCWSTR* allowed_origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_has_authority_component(BOOL* has_authority_component) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_has_authority_component(BOOL has_authority_component) = 0;
};

// --- Objects of the runtime. ------------------------------------------------------------------

struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID iid = {
      0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  virtual HRESULT STDMETHODCALLTYPE create_core_web_view2_controller(
      HWND parent_window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // `headers` holds "Name: value" lines separated by CRLF.
  virtual HRESULT STDMETHODCALLTYPE
  create_web_resource_response(IStream* content, int status_code, LPCWSTR reason_phrase,
                               LPCWSTR headers, ICoreWebView2WebResourceResponse** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_browser_version_string(LPWSTR* version_info) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_new_browser_version_available(IUnknown* event_handler,
                                                                      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_new_browser_version_available(EventToken token) = 0;
};

struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID iid = {
      0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  virtual HRESULT STDMETHODCALLTYPE get_is_visible(BOOL* is_visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_visible(BOOL is_visible) = 0;
  // Bounds are in the parent window's client coordinates, in physical pixels.
  virtual HRESULT STDMETHODCALLTYPE get_bounds(RECT* bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_zoom_factor(double* zoom_factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_zoom_factor(double zoom_factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_zoom_factor_changed(IUnknown* event_handler,
                                                            EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_zoom_factor_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE set_bounds_and_zoom_factor(RECT bounds, double zoom_factor) = 0;
  virtual HRESULT STDMETHODCALLTYPE move_focus(MoveFocusReason reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_move_focus_requested(IUnknown* event_handler,
                                                             EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_move_focus_requested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_got_focus(IUnknown* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_got_focus(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_lost_focus(IUnknown* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_lost_focus(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_accelerator_key_pressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_accelerator_key_pressed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parent_window(HWND* parent_window) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_parent_window(HWND parent_window) = 0;
  // Tells the runtime that the parent window moved, so that its pop-ups and accessibility
  // follow.
  virtual HRESULT STDMETHODCALLTYPE notify_parent_window_position_changed() = 0;
  // Shuts the web view down; the runtime releases every handler it holds.
  virtual HRESULT STDMETHODCALLTYPE close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_core_web_view2(ICoreWebView2** core_web_view2) = 0;
};

struct ICoreWebView2Settings : IUnknown {
  static constexpr GUID iid = {
      0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  virtual HRESULT STDMETHODCALLTYPE get_is_script_enabled(BOOL* is_script_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_script_enabled(BOOL is_script_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_web_message_enabled(BOOL* is_web_message_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_web_message_enabled(BOOL is_web_message_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_are_default_script_dialogs_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_are_default_script_dialogs_enabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_status_bar_enabled(BOOL* is_status_bar_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_status_bar_enabled(BOOL is_status_bar_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_are_dev_tools_enabled(BOOL* are_dev_tools_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_are_dev_tools_enabled(BOOL are_dev_tools_enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_are_default_context_menus_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_are_default_context_menus_enabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_are_host_objects_allowed(BOOL* allowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_are_host_objects_allowed(BOOL allowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_zoom_control_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_zoom_control_enabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_built_in_error_page_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_built_in_error_page_enabled(BOOL enabled) = 0;
};

// Continues ICoreWebView2Settings: its slots follow the 18 of the base.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  static constexpr GUID iid = {
      0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
  virtual HRESULT STDMETHODCALLTYPE get_user_agent(LPWSTR* user_agent) = 0;
  // Applies to every request from the next navigation on.
  virtual HRESULT STDMETHODCALLTYPE put_user_agent(LPCWSTR user_agent) = 0;
};

struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  static constexpr GUID iid = {
      0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
  virtual HRESULT STDMETHODCALLTYPE get_are_browser_accelerator_keys_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_are_browser_accelerator_keys_enabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
  static constexpr GUID iid = {
      0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}};
  virtual HRESULT STDMETHODCALLTYPE get_is_password_autosave_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_password_autosave_enabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_general_autofill_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_general_autofill_enabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
  static constexpr GUID iid = {
      0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
  virtual HRESULT STDMETHODCALLTYPE get_is_pinch_zoom_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_pinch_zoom_enabled(BOOL enabled) = 0;
};

struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
  static constexpr GUID iid = {
      0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
  virtual HRESULT STDMETHODCALLTYPE get_is_swipe_navigation_enabled(BOOL* enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_swipe_navigation_enabled(BOOL enabled) = 0;
};

// Offered by runtimes from 1.0.1185.39 on.
struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
  static constexpr GUID iid = {
      0x488dc902, 0x35ef, 0x42d2, {0xbc, 0x7d, 0x94, 0xb6, 0x5c, 0x4b, 0xc4, 0x9c}};
  virtual HRESULT STDMETHODCALLTYPE get_hidden_pdf_toolbar_items(PdfToolbarItems* items) = 0;
  // Applies from the next navigation on.
  virtual HRESULT STDMETHODCALLTYPE put_hidden_pdf_toolbar_items(PdfToolbarItems items) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID iid = {
      0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  virtual HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_uri(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_method(LPWSTR* method) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_method(LPCWSTR method) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_content(IStream* content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_headers(IUnknown** headers) = 0;
};

struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID iid = {
      0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
  virtual HRESULT STDMETHODCALLTYPE get_content(IStream** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_content(IStream* content) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_headers(IUnknown** headers) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_status_code(int* status_code) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_status_code(int status_code) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_reason_phrase(LPWSTR* reason_phrase) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_reason_phrase(LPCWSTR reason_phrase) = 0;
};

struct ICoreWebView2 : IUnknown {
  static constexpr GUID iid = {
      0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  virtual HRESULT STDMETHODCALLTYPE get_settings(ICoreWebView2Settings** settings) = 0;
  // The address of the current top-level document.
  virtual HRESULT STDMETHODCALLTYPE get_source(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE navigate_to_string(LPCWSTR html_content) = 0;
  // Raised before each top-level navigation, the host's own included; frames have an event of
  // their own.
  virtual HRESULT STDMETHODCALLTYPE add_navigation_starting(
      ICoreWebView2NavigationStartingEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_navigation_starting(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_content_loading(
      ICoreWebView2ContentLoadingEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_content_loading(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_source_changed(IUnknown* event_handler,
                                                       EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_source_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_history_changed(IUnknown* event_handler,
                                                        EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_history_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_navigation_completed(
      ICoreWebView2NavigationCompletedEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_navigation_completed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_frame_navigation_starting(IUnknown* event_handler,
                                                                  EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_frame_navigation_starting(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_frame_navigation_completed(IUnknown* event_handler,
                                                                   EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_frame_navigation_completed(EventToken token) = 0;
  // Raised for the page's dialogs; the runtime shows its own only while its default dialogs are
  // on.
  virtual HRESULT STDMETHODCALLTYPE add_script_dialog_opening(
      ICoreWebView2ScriptDialogOpeningEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_script_dialog_opening(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_permission_requested(IUnknown* event_handler,
                                                             EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_permission_requested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_process_failed(ICoreWebView2ProcessFailedEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_process_failed(EventToken token) = 0;
  // Runs in every document created from now on, top-level documents and frames alike, before
  // the document's own scripts. Applied asynchronously: the handler reports when it is in force.
  virtual HRESULT STDMETHODCALLTYPE add_script_to_execute_on_document_created(
      LPCWSTR java_script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_script_to_execute_on_document_created(LPCWSTR id) = 0;
  // Runs in the current top-level document.
  virtual HRESULT STDMETHODCALLTYPE
  execute_script(LPCWSTR java_script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE capture_preview(std::int32_t image_format,
                                                    IStream* image_stream, IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE reload() = 0;
  // Posts to the top-level document, whose chrome.webview raises a message event.
  virtual HRESULT STDMETHODCALLTYPE post_web_message_as_json(LPCWSTR web_message_as_json) = 0;
  virtual HRESULT STDMETHODCALLTYPE post_web_message_as_string(LPCWSTR web_message_as_string) = 0;
  // Raised when the top-level document calls window.chrome.webview.postMessage.
  virtual HRESULT STDMETHODCALLTYPE add_web_message_received(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_web_message_received(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE call_dev_tools_protocol_method(LPCWSTR method_name,
                                                                   LPCWSTR parameters_as_json,
                                                                   IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_browser_process_id(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_can_go_back(BOOL* can_go_back) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_can_go_forward(BOOL* can_go_forward) = 0;
  virtual HRESULT STDMETHODCALLTYPE go_back() = 0;
  virtual HRESULT STDMETHODCALLTYPE go_forward() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_dev_tools_protocol_event_receiver(LPCWSTR event_name,
                                                                          IUnknown** receiver) = 0;
  virtual HRESULT STDMETHODCALLTYPE stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_new_window_requested(
      ICoreWebView2NewWindowRequestedEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_new_window_requested(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_document_title_changed(IUnknown* event_handler,
                                                               EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_document_title_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_document_title(LPWSTR* title) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_host_object_to_script(LPCWSTR name, VARIANT* object) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_host_object_from_script(LPCWSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE open_dev_tools_window() = 0;
  // Raised when an element of the page enters or leaves full screen; the host decides what the
  // window does, as the web view only fills its bounds.
  virtual HRESULT STDMETHODCALLTYPE add_contains_full_screen_element_changed(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* event_handler,
      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_contains_full_screen_element_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  get_contains_full_screen_element(BOOL* contains_full_screen_element) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_web_resource_requested(
      ICoreWebView2WebResourceRequestedEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_web_resource_requested(EventToken token) = 0;
  // Requests matching `uri` (wildcards allowed) in `resource_context` raise WebResourceRequested.
  virtual HRESULT STDMETHODCALLTYPE
  add_web_resource_requested_filter(LPCWSTR uri, WebResourceContext resource_context) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_web_resource_requested_filter(LPCWSTR uri, WebResourceContext resource_context) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_window_close_requested(IUnknown* event_handler,
                                                               EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_window_close_requested(EventToken token) = 0;
};

// Later interfaces of the same web view object, found through QueryInterface; each continues
// the one before, so its slots follow the base's 61 (ICoreWebView2 ends at slot 60).
struct ICoreWebView2_2 : ICoreWebView2 {
  static constexpr GUID iid = {
      0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}};
  virtual HRESULT STDMETHODCALLTYPE add_web_resource_response_received(IUnknown* event_handler,
                                                                       EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_web_resource_response_received(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  navigate_with_web_resource_request(ICoreWebView2WebResourceRequest* request) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_dom_content_loaded(IUnknown* event_handler,
                                                           EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_dom_content_loaded(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_cookie_manager(IUnknown** cookie_manager) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_environment(ICoreWebView2Environment** environment) = 0;
};

struct ICoreWebView2_3 : ICoreWebView2_2 {
  static constexpr GUID iid = {
      0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
  virtual HRESULT STDMETHODCALLTYPE try_suspend(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_suspended(BOOL* is_suspended) = 0;
  virtual HRESULT STDMETHODCALLTYPE set_virtual_host_name_to_folder_mapping(
      LPCWSTR host_name, LPCWSTR folder_path, std::int32_t access_kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  clear_virtual_host_name_to_folder_mapping(LPCWSTR host_name) = 0;
};

// Offered by runtimes from 1.0.902.49 on.
struct ICoreWebView2_4 : ICoreWebView2_3 {
  static constexpr GUID iid = {
      0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
  virtual HRESULT STDMETHODCALLTYPE add_frame_created(IUnknown* event_handler,
                                                      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_frame_created(EventToken token) = 0;
  // Raised when a download begins, before anything is written. Without a handler that says
  // otherwise, the runtime saves to its download folder and shows its own download dialog.
  virtual HRESULT STDMETHODCALLTYPE add_download_starting(
      ICoreWebView2DownloadStartingEventHandler* event_handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_download_starting(EventToken token) = 0;
};

// The interfaces between ICoreWebView2_4 and ICoreWebView2_14, for their slots only: the client
// reaches them through ICoreWebView2_14 and never asks for one of them by ID.
struct ICoreWebView2_5 : ICoreWebView2_4 {
  virtual HRESULT STDMETHODCALLTYPE add_client_certificate_requested(IUnknown* event_handler,
                                                                     EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_client_certificate_requested(EventToken token) = 0;
};

struct ICoreWebView2_6 : ICoreWebView2_5 {
  virtual HRESULT STDMETHODCALLTYPE open_task_manager_window() = 0;
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
  virtual HRESULT STDMETHODCALLTYPE print_to_pdf(LPCWSTR result_file_path, IUnknown* print_settings,
                                                 IUnknown* handler) = 0;
};

struct ICoreWebView2_8 : ICoreWebView2_7 {
  virtual HRESULT STDMETHODCALLTYPE add_is_muted_changed(IUnknown* event_handler,
                                                         EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_is_muted_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_muted(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_is_muted(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_is_document_playing_audio_changed(IUnknown* event_handler,
                                                                          EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_is_document_playing_audio_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_document_playing_audio(BOOL* value) = 0;
};

struct ICoreWebView2_9 : ICoreWebView2_8 {
  virtual HRESULT STDMETHODCALLTYPE
  add_is_default_download_dialog_open_changed(IUnknown* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  remove_is_default_download_dialog_open_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_is_default_download_dialog_open(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE open_default_download_dialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE close_default_download_dialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  get_default_download_dialog_corner_alignment(std::int32_t* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  put_default_download_dialog_corner_alignment(std::int32_t value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_default_download_dialog_margin(POINT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_default_download_dialog_margin(POINT value) = 0;
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
  virtual HRESULT STDMETHODCALLTYPE add_basic_authentication_requested(IUnknown* event_handler,
                                                                       EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_basic_authentication_requested(EventToken token) = 0;
};

struct ICoreWebView2_11 : ICoreWebView2_10 {
  virtual HRESULT STDMETHODCALLTYPE call_dev_tools_protocol_method_for_session(
      LPCWSTR session_id, LPCWSTR method_name, LPCWSTR parameters_as_json, IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_context_menu_requested(IUnknown* event_handler,
                                                               EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_context_menu_requested(EventToken token) = 0;
};

struct ICoreWebView2_12 : ICoreWebView2_11 {
  virtual HRESULT STDMETHODCALLTYPE add_status_bar_text_changed(IUnknown* event_handler,
                                                                EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_status_bar_text_changed(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_status_bar_text(LPWSTR* value) = 0;
};

struct ICoreWebView2_13 : ICoreWebView2_12 {
  virtual HRESULT STDMETHODCALLTYPE get_profile(IUnknown** value) = 0;
};

// Offered by runtimes from 1.0.1245.22 on.
struct ICoreWebView2_14 : ICoreWebView2_13 {
  static constexpr GUID iid = {
      0x6daa4f10, 0x4a90, 0x4753, {0x88, 0x98, 0x77, 0xc5, 0xdf, 0x53, 0x41, 0x65}};
  // Raised when the server's certificate cannot be verified, after NavigationCompleted has
  // reported the navigation as failed with a certificate status.
  virtual HRESULT STDMETHODCALLTYPE add_server_certificate_error_detected(
      ICoreWebView2ServerCertificateErrorDetectedEventHandler* event_handler,
      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_server_certificate_error_detected(EventToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE clear_server_certificate_error_actions(IUnknown* handler) = 0;
};

// The loader's documented entry point, exported by WebView2Loader.dll.
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder,
    ICoreWebView2EnvironmentOptions* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environment_created_handler);

inline constexpr const wchar_t* loader_dll_name = L"WebView2Loader.dll";
inline constexpr const char* create_environment_export = "CreateCoreWebView2EnvironmentWithOptions";

}  // namespace corvina::webview2

#pragma GCC diagnostic pop
