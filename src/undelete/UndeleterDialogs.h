#pragma once
// The program's screen side of the undelete wrapper: real message boxes (no owner window, as the
// engine's messages have always come) and the system's folder browser. The deleted-files view
// hands one to its TUndeleter; the wrapper itself shows nothing.
#include <windows.h>

#include <string>

#include "undelete/nogui_Undeleter.h"

class TUndeleterDialogUi : public TUndeleterUi {
 public:
  // The folder browser's owner (the list's window); without one, the active window.
  HWND Owner = nullptr;

  void ShowMessage(const std::wstring& text, TIcon icon, const std::wstring& caption) override;
  bool AskYesNo(const std::wstring& text, TIcon icon, const std::wstring& caption) override;
  std::wstring AskFolder(const std::wstring& title, const std::wstring& startFolder) override;
  void ProcessMessages() override;
  void Terminate(const std::wstring& text) override;
};
