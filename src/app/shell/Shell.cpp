// The GUI shell's steps of the start sequence and the message loop.
#include <windows.h>

#include <memory>

#include "app/AppContext.h"
#include "app/shell/Shell.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/ToolTips.h"
#include "i18n/Messages.h"
#include "ui/Synchronize.h"

namespace {
std::unique_ptr<TForm_KV7> g_main;
}

void PrepareGui() {
  RegisterUiFonts();
  InitSynchronize();
}

bool CreateMainForm() {
  PrepareGui();
  g_main = std::make_unique<TForm_KV7>();
  if (!g_main->Handle()) return false;
  g_main->ShowForm();
  return true;
}

HWND MainFormHandle() { return MainForm() ? MainForm()->Handle() : nullptr; }

void Perform_EveryThingAfterOnCreate() {
  if (MainForm()) MainForm()->Perform_EveryThingAfterOnCreate();
}

void CreateOptionsDialog() {
  RecreateOptionsDialog();
  ToolTipManager().Enabled = [] {
    TForm_Options* d = OptionsDialog();
    return !d || d->IsChecked(L"CheckBox_Other_Tooltips");
  };
}

void AddTitleBarToolTips() {
  TForm_KV7* m = MainForm();
  if (!m) return;
  ToolTipManager().AddToList(m->Image_Options, MESSAGE_OPTIONS, MESSAGEHTML_TOOLTIPS_OPTIONS);
  ToolTipManager().AddToList(m->Image_Internet, MESSAGE_TOOLTIPS_HEADER_IM, MESSAGEHTML_TOOLTIPS_IM);
  ToolTipManager().AddToList(m->Image_Feedback, MESSAGE_TOOLTIPS_HEADER_FEEDBACK, MESSAGEHTML_TOOLTIPS_FEEDBACK);
}

void ShowMainmenu() {
  if (MainForm()) MainForm()->ShowMainmenu();
}

void ShowMainmenu_Real() {
  if (MainForm()) MainForm()->ShowMainmenu_Real();
}

void BringMainFormToFront() {
  if (HWND h = MainFormHandle()) {
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
  }
}

void ProcessPendingMessages() { ProcessMessagesOnce(); }

int RunMessageLoop() {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The main window object and the views it still owns go here, while everything they use
  // (the context, tool tips, fonts, the Options dialog) is alive: left to the end of the process,
  // they would be freed after those.
  g_main.reset();
  DestroyOptionsDialog();
  return 0;
}
