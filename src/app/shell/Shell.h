#pragma once
// The GUI shell's steps of the start sequence (called by the program's main, which wires the
// sequence together), the message loop and the shell's process-wide windows.
#include <windows.h>

bool CreateMainForm();                 // creates TForm_KV7 (its creation handler clears TerminateNow)
HWND MainFormHandle();                 // null while there is no main window
void Perform_EveryThingAfterOnCreate();
void CreateOptionsDialog();
void AddTitleBarToolTips();
void ShowMainmenu();                   // deferred start page (switcher thread)
void ShowMainmenu_Real();              // start page at once
void BringMainFormToFront();
int RunMessageLoop();
void ProcessPendingMessages();
// Fonts and the synchronised-call window a GUI run (or the translation dump) needs first.
void PrepareGui();
