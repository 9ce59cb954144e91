// The exports of orv_inet2.dll: each forwards to the library's one instance (nogui_OrvInet.h).
#include "inet/orv_inet2.h"

#include "inet/OrvInetInfoWindow.h"
#include "inet/nogui_OrvInet.h"

// Runs when the process loads or unloads the library. On attach, the module handle is stored in
// the one instance so that the product-page item can show this library's own icon, and thread
// attach and detach calls are switched off because this function handles only the process cases.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    OrvInet().Module = instance;
  }
  // Unloaded while the process goes on: its window classes must not outlive its code (a later
  // load may come back at the same address). At the process's end there is nothing to tidy.
  if (reason == DLL_PROCESS_DETACH && !reserved) OrvInetInfoWindowUnload();
  // Returning TRUE in every case lets the load go on; nothing here can make it fail.
  return TRUE;
}

extern "C" {
// Every export passes its arguments unchanged to the one instance and returns its result. A text
// pointer or icon it hands out is therefore the instance's own, under the lifetime and ownership
// rules of orv_inet2.h.
int __stdcall oinet_Init(int mode) { return OrvInet().Init(mode); }
int __stdcall oinet_SetBaseFolder(const wchar_t* folder) { return OrvInet().SetBaseFolder(folder); }
int __stdcall oinet_SetProductID(const wchar_t* productId) { return OrvInet().SetProductID(productId); }
int __stdcall oinet_SetProductVersion(const wchar_t* version) { return OrvInet().SetProductVersion(version); }
int __stdcall oinet_SetProductName(const wchar_t* name) { return OrvInet().SetProductName(name); }
int __stdcall oinet_SetProductLang(const wchar_t* languageCode) { return OrvInet().SetProductLang(languageCode); }
// The general, user and system registry setters are three separate exports, and each one reaches
// its own method of the instance.
int __stdcall oinet_SetRegistryKey(HKEY root, const wchar_t* key) { return OrvInet().SetRegistryKey(root, key); }
int __stdcall oinet_SetUserRegistryKey(HKEY root, const wchar_t* key) {
  return OrvInet().SetUserRegistryKey(root, key);
}
int __stdcall oinet_SetSystemRegistryKey(HKEY root, const wchar_t* key) {
  return OrvInet().SetSystemRegistryKey(root, key);
}
int __stdcall oinet_InitAnalyticsManager() { return OrvInet().InitAnalyticsManager(); }
int __stdcall oinet_StartAllChecks(HWND mainWindow) { return OrvInet().StartAllChecks(mainWindow); }
int __stdcall oinet_GetMenuItemsCount(int menu) { return OrvInet().GetMenuItemsCount(menu); }
int __stdcall oinet_GetMenuItemsID(int menu, int index) { return OrvInet().GetMenuItemsID(menu, index); }
// The returned pointer stays valid only until the next oinet_Init, oinet_SetProductLang or
// oinet_Destroy, so a caller copies the text if it keeps it longer.
const wchar_t* __stdcall oinet_GetMenuItemsText(int menu, int index) { return OrvInet().GetMenuItemsText(menu, index); }
// The caller owns the returned icon and destroys it.
HICON __stdcall oinet_GetMenuItemsImage(int menu, int index) { return OrvInet().GetMenuItemsImage(menu, index); }
int __stdcall oinet_ProcessMenuItem(HWND mainWindow, int itemId) { return OrvInet().ProcessMenuItem(mainWindow, itemId); }
int __stdcall oinet_OpenLinkTargetInBrowser(const wchar_t* target, const wchar_t* productId, const wchar_t* version,
                                           int edition, const wchar_t* languageCode, const wchar_t* extra) {
  return OrvInet().OpenLinkTargetInBrowser(target, productId, version, edition, languageCode, extra);
}
int __stdcall oinet_AnalyticsManagerAddFeature(const wchar_t* feature, int count) {
  return OrvInet().AnalyticsManagerAddFeature(feature, count);
}
int __stdcall oinet_StartInfoChannelsConfig(HWND owner) { return OrvInet().StartInfoChannelsConfig(owner); }
int __stdcall oinet_Shutdown(HWND window) { return OrvInet().Shutdown(window); }
int __stdcall oinet_Destroy() { return OrvInet().Destroy(); }
}
