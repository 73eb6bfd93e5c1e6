// Small COM helpers: an owning interface pointer, an owning CoTaskMem string, a reference-counted
// base for objects we implement, and callback objects made from lambdas.
#pragma once

#include <objbase.h>
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/shared_handle.h"
#include "common/unique_handle.h"

namespace corvina::webview2 {

// Reference counting of every COM interface.
template <class T>
struct ComTraits {
  using Handle = T*;
  static constexpr Handle invalid() { return nullptr; }
  static void add_ref(Handle ptr) { ptr->AddRef(); }
  static void release(Handle ptr) { ptr->Release(); }
};

// Holds one reference to a COM interface (common/shared_handle.h); copies own one each.
template <class T>
class ComPtr : public SharedHandle<ComTraits<T>> {
  using Base = SharedHandle<ComTraits<T>>;

 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}

  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* ptr) { return ComPtr(Base::adopt(ptr)); }
  // Adds a reference of its own, for a pointer borrowed from a caller.
  static ComPtr share(T* ptr) { return ComPtr(Base::share(ptr)); }

  T* operator->() const { return this->get(); }
  // Hands a new reference out through the out-parameter of a COM getter, as `U` (an interface
  // that T implements).
  template <class U>
  HRESULT copy_to(U** out) const {
    if (out == nullptr) return E_POINTER;
    *out = this->get();
    if (*out != nullptr) (*out)->AddRef();
    return S_OK;
  }

  // Another interface of the same object, or null when it offers none by that ID.
  template <class U>
  ComPtr<U> query() const {
    ComPtr<U> other;
    if (this->valid()) this->get()->QueryInterface(U::iid, reinterpret_cast<void**>(other.out()));
    return other;
  }

 private:
  explicit ComPtr(Base owner) : Base(std::move(owner)) {}
};

// A string allocated with CoTaskMemAlloc, as COM methods hand out.
struct CoTaskTextTraits {
  using Handle = LPWSTR;
  static constexpr Handle invalid() { return nullptr; }
  static void release(Handle text) { CoTaskMemFree(text); }
};

// A string the other side allocated with CoTaskMemAlloc; freed when this goes.
class CoTaskString : public UniqueHandle<CoTaskTextTraits> {
 public:
  std::wstring_view view() const {
    return valid() ? std::wstring_view(get()) : std::wstring_view();
  }
};

// A copy of `text` allocated with CoTaskMemAlloc, as out-strings of COM methods are; the caller
// frees it. Null when memory runs out.
inline LPWSTR co_task_copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

// Hands `text` out through an out-string of a COM method the caller frees with CoTaskMemFree.
inline HRESULT copy_out(std::wstring_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = co_task_copy(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Hands `value` out through the out-parameter of a COM property getter.
template <class T>
HRESULT value_out(std::type_identity_t<T> value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// Reference counting and QueryInterface for an object implementing `Interfaces`. Objects start
// with one reference, which make_com hands to its caller.
// Its own destructor is virtual; the interfaces' destructors are not, as COM has them (see
// webview2_api.h), and only Release deletes the object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = find(riid);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;
  // Further interface IDs an object answers to, such as the base of an interface it implements.
  virtual void* find_more(REFIID) { return nullptr; }

 private:
  void* find(REFIID riid) {
    void* found = nullptr;
    const auto match = [&]<class Interface>() {
      if (found == nullptr && riid == Interface::iid) found = static_cast<Interface*>(this);
    };
    (match.template operator()<Interfaces>(), ...);
    if (found == nullptr && riid == IID_IUnknown) found = first();
    return found != nullptr ? found : find_more(riid);
  }
  IUnknown* first() {
    return static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this);
  }

  std::atomic<ULONG> references_{1};
};
#pragma GCC diagnostic pop

template <class T, class... Args>
ComPtr<T> make_com(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

namespace detail {
template <class Method>
struct InvokeTraits;
template <class Handler, class... Args>
struct InvokeTraits<HRESULT (Handler::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
  class Object final : public ComObject<Handler> {
   public:
    explicit Object(Function function) : function_(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE invoke(Args... args) override { return function_(args...); }

   private:
    Function function_;
  };
};
}  // namespace detail

// A handler object of interface `Handler` whose invoke() calls `function`.
template <class Handler, class Function>
ComPtr<Handler> make_callback(Function function) {
  using Traits = detail::InvokeTraits<decltype(&Handler::invoke)>;
  return ComPtr<Handler>::adopt(new typename Traits::Object(std::move(function)));
}

}  // namespace corvina::webview2
