#pragma once
// Long loops on the GUI thread let the GUI process pending messages at fixed points. Headless
// callers (console companion, tests, worker threads) leave the hook empty, so nothing happens.
using ProcessMessagesFn = void (*)();
void SetProcessMessagesHook(ProcessMessagesFn fn);
// Runs the hook when one is installed and the caller is the thread that installed it.
void Application_ProcessMessages();
