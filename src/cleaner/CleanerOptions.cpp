#include "cleaner/CleanerOptions.h"

#include <utility>

#include "app/AppContext.h"
#include "app/Options.h"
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

// The field of each kind's box (bo_Any: the browser's search switch).
static constexpr std::pair<TObjectType, bool TCleanerBrowserOptions::*> kKindFields[] = {
    {bo_Any, &TCleanerBrowserOptions::Search},
    {bo_Cache, &TCleanerBrowserOptions::Cache},
    {bo_Cookie, &TCleanerBrowserOptions::Cookies},
    {bo_History, &TCleanerBrowserOptions::History},
    {bo_IE_TypedURLs, &TCleanerBrowserOptions::TypedURLs},
    {bo_DownloadHistory, &TCleanerBrowserOptions::DownloadHistory},
    {bo_FormData, &TCleanerBrowserOptions::FormData},
    {bo_Passwords, &TCleanerBrowserOptions::Passwords},
    {bo_Session, &TCleanerBrowserOptions::Session},
    {bo_Other, &TCleanerBrowserOptions::Other},
};

// The warning box of a browser: the table knows it by the inverted value it is stored under.
static const TOptionCheckBox* WarningBox(TBrowserType b) {
  const std::wstring hide = CleanerHideMessageValueName(b);
  if (hide.empty()) return nullptr;
  for (const auto& c : OptionCheckBoxes())
    if (c.HideMessageValue && _wcsicmp(c.HideMessageValue, hide.c_str()) == 0) return &c;
  return nullptr;
}

void LoadCleanerOptions(TCleanerOptions& o, bool loadSafeList, const std::wstring& keyArg) {
  // The fields go through the Options dialog's model and its load rules: the table says which
  // boxes are stored and which are warnings kept inverted, and the fields' current state is what
  // a missing or unusable value leaves.
  std::vector<std::pair<const TOptionCheckBox*, bool*>> fields;
  auto bind = [&](const TOptionCheckBox* box, bool& field) {
    if (box) fields.emplace_back(box, &field);
  };
  auto byName = [](const std::wstring& name) { return name.empty() ? nullptr : FindOptionCheckBox(name); };
  for (int i = bt_ie; i <= bt_EdgeChrome; ++i) {
    TBrowserType b = (TBrowserType)i;
    TCleanerBrowserOptions& bo = o.Browser[i];
    for (const auto& [kind, member] : kKindFields) bind(byName(CleanerOptionName(b, kind)), bo.*member);
    bind(byName(CleanerMultiUserOptionName(b)), bo.MultiUser);
    bind(WarningBox(b), bo.Warning);
  }
  bind(FindOptionCheckBox(L"CheckBox_KeepCookies_KV20"), o.KeepCookies);
  bind(FindOptionCheckBox(L"CheckBox_KeepCookies_WebsiteData_V2"), o.KeepCookiesWebsiteData);
  TOptionValues values;
  for (auto& [box, field] : fields) values.Set(box->Name, *field);
  LoadOptionValues(values, keyArg.empty() ? std::wstring(kOptionsRegKey) : keyArg);
  for (auto& [box, field] : fields) *field = values.Get(box->Name);
  if (loadSafeList) safecookies::LoadStoredList(o.SafeCookies);
}
