// Interim GUI shell: a plain main window of the right class, until the real main window exists.
// The GUI-layer work replaces this file.
#include <windows.h>

#include "app/AppContext.h"
#include "app/StartSteps.h"

namespace {
// The one main window: null until CreateMainForm succeeds and again after creation fails;
// MainFormHandle and BringMainFormToFront read it.
HWND g_main = nullptr;

LRESULT CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // Both flags are set before the window goes, so the start sequence's TerminateNow checks
      // skip the remaining steps.
      AppContext().TerminateNow = 1;
      AppContext().StopRequested = 1;
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      // The quit message makes GetMessageW return 0, which ends RunMessageLoop.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}
}  // namespace

bool CreateMainForm() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"TForm_KV7";
  RegisterClassExW(&wc);
  std::wstring caption = AppContext().ProductDisplayName + L" " + AppContext().ProductVersion;
  g_main = CreateWindowExW(0, L"TForm_KV7", caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 1122,
                           737, nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_main) return false;
  // Cleared after a successful creation so the steps that check TerminateNow run.
  AppContext().TerminateNow = 0;
  ShowWindow(g_main, SW_SHOW);
  return true;
}

HWND MainFormHandle() { return g_main; }
void Perform_EveryThingAfterOnCreate() {}
void CreateOptionsDialog() {}
void AddTitleBarToolTips() {}
void ShowMainmenu() {}
void ShowMainmenu_Real() {}
void BringMainFormToFront() {
  if (g_main) SetForegroundWindow(g_main);
}
void ProcessPendingMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}
int RunMessageLoop() {
  MSG m;
  // GetMessageW returns 0 on WM_QUIT and -1 on error; the loop ends on either, and the function
  // returns 0 in both cases.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
void RunTranslationDump() {
  MessageBoxW(nullptr, L"Translation saved...", AppContext().ProductDisplayName.c_str(), MB_OK | MB_ICONINFORMATION);
}
