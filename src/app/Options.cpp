#include "app/Options.h"

#include <windows.h>

#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/Str.h"

namespace {

std::vector<TOptionCheckBox> BuildTable() {
  std::vector<TOptionCheckBox> t;
  auto add = [&](const wchar_t* name, bool def, bool hidden = false) { t.push_back({name, def, true, nullptr, hidden}); };
  // Browser pages: Internet Explorer, Firefox, Opera, Chrome, Edge, Edge Chromium.
  t.push_back({L"CheckBox_IC_IE", false, false, nullptr, false});
  add(L"CheckBox_IC_IE_Cache", true);
  add(L"CheckBox_IC_IE_Cookies", true);
  add(L"CheckBox_IC_IE_History_KV20", true);
  add(L"CheckBox_IC_IE_TypedURLs", true);
  add(L"CheckBox_IC_IE_FormData", true);
  add(L"CheckBox_IC_IE_Passwords", false);
  add(L"CheckBox_IC_IE_Other", true);

  add(L"CheckBox_IC_FireFox", true);
  add(L"CheckBox_IC_FireFox_Cache", true);
  add(L"CheckBox_IC_FireFox_Cookies", true);
  add(L"CheckBox_IC_FireFox_History_KV8", true, true);
  add(L"CheckBox_IC_FireFox_DownloadHistory", true, true);
  add(L"CheckBox_IC_FireFox_FormData", true, true);
  add(L"CheckBox_IC_FireFox_Passwords", false, true);
  add(L"CheckBox_IC_FireFox_Session_KV20", true);
  add(L"CheckBox_IC_FireFox_Other", true);
  add(L"CheckBox_IC_FireFox_MultiUser", true);
  t.push_back({L"CheckBox_IC_Firefox_Warning", true, true, L"IC_Hide_Message_FireFox", false});

  t.push_back({L"CheckBox_IC_Opera", false, false, nullptr, false});
  add(L"CheckBox_IC_Opera_Cache", true);
  add(L"CheckBox_IC_Opera_Cookies", true);
  add(L"CheckBox_IC_Opera_History", true);
  add(L"CheckBox_IC_Opera_DownloadHistory", true);
  add(L"CheckBox_IC_Opera_FormData", true);
  add(L"CheckBox_IC_Opera_Passwords", false);
  add(L"CheckBox_IC_Opera_Session", true);
  add(L"CheckBox_IC_Opera_Other_KV20", true);
  add(L"CheckBox_IC_Opera_MultiUser", true);
  t.push_back({L"CheckBox_IC_Opera_Warning", true, true, L"IC_Hide_Message_Opera", false});

  add(L"CheckBox_IC_Chrome", true);
  add(L"CheckBox_IC_Chrome_Cache", true);
  add(L"CheckBox_IC_Chrome_Cookies", true);
  add(L"CheckBox_IC_Chrome_History_KV20", true, true);
  add(L"CheckBox_IC_Chrome_DownloadHistory", true, true);
  add(L"CheckBox_IC_Chrome_FormData", true, true);
  add(L"CheckBox_IC_Chrome_Passwords", false, true);
  add(L"CheckBox_IC_Chrome_Session", true);
  add(L"CheckBox_IC_Chrome_Other_KV20", true);
  add(L"CheckBox_IC_Chrome_MultiUser", true);
  t.push_back({L"CheckBox_IC_Chrome_Warning", true, true, L"IC_Hide_Message_Chrome", false});

  t.push_back({L"CheckBox_IC_Edge", false, false, nullptr, false});
  add(L"CheckBox_IC_Edge_Cache", true);
  add(L"CheckBox_IC_Edge_Cookies", true);
  add(L"CheckBox_IC_Edge_History_KV20", true);
  add(L"CheckBox_IC_Edge_DownloadHistory", true);
  add(L"CheckBox_IC_Edge_FormData", true);
  add(L"CheckBox_IC_Edge_Passwords", false);
  add(L"CheckBox_IC_Edge_Session", true);
  add(L"CheckBox_IC_Edge_Other_KV20", true);
  add(L"CheckBox_IC_Edge_MultiUser", true);
  t.push_back({L"CheckBox_IC_Edge_Warning", true, true, L"IC_Hide_Message_Edge", false});

  add(L"CheckBox_IC_EdgeChrome", true);
  add(L"CheckBox_IC_EdgeChrome_Cache", true);
  add(L"CheckBox_IC_EdgeChrome_Cookies", true);
  add(L"CheckBox_IC_EdgeChrome_History", true, true);
  add(L"CheckBox_IC_EdgeChrome_DownloadHistory", true, true);
  add(L"CheckBox_IC_EdgeChrome_FormData", true, true);
  add(L"CheckBox_IC_EdgeChrome_Passwords", false, true);
  add(L"CheckBox_IC_EdgeChrome_Session", true);
  add(L"CheckBox_IC_EdgeChrome_Other_KV20", true);
  add(L"CheckBox_IC_EdgeChrome_MultiUser", true);
  t.push_back({L"CheckBox_IC_EdgeChrome_Warning", true, true, L"IC_Hide_Message_EdgeChrome", false});

  // Other options.
  add(L"CheckBox_KeepCookies_KV20", true);
  add(L"CheckBox_KeepCookies_WebsiteData_V2", false);
  add(L"CheckBox_Other_Tooltips", true);
  add(L"CheckBox_Other_Info_JumpLists", true);
  add(L"CheckBox_Other_Info_WebVisits", true);
  add(L"CheckBox_Other_Info_WebFormData", true);
  add(L"CheckBox_Other_Info_Logins", true);
  add(L"CheckBox_Other_Info_IC", true);
  add(L"CheckBox_MultiUser_JumpLists", true);
  add(L"CheckBox_MultiUser_WebSites", true);
  add(L"CheckBox_MultiUser_WebVisits", true);
  add(L"CheckBox_MultiUser_Downloads", true);
  add(L"CheckBox_MultiUser_WebSearches", true);
  add(L"CheckBox_MultiUser_LogIns", true);
  add(L"CheckBox_MultiUser_BrowserData", true);
  add(L"CheckBox_Undeleter_DontShowLost", false);
  add(L"CheckBox_Undeleter_DontShowZeroBytes", true);
  add(L"CheckBox_Undeleter_DontShowIcon", false);
  add(L"CheckBox_Undeleter_IgnoreFolderStructures", false);
  return t;
}

}  // namespace

