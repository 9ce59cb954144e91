#pragma once
// The interface of orv_inet2.dll, the online-services library: its exports (stdcall, exported
// under their plain names), and the same calls as a table of function pointers, which is how the
// program reaches them (lumentra.exe fills the table from its load-time imports; tests fill it
// from a library they load themselves, or from a stand-in).
//
// Texts are zero-terminated UTF-16, results 32-bit integers. Texts the library hands out stay
// valid until the next call of oinet_Init, oinet_SetProductLang or oinet_Destroy. An icon it
// hands out belongs to the caller, who destroys it.
#include <windows.h>

// Results the caller acts on: the program must end (after oinet_StartAllChecks), or close its
// main window (after oinet_ProcessMenuItem).
inline constexpr int kOrvInetEndProgram = 1;
inline constexpr int kOrvInetEndProgramAlt = 7;
inline bool OrvInetOrdersEnd(int result) { return result == kOrvInetEndProgram || result == kOrvInetEndProgramAlt; }

// The one menu the library serves.
inline constexpr int kOrvInetInternetMenu = 1;

extern "C" {
int __stdcall oinet_Init(int mode);
int __stdcall oinet_SetBaseFolder(const wchar_t* folder);
int __stdcall oinet_SetProductID(const wchar_t* productId);
int __stdcall oinet_SetProductVersion(const wchar_t* version);
int __stdcall oinet_SetProductName(const wchar_t* name);
int __stdcall oinet_SetProductLang(const wchar_t* languageCode);
int __stdcall oinet_SetRegistryKey(HKEY root, const wchar_t* key);
int __stdcall oinet_SetUserRegistryKey(HKEY root, const wchar_t* key);
int __stdcall oinet_SetSystemRegistryKey(HKEY root, const wchar_t* key);
int __stdcall oinet_InitAnalyticsManager();
int __stdcall oinet_StartAllChecks(HWND mainWindow);
int __stdcall oinet_GetMenuItemsCount(int menu);
int __stdcall oinet_GetMenuItemsID(int menu, int index);
const wchar_t* __stdcall oinet_GetMenuItemsText(int menu, int index);
HICON __stdcall oinet_GetMenuItemsImage(int menu, int index);
int __stdcall oinet_ProcessMenuItem(HWND mainWindow, int itemId);
int __stdcall oinet_OpenLinkTargetInBrowser(const wchar_t* target, const wchar_t* productId, const wchar_t* version,
                                           int edition, const wchar_t* languageCode, const wchar_t* extra);
int __stdcall oinet_AnalyticsManagerAddFeature(const wchar_t* feature, int count);
int __stdcall oinet_StartInfoChannelsConfig(HWND owner);
int __stdcall oinet_Shutdown(HWND window);
int __stdcall oinet_Destroy();
}

struct TOrvInetCalls {
  decltype(&oinet_Init) Init = nullptr;
  decltype(&oinet_SetBaseFolder) SetBaseFolder = nullptr;
  decltype(&oinet_SetProductID) SetProductID = nullptr;
  decltype(&oinet_SetProductVersion) SetProductVersion = nullptr;
  decltype(&oinet_SetProductName) SetProductName = nullptr;
  decltype(&oinet_SetProductLang) SetProductLang = nullptr;
  decltype(&oinet_SetRegistryKey) SetRegistryKey = nullptr;
  decltype(&oinet_SetUserRegistryKey) SetUserRegistryKey = nullptr;
  decltype(&oinet_SetSystemRegistryKey) SetSystemRegistryKey = nullptr;
  decltype(&oinet_InitAnalyticsManager) InitAnalyticsManager = nullptr;
  decltype(&oinet_StartAllChecks) StartAllChecks = nullptr;
  decltype(&oinet_GetMenuItemsCount) GetMenuItemsCount = nullptr;
  decltype(&oinet_GetMenuItemsID) GetMenuItemsID = nullptr;
  decltype(&oinet_GetMenuItemsText) GetMenuItemsText = nullptr;
  decltype(&oinet_GetMenuItemsImage) GetMenuItemsImage = nullptr;
  decltype(&oinet_ProcessMenuItem) ProcessMenuItem = nullptr;
  decltype(&oinet_OpenLinkTargetInBrowser) OpenLinkTargetInBrowser = nullptr;
  decltype(&oinet_AnalyticsManagerAddFeature) AnalyticsManagerAddFeature = nullptr;
  decltype(&oinet_StartInfoChannelsConfig) StartInfoChannelsConfig = nullptr;
  decltype(&oinet_Shutdown) Shutdown = nullptr;
  decltype(&oinet_Destroy) Destroy = nullptr;

  // True when every call is there.
  bool Complete() const {
    const void* all[] = {reinterpret_cast<const void*>(Init), reinterpret_cast<const void*>(SetBaseFolder),
                         reinterpret_cast<const void*>(SetProductID), reinterpret_cast<const void*>(SetProductVersion),
                         reinterpret_cast<const void*>(SetProductName), reinterpret_cast<const void*>(SetProductLang),
                         reinterpret_cast<const void*>(SetRegistryKey),
                         reinterpret_cast<const void*>(SetUserRegistryKey),
                         reinterpret_cast<const void*>(SetSystemRegistryKey),
                         reinterpret_cast<const void*>(InitAnalyticsManager),
                         reinterpret_cast<const void*>(StartAllChecks),
                         reinterpret_cast<const void*>(GetMenuItemsCount),
                         reinterpret_cast<const void*>(GetMenuItemsID),
                         reinterpret_cast<const void*>(GetMenuItemsText),
                         reinterpret_cast<const void*>(GetMenuItemsImage),
                         reinterpret_cast<const void*>(ProcessMenuItem),
                         reinterpret_cast<const void*>(OpenLinkTargetInBrowser),
                         reinterpret_cast<const void*>(AnalyticsManagerAddFeature),
                         reinterpret_cast<const void*>(StartInfoChannelsConfig),
                         reinterpret_cast<const void*>(Shutdown), reinterpret_cast<const void*>(Destroy)};
    for (const void* p : all)
      if (!p) return false;
    return true;
  }
};
