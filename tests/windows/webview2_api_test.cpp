// Pins every WebView2 method that the client or its stand-in calls or implements to its slot in
// the interface's table of function pointers, as Microsoft's documentation orders the members.
// A method declared in the wrong place would call a different function of the real runtime; this
// table catches that without a runtime. Slots 0 to 2 are IUnknown's.
#include "engines/webview2/webview2_api.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvina::webview2 {
namespace {

// Must be greater than any slot a case can reach. The highest expected one is 107, which leaves
// entries 108 to 119 to catch a declaration that has slipped a few places down. A method declared
// at slot 120 or later would read past the end of the table, so raise this number before adding
// such a case.
constexpr std::size_t slot_count = 120;
// The largest std::size_t, which no entry of the table can record. A case whose call never goes
// through the table, for instance because the method is not virtual, keeps this value and fails
// its comparison instead of passing by chance.
constexpr std::size_t not_called = ~std::size_t{0};

// An object laid out like a COM object whose every slot records its own number. Calling a
// declared method on it reveals which slot the declaration reaches.
struct SlotProbe {
  // Must stay the first member. A virtual call reads the table pointer from the start of the
  // object, and the probe has no virtual functions of its own that would put another pointer
  // there.
  const void* const* table;
  // Lies behind the table pointer, where a call through an interface never looks, so the probe can
  // carry its result without disturbing the COM layout.
  std::size_t called = not_called;
};

// Extra arguments of the real signatures are ignored: the callers clean up the stack on x64.
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE record_slot(SlotProbe* self) {
  // The number is part of the function's type parameters because a called function cannot tell
  // which table entry led to it. Each instantiation therefore stands for exactly one slot. It
  // touches nothing but the probe, so the cases may pass null for pointers that a real method
  // would write through.
  self->called = Slot;
  // The same result for every slot. The calls in the cases drop it, so what counts is the number
  // left in the probe.
  return S_OK;
}

// The index sequence supplies both the length of the array and its contents. For the indices 0, 1,
// 2 the pack expands to the addresses of record_slot<0>, record_slot<1> and record_slot<2>, in
// that order, so entry n always records n.
template <std::size_t... Slots>
constexpr std::array<const void*, sizeof...(Slots)> make_table(std::index_sequence<Slots...>) {
  // The functions are stored as plain addresses, since a table of function pointers has no common
  // type in the real interfaces either. The caller's declaration decides which signature is used
  // for the call.
  return {reinterpret_cast<const void*>(&record_slot<Slots>)...};
}

// Shared by all probes and never written to; whatever a call records goes into the probe it was
// made on. It lives at namespace scope, so the pointer that a probe takes from it stays valid for
// the whole run.
const std::array<const void*, slot_count> probe_table =
    make_table(std::make_index_sequence<slot_count>());

// Turns "where is this method declared" into a number. The compiler translates a virtual call into
// "take the table pointer, load entry n, call it with the object as first argument", with n fixed
// by the order of the declarations, inherited ones first. With put_bounds declared in its
// documented place, the call loads entry 6, record_slot<6> runs, and 6 comes back.
template <class Interface>
std::size_t slot_of(const std::function<void(Interface*)>& call) {
  // A new probe for each call, so no result is left over from an earlier case. Only the table is
  // given; `called` keeps its initial not_called.
  SlotProbe probe{probe_table.data()};
  // There is no real Interface object behind this pointer. That works because the interface
  // contributes nothing but its table: the call hands the same address back to record_slot, which
  // sees it as the probe again. An interface with data members or non-virtual methods that read
  // them could not be probed this way.
  call(reinterpret_cast<Interface*>(&probe));
  // Holds the last slot reached. A case should therefore make exactly one method call; with two,
  // the first would be overwritten and go unchecked.
  return probe.called;
}

// Does not mention the interface's type, so cases for many unrelated interfaces fit into one
// vector and one loop can check them all.
struct SlotCase {
  // Appears in the failure message and takes no part in the check. It uses the documented
  // spelling, put_Bounds where the declaration says put_bounds, so that a failure can be looked up
  // directly.
  std::string documented_name;
  // Written by hand from the documentation. Deriving it from the declarations would make the test
  // compare them with themselves, and a misplaced method would pass.
  std::size_t slot;
  // Makes the call when it is invoked, not when the case is built, so building the list calls
  // nothing and each case runs within the test that reports it.
  std::function<std::size_t()> reached;
};

// Wraps a call on one interface into a SlotCase. The interface has to be named at each use: a
// lambda taking `auto*` does not reveal a type, so it cannot be deduced from the argument. Once it
// is named, the std::function parameter fixes what `auto*` stands for, and a method that the
// interface does not have fails to compile.
template <class Interface>
SlotCase slot(std::string name, std::size_t documented_slot, std::function<void(Interface*)> call) {
  // Captures `call` by value because the parameter is gone when this function returns, while the
  // case is run later. This lambda is also where the interface's type disappears from view: from
  // outside it takes nothing and returns a number.
  return {std::move(name), documented_slot, [call] { return slot_of<Interface>(call); }};
}

// One case for each pinned method; a method newly used or implemented by the client needs its own
// entry here. The cases do not depend on each other, so their order is free. Numbers count from
// the start of the whole table, inherited methods included: ICoreWebView2Settings ends with slot
// 20, so ICoreWebView2Settings2 goes on with 21 and 22. An interface that derives directly from
// IUnknown starts at 3, as the handlers' Invoke does. ICoreWebView2EnvironmentOptions4 also starts
// at 3, because it does not extend ICoreWebView2EnvironmentOptions.
std::vector<SlotCase> slot_cases() {
  // An empty rectangle will do, as record_slot never looks at its arguments. The put_Bounds case
  // captures it by copy because its lambda runs after this function has returned; a reference
  // would dangle by then.
  const RECT bounds{};
  // The vector copies its elements out of this braced list, so SlotCase has to stay copyable; a
  // move-only member would stop this from compiling. Where a property is pinned by its setter
  // alone, the number still accounts for the getter before it: put_IsScriptEnabled is 4 because
  // its getter has 3. Leaving such a getter out of the declaration would move the setter and
  // everything after it up by one, which the later cases of that interface would show as well.
  return {
      slot<ICoreWebView2Environment>(
          "ICoreWebView2Environment::CreateCoreWebView2Controller", 3,
          [](auto* e) { e->create_core_web_view2_controller(nullptr, nullptr); }),
      slot<ICoreWebView2Environment>(
          "ICoreWebView2Environment::CreateWebResourceResponse", 4,
          [](auto* e) { e->create_web_resource_response(nullptr, 0, nullptr, nullptr, nullptr); }),

      slot<ICoreWebView2Controller>("ICoreWebView2Controller::put_IsVisible", 4,
                                    [](auto* c) { c->put_is_visible(TRUE); }),
      slot<ICoreWebView2Controller>("ICoreWebView2Controller::put_Bounds", 6,
                                    [bounds](auto* c) { c->put_bounds(bounds); }),
      slot<ICoreWebView2Controller>("ICoreWebView2Controller::MoveFocus", 12,
                                    [](auto* c) { c->move_focus(MoveFocusReason::programmatic); }),
      slot<ICoreWebView2Controller>(
          "ICoreWebView2Controller::add_AcceleratorKeyPressed", 19,
          [](auto* c) { c->add_accelerator_key_pressed(nullptr, nullptr); }),
      slot<ICoreWebView2Controller>(
          "ICoreWebView2Controller::remove_AcceleratorKeyPressed", 20,
          [](auto* c) { c->remove_accelerator_key_pressed(EventToken{}); }),
      slot<ICoreWebView2Controller>("ICoreWebView2Controller::NotifyParentWindowPositionChanged",
                                    23,
                                    [](auto* c) { c->notify_parent_window_position_changed(); }),
      slot<ICoreWebView2Controller>("ICoreWebView2Controller::get_ParentWindow", 21,
                                    [](auto* c) { c->get_parent_window(nullptr); }),
      slot<ICoreWebView2Controller>("ICoreWebView2Controller::Close", 24,
                                    [](auto* c) { c->close(); }),
      slot<ICoreWebView2Controller>("ICoreWebView2Controller::get_CoreWebView2", 25,
                                    [](auto* c) { c->get_core_web_view2(nullptr); }),

      slot<ICoreWebView2>("ICoreWebView2::get_Settings", 3,
                          [](auto* w) { w->get_settings(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::get_Source", 4, [](auto* w) { w->get_source(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::Navigate", 5, [](auto* w) { w->navigate(nullptr); }),
      slot<ICoreWebView2>(
          "ICoreWebView2::AddScriptToExecuteOnDocumentCreated", 27,
          [](auto* w) { w->add_script_to_execute_on_document_created(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::add_NavigationStarting", 7,
                          [](auto* w) { w->add_navigation_starting(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_NavigationStarting", 8,
                          [](auto* w) { w->remove_navigation_starting(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::add_ScriptDialogOpening", 21,
                          [](auto* w) { w->add_script_dialog_opening(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_ScriptDialogOpening", 22,
                          [](auto* w) { w->remove_script_dialog_opening(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::ExecuteScript", 29,
                          [](auto* w) { w->execute_script(nullptr, nullptr); }),
      slot<ICoreWebView2>(
          "ICoreWebView2::add_ContainsFullScreenElementChanged", 52,
          [](auto* w) { w->add_contains_full_screen_element_changed(nullptr, nullptr); }),
      slot<ICoreWebView2>(
          "ICoreWebView2::remove_ContainsFullScreenElementChanged", 53,
          [](auto* w) { w->remove_contains_full_screen_element_changed(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::get_ContainsFullScreenElement", 54,
                          [](auto* w) { w->get_contains_full_screen_element(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::PostWebMessageAsJson", 32,
                          [](auto* w) { w->post_web_message_as_json(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::PostWebMessageAsString", 33,
                          [](auto* w) { w->post_web_message_as_string(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::add_WebMessageReceived", 34,
                          [](auto* w) { w->add_web_message_received(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_WebMessageReceived", 35,
                          [](auto* w) { w->remove_web_message_received(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::add_NewWindowRequested", 44,
                          [](auto* w) { w->add_new_window_requested(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_NewWindowRequested", 45,
                          [](auto* w) { w->remove_new_window_requested(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::add_WebResourceRequested", 55,
                          [](auto* w) { w->add_web_resource_requested(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_WebResourceRequested", 56,
                          [](auto* w) { w->remove_web_resource_requested(EventToken{}); }),
      slot<ICoreWebView2>(
          "ICoreWebView2::AddWebResourceRequestedFilter", 57,
          [](auto* w) { w->add_web_resource_requested_filter(nullptr, WebResourceContext::all); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_WindowCloseRequested", 60,
                          [](auto* w) { w->remove_window_close_requested(EventToken{}); }),

      slot<ICoreWebView2>("ICoreWebView2::NavigateToString", 6,
                          [](auto* w) { w->navigate_to_string(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::add_ContentLoading", 9,
                          [](auto* w) { w->add_content_loading(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_ContentLoading", 10,
                          [](auto* w) { w->remove_content_loading(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::add_NavigationCompleted", 15,
                          [](auto* w) { w->add_navigation_completed(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_NavigationCompleted", 16,
                          [](auto* w) { w->remove_navigation_completed(EventToken{}); }),
      slot<ICoreWebView2>("ICoreWebView2::add_ProcessFailed", 25,
                          [](auto* w) { w->add_process_failed(nullptr, nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::remove_ProcessFailed", 26,
                          [](auto* w) { w->remove_process_failed(EventToken{}); }),
      slot<ICoreWebView2>(
          "ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated", 28,
          [](auto* w) { w->remove_script_to_execute_on_document_created(nullptr); }),
      slot<ICoreWebView2>("ICoreWebView2::ExecuteScript", 29,
                          [](auto* w) { w->execute_script(nullptr, nullptr); }),
      slot<ICoreWebView2_14>(
          "ICoreWebView2_14::add_ServerCertificateErrorDetected", 106,
          [](auto* w) { w->add_server_certificate_error_detected(nullptr, nullptr); }),
      slot<ICoreWebView2_14>(
          "ICoreWebView2_14::remove_ServerCertificateErrorDetected", 107,
          [](auto* w) { w->remove_server_certificate_error_detected(EventToken{}); }),

      slot<ICoreWebView2NavigationStartingEventArgs>(
          "ICoreWebView2NavigationStartingEventArgs::get_IsRedirected", 5,
          [](auto* a) { a->get_is_redirected(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "ICoreWebView2NavigationStartingEventArgs::get_NavigationId", 9,
          [](auto* a) { a->get_navigation_id(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs3>(
          "ICoreWebView2NavigationStartingEventArgs3::get_NavigationKind", 12,
          [](auto* a) { a->get_navigation_kind(nullptr); }),
      slot<ICoreWebView2ContentLoadingEventArgs>(
          "ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage", 3,
          [](auto* a) { a->get_is_error_page(nullptr); }),
      slot<ICoreWebView2ContentLoadingEventArgs>(
          "ICoreWebView2ContentLoadingEventArgs::get_NavigationId", 4,
          [](auto* a) { a->get_navigation_id(nullptr); }),
      slot<ICoreWebView2NavigationCompletedEventArgs>(
          "ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess", 3,
          [](auto* a) { a->get_is_success(nullptr); }),
      slot<ICoreWebView2NavigationCompletedEventArgs>(
          "ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus", 4,
          [](auto* a) { a->get_web_error_status(nullptr); }),
      slot<ICoreWebView2NavigationCompletedEventArgs>(
          "ICoreWebView2NavigationCompletedEventArgs::get_NavigationId", 5,
          [](auto* a) { a->get_navigation_id(nullptr); }),
      slot<ICoreWebView2ProcessFailedEventArgs>(
          "ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind", 3,
          [](auto* a) { a->get_process_failed_kind(nullptr); }),
      slot<ICoreWebView2ServerCertificateErrorDetectedEventArgs>(
          "ICoreWebView2ServerCertificateErrorDetectedEventArgs::put_Action", 7,
          [](auto* a) { a->put_action(ServerCertificateErrorAction::cancel); }),

      slot<ICoreWebView2_4>("ICoreWebView2_4::add_DownloadStarting", 75,
                            [](auto* w) { w->add_download_starting(nullptr, nullptr); }),
      slot<ICoreWebView2_4>("ICoreWebView2_4::remove_DownloadStarting", 76,
                            [](auto* w) { w->remove_download_starting(EventToken{}); }),

      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_IsScriptEnabled", 4,
                                  [](auto* s) { s->put_is_script_enabled(TRUE); }),
      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_IsWebMessageEnabled", 6,
                                  [](auto* s) { s->put_is_web_message_enabled(TRUE); }),
      slot<ICoreWebView2Settings>(
          "ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled", 8,
          [](auto* s) { s->put_are_default_script_dialogs_enabled(FALSE); }),
      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_AreDevToolsEnabled", 12,
                                  [](auto* s) { s->put_are_dev_tools_enabled(FALSE); }),
      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_AreDefaultContextMenusEnabled", 14,
                                  [](auto* s) { s->put_are_default_context_menus_enabled(FALSE); }),
      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_AreHostObjectsAllowed", 16,
                                  [](auto* s) { s->put_are_host_objects_allowed(FALSE); }),
      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled", 20,
                                  [](auto* s) { s->put_is_built_in_error_page_enabled(TRUE); }),
      slot<ICoreWebView2Settings2>("ICoreWebView2Settings2::get_UserAgent", 21,
                                   [](auto* s) { s->get_user_agent(nullptr); }),
      slot<ICoreWebView2Settings2>("ICoreWebView2Settings2::put_UserAgent", 22,
                                   [](auto* s) { s->put_user_agent(nullptr); }),
      slot<ICoreWebView2Settings>("ICoreWebView2Settings::put_IsZoomControlEnabled", 18,
                                  [](auto* s) { s->put_is_zoom_control_enabled(FALSE); }),
      slot<ICoreWebView2Settings3>(
          "ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled", 24,
          [](auto* s) { s->put_are_browser_accelerator_keys_enabled(TRUE); }),
      slot<ICoreWebView2Settings4>("ICoreWebView2Settings4::put_IsGeneralAutofillEnabled", 28,
                                   [](auto* s) { s->put_is_general_autofill_enabled(TRUE); }),
      slot<ICoreWebView2Settings5>("ICoreWebView2Settings5::put_IsPinchZoomEnabled", 30,
                                   [](auto* s) { s->put_is_pinch_zoom_enabled(FALSE); }),
      slot<ICoreWebView2Settings6>("ICoreWebView2Settings6::put_IsSwipeNavigationEnabled", 32,
                                   [](auto* s) { s->put_is_swipe_navigation_enabled(TRUE); }),
      slot<ICoreWebView2Settings7>("ICoreWebView2Settings7::get_HiddenPdfToolbarItems", 33,
                                   [](auto* s) { s->get_hidden_pdf_toolbar_items(nullptr); }),
      slot<ICoreWebView2Settings7>(
          "ICoreWebView2Settings7::put_HiddenPdfToolbarItems", 34,
          [](auto* s) { s->put_hidden_pdf_toolbar_items(pdf_toolbar_print); }),

      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::get_Uri", 3,
          [](auto* a) { a->get_uri(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::get_Kind", 4,
          [](auto* a) { a->get_kind(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::get_Message", 5,
          [](auto* a) { a->get_message(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::Accept", 6, [](auto* a) { a->accept(); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::get_DefaultText", 7,
          [](auto* a) { a->get_default_text(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::get_ResultText", 8,
          [](auto* a) { a->get_result_text(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::put_ResultText", 9,
          [](auto* a) { a->put_result_text(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventArgs>(
          "ICoreWebView2ScriptDialogOpeningEventArgs::GetDeferral", 10,
          [](auto* a) { a->get_deferral(nullptr); }),
      slot<ICoreWebView2ScriptDialogOpeningEventHandler>(
          "ICoreWebView2ScriptDialogOpeningEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),

      slot<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
          "ICoreWebView2ContainsFullScreenElementChangedEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),
      slot<ICoreWebView2ExecuteScriptCompletedHandler>(
          "ICoreWebView2ExecuteScriptCompletedHandler::Invoke", 3,
          [](auto* h) { h->invoke(S_OK, nullptr); }),

      slot<ICoreWebView2EnvironmentOptions>(
          "ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments", 3,
          [](auto* o) { o->get_additional_browser_arguments(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments", 4,
          [](auto* o) { o->put_additional_browser_arguments(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>("ICoreWebView2EnvironmentOptions::get_Language", 5,
                                            [](auto* o) { o->get_language(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion", 7,
          [](auto* o) { o->get_target_compatible_browser_version(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount", 9,
          [](auto* o) { o->get_allow_single_sign_on_using_os_primary_account(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount", 10,
          [](auto* o) { o->put_allow_single_sign_on_using_os_primary_account(FALSE); }),
      slot<ICoreWebView2EnvironmentOptions4>(
          "ICoreWebView2EnvironmentOptions4::GetCustomSchemeRegistrations", 3,
          [](auto* o) { o->get_custom_scheme_registrations(nullptr, nullptr); }),
      slot<ICoreWebView2EnvironmentOptions4>(
          "ICoreWebView2EnvironmentOptions4::SetCustomSchemeRegistrations", 4,
          [](auto* o) { o->set_custom_scheme_registrations(0, nullptr); }),

      slot<ICoreWebView2CustomSchemeRegistration>(
          "ICoreWebView2CustomSchemeRegistration::get_SchemeName", 3,
          [](auto* r) { r->get_scheme_name(nullptr); }),
      slot<ICoreWebView2CustomSchemeRegistration>(
          "ICoreWebView2CustomSchemeRegistration::get_TreatAsSecure", 4,
          [](auto* r) { r->get_treat_as_secure(nullptr); }),
      slot<ICoreWebView2CustomSchemeRegistration>(
          "ICoreWebView2CustomSchemeRegistration::GetAllowedOrigins", 6,
          [](auto* r) { r->get_allowed_origins(nullptr, nullptr); }),
      slot<ICoreWebView2CustomSchemeRegistration>(
          "ICoreWebView2CustomSchemeRegistration::get_HasAuthorityComponent", 8,
          [](auto* r) { r->get_has_authority_component(nullptr); }),
      slot<ICoreWebView2CustomSchemeRegistration>(
          "ICoreWebView2CustomSchemeRegistration::put_HasAuthorityComponent", 9,
          [](auto* r) { r->put_has_authority_component(TRUE); }),

      slot<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke", 3,
          [](auto* h) { h->invoke(S_OK, nullptr); }),
      slot<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
          "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke", 3,
          [](auto* h) { h->invoke(S_OK, nullptr); }),
      slot<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke", 3,
          [](auto* h) { h->invoke(S_OK, nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventHandler>(
          "ICoreWebView2WebMessageReceivedEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),
      slot<ICoreWebView2NavigationStartingEventHandler>(
          "ICoreWebView2NavigationStartingEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),
      slot<ICoreWebView2NewWindowRequestedEventHandler>(
          "ICoreWebView2NewWindowRequestedEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventHandler>(
          "ICoreWebView2WebResourceRequestedEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),

      slot<ICoreWebView2AcceleratorKeyPressedEventHandler>(
          "ICoreWebView2AcceleratorKeyPressedEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind", 3,
          [](auto* a) { a->get_key_event_kind(nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey", 4,
          [](auto* a) { a->get_virtual_key(nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "ICoreWebView2AcceleratorKeyPressedEventArgs::get_PhysicalKeyStatus", 6,
          [](auto* a) { a->get_physical_key_status(nullptr); }),
      slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled", 8,
          [](auto* a) { a->put_handled(TRUE); }),

      slot<ICoreWebView2DownloadStartingEventHandler>(
          "ICoreWebView2DownloadStartingEventHandler::Invoke", 3,
          [](auto* h) { h->invoke(nullptr, nullptr); }),
      slot<ICoreWebView2Deferral>("ICoreWebView2Deferral::Complete", 3,
                                  [](auto* d) { d->complete(); }),

      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::get_Cancel", 4,
          [](auto* a) { a->get_cancel(nullptr); }),
      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::put_Cancel", 5,
          [](auto* a) { a->put_cancel(TRUE); }),
      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::get_ResultFilePath", 6,
          [](auto* a) { a->get_result_file_path(nullptr); }),
      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath", 7,
          [](auto* a) { a->put_result_file_path(nullptr); }),
      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::get_Handled", 8,
          [](auto* a) { a->get_handled(nullptr); }),
      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::put_Handled", 9,
          [](auto* a) { a->put_handled(TRUE); }),
      slot<ICoreWebView2DownloadStartingEventArgs>(
          "ICoreWebView2DownloadStartingEventArgs::GetDeferral", 10,
          [](auto* a) { a->get_deferral(nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventArgs>(
          "ICoreWebView2WebMessageReceivedEventArgs::get_Source", 3,
          [](auto* a) { a->get_source(nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventArgs>(
          "ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString", 5,
          [](auto* a) { a->try_get_web_message_as_string(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "ICoreWebView2NavigationStartingEventArgs::get_Uri", 3,
          [](auto* a) { a->get_uri(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated", 4,
          [](auto* a) { a->get_is_user_initiated(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "ICoreWebView2NavigationStartingEventArgs::get_Cancel", 7,
          [](auto* a) { a->get_cancel(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "ICoreWebView2NavigationStartingEventArgs::put_Cancel", 8,
          [](auto* a) { a->put_cancel(TRUE); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>(
          "ICoreWebView2NewWindowRequestedEventArgs::get_Uri", 3,
          [](auto* a) { a->get_uri(nullptr); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>(
          "ICoreWebView2NewWindowRequestedEventArgs::put_Handled", 6,
          [](auto* a) { a->put_handled(TRUE); }),
      slot<ICoreWebView2WebResourceRequestedEventArgs>(
          "ICoreWebView2WebResourceRequestedEventArgs::get_Request", 3,
          [](auto* a) { a->get_request(nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventArgs>(
          "ICoreWebView2WebResourceRequestedEventArgs::put_Response", 5,
          [](auto* a) { a->put_response(nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventArgs>(
          "ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext", 7,
          [](auto* a) { a->get_resource_context(nullptr); }),
      slot<ICoreWebView2WebResourceRequest>("ICoreWebView2WebResourceRequest::get_Uri", 3,
                                            [](auto* r) { r->get_uri(nullptr); }),
      slot<ICoreWebView2WebResourceRequest>("ICoreWebView2WebResourceRequest::get_Method", 5,
                                            [](auto* r) { r->get_method(nullptr); }),
      slot<ICoreWebView2WebResourceResponse>("ICoreWebView2WebResourceResponse::get_Content", 3,
                                             [](auto* r) { r->get_content(nullptr); }),
      slot<ICoreWebView2WebResourceResponse>("ICoreWebView2WebResourceResponse::get_StatusCode", 6,
                                             [](auto* r) { r->get_status_code(nullptr); }),
  };
}

// Needs neither the WebView2 runtime nor a window nor COM to be initialised, since the calls end
// in record_slot. It checks positions only: a method in the right slot with wrong parameter types
// would still pass, because the arguments are never examined.
TEST(WebView2Declarations, EveryUsedMethodSitsInItsDocumentedSlot) {
  // The loop keeps the returned vector alive until it ends, so holding each case by reference is
  // fine.
  for (const auto& c : slot_cases()) {
    // EXPECT rather than ASSERT, so one run names every misplaced method. The pattern of failures
    // helps to find the cause: if one declaration were missing before get_Source, that case would
    // reach 3 instead of 4 and the later cases of ICoreWebView2 would be one too low too, while
    // two swapped methods fail on their own. A very large number reached is not_called, meaning
    // that the call did not go through the table.
    EXPECT_EQ(c.reached(), c.slot) << c.documented_name;
  }
}

}  // namespace
}  // namespace corvina::webview2
