#pragma once
// The program's side of the online-services library (inet/orv_inet2.h): its start-up, the end
// sequence, the internet menu's items, link targets, usage features and the service-channel
// dialog. lumentra.exe installs the library it imports at load time; until something is
// installed every call is skipped (tests and helper programs that link the shell without it).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "inet/orv_inet2.h"

// Installs the library's calls (null: none). The table must stay alive while it is installed.
void InstallOnlineServices(const TOrvInetCalls* calls);
const TOrvInetCalls* OnlineServices();
// Forgets that the start-up and the shutdown ran (tests run them more than once per process).
void ResetOnlineServicesForTests();

// Start-up, once per process (the start page's first tick): the library is told the product,
// version, language and its registry key, then runs its checks; logs
// "oinet_StartAllChecks RETURNED = " + result. When the library orders the end, TerminateNow is
// set, "KV15: TerminateNow" logged and the end sequence runs. True when the program goes on.
bool OnlineServices_StartUp(HWND mainWindow);
bool OnlineServices_StartUpDone();
// TerminateNow := 1; shuts the library down (once) with the main window's handle; then the
// process ends at once (tests replace that last step).
void OnlineServices_EndSequence(HWND mainWindow);
void SetProcessEndForTests(std::function<void()> end);
// Shutdown and destruction of the library unless done before (the normal process end passes the
// desktop window's handle).
void OnlineServices_Shutdown(HWND window);

// One item of the internet menu as the library describes it. `Icon` belongs to the caller.
struct TInternetMenuItem {
  int Id = 0;
  std::wstring Text;   // empty: separator
  HICON Icon = nullptr;
};
std::vector<TInternetMenuItem> OnlineServices_MenuItems();
// Passes a chosen item to the library; logs "oinet_ProcessMenuItem RETURNED = " + result.
int OnlineServices_ProcessMenuItem(HWND mainWindow, int id);
// Opens a link target ("feedback", "eula", "privacypolicy") through the library.
void OnlineServices_OpenLinkTarget(const std::wstring& target);
void OnlineServices_AddFeature(const std::wstring& feature, int count);
void OnlineServices_StartInfoChannelsConfig(HWND owner);
