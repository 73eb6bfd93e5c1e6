#include "engines/webview2/script_dialogs.h"

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "common/system_error.h"
#include "common/warning.h"
#include "common/wide_text.h"
#include "shell/page_host.h"

namespace corvina::webview2 {
namespace {

constexpr const wchar_t* dialog_class_name = L"#32770";
constexpr WORD message_control = 100;
constexpr WORD text_control = 101;
constexpr WORD button_class = 0x0080;
constexpr WORD edit_class = 0x0081;
constexpr WORD static_class = 0x0082;

// Sizes in dialog units, which follow the dialog's font.
constexpr short dialog_width = 260;
constexpr short margin = 10;
constexpr short message_height = 48;
constexpr short text_height = 14;
constexpr short button_width = 60;
constexpr short button_height = 14;
constexpr short gap = 6;

struct Control {
  WORD id;
  WORD window_class;
  DWORD style;
  short x, y, width, height;
  const wchar_t* text;
};

// A dialog template in memory, in the layout DialogBoxIndirect and CreateDialogIndirect read:
// the dialog's header, then each control's, each starting on a DWORD boundary.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, short width, short height, const std::vector<Control>& controls) {
    put_dword(style);
    put_dword(0);
    words_.push_back(static_cast<WORD>(controls.size()));
    for (short value : {short{0}, short{0}, width, height})
      words_.push_back(static_cast<WORD>(value));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the system's dialog class
    put_text(L"");        // the title is set when the dialog opens
    words_.push_back(9);  // the font's size in points
    put_text(L"MS Shell Dlg");
    for (const Control& control : controls) {
      if (words_.size() % 2 != 0) words_.push_back(0);
      put_dword(control.style | WS_CHILD | WS_VISIBLE);
      put_dword(0);
      for (short value : {control.x, control.y, control.width, control.height}) {
        words_.push_back(static_cast<WORD>(value));
      }
      words_.push_back(control.id);
      words_.push_back(0xFFFF);
      words_.push_back(control.window_class);
      put_text(control.text);
      words_.push_back(0);  // no creation data
    }
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void put_dword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void put_text(const wchar_t* text) {
    for (; *text != L'\0'; ++text) words_.push_back(static_cast<WORD>(*text));
    words_.push_back(0);
  }

  // Allocated by operator new, so the start is aligned for a DWORD.
  std::vector<WORD> words_;
};

// The buttons of each kind: the accepting one is the default, Escape is always "no".
std::vector<Control> buttons_for(ScriptDialogKind kind, short top) {
  const short right = dialog_width - margin - button_width;
  const short left = right - gap - button_width;
  const DWORD accept_style = BS_DEFPUSHBUTTON | WS_TABSTOP;
  const DWORD decline_style = BS_PUSHBUTTON | WS_TABSTOP;
  switch (kind) {
    case ScriptDialogKind::alert:
      return {{IDOK, button_class, accept_style, right, top, button_width, button_height, L"OK"}};
    case ScriptDialogKind::beforeunload:
      return {
          {IDOK, button_class, accept_style, left, top, button_width, button_height, L"Leave Page"},
          {IDCANCEL, button_class, decline_style, right, top, button_width, button_height,
           L"Stay on Page"}};
    case ScriptDialogKind::confirm:
    case ScriptDialogKind::prompt:
      break;
  }
  return {
      {IDOK, button_class, accept_style, left, top, button_width, button_height, L"OK"},
      {IDCANCEL, button_class, decline_style, right, top, button_width, button_height, L"Cancel"}};
}

DialogTemplate template_for(ScriptDialogKind kind) {
  std::vector<Control> controls = {{message_control, static_class, SS_LEFT | SS_NOPREFIX, margin,
                                    margin, dialog_width - 2 * margin, message_height, L""}};
  short top = margin + message_height + gap;
  if (kind == ScriptDialogKind::prompt) {
    controls.push_back({text_control, edit_class, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, margin,
                        top, dialog_width - 2 * margin, text_height, L""});
    top = static_cast<short>(top + text_height + gap);
  }
  for (const Control& button : buttons_for(kind, top)) controls.push_back(button);
  const auto height = static_cast<short>(top + button_height + margin);
  return DialogTemplate(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                        dialog_width, height, controls);
}

std::wstring text_of(
    HRESULT (STDMETHODCALLTYPE ICoreWebView2ScriptDialogOpeningEventArgs::*getter)(LPWSTR*),
    ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  CoTaskString text;
  if (FAILED((args->*getter)(text.out()))) return {};
  return std::wstring(text.view());
}

std::wstring control_text(HWND dialog, int control) {
  const HWND window = GetDlgItem(dialog, control);
  if (window == nullptr) return {};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

bool route_dialog_message(MSG& message) {
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  wchar_t name[16] = {};
  if (root == nullptr || GetClassNameW(root, name, 16) == 0 ||
      std::wcscmp(name, dialog_class_name) != 0) {
    return false;
  }
  return IsDialogMessageW(root, &message) != FALSE;
}

Result<std::unique_ptr<ScriptDialogs>> ScriptDialogs::create(HWND owner, ICoreWebView2* web_view,
                                                             UiQueue::Poster poster) {
  std::unique_ptr<ScriptDialogs> dialogs(new ScriptDialogs(owner, poster));
  if (auto queue = dialogs->queue_.create(); !queue) return queue.error();
  dialogs->web_view_ = ComPtr<ICoreWebView2>::share(web_view);
  const std::weak_ptr<ScriptDialogs*> alive = dialogs->self_;
  auto handler = make_callback<ICoreWebView2ScriptDialogOpeningEventHandler>(
      [alive](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) -> HRESULT {
        const auto self = alive.lock();
        return self && *self != nullptr && args != nullptr ? (*self)->dialog_opening(args) : S_OK;
      });
  ComPtr<ICoreWebView2Settings> settings;
  const HRESULT added = web_view->add_script_dialog_opening(handler.get(), &dialogs->token_);
  HRESULT switched = E_FAIL;
  if (SUCCEEDED(added) && SUCCEEDED(web_view->get_settings(settings.out())) && settings) {
    switched = settings->put_are_default_script_dialogs_enabled(FALSE);
  }
  if (FAILED(added) || FAILED(switched)) {
    // The window still opens: the runtime's own dialogs answer the page as well, only with the
    // whole address in their title.
    warn(hresult_error("cannot show the page's dialogs", FAILED(added) ? added : switched).message +
         "; the WebView2 Runtime shows them itself");
    if (SUCCEEDED(added)) web_view->remove_script_dialog_opening(dialogs->token_);
    dialogs->web_view_.reset();
  }
  return dialogs;
}

ScriptDialogs::~ScriptDialogs() {
  *self_ = nullptr;
  if (web_view_) web_view_->remove_script_dialog_opening(token_);
  answer(false);
  if (dialog_ != nullptr) {
    SetWindowLongPtrW(dialog_, DWLP_USER, 0);
    DestroyWindow(std::exchange(dialog_, nullptr));
  }
}

HRESULT ScriptDialogs::dialog_opening(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  // The page waits for each answer, so a second question only comes from another frame while
  // the first is open. Left unaccepted, it gets "no" at once.
  if (question_) return S_OK;
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->get_deferral(deferral.out())) || !deferral) return S_OK;
  question_ = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args);
  deferral_ = std::move(deferral);
  if (FAILED(args->get_kind(&kind_))) kind_ = ScriptDialogKind::alert;
  title_ = win32::to_wide(shell::page_dialog_title(shell::page_host(
      win32::to_utf8(text_of(&ICoreWebView2ScriptDialogOpeningEventArgs::get_uri, args)))));
  // The dialog opens after the handler has returned, as the runtime expects of a deferral.
  const std::weak_ptr<ScriptDialogs*> alive = self_;
  if (!queue_.post([alive] {
        if (const auto self = alive.lock(); self && *self != nullptr) (*self)->show();
      })) {
    answer(false);
  }
  return S_OK;
}

