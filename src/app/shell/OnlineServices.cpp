#include "app/shell/OnlineServices.h"

#include "app/AppContext.h"
#include "app/Log.h"
#include "i18n/Languages.h"
#include "i18n/WebEndpoints.h"

namespace {
const TOrvInetCalls* g_calls = nullptr;
bool g_startUpDone = false;
bool g_shutdownDone = false;
std::function<void()> g_processEnd;

// The library's key, below the program's registry root.
const std::wstring& OrvInetRegKey() {
  static const std::wstring key = std::wstring(kProductRegKey) + L"\\orv_inet";
  return key;
}

// The language code the library works with; none while no translation is in use (the program
// then shows its designed German texts, and so does the library).
std::wstring CurrentLanguageCode() {
  int lcid = AppContext().LanguageLcid;
  return lcid ? CodeOfLcid(lcid) : std::wstring();
}

void EndProcessNow() {
  if (g_processEnd) {
    g_processEnd();
    return;
  }
  ExitProcess(0);
}
}  // namespace

void InstallOnlineServices(const TOrvInetCalls* calls) {
  g_calls = calls && calls->Complete() ? calls : nullptr;
  if (calls && !g_calls) Log(L"** online services: the library lacks calls; not used");
}

const TOrvInetCalls* OnlineServices() { return g_calls; }

void ResetOnlineServicesForTests() {
  g_startUpDone = false;
  g_shutdownDone = false;
}

void SetProcessEndForTests(std::function<void()> end) { g_processEnd = std::move(end); }

bool OnlineServices_StartUpDone() { return g_startUpDone; }

bool OnlineServices_StartUp(HWND mainWindow) {
  if (g_startUpDone) return !AppContext().TerminateNow;
  g_startUpDone = true;
  const TOrvInetCalls* lib = g_calls;
  if (!lib) {
    Log(L"online services: no library in this build");
    return true;
  }
  const TAppContext& ctx = AppContext();
  const std::wstring folder = ctx.ProgramFolder + L"\\";
  const std::wstring& key = OrvInetRegKey();
  lib->Init(3);
  lib->SetBaseFolder(folder.c_str());
  lib->SetProductID(kWebProductId);
  lib->SetProductVersion(ctx.ProductVersion.c_str());
  lib->SetProductName(L"Orvanta Lumentra");
  lib->SetProductName(ctx.ProductDisplayName.c_str());
  const std::wstring lang = CurrentLanguageCode();
  lib->SetProductLang(lang.c_str());
  lib->SetRegistryKey(HKEY_LOCAL_MACHINE, key.c_str());
  lib->SetUserRegistryKey(HKEY_LOCAL_MACHINE, key.c_str());
  lib->SetSystemRegistryKey(HKEY_LOCAL_MACHINE, key.c_str());
  lib->InitAnalyticsManager();
  const int result = lib->StartAllChecks(mainWindow);
  Log(L"oinet_StartAllChecks RETURNED = " + std::to_wstring(result));
  if (OrvInetOrdersEnd(result)) {
    AppContext().TerminateNow = 1;
    Log(L"KV15: TerminateNow");
    OnlineServices_EndSequence(mainWindow);
    return false;
  }
  return true;
}

void OnlineServices_Shutdown(HWND window) {
  if (g_shutdownDone) return;
  g_shutdownDone = true;
  if (!g_calls) return;
  g_calls->Shutdown(window);
  g_calls->Destroy();
}

void OnlineServices_EndSequence(HWND mainWindow) {
  AppContext().TerminateNow = 1;
  OnlineServices_Shutdown(mainWindow);
  EndProcessNow();
}

std::vector<TInternetMenuItem> OnlineServices_MenuItems() {
  std::vector<TInternetMenuItem> items;
  const TOrvInetCalls* lib = g_calls;
  if (!lib) return items;
  const int count = lib->GetMenuItemsCount(kOrvInetInternetMenu);
  for (int i = 0; i < count; ++i) {
    TInternetMenuItem item;
    item.Id = lib->GetMenuItemsID(kOrvInetInternetMenu, i);
    if (const wchar_t* text = lib->GetMenuItemsText(kOrvInetInternetMenu, i)) item.Text = text;
    if (!item.Text.empty()) item.Icon = lib->GetMenuItemsImage(kOrvInetInternetMenu, i);
    items.push_back(std::move(item));
  }
  return items;
}

int OnlineServices_ProcessMenuItem(HWND mainWindow, int id) {
  if (!g_calls) return 0;
  const int result = g_calls->ProcessMenuItem(mainWindow, id);
  Log(L"oinet_ProcessMenuItem RETURNED = " + std::to_wstring(result));
  return result;
}

void OnlineServices_OpenLinkTarget(const std::wstring& target) {
  if (!g_calls) {
    Log(L"online services: no library for the link target " + target);
    return;
  }
  const std::wstring lang = CurrentLanguageCode();
  g_calls->OpenLinkTargetInBrowser(target.c_str(), kWebProductId, AppContext().ProductVersion.c_str(), 0,
                                   lang.c_str(), L"");
}

void OnlineServices_AddFeature(const std::wstring& feature, int count) {
  if (g_calls) g_calls->AnalyticsManagerAddFeature(feature.c_str(), count);
}

void OnlineServices_StartInfoChannelsConfig(HWND owner) {
  if (g_calls) g_calls->StartInfoChannelsConfig(owner);
}
