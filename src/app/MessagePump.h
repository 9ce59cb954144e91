#pragma once
// Long loops on the GUI thread let the GUI process pending messages at fixed points. Headless
// callers (console companion, tests, worker threads) leave the hook empty, so nothing happens.
using ProcessMessagesFn = void (*)();
void SetProcessMessagesHook(ProcessMessagesFn fn);
// Runs the hook when one is installed and the caller is the thread that installed it.
void Application_ProcessMessages();

// A pass that must not lose its form while it lets the GUI process messages (a read or a delete
// of a view): while one runs, a close of the main window waits until it has ended (the stop flags
// are set at once, so the pass ends early).
void EnterBusyPass();
void LeaveBusyPass();
bool BusyPassRunning();
class TBusyPass {
 public:
  TBusyPass() { EnterBusyPass(); }
  ~TBusyPass() { LeaveBusyPass(); }
  TBusyPass(const TBusyPass&) = delete;
  TBusyPass& operator=(const TBusyPass&) = delete;
};
