#include "cleaner/CleanerOptions.h"

#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "cleaner/SafeCookies.h"

TCleanerOptions::TCleanerOptions() {
  Browser[bt_FireFox].Search = true;
  Browser[bt_Chrome].Search = true;
  Browser[bt_EdgeChrome].Search = true;
}

static const wchar_t* BrowserPart(TBrowserType b) {
  switch (b) {
    case bt_ie: return L"IE";
    case bt_opera: return L"Opera";
    case bt_FireFox: return L"FireFox";
    case bt_Chrome: return L"Chrome";
    case bt_Edge: return L"Edge";
    case bt_EdgeChrome: return L"EdgeChrome";
    default: return nullptr;
  }
}

std::wstring CleanerOptionName(TBrowserType b, TObjectType kind) {
  const wchar_t* bp = BrowserPart(b);
  if (!bp) return {};
  std::wstring base = std::wstring(L"CheckBox_IC_") + bp;
  // The names carry the suffixes the dialog's check boxes were given over the versions.
  switch (kind) {
    case bo_Any: return base;
    case bo_Cache: return base + L"_Cache";
    case bo_Cookie: return base + L"_Cookies";
    case bo_History:
      if (b == bt_FireFox) return base + L"_History_KV8";
      if (b == bt_ie || b == bt_Chrome || b == bt_Edge) return base + L"_History_KV20";
      return base + L"_History";
    case bo_IE_TypedURLs: return b == bt_ie ? base + L"_TypedURLs" : L"";
    case bo_DownloadHistory: return b == bt_ie ? L"" : base + L"_DownloadHistory";
    case bo_FormData: return base + L"_FormData";
    case bo_Passwords: return base + L"_Passwords";
    case bo_Session:
      if (b == bt_ie) return L"";
      return b == bt_FireFox ? base + L"_Session_KV20" : base + L"_Session";
    case bo_Other: return b == bt_ie || b == bt_FireFox ? base + L"_Other" : base + L"_Other_KV20";
    default: return {};
  }
}

std::wstring CleanerMultiUserOptionName(TBrowserType b) {
  const wchar_t* bp = BrowserPart(b);
  return bp && b != bt_ie ? std::wstring(L"CheckBox_IC_") + bp + L"_MultiUser" : L"";
}

std::wstring CleanerHideMessageValueName(TBrowserType b) {
  const wchar_t* bp = BrowserPart(b);
  return bp && b != bt_ie ? std::wstring(L"IC_Hide_Message_") + bp : L"";
}

// 0 or 1 from a stored value of any type Reg_ReadInt understands; -1 for anything else. A string
// must really hold a number: "yes" is not 0.
static int StoredSwitch(const std::wstring& key, const std::wstring& name) {
  TRegValueInfo info = Reg_ValueInfo(HKEY_LOCAL_MACHINE, key, name);
  if (!info.Exists) return -1;
  if (info.Type == REG_SZ || info.Type == REG_EXPAND_SZ || info.Type == REG_MULTI_SZ) {
    int32_t v = 0;
    if (!str::TryToInt(Reg_ReadString(HKEY_LOCAL_MACHINE, key, name), v)) return -1;
    return v == 0 || v == 1 ? v : -1;
  }
  int32_t v = Reg_ReadInt(HKEY_LOCAL_MACHINE, key, name);
  return v == 0 || v == 1 ? v : -1;
}

void LoadCleanerOptions(TCleanerOptions& o, bool loadSafeList, const std::wstring& keyArg) {
  const std::wstring key = keyArg.empty() ? std::wstring(kOptionsRegKey) : keyArg;
  auto load = [&](const std::wstring& name, bool& field) {
    if (name.empty()) return;
    int v = StoredSwitch(key, name);
    if (v >= 0) field = v == 1;
  };
  for (int i = bt_ie; i <= bt_EdgeChrome; ++i) {
    TBrowserType b = (TBrowserType)i;
    TCleanerBrowserOptions& bo = o.Browser[i];
    // The search switches of Internet Explorer, Opera and Edge (legacy) are never stored.
    if (b == bt_FireFox || b == bt_Chrome || b == bt_EdgeChrome) load(CleanerOptionName(b, bo_Any), bo.Search);
    load(CleanerOptionName(b, bo_Cache), bo.Cache);
    load(CleanerOptionName(b, bo_Cookie), bo.Cookies);
    load(CleanerOptionName(b, bo_History), bo.History);
    load(CleanerOptionName(b, bo_IE_TypedURLs), bo.TypedURLs);
    load(CleanerOptionName(b, bo_DownloadHistory), bo.DownloadHistory);
    load(CleanerOptionName(b, bo_FormData), bo.FormData);
    load(CleanerOptionName(b, bo_Passwords), bo.Passwords);
    load(CleanerOptionName(b, bo_Session), bo.Session);
    load(CleanerOptionName(b, bo_Other), bo.Other);
    load(CleanerMultiUserOptionName(b), bo.MultiUser);
    std::wstring hide = CleanerHideMessageValueName(b);
    if (!hide.empty()) {
      int v = StoredSwitch(key, hide);
      if (v >= 0) bo.Warning = v == 0;
    }
  }
  load(L"CheckBox_KeepCookies_KV20", o.KeepCookies);
  load(L"CheckBox_KeepCookies_WebsiteData_V2", o.KeepCookiesWebsiteData);
  if (loadSafeList) safecookies::LoadStoredList(o.SafeCookies);
}
