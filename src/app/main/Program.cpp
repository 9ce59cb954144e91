#include "app/main/Program.h"

#include <memory>

#include "app/AppContext.h"
#include "app/Environment.h"
#include "app/Log.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "app/Startup.h"
#include "app/MessagePump.h"
#include "app/Stats.h"
#include "app/UserAccounts.h"
#include "app/main/ModuleForms.h"
#include "browserdata/FormWebView.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "app/shell/ModuleForms.h"
#include "app/shell/OnlineServices.h"
#include "app/shell/Shell.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Controls.h"
#include "ui/Skin.h"

namespace {
void ErrorBox(const wchar_t* text) {
  MessageBoxW(nullptr, text, AppContext().ProductDisplayName.c_str(), MB_OK | MB_ICONERROR);
}

// B8–B10: language, translation store and message catalogue.
void LoadLanguage() {
  SelectStartLanguage();
  LOAD_INTERNAL_ONLY(TranslationFolder(), AppContext().LanguageFile);
  EnsureByteTexts();
}
}  // namespace

std::vector<std::wstring> DumpTranslations() {
  AppContext().LanguageLcid = 7;
  AppContext().LanguageFile = L"de-de";
  // The forms translate themselves while they are made. From the start language's store (English
  // on an English system) they would carry its texts into the German file; from the German file
  // itself they come out unchanged.
  SwitchGlobalLang(TranslationFolder(), L"de-de");
  PrepareGui();
  std::vector<std::wstring> saved;
  for (const TModuleForm& row : DumpOrder()) {
    if (!row.Create) {
      Log(L"translation dump: form not in this build: " + std::wstring(row.FormClass));
      continue;
    }
    std::unique_ptr<TForm> form;
    try {
      form.reset(row.Create(nullptr));
    } catch (...) {
      form.reset();
    }
    if (!form) {
      Log(L"*** ERROR: translation dump: cannot create " + std::wstring(row.FormClass));
      continue;
    }
    if (SAVE_TRANSLATION_FROM_FORM(*form)) saved.push_back(row.FormClass);
  }
  return saved;
}

void RunTranslationDump() {
  DumpTranslations();
  MessageBoxW(nullptr, L"Translation saved...", AppContext().ProductDisplayName.c_str(), MB_OK | MB_ICONINFORMATION);
}

int RunProgram(HINSTANCE) {
  TAppContext& ctx = AppContext();
  // However the process ends here, the online-services library is shut down once (with the
  // desktop window's handle, as nothing of ours is left by then).
  struct OnlineServicesAtExit {
    ~OnlineServicesAtExit() { OnlineServices_Shutdown(GetDesktopWindow()); }
  } onlineServicesAtExit;
  // A: module initialisation.
  if (AnotherInstanceRunning()) return 0;
  DetectEnvironment();
  Reg_InitView(ctx.IsWow64);
  ctx.ShowAnimations = ReadShowAnimations();
  OleInitialize(nullptr);
  const TCommandLine commandLine = ParseProcessCommandLine();
  SetStartCommandLine(commandLine);
  InstallModuleForms();

  // B1–B6.
  if (ctx.ReportedMajor < 5) {
    ErrorBox(kMsgNeedsXP);
    return 1;
  }
  if (!TokenHasAdministratorsGroup()) {
    ErrorBox(kMsgNeedsAdmin);
    return 1;
  }
  if (!ProveAdminRightsByWriting()) {
    ErrorBox(kMsgNeedsUac);
    return 1;
  }
  if (ctx.ReportedMajor >= 6) ctx.CurrentUserSid = FindInteractiveUserSid();

  if (commandLine.Mode == TStartMode::Save) {
    // C: the translation dump (B7 is skipped).
    LoadLanguage();
    RunTranslationDump();
    OleUninitialize();
    ReleaseSingleInstance();
    return 0;
  }

  // B7–B18. Temporary database copies left by a read that was cut off go before any new read.
  RemoveStaleTemporaryDbCopies();
  // The accounts are listed once, before any window; the readers' long loops let the GUI
  // process pending messages; the modules' first-run explanations are due once in this run.
  UserAccounts();
  SetProcessMessagesHook(&ProcessPendingMessages);
  ArmFirstRunInfo();
  if (!CreateMainForm()) return 1;
  ProcessPendingMessages();
  LoadLanguage();
  if (!ctx.TerminateNow) SelectSkinFolder();
  if (!ctx.TerminateNow) Perform_EveryThingAfterOnCreate();
  if (!ctx.TerminateNow) CreateOptionsDialog();
  AddTitleBarToolTips();
  if (!ctx.TerminateNow && commandLine.OpensStartPage()) {
    if (ctx.ReportedMajor == 6 && ctx.ReportedMinor == 0) ShowMainmenu();
    else ShowMainmenu_Real();
  }
  AddToStat(L"KV_Starts", 1);
  if (!ctx.TerminateNow) BringMainFormToFront();
  ProcessPendingMessages();
  if (!ctx.TerminateNow) BringMainFormToFront();
  int code = RunMessageLoop();
  OleUninitialize();
  ReleaseSingleInstance();
  return code;
}
