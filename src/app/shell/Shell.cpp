// The GUI shell's steps of the start sequence, the message loop and the translation dump.
#include <windows.h>

#include <memory>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/StartSteps.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/ToolTips.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Synchronize.h"

namespace {
std::unique_ptr<TForm_KV7> g_main;
}

bool CreateMainForm() {
  RegisterUiFonts();
  InitSynchronize();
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
  DestroyOptionsDialog();
  return 0;
}

void RunTranslationDump() {
  AppContext().LanguageLcid = 7;
  AppContext().LanguageFile = L"de-de";
  RegisterUiFonts();
  InitSynchronize();
  // The forms in the dump order; modules that are not part of this build are skipped.
  static const wchar_t* const kOrder[] = {L"TForm_KV7",      L"TForm_Options",      L"TForm_UNDELETE",
                                          L"TForm_UNDELETE_Drive", L"TForm_IC",     L"TForm_IC_SafeSites",
                                          L"TForm_ASWin10",  L"TForm_Websites",     L"TForm_WebVisits",
                                          L"TForm_WebDownloads", L"TForm_WebSearch", L"TForm_WebFormData",
                                          L"TForm_JumpLists", L"TForm_WebLogIns"};
  for (const wchar_t* cls : kOrder) {
    std::wstring c = cls;
    if (c == L"TForm_KV7") {
      TForm_KV7 f;
      SAVE_TRANSLATION_FROM_FORM(f);
    } else if (c == L"TForm_Options") {
      TForm_Options f(nullptr);
      SAVE_TRANSLATION_FROM_FORM(f);
    } else if (IsFormClassRegistered(c)) {
      std::unique_ptr<TForm> f(CreateFormOfClass(c, nullptr));
      SAVE_TRANSLATION_FROM_FORM(*f);
    } else {
      Log(L"translation dump: form not in this build: " + c);
    }
  }
  MessageBoxW(nullptr, L"Translation saved...", AppContext().ProductDisplayName.c_str(), MB_OK | MB_ICONINFORMATION);
}
