#include "engines/webview2/environment_options.h"

#include <utility>

namespace corvina::webview2 {
namespace {

class Registration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
 public:
  explicit Registration(SchemeRegistration value) : value_(std::move(value)) {}

  HRESULT STDMETHODCALLTYPE get_scheme_name(LPWSTR* out) override {
    return copy_out(value_.scheme, out);
  }
  HRESULT STDMETHODCALLTYPE get_treat_as_secure(BOOL* out) override {
    return value_out(value_.treat_as_secure, out);
  }
  HRESULT STDMETHODCALLTYPE put_treat_as_secure(BOOL value) override {
    value_.treat_as_secure = value != 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_allowed_origins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    if (value_.allowed_origins.empty()) return S_OK;
    auto* list =
        static_cast<LPWSTR*>(CoTaskMemAlloc(value_.allowed_origins.size() * sizeof(LPWSTR)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < value_.allowed_origins.size(); ++i) {
      list[i] = co_task_copy(value_.allowed_origins[i]);
      if (list[i] == nullptr) {
        for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(list[j]);
        CoTaskMemFree(list);
        return E_OUTOFMEMORY;
      }
    }
    *count = static_cast<UINT32>(value_.allowed_origins.size());
    *origins = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE set_allowed_origins(UINT32 count, LPCWSTR* origins) override {
    if (count > 0 && origins == nullptr) return E_INVALIDARG;
    value_.allowed_origins.assign(origins, origins + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_has_authority_component(BOOL* out) override {
    return value_out(value_.has_authority_component, out);
  }
  HRESULT STDMETHODCALLTYPE put_has_authority_component(BOOL value) override {
    value_.has_authority_component = value != 0;
    return S_OK;
  }

 private:
  SchemeRegistration value_;
};

class Options final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
 public:
  Options(std::wstring arguments, std::vector<SchemeRegistration> schemes)
      : arguments_(std::move(arguments)) {
    for (auto& scheme : schemes) {
      registrations_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
          new Registration(std::move(scheme))));
    }
  }

  HRESULT STDMETHODCALLTYPE get_additional_browser_arguments(LPWSTR* out) override {
    return copy_out(arguments_, out);
  }
  HRESULT STDMETHODCALLTYPE put_additional_browser_arguments(LPCWSTR value) override {
    arguments_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_language(LPWSTR* out) override { return copy_out(language_, out); }
  HRESULT STDMETHODCALLTYPE put_language(LPCWSTR value) override {
    language_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_target_compatible_browser_version(LPWSTR* out) override {
    return copy_out(target_version_, out);
  }
  HRESULT STDMETHODCALLTYPE put_target_compatible_browser_version(LPCWSTR value) override {
    target_version_ = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_allow_single_sign_on_using_os_primary_account(BOOL* allow) override {
    return value_out(single_sign_on_, allow);
  }
  HRESULT STDMETHODCALLTYPE put_allow_single_sign_on_using_os_primary_account(BOOL allow) override {
    single_sign_on_ = allow != 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_custom_scheme_registrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** out) override {
    if (count == nullptr || out == nullptr) return E_POINTER;
    *count = 0;
    *out = nullptr;
    if (registrations_.empty()) return S_OK;
    // The caller frees an array of interface pointers: the size of a pointer is meant.
    auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
        // NOLINTNEXTLINE(bugprone-sizeof-expression)
        CoTaskMemAlloc(registrations_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
    if (list == nullptr) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < registrations_.size(); ++i) {
      list[i] = registrations_[i].get();
      list[i]->AddRef();
    }
    *count = static_cast<UINT32>(registrations_.size());
    *out = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE set_custom_scheme_registrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** list) override {
    if (count > 0 && list == nullptr) return E_INVALIDARG;
    registrations_.clear();
    for (UINT32 i = 0; i < count; ++i) {
      registrations_.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::share(list[i]));
    }
    return S_OK;
  }

 private:
  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = minimum_runtime_version;
  bool single_sign_on_ = false;
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> registrations_;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(
    std::wstring additional_browser_arguments, std::vector<SchemeRegistration> schemes) {
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
      new Options(std::move(additional_browser_arguments), std::move(schemes)));
}

}  // namespace corvina::webview2
