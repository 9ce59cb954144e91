#pragma once
// The hints of controls (their Hint text): one system tool-tip window for the process that the
// controls' mouse messages are relayed to. A hint appears after the system's delay and stays
// visible for kHintHidePauseMs while the pointer rests on the control.
#include <windows.h>

#include <string>

inline constexpr int kHintHidePauseMs = 10000;

// Called by the control window procedure with every mouse message of a control; a control
// without hint text costs nothing.
void RelayHintMessage(HWND control, const std::wstring& hint, UINT msg, WPARAM wp, LPARAM lp);
// A control window goes away: its hint is forgotten.
void ForgetHint(HWND control);
// The tool-tip window (null before the first hint), for tests.
HWND HintWindow();