void ScriptDialogs::show() {
  if (!question_) return;
  const DialogTemplate layout = template_for(kind_);
  // Not modal: a modal dialog would disable the window, and its close button with it, until the
  // question is answered.
  dialog_ =
      CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner_,
                                 &ScriptDialogs::dialog_procedure, reinterpret_cast<LPARAM>(this));
  if (dialog_ == nullptr) {
    warn(win32_error("cannot show the page's dialog", GetLastError()).message);
    answer(false);
    return;
  }
  ShowWindow(dialog_, SW_SHOW);
  SetForegroundWindow(dialog_);
}

INT_PTR CALLBACK ScriptDialogs::dialog_procedure(HWND dialog, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<ScriptDialogs*>(lparam);
    SetWindowTextW(dialog, self->title_.c_str());
    SetDlgItemTextW(
        dialog, message_control,
        text_of(&ICoreWebView2ScriptDialogOpeningEventArgs::get_message, self->question_.get())
            .c_str());
    if (self->kind_ != ScriptDialogKind::prompt) return TRUE;
    SetDlgItemTextW(
        dialog, text_control,
        text_of(&ICoreWebView2ScriptDialogOpeningEventArgs::get_default_text, self->question_.get())
            .c_str());
    SendDlgItemMessageW(dialog, text_control, EM_SETSEL, 0, -1);
    SetFocus(GetDlgItem(dialog, text_control));
    return FALSE;  // the focus is set
  }
  auto* self = reinterpret_cast<ScriptDialogs*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wparam);
      if (id != IDOK && id != IDCANCEL) return FALSE;
      self->answer(id == IDOK);
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      self->dialog_ = nullptr;
      DestroyWindow(dialog);
      return TRUE;
    }
    case WM_CLOSE:
      // The dialog's close button: a "no".
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY:
      // Destroyed with the window that owns it: an open question is a "no".
      SetWindowLongPtrW(dialog, DWLP_USER, 0);
      self->dialog_ = nullptr;
      self->answer(false);
      return TRUE;
    default:
      return FALSE;
  }
}

void ScriptDialogs::answer(bool accepted) {
  if (!question_) return;
  const auto question = std::exchange(question_, nullptr);
  const auto deferral = std::exchange(deferral_, nullptr);
  if (accepted) {
    if (kind_ == ScriptDialogKind::prompt && dialog_ != nullptr) {
      question->put_result_text(control_text(dialog_, text_control).c_str());
    }
    question->accept();
  }
  deferral->complete();
}

}  // namespace corvina::webview2
