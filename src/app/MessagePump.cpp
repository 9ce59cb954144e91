#include "app/MessagePump.h"

#include <windows.h>

#include <atomic>

namespace {
std::atomic<ProcessMessagesFn> g_hook{nullptr};
std::atomic<DWORD> g_thread{0};
std::atomic<int> g_busyPasses{0};
}  // namespace

void EnterBusyPass() { ++g_busyPasses; }
void LeaveBusyPass() { --g_busyPasses; }
bool BusyPassRunning() { return g_busyPasses.load() > 0; }

void SetProcessMessagesHook(ProcessMessagesFn fn) {
  g_thread = GetCurrentThreadId();
  g_hook = fn;
}

void Application_ProcessMessages() {
  ProcessMessagesFn fn = g_hook;
  if (fn && g_thread == GetCurrentThreadId()) fn();
}
