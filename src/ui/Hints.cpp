/*
 * Keeps one tool-tip window for the whole process, and a map from each control to the hint text
 * its tool was registered with. RelayHintMessage makes the window on demand, adds the control's
 * tool or updates its text, and then forwards the mouse message so the tool-tip can time its
 * showing. An empty hint removes a known tool. ForgetHint drops the map entry first, and then
 * deletes the tool only if the window still exists.
 */
#include "ui/Hints.h"

#include <commctrl.h>

#include <unordered_map>

namespace {
// Null until the first non-empty hint. It can outlive its owner's window as a stale handle, so
// every use checks IsWindow first.
HWND g_tips = nullptr;
// The text each control's tool was registered with, to update it when the hint changes.
std::unordered_map<HWND, std::wstring>& Tools() {
  static std::unordered_map<HWND, std::wstring> tools;
  return tools;
}

// With TTF_IDISHWND the tool is keyed by the control's own handle in uId, and hwnd is its parent
// when it has one. The text is null when the tool is only being deleted.
TTTOOLINFOW ToolOf(HWND control, const std::wstring* text) {
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = GetParent(control) ? GetParent(control) : control;
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = text ? const_cast<wchar_t*>(text->c_str()) : nullptr;
  return ti;
}

HWND EnsureTipWindow(HWND control) {
  if (g_tips && IsWindow(g_tips)) return g_tips;
  Tools().clear();  // a window that went with its owner took its tools along
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  // Owned by the root window of the control that first needed it, so it is destroyed with that
  // window. A later hint then makes a new one.
  g_tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           GetAncestor(control, GA_ROOT), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!g_tips) return nullptr;
  SendMessageW(g_tips, TTM_SETMAXTIPWIDTH, 0, 400);
  SendMessageW(g_tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(kHintHidePauseMs, 0));
  return g_tips;
}
}  // namespace

void RelayHintMessage(HWND control, const std::wstring& hint, UINT msg, WPARAM wp, LPARAM lp) {
  if (!control) return;
  auto known = Tools().find(control);
  if (hint.empty()) {
    if (known != Tools().end()) ForgetHint(control);
    return;
  }
  HWND tips = EnsureTipWindow(control);
  if (!tips) return;
  // Looked up again because EnsureTipWindow may have just cleared the map.
  known = Tools().find(control);
  if (known == Tools().end()) {
    TTTOOLINFOW ti = ToolOf(control, &hint);
    if (!SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) return;
    Tools()[control] = hint;
  } else if (known->second != hint) {
    TTTOOLINFOW ti = ToolOf(control, &hint);
    SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    known->second = hint;
  }
  MSG m{control, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
  DWORD pos = GetMessagePos();
  // Cast through short so that coordinates left of or above the primary screen stay negative.
  m.pt = POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
  SendMessageW(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

void ForgetHint(HWND control) {
  auto known = Tools().find(control);
  if (known == Tools().end()) return;
  Tools().erase(known);
  if (!g_tips || !IsWindow(g_tips)) return;
  TTTOOLINFOW ti = ToolOf(control, nullptr);
  SendMessageW(g_tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

HWND HintWindow() { return g_tips && IsWindow(g_tips) ? g_tips : nullptr; }
