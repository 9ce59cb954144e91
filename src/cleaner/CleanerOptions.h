#pragma once
// The option values the cleaner reads. In the program they are the Options dialog's check boxes;
// until that dialog fills them, they come from this struct with the designed defaults, loadable
// from the Options registry key the way the dialog loads its check boxes.
#include <string>
#include <vector>

#include "cleaner/nogui_IC2.h"

struct TCleanerBrowserOptions {
  bool Search = false;  // "Elemente dieses Browsers suchen"
  bool Cache = true, Cookies = true, History = true, TypedURLs = true, DownloadHistory = true, FormData = true,
       Passwords = false, Session = true, Other = true;
  bool MultiUser = true;
  bool Warning = true;  // warn when the browser runs (stored inverted as IC_Hide_Message_...)
};

struct TCleanerOptions {
  // Indexed by TBrowserType (bt_ie .. bt_EdgeChrome).
  TCleanerBrowserOptions Browser[6];
  bool KeepCookies = true;              // CheckBox_KeepCookies_KV20
  bool KeepCookiesWebsiteData = false;  // CheckBox_KeepCookies_WebsiteData_V2
  std::vector<std::wstring> SafeCookies;  // ListBox_Cookies, entries as typed

  TCleanerOptions();  // the designed defaults
  TCleanerBrowserOptions& operator[](TBrowserType b) { return Browser[b]; }
  const TCleanerBrowserOptions& operator[](TBrowserType b) const { return Browser[b]; }
};

// Name of the check box (and registry value) of one option; empty when the browser has none.
// kind: bo_Cache, bo_Cookie, bo_History, bo_IE_TypedURLs, bo_DownloadHistory, bo_FormData,
// bo_Passwords, bo_Session, bo_Other; bo_Any names the browser's search switch.
std::wstring CleanerOptionName(TBrowserType b, TObjectType kind);
std::wstring CleanerMultiUserOptionName(TBrowserType b);
std::wstring CleanerHideMessageValueName(TBrowserType b);

// Reads the stored values over the current ones through the Options dialog's table and load
// rules (app/Options.h): a value 0 unchecks, 1 checks, anything else
// (and a missing value) leaves the option as it is; the warning switches come from their
// inverted IC_Hide_Message_ values; the three browser switches that are never stored keep their
// state. `key` defaults to the Options key under HKEY_LOCAL_MACHINE. The safe list is loaded from
// data\SafeCookies.txt when loadSafeList is set.
void LoadCleanerOptions(TCleanerOptions& options, bool loadSafeList = true, const std::wstring& key = L"");
