/*
 * Runs callbacks on the GUI thread through a hidden message-only window that InitSynchronize
 * creates there. A worker sends the window a pointer to its std::function and blocks until
 * SyncProc has called it and returned 1.
 */
#include "ui/Synchronize.h"

#include <windows.h>

#include <atomic>

namespace {
constexpr UINT kSyncMsg = WM_APP + 0x51;
std::atomic<HWND> g_syncWnd{nullptr};
std::atomic<DWORD> g_guiThread{0};

LRESULT CALLBACK SyncProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kSyncMsg) {
    auto* f = reinterpret_cast<const std::function<void()>*>(lp);
    if (f && *f) (*f)();
    return 1;
  }
  return DefWindowProcW(h, msg, wp, lp);
}
}  // namespace

void InitSynchronize() {
  if (g_syncWnd.load()) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = SyncProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LumentraSync";
  RegisterClassExW(&wc);
  g_guiThread = GetCurrentThreadId();
  g_syncWnd = CreateWindowExW(0, L"LumentraSync", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

bool Synchronize(const std::function<void()>& f) {
  // Before InitSynchronize the stored id is 0, which no thread has, so the call falls through and
  // fails on the missing window.
  if (GetCurrentThreadId() == g_guiThread.load()) {
    if (f) f();
    return true;
  }
  HWND w = g_syncWnd.load();
  if (!w || !IsWindow(w)) return false;
  DWORD_PTR result = 0;
  // Sent, not posted: the worker waits for the GUI thread, so ticks never queue up.
  return SendMessageTimeoutW(w, kSyncMsg, 0, reinterpret_cast<LPARAM>(&f), SMTO_NORMAL, INFINITE, &result) != 0 &&
         result == 1;
}
