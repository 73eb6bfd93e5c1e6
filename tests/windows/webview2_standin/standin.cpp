// The stand-in environment, controller and web view: they record what the client asks of them
// and play the events a test writes into the control file, on the UI thread, as the runtime
// would. Nothing here renders or loads a page.
#include "standin.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cwctype>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engines/webview2/com.h"
#include "engines/webview2/webview2_api.h"

using namespace corvina::webview2;
using nlohmann::json;

namespace corvina::standin {
namespace {

HRESULT not_implemented(std::string_view method) {
  record({{"call", method}, {"implemented", false}});
  return E_NOTIMPL;
}

template <class Handler>
struct Registered {
  std::int64_t token;
  ComPtr<Handler> handler;
};

template <class Handler>
HRESULT add_handler(std::vector<Registered<Handler>>& list, std::int64_t& next_token,
                    Handler* handler, EventToken* token, std::string_view method) {
  check_ui_thread(method);
  if (handler == nullptr || token == nullptr) return E_INVALIDARG;
  token->value = ++next_token;
  list.push_back({token->value, ComPtr<Handler>::share(handler)});
  record({{"call", method}});
  return S_OK;
}

template <class Handler>
HRESULT remove_handler(std::vector<Registered<Handler>>& list, EventToken token,
                       std::string_view method) {
  std::erase_if(list, [&](const auto& entry) { return entry.token == token.value; });
  record({{"call", method}});
  return S_OK;
}

// A WebView2 filter address: '*' stands for any run of characters, case is ignored. Each '*'
// takes as little as it can; on a mismatch the last '*' takes one character more.
bool glob_matches(std::wstring_view pattern, std::wstring_view text) {
  constexpr auto none = std::wstring_view::npos;
  std::size_t at_pattern = 0;
  std::size_t at_text = 0;
  std::size_t last_star = none;
  std::size_t star_text = 0;  // where the text stood when the last '*' took nothing
  while (at_text < text.size()) {
    if (at_pattern < pattern.size() && pattern[at_pattern] == L'*') {
      last_star = at_pattern++;
      star_text = at_text;
    } else if (at_pattern < pattern.size() &&
               towlower(pattern[at_pattern]) == towlower(text[at_text])) {
      ++at_pattern;
      ++at_text;
    } else if (last_star != none) {
      at_pattern = last_star + 1;
      at_text = ++star_text;
    } else {
      return false;
    }
  }
  while (at_pattern < pattern.size() && pattern[at_pattern] == L'*') ++at_pattern;
  return at_pattern == pattern.size();
}

std::string scheme_of(std::wstring_view uri) {
  const auto colon = uri.find(L':');
  std::string scheme = colon == std::wstring_view::npos ? "" : utf8(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

std::string base64(const std::string& bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char byte : bytes) {
    buffer = (buffer << 8) | static_cast<unsigned char>(byte);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(alphabet[(buffer >> bits) & 0x3F]);
    }
  }
  if (bits > 0) out.push_back(alphabet[(buffer << (6 - bits)) & 0x3F]);
  while (out.size() % 4 != 0) out.push_back('=');
  return out;
}

// Schemes the runtime knows without registration; any other needs a custom scheme registration
// before its requests reach WebResourceRequested.
bool built_in_scheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" ||
         scheme == "blob" || scheme == "file";
}

// --- Settings ---------------------------------------------------------------------------------

class Settings final : public ComObject<ICoreWebView2Settings7> {
 public:
  std::wstring user_agent = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) WebView2StandIn";

#define STANDIN_SETTING(getter, putter, name, initial)                                      \
  bool name = (initial);                                                                    \
  HRESULT STDMETHODCALLTYPE getter(BOOL* value) override { return value_out(name, value); } \
  HRESULT STDMETHODCALLTYPE putter(BOOL value) override {                                   \
    check_ui_thread(#putter);                                                               \
    this->name = value != 0;                                                                \
    record({{"call", "settings." #name}, {"value", value != 0}});                           \
    return S_OK;                                                                            \
  }

  STANDIN_SETTING(get_is_script_enabled, put_is_script_enabled, script, true)
  STANDIN_SETTING(get_is_web_message_enabled, put_is_web_message_enabled, web_message, true)
  STANDIN_SETTING(get_are_default_script_dialogs_enabled, put_are_default_script_dialogs_enabled,
                  script_dialogs, true)
  STANDIN_SETTING(get_is_status_bar_enabled, put_is_status_bar_enabled, status_bar, true)
  STANDIN_SETTING(get_are_dev_tools_enabled, put_are_dev_tools_enabled, dev_tools, true)
  STANDIN_SETTING(get_are_default_context_menus_enabled, put_are_default_context_menus_enabled,
                  context_menus, true)
  STANDIN_SETTING(get_are_host_objects_allowed, put_are_host_objects_allowed, host_objects, true)
  STANDIN_SETTING(get_is_zoom_control_enabled, put_is_zoom_control_enabled, zoom_control, true)
  STANDIN_SETTING(get_is_built_in_error_page_enabled, put_is_built_in_error_page_enabled,
                  error_page, true)
  STANDIN_SETTING(get_are_browser_accelerator_keys_enabled,
                  put_are_browser_accelerator_keys_enabled, browser_accelerator_keys, true)
  STANDIN_SETTING(get_is_password_autosave_enabled, put_is_password_autosave_enabled,
                  password_autosave, false)
  STANDIN_SETTING(get_is_general_autofill_enabled, put_is_general_autofill_enabled,
                  general_autofill, true)
  STANDIN_SETTING(get_is_pinch_zoom_enabled, put_is_pinch_zoom_enabled, pinch_zoom, true)
  STANDIN_SETTING(get_is_swipe_navigation_enabled, put_is_swipe_navigation_enabled,
                  swipe_navigation, true)
#undef STANDIN_SETTING

  HRESULT STDMETHODCALLTYPE get_hidden_pdf_toolbar_items(PdfToolbarItems* value) override {
    return value_out(hidden_pdf_toolbar_items_, value);
  }
  HRESULT STDMETHODCALLTYPE put_hidden_pdf_toolbar_items(PdfToolbarItems value) override {
    check_ui_thread("put_HiddenPdfToolbarItems");
    hidden_pdf_toolbar_items_ = value;
    record({{"call", "settings.hidden_pdf_toolbar_items"},
            {"value", static_cast<std::uint32_t>(value)}});
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_user_agent(LPWSTR* value) override {
    return copy_out(user_agent, value);
  }
  HRESULT STDMETHODCALLTYPE put_user_agent(LPCWSTR value) override {
    check_ui_thread("put_UserAgent");
    // An empty value leaves the user agent as it was.
    if (value != nullptr && *value != L'\0') user_agent = value;
    record({{"call", "put_UserAgent"}, {"value", utf8(value != nullptr ? value : L"")}});
    return S_OK;
  }

 protected:
  void* find_more(REFIID riid) override {
    if (riid == ICoreWebView2Settings::iid) return static_cast<ICoreWebView2Settings*>(this);
    if (riid == ICoreWebView2Settings2::iid) return static_cast<ICoreWebView2Settings2*>(this);
    if (riid == ICoreWebView2Settings3::iid) return static_cast<ICoreWebView2Settings3*>(this);
    if (riid == ICoreWebView2Settings4::iid) return static_cast<ICoreWebView2Settings4*>(this);
    if (riid == ICoreWebView2Settings5::iid) return static_cast<ICoreWebView2Settings5*>(this);
    if (riid == ICoreWebView2Settings6::iid) return static_cast<ICoreWebView2Settings6*>(this);
    return nullptr;
  }

 private:
  PdfToolbarItems hidden_pdf_toolbar_items_ = pdf_toolbar_none;
};

// A key press as the runtime reports it to the controller, before it acts on the key.
class KeyArgs final : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  explicit KeyArgs(UINT key) : key_(key) {}
  bool handled = false;

  HRESULT STDMETHODCALLTYPE get_key_event_kind(KeyEventKind* out) override {
    if (out == nullptr) return E_POINTER;
    *out = KeyEventKind::key_down;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_virtual_key(UINT* out) override {
    if (out == nullptr) return E_POINTER;
    *out = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_key_event_lparam(INT* out) override {
    if (out == nullptr) return E_POINTER;
    *out = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_physical_key_status(PhysicalKeyStatus* out) override {
    if (out == nullptr) return E_POINTER;
    *out = PhysicalKeyStatus{1, 0, FALSE, FALSE, FALSE, FALSE};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_handled(BOOL* out) override {
    if (out == nullptr) return E_POINTER;
    *out = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_handled(BOOL value) override {
    check_ui_thread("AcceleratorKeyPressedEventArgs.put_Handled");
    handled = value != 0;
    return S_OK;
  }

 private:
  UINT key_;
};

// --- Event arguments --------------------------------------------------------------------------

class MessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, json message)
      : source_(std::move(source)), message_(std::move(message)) {}
  HRESULT STDMETHODCALLTYPE get_source(LPWSTR* out) override { return copy_out(source_, out); }
  HRESULT STDMETHODCALLTYPE get_web_message_as_json(LPWSTR* out) override {
    return copy_out(wide(message_.dump()), out);
  }
  HRESULT STDMETHODCALLTYPE try_get_web_message_as_string(LPWSTR* out) override {
    if (!message_.is_string()) return E_INVALIDARG;
    return copy_out(wide(message_.get<std::string>()), out);
  }

 private:
  std::wstring source_;
  json message_;
};

class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs3> {
 public:
  NavigationArgs(std::wstring uri, bool user_initiated, UINT64 id, NavigationKind kind)
      : uri_(std::move(uri)), user_initiated_(user_initiated), id_(id), kind_(kind) {}
  bool cancel = false;

  HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* out) override { return copy_out(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_is_user_initiated(BOOL* value) override {
    return value_out(user_initiated_, value);
  }
  HRESULT STDMETHODCALLTYPE get_is_redirected(BOOL* value) override {
    return value_out(FALSE, value);
  }
  HRESULT STDMETHODCALLTYPE get_request_headers(IUnknown**) override {
    return not_implemented("NavigationStartingEventArgs.get_RequestHeaders");
  }
  HRESULT STDMETHODCALLTYPE get_cancel(BOOL* value) override { return value_out(cancel, value); }
  HRESULT STDMETHODCALLTYPE put_cancel(BOOL value) override {
    check_ui_thread("NavigationStartingEventArgs.put_Cancel");
    cancel = value != 0;
    record({{"call", "NavigationStartingEventArgs.put_Cancel"},
            {"uri", utf8(uri_)},
            {"value", cancel}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_navigation_id(UINT64* value) override {
    return value_out(id_, value);
  }
  HRESULT STDMETHODCALLTYPE get_additional_allowed_frame_ancestors(LPWSTR*) override {
    return not_implemented("NavigationStartingEventArgs.get_AdditionalAllowedFrameAncestors");
  }
  HRESULT STDMETHODCALLTYPE put_additional_allowed_frame_ancestors(LPCWSTR) override {
    return not_implemented("NavigationStartingEventArgs.put_AdditionalAllowedFrameAncestors");
  }
  HRESULT STDMETHODCALLTYPE get_navigation_kind(NavigationKind* value) override {
    return value_out(kind_, value);
  }

 protected:
  void* find_more(REFIID riid) override {
    if (riid == ICoreWebView2NavigationStartingEventArgs::iid ||
        riid == ICoreWebView2NavigationStartingEventArgs2::iid) {
      return static_cast<ICoreWebView2NavigationStartingEventArgs3*>(this);
    }
    return nullptr;
  }

 private:
  std::wstring uri_;
  bool user_initiated_;
  UINT64 id_;
  NavigationKind kind_;
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs(UINT64 id, bool error_page) : id_(id), error_page_(error_page) {}
  HRESULT STDMETHODCALLTYPE get_is_error_page(BOOL* value) override {
    return value_out(error_page_, value);
  }
  HRESULT STDMETHODCALLTYPE get_navigation_id(UINT64* value) override {
    return value_out(id_, value);
  }

 private:
  UINT64 id_;
  bool error_page_;
};

class CompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  CompletedArgs(UINT64 id, WebErrorStatus status) : id_(id), status_(status) {}
  HRESULT STDMETHODCALLTYPE get_is_success(BOOL* value) override {
    return value_out(status_ == WebErrorStatus::unknown, value);
  }
  HRESULT STDMETHODCALLTYPE get_web_error_status(WebErrorStatus* value) override {
    return value_out(status_, value);
  }
  HRESULT STDMETHODCALLTYPE get_navigation_id(UINT64* value) override {
    return value_out(id_, value);
  }

 private:
  UINT64 id_;
  // Unknown stands for success here, as the runtime reports it with IsSuccess.
  WebErrorStatus status_;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(ProcessFailedKind kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_process_failed_kind(ProcessFailedKind* value) override {
    return value_out(kind_, value);
  }

 private:
  ProcessFailedKind kind_;
};

class CertificateArgs final
    : public ComObject<ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
 public:
  CertificateArgs(std::wstring uri, WebErrorStatus status)
      : uri_(std::move(uri)), status_(status) {}
  ServerCertificateErrorAction action = ServerCertificateErrorAction::default_action;

  HRESULT STDMETHODCALLTYPE get_error_status(WebErrorStatus* value) override {
    return value_out(status_, value);
  }
  HRESULT STDMETHODCALLTYPE get_request_uri(LPWSTR* value) override {
    return copy_out(uri_, value);
  }
  HRESULT STDMETHODCALLTYPE get_server_certificate(IUnknown**) override {
    return not_implemented("ServerCertificateErrorDetectedEventArgs.get_ServerCertificate");
  }
  HRESULT STDMETHODCALLTYPE get_action(ServerCertificateErrorAction* value) override {
    return value_out(action, value);
  }
  HRESULT STDMETHODCALLTYPE put_action(ServerCertificateErrorAction value) override {
    check_ui_thread("ServerCertificateErrorDetectedEventArgs.put_Action");
    action = value;
    record({{"call", "ServerCertificateErrorDetectedEventArgs.put_Action"},
            {"uri", utf8(uri_)},
            {"value", static_cast<int>(value)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral**) override {
    return not_implemented("ServerCertificateErrorDetectedEventArgs.GetDeferral");
  }

 private:
  std::wstring uri_;
  WebErrorStatus status_;
};

// How a played navigation ends.
struct NavigationPlay {
  NavigationKind kind = NavigationKind::new_document;
  // Fails with this status; unknown for none.
  WebErrorStatus failure = WebErrorStatus::unknown;
  // Fails with a certificate the runtime cannot verify, with this status.
  bool certificate_error = false;
  // Succeeds without a document, as a 204 answer does.
  bool no_document = false;
};

bool is_web_address(const std::wstring& uri) {
  const std::string scheme = scheme_of(uri);
  return scheme == "http" || scheme == "https";
}

class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::wstring uri, bool user_initiated)
      : uri_(std::move(uri)), user_initiated_(user_initiated) {}
  bool handled = false;
  bool new_window_set = false;

  HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* out) override { return copy_out(uri_, out); }
  HRESULT STDMETHODCALLTYPE put_new_window(ICoreWebView2* window) override {
    new_window_set = window != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_new_window(ICoreWebView2** window) override {
    if (window == nullptr) return E_POINTER;
    *window = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_handled(BOOL value) override {
    handled = value != 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_handled(BOOL* value) override { return value_out(handled, value); }
  HRESULT STDMETHODCALLTYPE get_is_user_initiated(BOOL* value) override {
    return value_out(user_initiated_, value);
  }
  HRESULT STDMETHODCALLTYPE get_deferral(IUnknown**) override {
    return not_implemented("NewWindowRequestedEventArgs.GetDeferral");
  }
  HRESULT STDMETHODCALLTYPE get_window_features(IUnknown**) override {
    return not_implemented("NewWindowRequestedEventArgs.get_WindowFeatures");
  }

 private:
  std::wstring uri_;
  bool user_initiated_;
};

class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* out) override { return copy_out(uri_, out); }
  HRESULT STDMETHODCALLTYPE put_uri(LPCWSTR) override { return not_implemented("Request.put_Uri"); }
  HRESULT STDMETHODCALLTYPE get_method(LPWSTR* out) override { return copy_out(L"GET", out); }
  HRESULT STDMETHODCALLTYPE put_method(LPCWSTR) override {
    return not_implemented("Request.put_Method");
  }
  HRESULT STDMETHODCALLTYPE get_content(IStream** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_content(IStream*) override {
    return not_implemented("Request.put_Content");
  }
  HRESULT STDMETHODCALLTYPE get_headers(IUnknown**) override {
    return not_implemented("Request.get_Headers");
  }

 private:
  std::wstring uri_;
};

class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::wstring reason, std::wstring headers)
      : content_(ComPtr<IStream>::share(content)),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}

  // The response as the test sees it: status, reason, headers and the whole body.
  json describe() const {
    std::string body;
    if (content_) {
      char buffer[4096];
      ULONG read = 0;
      while (SUCCEEDED(content_->Read(buffer, sizeof(buffer), &read)) && read > 0) {
        body.append(buffer, read);
      }
    }
    return {{"status", status_},
            {"reason", utf8(reason_)},
            {"headers", utf8(headers_)},
            {"body_base64", base64(body)},
            {"body_length", body.size()}};
  }

  HRESULT STDMETHODCALLTYPE get_content(IStream** out) override { return content_.copy_to(out); }
  HRESULT STDMETHODCALLTYPE put_content(IStream* content) override {
    content_ = ComPtr<IStream>::share(content);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_headers(IUnknown**) override {
    return not_implemented("Response.get_Headers");
  }
  HRESULT STDMETHODCALLTYPE get_status_code(int* out) override {
    if (out == nullptr) return E_POINTER;
    *out = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_status_code(int status) override {
    status_ = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_reason_phrase(LPWSTR* out) override {
    return copy_out(reason_, out);
  }
  HRESULT STDMETHODCALLTYPE put_reason_phrase(LPCWSTR reason) override {
    reason_ = reason != nullptr ? reason : L"";
    return S_OK;
  }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring headers_;
};

class ResourceArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceArgs(std::wstring uri, WebResourceContext context)
      : request_(make_com<Request>(std::move(uri))), context_(context) {}
  ComPtr<ICoreWebView2WebResourceResponse> response;

  HRESULT STDMETHODCALLTYPE get_request(ICoreWebView2WebResourceRequest** out) override {
    return request_.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE get_response(ICoreWebView2WebResourceResponse** out) override {
    return response.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE put_response(ICoreWebView2WebResourceResponse* value) override {
    response = ComPtr<ICoreWebView2WebResourceResponse>::share(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_deferral(IUnknown**) override {
    return not_implemented("WebResourceRequestedEventArgs.GetDeferral");
  }
  HRESULT STDMETHODCALLTYPE get_resource_context(WebResourceContext* out) override {
    if (out == nullptr) return E_POINTER;
    *out = context_;
    return S_OK;
  }

 private:
  ComPtr<Request> request_;
  WebResourceContext context_;
};

// What the client made of one download. Each call of the client is logged as it comes; the
// outcome is logged once, when the runtime would act on it: after the handlers return, or when a
// handler that took a deferral completes it.
struct DownloadDecision {
  std::wstring uri;
  bool cancel = false;
  bool handled = false;
  bool result_file_path_set = false;
  std::wstring result_file_path;
  bool deferred = false;
  bool completed = false;

  void record_outcome() const {
    record({{"event", "download"},
            {"uri", utf8(uri)},
            {"cancel", cancel},
            {"handled", handled},
            {"result_file_path_set", result_file_path_set},
            {"result_file_path", utf8(result_file_path)},
            {"deferred", deferred},
            {"saved", !cancel}});
  }
};

class Deferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::shared_ptr<DownloadDecision> decision) : decision_(std::move(decision)) {}
  HRESULT STDMETHODCALLTYPE complete() override {
    check_ui_thread("Deferral.Complete");
    record({{"call", "Deferral.Complete"}, {"uri", utf8(decision_->uri)}});
    if (decision_->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    decision_->completed = true;
    decision_->record_outcome();
    return S_OK;
  }

 private:
  std::shared_ptr<DownloadDecision> decision_;
};

class DownloadArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs> {
 public:
  explicit DownloadArgs(std::shared_ptr<DownloadDecision> decision)
      : decision_(std::move(decision)) {}

  HRESULT STDMETHODCALLTYPE get_download_operation(IUnknown**) override {
    return not_implemented("DownloadStartingEventArgs.get_DownloadOperation");
  }
  HRESULT STDMETHODCALLTYPE get_cancel(BOOL* out) override {
    if (out == nullptr) return E_POINTER;
    *out = decision_->cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_cancel(BOOL value) override {
    check_ui_thread("DownloadStartingEventArgs.put_Cancel");
    decision_->cancel = value != 0;
    log_call("put_Cancel", value != 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_result_file_path(LPWSTR* out) override {
    return copy_out(decision_->result_file_path, out);
  }
  HRESULT STDMETHODCALLTYPE put_result_file_path(LPCWSTR value) override {
    check_ui_thread("DownloadStartingEventArgs.put_ResultFilePath");
    if (value == nullptr) return E_INVALIDARG;
    decision_->result_file_path = value;
    decision_->result_file_path_set = true;
    log_call("put_ResultFilePath", utf8(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_handled(BOOL* out) override {
    if (out == nullptr) return E_POINTER;
    *out = decision_->handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_handled(BOOL value) override {
    check_ui_thread("DownloadStartingEventArgs.put_Handled");
    decision_->handled = value != 0;
    log_call("put_Handled", value != 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** out) override {
    check_ui_thread("DownloadStartingEventArgs.GetDeferral");
    if (out == nullptr) return E_POINTER;
    decision_->deferred = true;
    log_call("GetDeferral", true);
    auto deferral = make_com<Deferral>(decision_);
    return deferral.copy_to(out);
  }

 private:
  void log_call(std::string_view method, const json& value) const {
    record({{"call", "DownloadStartingEventArgs." + std::string(method)},
            {"uri", utf8(decision_->uri)},
            {"value", value}});
  }

  std::shared_ptr<DownloadDecision> decision_;
};

// What the client answered to one of the page's dialogs, logged once, when the page would get
// the answer: when the handlers return, or when the deferral a handler took is completed.
struct DialogAnswer {
  std::wstring uri;
  std::string kind;
  bool accepted = false;
  bool result_text_set = false;
  std::wstring result_text;
  bool deferred = false;
  bool completed = false;

  void record_outcome() const {
    record({{"event", "script_dialog"},
            {"uri", utf8(uri)},
            {"kind", kind},
            {"accepted", accepted},
            {"result_text_set", result_text_set},
            {"result_text", utf8(result_text)},
            {"deferred", deferred}});
  }
};

class DialogDeferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  explicit DialogDeferral(std::shared_ptr<DialogAnswer> answer) : answer_(std::move(answer)) {}
  HRESULT STDMETHODCALLTYPE complete() override {
    check_ui_thread("ScriptDialogDeferral.Complete");
    record({{"call", "ScriptDialogDeferral.Complete"}, {"uri", utf8(answer_->uri)}});
    if (answer_->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    answer_->completed = true;
    answer_->record_outcome();
    return S_OK;
  }

 private:
  std::shared_ptr<DialogAnswer> answer_;
};

ScriptDialogKind dialog_kind(const std::string& kind) {
  if (kind == "confirm") return ScriptDialogKind::confirm;
  if (kind == "prompt") return ScriptDialogKind::prompt;
  if (kind == "beforeunload") return ScriptDialogKind::beforeunload;
  return ScriptDialogKind::alert;
}

class ScriptDialogArgs final : public ComObject<ICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  ScriptDialogArgs(std::shared_ptr<DialogAnswer> answer, std::wstring message,
                   std::wstring default_text)
      : answer_(std::move(answer)),
        message_(std::move(message)),
        default_text_(std::move(default_text)) {}

  HRESULT STDMETHODCALLTYPE get_uri(LPWSTR* out) override { return copy_out(answer_->uri, out); }
  HRESULT STDMETHODCALLTYPE get_kind(ScriptDialogKind* out) override {
    if (out == nullptr) return E_POINTER;
    *out = dialog_kind(answer_->kind);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_message(LPWSTR* out) override { return copy_out(message_, out); }
  HRESULT STDMETHODCALLTYPE accept() override {
    check_ui_thread("ScriptDialogOpeningEventArgs.Accept");
    if (answer_->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    answer_->accepted = true;
    record({{"call", "ScriptDialogOpeningEventArgs.Accept"}, {"uri", utf8(answer_->uri)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_default_text(LPWSTR* out) override {
    return copy_out(default_text_, out);
  }
  HRESULT STDMETHODCALLTYPE get_result_text(LPWSTR* out) override {
    return copy_out(answer_->result_text, out);
  }
  HRESULT STDMETHODCALLTYPE put_result_text(LPCWSTR value) override {
    check_ui_thread("ScriptDialogOpeningEventArgs.put_ResultText");
    if (value == nullptr) return E_INVALIDARG;
    answer_->result_text = value;
    answer_->result_text_set = true;
    record({{"call", "ScriptDialogOpeningEventArgs.put_ResultText"},
            {"uri", utf8(answer_->uri)},
            {"value", utf8(value)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_deferral(ICoreWebView2Deferral** out) override {
    check_ui_thread("ScriptDialogOpeningEventArgs.GetDeferral");
    if (out == nullptr) return E_POINTER;
    answer_->deferred = true;
    record({{"call", "ScriptDialogOpeningEventArgs.GetDeferral"}, {"uri", utf8(answer_->uri)}});
    return make_com<DialogDeferral>(answer_).copy_to(out);
  }

 private:
  std::shared_ptr<DialogAnswer> answer_;
  std::wstring message_;
  std::wstring default_text_;
};

std::string environment_variable(const wchar_t* name);

// Where a window is on the screen and whether it has a frame.
json describe_window(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  return {{"rect", {place.left, place.top, place.right - place.left, place.bottom - place.top}},
          {"caption", (style & WS_CAPTION) == WS_CAPTION},
          {"popup", (style & WS_POPUP) != 0}};
}

// --- The web view -----------------------------------------------------------------------------

struct Filter {
  std::wstring uri;
  WebResourceContext context;
};

// While set, every navigation to a web address fails with this status, as when the platform's
// server cannot be reached; unknown while the network is fine.
WebErrorStatus unreachable_status = WebErrorStatus::unknown;

#define STANDIN_ABSENT(method, name, ...) \
  HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { return not_implemented(name); }

class WebView final : public ComObject<ICoreWebView2_14> {
 public:
  explicit WebView(std::vector<std::string> registered_schemes)
      : registered_schemes_(std::move(registered_schemes)),
        settings_(make_com<Settings>()),
        offers_downloads_(environment_variable(L"CORVINA_STANDIN_RUNTIME") != "before_downloads") {}

  // Plays a top-level navigation: NavigationStarting, then, unless a handler cancelled it, the
  // document request and the new document (ContentLoading, NavigationCompleted). A cancelled
  // navigation leaves the current document; a failed one ends with NavigationCompleted alone.
  void play_navigation(const std::wstring& uri, bool user_initiated, NavigationPlay how = {}) {
    const UINT64 id = ++next_navigation_id_;
    auto args = make_com<NavigationArgs>(uri, user_initiated, id, how.kind);
    const auto handlers = std::vector(navigation_handlers_);
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
    json entry = {{"event", "navigation"},
                  {"uri", utf8(uri)},
                  {"from", utf8(source_)},
                  {"handlers", handlers.size()},
                  {"kind", static_cast<int>(how.kind)},
                  {"cancelled", args->cancel}};
    if (args->cancel) {
      record(entry);
      return;
    }
    WebErrorStatus failure = how.failure;
    // A navigation played with an outcome of its own has it whatever the network does.
    if (failure == WebErrorStatus::unknown && !how.no_document && is_web_address(uri)) {
      failure = unreachable_status;
    }
    if (failure != WebErrorStatus::unknown) {
      entry["failed"] = static_cast<int>(failure);
      record(entry);
      complete_navigation(id, failure);
      if (how.certificate_error) play_certificate_error(uri, failure);
      return;
    }
    source_ = uri;
    if (!how.no_document) {
      entry["document"] = play_resource(uri, WebResourceContext::document);
      entry["scripts_run"] = static_cast<int>(scripts_in_force_.size());
      record(entry);
      load_content(id);
    } else {
      entry["no_document"] = true;
      record(entry);
    }
    complete_navigation(id, WebErrorStatus::unknown);
  }

  void load_content(UINT64 id) {
    auto args = make_com<ContentLoadingArgs>(id, false);
    for (const auto& entry : std::vector(content_loading_handlers_))
      entry.handler->invoke(this, args.get());
  }

  void complete_navigation(UINT64 id, WebErrorStatus status) {
    auto args = make_com<CompletedArgs>(id, status);
    for (const auto& entry : std::vector(completed_handlers_))
      entry.handler->invoke(this, args.get());
  }

  // What the runtime does after it reported a navigation failed for its certificate: it asks
  // the host, and unless the host cancels, offers the user a way on (its warning page) or, when
  // told to allow it, loads the document after all.
  void play_certificate_error(const std::wstring& uri, WebErrorStatus status) {
    auto args = make_com<CertificateArgs>(uri, status);
    const auto handlers = std::vector(certificate_handlers_);
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
    record({{"event", "certificate_error"},
            {"uri", utf8(uri)},
            {"handlers", handlers.size()},
            {"action", static_cast<int>(args->action)},
            {"bypass_offered", args->action != ServerCertificateErrorAction::cancel}});
  }

  void play_process_failed(ProcessFailedKind kind) {
    auto args = make_com<ProcessFailedArgs>(kind);
    const auto handlers = std::vector(process_failed_handlers_);
    record({{"event", "process_failed"},
            {"kind", static_cast<int>(kind)},
            {"handlers", handlers.size()}});
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
  }

  // A navigation that the document at `from` starts; the view shows that document first.
  void play_navigation_from(const std::wstring& from, const std::wstring& uri, bool user_initiated,
                            NavigationPlay how) {
    if (!from.empty()) source_ = from;
    play_navigation(uri, user_initiated, how);
  }

  // Plays a request; returns what became of it.
  json play_resource(const std::wstring& uri, WebResourceContext context) {
    json outcome = {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}};
    const std::string scheme = scheme_of(uri);
    if (!built_in_scheme(scheme) &&
        std::find(registered_schemes_.begin(), registered_schemes_.end(), scheme) ==
            registered_schemes_.end()) {
      outcome["served"] = false;
      outcome["reason"] = "scheme not registered";
      return outcome;
    }
    const bool filtered = std::any_of(filters_.begin(), filters_.end(), [&](const Filter& f) {
      return (f.context == WebResourceContext::all || f.context == context) &&
             glob_matches(f.uri, uri);
    });
    if (!filtered) {
      outcome["served"] = false;
      outcome["reason"] = "no filter";
      return outcome;
    }
    auto args = make_com<ResourceArgs>(uri, context);
    for (const auto& entry : std::vector(resource_handlers_))
      entry.handler->invoke(this, args.get());
    if (!args->response) {
      outcome["served"] = false;
      outcome["reason"] = "no response";
      return outcome;
    }
    outcome["served"] = true;
    outcome["response"] = static_cast<Response*>(args->response.get())->describe();
    return outcome;
  }

  void play_message(const std::wstring& source, const json& message, const std::string& frame) {
    json entry = {{"event", "web_message"}, {"source", utf8(source)}, {"frame", frame}};
    // Messages of a child frame are raised on that frame's own object, which a host reaches only
    // through frame events; this stand-in offers none, so they reach no handler of the web view.
    if (frame != "top") {
      entry["delivered"] = 0;
      record(entry);
      return;
    }
    auto args = make_com<MessageArgs>(source, message);
    const auto handlers = std::vector(message_handlers_);
    entry["delivered"] = handlers.size();
    record(entry);
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
  }

  void play_new_window(const std::wstring& uri, bool user_initiated) {
    auto args = make_com<NewWindowArgs>(uri, user_initiated);
    const auto handlers = std::vector(new_window_handlers_);
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
    // Unhandled and without a web view of the host's, the runtime opens a pop-up window of its
    // own.
    record({{"event", "new_window"},
            {"uri", utf8(uri)},
            {"handlers", handlers.size()},
            {"handled", args->handled},
            {"new_window_set", args->new_window_set},
            {"opened", !args->handled && !args->new_window_set}});
  }

  // Plays a download the page started, with the path the runtime proposes for it.
  void play_download(const std::wstring& uri, const std::wstring& result_file_path) {
    auto decision = std::make_shared<DownloadDecision>();
    decision->uri = uri;
    decision->result_file_path = result_file_path;
    auto args = make_com<DownloadArgs>(decision);
    const auto handlers = std::vector(download_handlers_);
    record({{"event", "download_starting"}, {"uri", utf8(uri)}, {"handlers", handlers.size()}});
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
    if (!decision->deferred) decision->record_outcome();
  }

  // Plays one of the page's dialogs, raised as ScriptDialogOpening; the runtime raises it only
  // while its own dialogs are switched off. See the `script_dialog` record in the log.
  void play_script_dialog(const std::wstring& uri, const std::string& kind,
                          const std::wstring& message, const std::wstring& default_text) {
    auto answer = std::make_shared<DialogAnswer>();
    answer->uri = uri;
    answer->kind = kind;
    const auto handlers =
        settings_->script_dialogs
            ? std::vector<Registered<ICoreWebView2ScriptDialogOpeningEventHandler>>()
            : std::vector(dialog_handlers_);
    record({{"event", "script_dialog_opening"},
            {"uri", utf8(uri)},
            {"kind", kind},
            {"handlers", handlers.size()},
            {"runtime_dialog", settings_->script_dialogs}});
    auto args = make_com<ScriptDialogArgs>(answer, message, default_text);
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
    if (!answer->deferred) answer->record_outcome();
  }

  // Plays the document entering (`enter`) or leaving full screen; the runtime raises the event
  // only when the state changes. The record says what the client made of its window.
  void play_full_screen(bool enter, HWND parent) {
    json entry = {{"event", "full_screen"}, {"enter", enter}, {"changed", false}};
    if (enter != contains_full_screen_element_) {
      contains_full_screen_element_ = enter;
      const auto handlers = std::vector(full_screen_handlers_);
      for (const auto& handler : handlers) handler.handler->invoke(this, nullptr);
      entry["changed"] = true;
      entry["handlers"] = handlers.size();
    }
    entry["window"] = describe_window(parent);
    record(entry);
  }

  void close() {
    full_screen_handlers_.clear();
    dialog_handlers_.clear();
    content_loading_handlers_.clear();
    completed_handlers_.clear();
    process_failed_handlers_.clear();
    certificate_handlers_.clear();
    navigation_handlers_.clear();
    download_handlers_.clear();
    message_handlers_.clear();
    new_window_handlers_.clear();
    resource_handlers_.clear();
  }

  HRESULT STDMETHODCALLTYPE get_settings(ICoreWebView2Settings** out) override {
    return settings_.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE get_source(LPWSTR* out) override { return copy_out(source_, out); }
  HRESULT STDMETHODCALLTYPE navigate(LPCWSTR uri) override {
    check_ui_thread("Navigate");
    if (uri == nullptr) return E_INVALIDARG;
    record({{"call", "Navigate"},
            {"uri", utf8(uri)},
            {"user_agent", utf8(settings_->user_agent)},
            {"scripts_added", static_cast<int>(scripts_.size())},
            {"scripts_in_force", static_cast<int>(scripts_in_force_.size())}});
    const std::wstring target = uri;
    ComPtr<WebView> self = ComPtr<WebView>::share(this);
    // Navigations the host starts count as user initiated, as the runtime documents.
    post_to_ui([self, target] { self->play_navigation(target, true); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE navigate_to_string(LPCWSTR html) override {
    check_ui_thread("NavigateToString");
    if (html == nullptr) return E_INVALIDARG;
    record({{"call", "NavigateToString"},
            {"html", utf8(html)},
            {"scripts_in_force", static_cast<int>(scripts_in_force_.size())}});
    ComPtr<WebView> self = ComPtr<WebView>::share(this);
    // The document of a string has the address about:blank, as the runtime documents.
    post_to_ui([self] { self->play_navigation(L"about:blank", true); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_navigation_starting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) override {
    return add_handler(navigation_handlers_, next_token_, handler, token, "add_NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_navigation_starting(EventToken token) override {
    return remove_handler(navigation_handlers_, token, "remove_NavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_content_loading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                EventToken* token) override {
    return add_handler(content_loading_handlers_, next_token_, handler, token,
                       "add_ContentLoading");
  }
  HRESULT STDMETHODCALLTYPE remove_content_loading(EventToken token) override {
    return remove_handler(content_loading_handlers_, token, "remove_ContentLoading");
  }
  HRESULT STDMETHODCALLTYPE add_source_changed(IUnknown*, EventToken*) override {
    return not_implemented("add_SourceChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_source_changed(EventToken) override {
    return not_implemented("remove_SourceChanged");
  }
  HRESULT STDMETHODCALLTYPE add_history_changed(IUnknown*, EventToken*) override {
    return not_implemented("add_HistoryChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_history_changed(EventToken) override {
    return not_implemented("remove_HistoryChanged");
  }
  HRESULT STDMETHODCALLTYPE add_navigation_completed(
      ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) override {
    return add_handler(completed_handlers_, next_token_, handler, token, "add_NavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE remove_navigation_completed(EventToken token) override {
    return remove_handler(completed_handlers_, token, "remove_NavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE add_frame_navigation_starting(IUnknown*, EventToken*) override {
    return not_implemented("add_FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_frame_navigation_starting(EventToken) override {
    return not_implemented("remove_FrameNavigationStarting");
  }
  HRESULT STDMETHODCALLTYPE add_frame_navigation_completed(IUnknown*, EventToken*) override {
    return not_implemented("add_FrameNavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE remove_frame_navigation_completed(EventToken) override {
    return not_implemented("remove_FrameNavigationCompleted");
  }
  HRESULT STDMETHODCALLTYPE add_script_dialog_opening(
      ICoreWebView2ScriptDialogOpeningEventHandler* handler, EventToken* token) override {
    return add_handler(dialog_handlers_, next_token_, handler, token, "add_ScriptDialogOpening");
  }
  HRESULT STDMETHODCALLTYPE remove_script_dialog_opening(EventToken token) override {
    return remove_handler(dialog_handlers_, token, "remove_ScriptDialogOpening");
  }
  HRESULT STDMETHODCALLTYPE add_permission_requested(IUnknown*, EventToken*) override {
    return not_implemented("add_PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_permission_requested(EventToken) override {
    return not_implemented("remove_PermissionRequested");
  }
  HRESULT STDMETHODCALLTYPE add_process_failed(ICoreWebView2ProcessFailedEventHandler* handler,
                                               EventToken* token) override {
    return add_handler(process_failed_handlers_, next_token_, handler, token, "add_ProcessFailed");
  }
  HRESULT STDMETHODCALLTYPE remove_process_failed(EventToken token) override {
    return remove_handler(process_failed_handlers_, token, "remove_ProcessFailed");
  }
  HRESULT STDMETHODCALLTYPE add_script_to_execute_on_document_created(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    check_ui_thread("AddScriptToExecuteOnDocumentCreated");
    if (script == nullptr) return E_INVALIDARG;
    scripts_.emplace_back(script);
    const std::wstring id = L"script-" + std::to_wstring(scripts_.size());
    record({{"call", "AddScriptToExecuteOnDocumentCreated"},
            {"id", utf8(id)},
            {"script", utf8(script)}});
    // The runtime applies a script asynchronously and reports when it is in force.
    auto done =
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
    ComPtr<WebView> self = ComPtr<WebView>::share(this);
    post_to_ui([self, done, id] {
      self->scripts_in_force_.push_back(id);
      if (done) done->invoke(S_OK, id.c_str());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_script_to_execute_on_document_created(LPCWSTR id) override {
    check_ui_thread("RemoveScriptToExecuteOnDocumentCreated");
    if (id == nullptr) return E_INVALIDARG;
    const auto found = std::find(scripts_in_force_.begin(), scripts_in_force_.end(), id);
    record({{"call", "RemoveScriptToExecuteOnDocumentCreated"},
            {"id", utf8(id)},
            {"known", found != scripts_in_force_.end()}});
    if (found != scripts_in_force_.end()) scripts_in_force_.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  execute_script(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    check_ui_thread("ExecuteScript");
    if (script == nullptr) return E_INVALIDARG;
    record({{"call", "ExecuteScript"}, {"script", utf8(script)}, {"document", utf8(source_)}});
    auto done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
    post_to_ui([done] {
      if (done) done->invoke(S_OK, L"null");
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE capture_preview(std::int32_t, IStream*, IUnknown*) override {
    return not_implemented("CapturePreview");
  }
  HRESULT STDMETHODCALLTYPE reload() override { return not_implemented("Reload"); }
  HRESULT STDMETHODCALLTYPE post_web_message_as_json(LPCWSTR message) override {
    check_ui_thread("PostWebMessageAsJson");
    if (message == nullptr) return E_INVALIDARG;
    record({{"call", "PostWebMessageAsJson"}, {"message", utf8(message)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE post_web_message_as_string(LPCWSTR message) override {
    check_ui_thread("PostWebMessageAsString");
    if (message == nullptr) return E_INVALIDARG;
    record({{"call", "PostWebMessageAsString"}, {"message", utf8(message)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_web_message_received(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) override {
    return add_handler(message_handlers_, next_token_, handler, token, "add_WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE remove_web_message_received(EventToken token) override {
    return remove_handler(message_handlers_, token, "remove_WebMessageReceived");
  }
  HRESULT STDMETHODCALLTYPE call_dev_tools_protocol_method(LPCWSTR, LPCWSTR, IUnknown*) override {
    return not_implemented("CallDevToolsProtocolMethod");
  }
  HRESULT STDMETHODCALLTYPE get_browser_process_id(UINT32*) override {
    return not_implemented("get_BrowserProcessId");
  }
  HRESULT STDMETHODCALLTYPE get_can_go_back(BOOL*) override {
    return not_implemented("get_CanGoBack");
  }
  HRESULT STDMETHODCALLTYPE get_can_go_forward(BOOL*) override {
    return not_implemented("get_CanGoForward");
  }
  HRESULT STDMETHODCALLTYPE go_back() override { return not_implemented("GoBack"); }
  HRESULT STDMETHODCALLTYPE go_forward() override { return not_implemented("GoForward"); }
  HRESULT STDMETHODCALLTYPE get_dev_tools_protocol_event_receiver(LPCWSTR, IUnknown**) override {
    return not_implemented("GetDevToolsProtocolEventReceiver");
  }
  HRESULT STDMETHODCALLTYPE stop() override { return not_implemented("Stop"); }
  HRESULT STDMETHODCALLTYPE add_new_window_requested(
      ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) override {
    return add_handler(new_window_handlers_, next_token_, handler, token, "add_NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_new_window_requested(EventToken token) override {
    return remove_handler(new_window_handlers_, token, "remove_NewWindowRequested");
  }
  HRESULT STDMETHODCALLTYPE add_document_title_changed(IUnknown*, EventToken*) override {
    return not_implemented("add_DocumentTitleChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_document_title_changed(EventToken) override {
    return not_implemented("remove_DocumentTitleChanged");
  }
  HRESULT STDMETHODCALLTYPE get_document_title(LPWSTR*) override {
    return not_implemented("get_DocumentTitle");
  }
  HRESULT STDMETHODCALLTYPE add_host_object_to_script(LPCWSTR, VARIANT*) override {
    return not_implemented("AddHostObjectToScript");
  }
  HRESULT STDMETHODCALLTYPE remove_host_object_from_script(LPCWSTR) override {
    return not_implemented("RemoveHostObjectFromScript");
  }
  HRESULT STDMETHODCALLTYPE open_dev_tools_window() override {
    return not_implemented("OpenDevToolsWindow");
  }
  HRESULT STDMETHODCALLTYPE add_contains_full_screen_element_changed(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
      EventToken* token) override {
    return add_handler(full_screen_handlers_, next_token_, handler, token,
                       "add_ContainsFullScreenElementChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_contains_full_screen_element_changed(EventToken token) override {
    return remove_handler(full_screen_handlers_, token, "remove_ContainsFullScreenElementChanged");
  }
  HRESULT STDMETHODCALLTYPE get_contains_full_screen_element(BOOL* out) override {
    if (out == nullptr) return E_POINTER;
    *out = contains_full_screen_element_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_web_resource_requested(
      ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) override {
    return add_handler(resource_handlers_, next_token_, handler, token, "add_WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_web_resource_requested(EventToken token) override {
    return remove_handler(resource_handlers_, token, "remove_WebResourceRequested");
  }
  HRESULT STDMETHODCALLTYPE add_web_resource_requested_filter(LPCWSTR uri,
                                                              WebResourceContext context) override {
    check_ui_thread("AddWebResourceRequestedFilter");
    if (uri == nullptr) return E_INVALIDARG;
    filters_.push_back({uri, context});
    record({{"call", "AddWebResourceRequestedFilter"},
            {"uri", utf8(uri)},
            {"context", static_cast<int>(context)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_web_resource_requested_filter(LPCWSTR,
                                                                 WebResourceContext) override {
    return not_implemented("RemoveWebResourceRequestedFilter");
  }
  HRESULT STDMETHODCALLTYPE add_window_close_requested(IUnknown*, EventToken*) override {
    return not_implemented("add_WindowCloseRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_window_close_requested(EventToken) override {
    return not_implemented("remove_WindowCloseRequested");
  }

  // ICoreWebView2_2
  HRESULT STDMETHODCALLTYPE add_web_resource_response_received(IUnknown*, EventToken*) override {
    return not_implemented("add_WebResourceResponseReceived");
  }
  HRESULT STDMETHODCALLTYPE remove_web_resource_response_received(EventToken) override {
    return not_implemented("remove_WebResourceResponseReceived");
  }
  HRESULT STDMETHODCALLTYPE
  navigate_with_web_resource_request(ICoreWebView2WebResourceRequest*) override {
    return not_implemented("NavigateWithWebResourceRequest");
  }
  HRESULT STDMETHODCALLTYPE add_dom_content_loaded(IUnknown*, EventToken*) override {
    return not_implemented("add_DOMContentLoaded");
  }
  HRESULT STDMETHODCALLTYPE remove_dom_content_loaded(EventToken) override {
    return not_implemented("remove_DOMContentLoaded");
  }
  HRESULT STDMETHODCALLTYPE get_cookie_manager(IUnknown**) override {
    return not_implemented("get_CookieManager");
  }
  HRESULT STDMETHODCALLTYPE get_environment(ICoreWebView2Environment**) override {
    return not_implemented("get_Environment");
  }

  // ICoreWebView2_3
  HRESULT STDMETHODCALLTYPE try_suspend(IUnknown*) override {
    return not_implemented("TrySuspend");
  }
  HRESULT STDMETHODCALLTYPE resume() override { return not_implemented("Resume"); }
  HRESULT STDMETHODCALLTYPE get_is_suspended(BOOL*) override {
    return not_implemented("get_IsSuspended");
  }
  HRESULT STDMETHODCALLTYPE set_virtual_host_name_to_folder_mapping(LPCWSTR, LPCWSTR,
                                                                    std::int32_t) override {
    return not_implemented("SetVirtualHostNameToFolderMapping");
  }
  HRESULT STDMETHODCALLTYPE clear_virtual_host_name_to_folder_mapping(LPCWSTR) override {
    return not_implemented("ClearVirtualHostNameToFolderMapping");
  }

  // ICoreWebView2_4
  HRESULT STDMETHODCALLTYPE add_frame_created(IUnknown*, EventToken*) override {
    return not_implemented("add_FrameCreated");
  }
  HRESULT STDMETHODCALLTYPE remove_frame_created(EventToken) override {
    return not_implemented("remove_FrameCreated");
  }
  HRESULT STDMETHODCALLTYPE add_download_starting(
      ICoreWebView2DownloadStartingEventHandler* handler, EventToken* token) override {
    return add_handler(download_handlers_, next_token_, handler, token, "add_DownloadStarting");
  }
  HRESULT STDMETHODCALLTYPE remove_download_starting(EventToken token) override {
    return remove_handler(download_handlers_, token, "remove_DownloadStarting");
  }

  // ICoreWebView2_5 to ICoreWebView2_13
  STANDIN_ABSENT(add_client_certificate_requested, "add_ClientCertificateRequested", IUnknown*,
                 EventToken*)
  STANDIN_ABSENT(remove_client_certificate_requested, "remove_ClientCertificateRequested",
                 EventToken)
  STANDIN_ABSENT(open_task_manager_window, "OpenTaskManagerWindow")
  STANDIN_ABSENT(print_to_pdf, "PrintToPdf", LPCWSTR, IUnknown*, IUnknown*)
  STANDIN_ABSENT(add_is_muted_changed, "add_IsMutedChanged", IUnknown*, EventToken*)
  STANDIN_ABSENT(remove_is_muted_changed, "remove_IsMutedChanged", EventToken)
  STANDIN_ABSENT(get_is_muted, "get_IsMuted", BOOL*)
  STANDIN_ABSENT(put_is_muted, "put_IsMuted", BOOL)
  STANDIN_ABSENT(add_is_document_playing_audio_changed, "add_IsDocumentPlayingAudioChanged",
                 IUnknown*, EventToken*)
  STANDIN_ABSENT(remove_is_document_playing_audio_changed, "remove_IsDocumentPlayingAudioChanged",
                 EventToken)
  STANDIN_ABSENT(get_is_document_playing_audio, "get_IsDocumentPlayingAudio", BOOL*)
  STANDIN_ABSENT(add_is_default_download_dialog_open_changed,
                 "add_IsDefaultDownloadDialogOpenChanged", IUnknown*, EventToken*)
  STANDIN_ABSENT(remove_is_default_download_dialog_open_changed,
                 "remove_IsDefaultDownloadDialogOpenChanged", EventToken)
  STANDIN_ABSENT(get_is_default_download_dialog_open, "get_IsDefaultDownloadDialogOpen", BOOL*)
  STANDIN_ABSENT(open_default_download_dialog, "OpenDefaultDownloadDialog")
  STANDIN_ABSENT(close_default_download_dialog, "CloseDefaultDownloadDialog")
  STANDIN_ABSENT(get_default_download_dialog_corner_alignment,
                 "get_DefaultDownloadDialogCornerAlignment", std::int32_t*)
  STANDIN_ABSENT(put_default_download_dialog_corner_alignment,
                 "put_DefaultDownloadDialogCornerAlignment", std::int32_t)
  STANDIN_ABSENT(get_default_download_dialog_margin, "get_DefaultDownloadDialogMargin", POINT*)
  STANDIN_ABSENT(put_default_download_dialog_margin, "put_DefaultDownloadDialogMargin", POINT)
  STANDIN_ABSENT(add_basic_authentication_requested, "add_BasicAuthenticationRequested", IUnknown*,
                 EventToken*)
  STANDIN_ABSENT(remove_basic_authentication_requested, "remove_BasicAuthenticationRequested",
                 EventToken)
  STANDIN_ABSENT(call_dev_tools_protocol_method_for_session, "CallDevToolsProtocolMethodForSession",
                 LPCWSTR, LPCWSTR, LPCWSTR, IUnknown*)
  STANDIN_ABSENT(add_context_menu_requested, "add_ContextMenuRequested", IUnknown*, EventToken*)
  STANDIN_ABSENT(remove_context_menu_requested, "remove_ContextMenuRequested", EventToken)
  STANDIN_ABSENT(add_status_bar_text_changed, "add_StatusBarTextChanged", IUnknown*, EventToken*)
  STANDIN_ABSENT(remove_status_bar_text_changed, "remove_StatusBarTextChanged", EventToken)
  STANDIN_ABSENT(get_status_bar_text, "get_StatusBarText", LPWSTR*)
  STANDIN_ABSENT(get_profile, "get_Profile", IUnknown**)

  // ICoreWebView2_14
  HRESULT STDMETHODCALLTYPE add_server_certificate_error_detected(
      ICoreWebView2ServerCertificateErrorDetectedEventHandler* handler,
      EventToken* token) override {
    return add_handler(certificate_handlers_, next_token_, handler, token,
                       "add_ServerCertificateErrorDetected");
  }
  HRESULT STDMETHODCALLTYPE remove_server_certificate_error_detected(EventToken token) override {
    return remove_handler(certificate_handlers_, token, "remove_ServerCertificateErrorDetected");
  }
  STANDIN_ABSENT(clear_server_certificate_error_actions, "ClearServerCertificateErrorActions",
                 IUnknown*)

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!offers_downloads_ && (riid == ICoreWebView2_4::iid || riid == ICoreWebView2_14::iid)) {
      if (out != nullptr) *out = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(riid, out);
  }

 protected:
  // The earlier interfaces of the same object; a runtime from before downloads were reported
  // offers none of the later ones.
  void* find_more(REFIID riid) override {
    if (riid == ICoreWebView2::iid) return static_cast<ICoreWebView2*>(this);
    if (!offers_downloads_) return nullptr;
    if (riid == ICoreWebView2_2::iid) return static_cast<ICoreWebView2_2*>(this);
    if (riid == ICoreWebView2_3::iid) return static_cast<ICoreWebView2_3*>(this);
    if (riid == ICoreWebView2_4::iid) return static_cast<ICoreWebView2_4*>(this);
    return nullptr;
  }

 private:
  std::vector<std::string> registered_schemes_;
  ComPtr<Settings> settings_;
  std::wstring source_;
  std::vector<std::wstring> scripts_;
  // The ids of the scripts in force, in the order they came into force.
  std::vector<std::wstring> scripts_in_force_;
  UINT64 next_navigation_id_ = 0;
  std::vector<Registered<ICoreWebView2ContentLoadingEventHandler>> content_loading_handlers_;
  std::vector<Registered<ICoreWebView2NavigationCompletedEventHandler>> completed_handlers_;
  std::vector<Registered<ICoreWebView2ProcessFailedEventHandler>> process_failed_handlers_;
  std::vector<Registered<ICoreWebView2ServerCertificateErrorDetectedEventHandler>>
      certificate_handlers_;
  std::vector<Filter> filters_;
  std::int64_t next_token_ = 0;
  std::vector<Registered<ICoreWebView2NavigationStartingEventHandler>> navigation_handlers_;
  std::vector<Registered<ICoreWebView2WebMessageReceivedEventHandler>> message_handlers_;
  std::vector<Registered<ICoreWebView2NewWindowRequestedEventHandler>> new_window_handlers_;
  std::vector<Registered<ICoreWebView2WebResourceRequestedEventHandler>> resource_handlers_;
  std::vector<Registered<ICoreWebView2DownloadStartingEventHandler>> download_handlers_;
  std::vector<Registered<ICoreWebView2ScriptDialogOpeningEventHandler>> dialog_handlers_;
  std::vector<Registered<ICoreWebView2ContainsFullScreenElementChangedEventHandler>>
      full_screen_handlers_;
  bool contains_full_screen_element_ = false;
  bool offers_downloads_;
};

#undef STANDIN_ABSENT

// --- The controller ---------------------------------------------------------------------------

class Controller;
Controller* live_controller = nullptr;

class Controller final : public ComObject<ICoreWebView2Controller> {
 public:
  Controller(HWND parent, std::vector<std::string> registered_schemes)
      : parent_(parent), web_view_(make_com<WebView>(std::move(registered_schemes))) {
    live_controller = this;
  }
  ~Controller() override {
    if (live_controller == this) live_controller = nullptr;
  }
  HWND parent() const { return parent_; }
  WebView& web_view() { return *web_view_.get(); }

  // Plays a key pressed with `modifiers` held: the controller raises AcceleratorKeyPressed
  // whichever frame has the focus, and the runtime acts on the key unless a handler took it.
  // The modifiers are the UI thread's key state while the handlers run, as GetKeyState reads it.
  void play_key(UINT key, const json& modifiers, const std::string& frame) {
    BYTE saved[256] = {};
    GetKeyboardState(saved);
    BYTE held[256];
    std::copy(std::begin(saved), std::end(saved), std::begin(held));
    const auto hold = [&](int code, bool down) { held[code] = down ? 0x80 : 0; };
    hold(VK_CONTROL, modifiers.value("ctrl", false));
    hold(VK_SHIFT, modifiers.value("shift", false));
    hold(VK_MENU, modifiers.value("alt", false));
    SetKeyboardState(held);
    auto args = make_com<KeyArgs>(key);
    const auto handlers = std::vector(key_handlers_);
    for (const auto& handler : handlers) handler.handler->invoke(this, args.get());
    SetKeyboardState(saved);
    record({{"event", "accelerator_key"},
            {"key", key},
            {"modifiers", modifiers},
            {"frame", frame},
            {"handlers", handlers.size()},
            {"handled", args->handled},
            {"runtime_acts", !args->handled}});
  }

  HRESULT STDMETHODCALLTYPE get_is_visible(BOOL* out) override {
    if (out == nullptr) return E_POINTER;
    *out = visible_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_is_visible(BOOL visible) override {
    check_ui_thread("put_IsVisible");
    visible_ = visible != 0;
    record({{"call", "put_IsVisible"}, {"value", visible_}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_bounds(RECT* out) override {
    if (out == nullptr) return E_POINTER;
    *out = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_bounds(RECT bounds) override {
    check_ui_thread("put_Bounds");
    bounds_ = bounds;
    record({{"call", "put_Bounds"},
            {"left", bounds.left},
            {"top", bounds.top},
            {"right", bounds.right},
            {"bottom", bounds.bottom}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_zoom_factor(double*) override {
    return not_implemented("get_ZoomFactor");
  }
  HRESULT STDMETHODCALLTYPE put_zoom_factor(double) override {
    return not_implemented("put_ZoomFactor");
  }
  HRESULT STDMETHODCALLTYPE add_zoom_factor_changed(IUnknown*, EventToken*) override {
    return not_implemented("add_ZoomFactorChanged");
  }
  HRESULT STDMETHODCALLTYPE remove_zoom_factor_changed(EventToken) override {
    return not_implemented("remove_ZoomFactorChanged");
  }
  HRESULT STDMETHODCALLTYPE set_bounds_and_zoom_factor(RECT, double) override {
    return not_implemented("SetBoundsAndZoomFactor");
  }
  HRESULT STDMETHODCALLTYPE move_focus(MoveFocusReason reason) override {
    check_ui_thread("MoveFocus");
    record({{"call", "MoveFocus"}, {"reason", static_cast<int>(reason)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_move_focus_requested(IUnknown*, EventToken*) override {
    return not_implemented("add_MoveFocusRequested");
  }
  HRESULT STDMETHODCALLTYPE remove_move_focus_requested(EventToken) override {
    return not_implemented("remove_MoveFocusRequested");
  }
  HRESULT STDMETHODCALLTYPE add_got_focus(IUnknown*, EventToken*) override {
    return not_implemented("add_GotFocus");
  }
  HRESULT STDMETHODCALLTYPE remove_got_focus(EventToken) override {
    return not_implemented("remove_GotFocus");
  }
  HRESULT STDMETHODCALLTYPE add_lost_focus(IUnknown*, EventToken*) override {
    return not_implemented("add_LostFocus");
  }
  HRESULT STDMETHODCALLTYPE remove_lost_focus(EventToken) override {
    return not_implemented("remove_LostFocus");
  }
  HRESULT STDMETHODCALLTYPE add_accelerator_key_pressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventToken* token) override {
    return add_handler(key_handlers_, next_token_, handler, token, "add_AcceleratorKeyPressed");
  }
  HRESULT STDMETHODCALLTYPE remove_accelerator_key_pressed(EventToken token) override {
    return remove_handler(key_handlers_, token, "remove_AcceleratorKeyPressed");
  }
  HRESULT STDMETHODCALLTYPE get_parent_window(HWND* out) override {
    if (out == nullptr) return E_POINTER;
    *out = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_parent_window(HWND) override {
    return not_implemented("put_ParentWindow");
  }
  HRESULT STDMETHODCALLTYPE notify_parent_window_position_changed() override {
    check_ui_thread("NotifyParentWindowPositionChanged");
    RECT place{};
    GetWindowRect(parent_, &place);
    record(
        {{"call", "NotifyParentWindowPositionChanged"}, {"left", place.left}, {"top", place.top}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE close() override {
    check_ui_thread("Close");
    record({{"call", "Close"}});
    key_handlers_.clear();
    web_view_->close();
    if (live_controller == this) live_controller = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_core_web_view2(ICoreWebView2** out) override {
    return web_view_.copy_to(out);
  }

 private:
  HWND parent_;
  ComPtr<WebView> web_view_;
  std::int64_t next_token_ = 0;
  std::vector<Registered<ICoreWebView2AcceleratorKeyPressedEventHandler>> key_handlers_;
  bool visible_ = true;
  RECT bounds_{};
};

// --- The environment --------------------------------------------------------------------------

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  explicit Environment(std::vector<std::string> registered_schemes)
      : registered_schemes_(std::move(registered_schemes)) {}

  HRESULT STDMETHODCALLTYPE create_core_web_view2_controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    check_ui_thread("CreateCoreWebView2Controller");
    if (handler == nullptr) return E_INVALIDARG;
    wchar_t title[256] = {};
    GetWindowTextW(parent, title, 256);
    record({{"call", "CreateCoreWebView2Controller"},
            {"parent_window", reinterpret_cast<std::uintptr_t>(parent)},
            {"parent_title", utf8(title)},
            {"parent_is_window", IsWindow(parent) != 0}});
    auto done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    const auto schemes = registered_schemes_;
    post_to_ui([done, parent, schemes] {
      auto controller = make_com<Controller>(parent, schemes);
      done->invoke(S_OK, controller.get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  create_web_resource_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                               ICoreWebView2WebResourceResponse** out) override {
    check_ui_thread("CreateWebResourceResponse");
    if (out == nullptr) return E_POINTER;
    auto response = make_com<Response>(content, status, reason != nullptr ? reason : L"",
                                       headers != nullptr ? headers : L"");
    return response.copy_to(out);
  }
  HRESULT STDMETHODCALLTYPE get_browser_version_string(LPWSTR* out) override {
    return copy_out(L"0.0.0.0 stand-in", out);
  }
  HRESULT STDMETHODCALLTYPE add_new_browser_version_available(IUnknown*, EventToken*) override {
    return not_implemented("add_NewBrowserVersionAvailable");
  }
  HRESULT STDMETHODCALLTYPE remove_new_browser_version_available(EventToken) override {
    return not_implemented("remove_NewBrowserVersionAvailable");
  }

 private:
  std::vector<std::string> registered_schemes_;
};

std::string text_of(HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
                    ICoreWebView2EnvironmentOptions* options) {
  CoTaskString value;
  if (FAILED((options->*getter)(value.out()))) return "<failed>";
  return utf8(value.view());
}

// What the options object says, custom scheme registrations included; fills `schemes` with
// the registered scheme names.
json describe_options(ICoreWebView2EnvironmentOptions* options, std::vector<std::string>& schemes) {
  if (options == nullptr) return nullptr;
  json described = {
      {"additional_browser_arguments",
       text_of(&ICoreWebView2EnvironmentOptions::get_additional_browser_arguments, options)},
      {"language", text_of(&ICoreWebView2EnvironmentOptions::get_language, options)},
      {"target_compatible_browser_version",
       text_of(&ICoreWebView2EnvironmentOptions::get_target_compatible_browser_version, options)}};
  auto with_schemes = ComPtr<ICoreWebView2EnvironmentOptions>::share(options)
                          .query<ICoreWebView2EnvironmentOptions4>();
  json registrations = json::array();
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** list = nullptr;
  if (with_schemes && SUCCEEDED(with_schemes->get_custom_scheme_registrations(&count, &list))) {
    for (UINT32 i = 0; i < count; ++i) {
      auto registration = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(list[i]);
      CoTaskString name;
      BOOL secure = FALSE;
      BOOL authority = FALSE;
      registration->get_scheme_name(name.out());
      registration->get_treat_as_secure(&secure);
      registration->get_has_authority_component(&authority);
      UINT32 origin_count = 0;
      LPWSTR* origins = nullptr;
      json allowed = json::array();
      if (SUCCEEDED(registration->get_allowed_origins(&origin_count, &origins))) {
        for (UINT32 o = 0; o < origin_count; ++o) {
          allowed.push_back(utf8(origins[o]));
          CoTaskMemFree(origins[o]);
        }
        CoTaskMemFree(origins);
      }
      schemes.push_back(utf8(name.view()));
      registrations.push_back({{"scheme", utf8(name.view())},
                               {"treat_as_secure", secure != 0},
                               {"has_authority_component", authority != 0},
                               {"allowed_origins", allowed}});
    }
    CoTaskMemFree(list);
  }
  described["custom_schemes"] = registrations;
  described["offers_custom_schemes"] = static_cast<bool>(with_schemes);
  return described;
}

std::string apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
      return "sta";
    case APTTYPE_MTA:
      return "mta";
    default:
      return "other";
  }
}

std::string environment_variable(const wchar_t* name) {
  wchar_t buffer[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
  return length > 0 && length < 4096 ? utf8(std::wstring_view(buffer, length)) : std::string();
}

}  // namespace

namespace {

// One command of the test's; "together" is played by play() and does not nest.
void play_one(const json& command) {
  const std::string kind = command.value("play", "");
  if (kind == "mark") {
    record({{"event", "mark"}, {"name", command.value("name", "")}});
    return;
  }
  if (kind == "network") {
    unreachable_status = command.value("reachable", true)
                             ? WebErrorStatus::unknown
                             : static_cast<WebErrorStatus>(command.value("status", 12));
    record({{"event", "network"}, {"unreachable_status", static_cast<int>(unreachable_status)}});
    return;
  }
  if (kind == "network_change") {
    record({{"event", "network_change"}, {"reported", play_network_change()}});
    return;
  }
  if (live_controller == nullptr) {
    record({{"event", "not_played"}, {"command", command}, {"reason", "no web view"}});
    return;
  }
  WebView& view = live_controller->web_view();
  const HWND parent = live_controller->parent();
  if (kind == "message") {
    view.play_message(wide(command.value("source", "")), command.value("message", json()),
                      command.value("frame", "top"));
  } else if (kind == "navigate") {
    NavigationPlay how;
    how.kind = command.value("kind", "") == "reload" ? NavigationKind::reload
                                                     : NavigationKind::new_document;
    how.failure = static_cast<WebErrorStatus>(command.value("fail", 0));
    how.no_document = !command.value("document", true);
    view.play_navigation_from(wide(command.value("from", "")), wide(command.value("uri", "")),
                              command.value("user_initiated", false), how);
  } else if (kind == "certificate_error") {
    NavigationPlay how;
    how.failure = static_cast<WebErrorStatus>(command.value("status", 5));
    how.certificate_error = true;
    view.play_navigation_from(L"", wide(command.value("uri", "")), false, how);
  } else if (kind == "process_failed") {
    view.play_process_failed(static_cast<ProcessFailedKind>(command.value("kind", 1)));
  } else if (kind == "resource") {
    json entry = view.play_resource(wide(command.value("uri", "")),
                                    static_cast<WebResourceContext>(command.value("context", 0)));
    entry["event"] = "resource";
    record(entry);
  } else if (kind == "new_window") {
    view.play_new_window(wide(command.value("uri", "")), command.value("user_initiated", true));
  } else if (kind == "download") {
    view.play_download(wide(command.value("uri", "")), wide(command.value("result_file_path", "")));
  } else if (kind == "script_dialog") {
    view.play_script_dialog(wide(command.value("uri", "")), command.value("kind", "alert"),
                            wide(command.value("message", "")),
                            wide(command.value("default_text", "")));
  } else if (kind == "full_screen") {
    view.play_full_screen(command.value("enter", true), parent);
  } else if (kind == "window") {
    json entry = describe_window(parent);
    entry["event"] = "window";
    record(entry);
  } else if (kind == "key") {
    live_controller->play_key(command.value("key", 0u),
                              {{"ctrl", command.value("ctrl", false)},
                               {"shift", command.value("shift", false)},
                               {"alt", command.value("alt", false)}},
                              command.value("frame", "top"));
  } else if (kind == "move") {
    const int x = command.value("x", 0);
    const int y = command.value("y", 0);
    RECT before{};
    GetWindowRect(parent, &before);
    record({{"event", "move"}, {"x", x}, {"y", y}, {"from", {before.left, before.top}}});
    SetWindowPos(parent, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (kind == "show_cycle") {
    record({{"event", "show_cycle"}});
    ShowWindow(parent, SW_HIDE);
    ShowWindow(parent, SW_SHOW);
  } else if (kind == "size_limits") {
    // What the window declares to the system's interactive resizing, with the frame around its
    // client area, so that a test can tell the client area's limits.
    MINMAXINFO limits{};
    SendMessageW(parent, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT outer{};
    RECT client{};
    GetWindowRect(parent, &outer);
    GetClientRect(parent, &client);
    record({{"event", "size_limits"},
            {"min_track", {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}},
            {"frame",
             {(outer.right - outer.left) - (client.right - client.left),
              (outer.bottom - outer.top) - (client.bottom - client.top)}}});
  } else if (kind == "dpi_changed") {
    const UINT dpi = command.value("dpi", 96u);
    RECT rect{};
    GetWindowRect(parent, &rect);
    record({{"event", "dpi_changed"}, {"dpi", dpi}});
    SendMessageW(parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
  } else {
    record({{"event", "bad_command"}, {"command", command}});
  }
}

}  // namespace

void play(const json& command) {
  if (command.value("play", "") != "together") return play_one(command);
  // One turn of the UI thread for all of them: whatever the client posts to its own queue
  // meanwhile runs only after the last.
  const json parts = command.value("commands", json::array());
  record({{"event", "together"}, {"count", parts.size()}});
  for (const auto& part : parts) play_one(part);
}

}  // namespace corvina::standin

// The loader's documented export, under its documented name, of the type the client calls.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(  // NOLINT(readability-identifier-naming)
        PCWSTR browser_executable_folder, PCWSTR user_data_folder,
        ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
static_assert(std::is_same_v<decltype(&CreateCoreWebView2EnvironmentWithOptions),
                             CreateEnvironmentWithOptions>);

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(  // NOLINT(readability-identifier-naming)
        PCWSTR browser_executable_folder, PCWSTR user_data_folder,
        ICoreWebView2EnvironmentOptions* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace corvina::standin;
  std::vector<std::string> schemes;
  const std::string runtime = environment_variable(L"CORVINA_STANDIN_RUNTIME");
  const std::string thread_apartment = apartment();
  json entry = {
      {"call", "CreateCoreWebView2EnvironmentWithOptions"},
      {"browser_executable_folder",
       browser_executable_folder != nullptr ? json(utf8(browser_executable_folder)) : json()},
      {"user_data_folder", user_data_folder != nullptr ? json(utf8(user_data_folder)) : json()},
      {"options", describe_options(options, schemes)},
      {"environment_variable", environment_variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS")},
      {"apartment", thread_apartment}};
  record(entry);
  if (handler == nullptr) return E_INVALIDARG;
  // As documented: the runtime needs a single-threaded apartment, and a machine without the
  // runtime fails with ERROR_FILE_NOT_FOUND.
  if (thread_apartment == "none") return CO_E_NOTINITIALIZED;
  if (thread_apartment == "mta") return RPC_E_CHANGED_MODE;
  if (runtime == "absent") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

  start_ui(GetCurrentThreadId());
  auto done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  if (runtime == "fails_to_start") {
    // The request is accepted, and the runtime reports later that it could not start, as when
    // another process holds the user data folder.
    post_to_ui([done] { done->invoke(E_ACCESSDENIED, nullptr); });
    return S_OK;
  }
  post_to_ui([done, schemes] {
    auto environment = make_com<Environment>(schemes);
    done->invoke(S_OK, environment.get());
  });
  return S_OK;
}

// The C run-time's start-up of the library calls it by this name.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);  // NOLINT(readability-identifier-naming)

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {  // NOLINT(readability-identifier-naming)
  // The program's own calls are recorded from the moment it loads the loader, before it creates
  // its window.
  if (reason == DLL_PROCESS_ATTACH) corvina::standin::record_window_calls();
  return TRUE;
}