const std::vector<TOptionCheckBox>& OptionCheckBoxes() {
  static const std::vector<TOptionCheckBox> table = BuildTable();
  return table;
}

const TOptionCheckBox* FindOptionCheckBox(const std::wstring& name) {
  for (const auto& c : OptionCheckBoxes())
    if (_wcsicmp(c.Name, name.c_str()) == 0) return &c;
  return nullptr;
}

bool TOptionValues::Get(const std::wstring& name) const {
  auto it = Checked.find(name);
  if (it != Checked.end()) return it->second;
  const TOptionCheckBox* c = FindOptionCheckBox(name);
  return c && c->Default;
}

TOptionValues DefaultOptionValues() {
  TOptionValues v;
  for (const auto& c : OptionCheckBoxes()) v.Checked[c.Name] = c.Default;
  return v;
}

namespace {
// 0 or 1 when the stored value is one of them. A text that is no number counts as "another
// value" (the box keeps its state), not as 0.
int StoredFlag(const std::wstring& key, const wchar_t* name) {
  TRegValueInfo info = Reg_ValueInfo(HKEY_LOCAL_MACHINE, key, name);
  if (!info.Exists) return -1;
  if (info.Type == REG_SZ || info.Type == REG_EXPAND_SZ || info.Type == REG_MULTI_SZ) {
    int32_t n;
    if (!str::TryToInt(Reg_ReadString(HKEY_LOCAL_MACHINE, key, name), n)) return -1;
  }
  int32_t v = Reg_ReadInt(HKEY_LOCAL_MACHINE, key, name);
  return v == 0 || v == 1 ? v : -1;
}
}  // namespace

void LoadOptionValues(TOptionValues& values) { LoadOptionValues(values, kOptionsRegKey); }

void LoadOptionValues(TOptionValues& values, const std::wstring& key) {
  for (const auto& c : OptionCheckBoxes()) {
    if (!c.Stored) continue;
    int v = StoredFlag(key, c.HideMessageValue ? c.HideMessageValue : c.Name);
    if (v < 0) continue;
    bool checked = v == 1;
    values.Set(c.Name, c.HideMessageValue ? !checked : checked);
  }
}

void SaveOptionValues(const TOptionValues& values) {
  for (const auto& c : OptionCheckBoxes()) {
    if (!c.Stored) continue;
    bool checked = values.Get(c.Name);
    if (c.HideMessageValue) Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, c.HideMessageValue, checked ? 0 : 1);
    else Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, c.Name, checked ? 1 : 0);
  }
}

void SaveSkinChoice(const std::wstring& selectedSkinFolderName, bool skinListHasEntries) {
  Reg_DeleteValue(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin");
  if (skinListHasEntries) Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin", selectedSkinFolderName);
}

void SaveLanguageChoice(const std::wstring& languageBaseName) {
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID", languageBaseName);
}

bool ResetOptionsToDefaults(const std::wstring& programFolder) {
  bool gone = Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
  for (const wchar_t* base : {L"DC-Files2", L"DC-Folders2"}) {
    std::wstring file = programFolder + L"\\data\\" + base + L".txt";
    std::wstring def = programFolder + L"\\data\\" + base + L"_default.txt";
    DWORD a = GetFileAttributesW(file.c_str()), d = GetFileAttributesW(def.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || d == INVALID_FILE_ATTRIBUTES) continue;
    // Overwriting in one step keeps the user's file whenever the copy cannot be made.
    CopyFileW(def.c_str(), file.c_str(), FALSE);
  }
  return gone;
}

bool ReadShowAnimations() {
  if (!Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ShowAnimations")) return true;
  return Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ShowAnimations") != 0;
}
