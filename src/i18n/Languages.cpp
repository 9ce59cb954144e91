/*
 * Maps translation file names to language codes and LCIDs, picks the start language, and builds
 * the language menu and the program's web addresses. At start-up SelectStartLanguage reads the
 * user's locale and any forced value, ScanTranslationFolder fills the process-wide TLanguageLists,
 * and ChooseStartLanguage picks an index into those parallel lists. That index becomes
 * LanguageFile and LanguageLcid in the app context. LanguageMenuItems later reads the same lists
 * and takes each caption from the loaded translation when it has one. The web functions build
 * percent-encoded addresses and open them through a replaceable shell hook.
 */
#include "i18n/Languages.h"

#include <shellapi.h>

#include <unordered_map>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "i18n/Lang.h"
#include "i18n/WebEndpoints.h"

// A function-local static, built on first call, so every caller shares the one set of lists that
// the start-up scan fills.
TLanguageLists& LanguageLists() {
  static TLanguageLists lists;
  return lists;
}

// ---- codes and LCIDs --------------------------------------------------------

namespace {
// Mostly Windows locale names, with the historic particularities of older translation files
// ("en" is the neutral 9, "pt" is Portugal, "s", "sb", "sx", "sz", "ji", "in", "ge" …).
const std::unordered_map<std::wstring, int>& CodeTable() {
  // Built once. Several codes share one LCID (nl and nl-nl give 1043; no, no-no and nb-no give
  // 1044), so the table can't be read backwards; CodeOfLcid asks Windows instead.
  static const std::unordered_map<std::wstring, int> table = {
    {L"af", 1078}, {L"sq", 1052}, {L"ar-sa", 1025}, {L"ar-iq", 2049}, {L"ar-eg", 3073}, {L"ar-ly", 4097},
    {L"ar-dz", 5121}, {L"ar-ma", 6145}, {L"ar-tn", 7169}, {L"ar-om", 8193}, {L"ar-ye", 9217}, {L"ar-sy", 10241},
    {L"ar-jo", 11265}, {L"ar-lb", 12289}, {L"ar-kw", 13313}, {L"ar-ae", 14337}, {L"ar-bh", 15361},
    {L"ar-qa", 16385}, {L"hy", 1067}, {L"eu", 1069}, {L"bg", 1026}, {L"be", 1059}, {L"ca", 1027},
    {L"zh-tw", 1028}, {L"zh-cn", 2052}, {L"zh-hk", 3076}, {L"zh-sg", 4100}, {L"hr", 1050}, {L"cs", 1029},
    {L"da", 1030}, {L"nl", 1043}, {L"nl-nl", 1043}, {L"nl-be", 2067}, {L"en", 9}, {L"en-us", 1033},
    {L"en-gb", 2057}, {L"en-au", 3081}, {L"en-ca", 4105}, {L"en-nz", 5129}, {L"en-ie", 6153}, {L"en-za", 7177},
    {L"en-jm", 8201}, {L"en-bz", 10249}, {L"en-tt", 11273}, {L"et", 1061}, {L"fo", 1080}, {L"fa", 1065},
    {L"fi", 1035}, {L"fr", 1036}, {L"fr-be", 2060}, {L"fr-ca", 3084}, {L"fr-ch", 4108}, {L"fr-lu", 5132},
    {L"mk", 1071}, {L"gd", 1084}, {L"gd-ie", 2108}, {L"de", 1031}, {L"de-ch", 2055}, {L"de-at", 3079},
    {L"de-lu", 4103}, {L"de-li", 5127}, {L"el", 1032}, {L"he", 1037}, {L"hi", 1081}, {L"hu", 1038},
    {L"is", 1039}, {L"in", 1057}, {L"it", 1040}, {L"it-ch", 2064}, {L"ja", 1041}, {L"ko", 1042}, {L"lv", 1062},
    {L"lt", 1063}, {L"ms", 1086}, {L"mt", 1082}, {L"no", 1044}, {L"no-no", 1044}, {L"nb-no", 1044},
    {L"nn-no", 2068}, {L"pl", 1045}, {L"pt-br", 1046}, {L"pt", 2070}, {L"rm", 1047}, {L"ro", 1048},
    {L"ro-mo", 2072}, {L"ru", 1049}, {L"ru-mo", 2073}, {L"sz", 1083}, {L"sr", 3098}, {L"sk", 1051}, {L"s", 1060},
    {L"sb", 1070}, {L"es", 1034}, {L"es-mx", 2058}, {L"es-gt", 4106}, {L"es-cr", 5130}, {L"es-pa", 6154},
    {L"es-do", 7178}, {L"es-ve", 8202}, {L"es-co", 9226}, {L"es-pe", 10250}, {L"es-ar", 11274},
    {L"es-ec", 12298}, {L"es-c", 13322}, {L"es-uy", 14346}, {L"es-py", 15370}, {L"es-bo", 16394},
    {L"es-sv", 17418}, {L"es-hn", 18442}, {L"es-ni", 19466}, {L"es-pr", 20490}, {L"sx", 1072}, {L"sv", 1053},
    {L"sv-fi", 2077}, {L"th", 1054}, {L"ts", 1073}, {L"tn", 1074}, {L"tr", 1055}, {L"uk", 1058}, {L"ur", 1056},
    {L"ve", 1075}, {L"vi", 1066}, {L"xh", 1076}, {L"ji", 1085}, {L"zu", 1077}, {L"ge", 1079}, {L"ka-ge", 1079},
    {L"sl", 1060}, {L"sl-si", 1060}, {L"kk-kz", 1087},
  };
  return table;
}

std::wstring LocaleText(LCID lcid, LCTYPE type) {
  wchar_t buf[128] = {};
  // GetLocaleInfoW returns 0 on failure, which gives an empty string here; callers treat empty as
  // "not available" and fall back.
  if (GetLocaleInfoW(lcid, type, buf, 128) <= 0) return {};
  return buf;
}

bool IsDecimal(const std::wstring& s) {
  // At most nine digits, so the later std::stoi always fits in an int: 999999999 is below 2^31.
  if (s.empty() || s.size() > 9) return false;
  for (wchar_t c : s)
    if (c < L'0' || c > L'9') return false;
  return true;
}

// Splits at the first dash only: "zh-tw" gives "zh" and "tw", and "en" gives "en" with an empty
// country.
void SplitCode(const std::wstring& code, std::wstring& lang, std::wstring& country) {
  size_t dash = code.find(L'-');
  if (dash == std::wstring::npos) {
    lang = code;
    country.clear();
  } else {
    lang = code.substr(0, dash);
    country = code.substr(dash + 1);
  }
}
}  // namespace

// An exact, case-sensitive lookup, so callers pass lower-case codes; any code not in the table
// gives 0.
int LcidOfCode(const std::wstring& code) {
  auto it = CodeTable().find(code);
  return it == CodeTable().end() ? 0 : it->second;
}

std::wstring CodeOfLcid(int lcid) {
  // 1044 is pinned to the table's "no-no" so that it round-trips through LcidOfCode. If Windows
  // knows neither name, the result is just "-".
  if (lcid == 1044) return L"no-no";
  return str::Lower(LocaleText(static_cast<LCID>(lcid), LOCALE_SISO639LANGNAME) + L"-" +
                    LocaleText(static_cast<LCID>(lcid), LOCALE_SISO3166CTRYNAME));
}

// Example: "Deutsch_de-DE.nlang3" gives base "deutsch_de-de" and code "de-de". "de-de" is not in
// the table, so the language alone yields 1031. "1031.nlang3" takes the numeric path, and its code
// comes from Windows ("de-de").
bool LanguageOfFileName(const std::wstring& fileName, int& lcid, std::wstring& base, std::wstring& code) {
  std::wstring name = str::Lower(fileName);
  // Everything up to the first dot, so "x.y.nlang3" has base "x".
  base = name.substr(0, name.find(L'.'));
  code = base;
  // Only the text after the first underscore is the code; a name without one is a code by itself.
  if (size_t us = base.find(L'_'); us != std::wstring::npos) code = base.substr(us + 1);
  std::wstring lang, country;
  SplitCode(code, lang, country);
  lcid = 0;
  // A zero such as "0.nlang3" is not taken as an LCID and goes through the code lookups instead.
  if (IsDecimal(code) && std::stoi(code) != 0) {
    lcid = std::stoi(code);
    code = CodeOfLcid(lcid);
    SplitCode(code, lang, country);
  } else if (!country.empty()) {
    lcid = LcidOfCode(lang + L"-" + country);
    if (!lcid) lcid = LcidOfCode(lang);
    // The last fallback tries the doubled form, so a code "xx" also matches a table entry "xx-xx".
    if (!lcid) lcid = LcidOfCode(lang + L"-" + lang);
  } else {
    lcid = LcidOfCode(lang);
    if (!lcid) lcid = LcidOfCode(lang + L"-" + lang);
  }
  return lcid != 0;
}

void ScanTranslationFolder(const std::wstring& folder, TLanguageLists& lists) {
  // Cleared first, so a rescan replaces the lists rather than appending to them.
  lists.Clear();
  std::wstring dir = str::IncludeTrailingBackslash(folder);
  for (const std::wstring& name : ListFiles(dir, L"*.nlang3")) {
    // The pattern also matches short-name aliases; only real ".nlang3" names count.
    if (!str::EndsWithNoCase(name, L".nlang3")) continue;
    int lcid = 0;
    std::wstring base, code;
    if (!LanguageOfFileName(name, lcid, base, code)) continue;
    // All three lists are pushed together for each accepted file, which keeps the same index
    // pointing at one file in each list.
    lists.Lcids.push_back(str::IntToStr(lcid));
    lists.BaseNames.push_back(base);
    lists.Codes.push_back(code);
  }
}

// ---- start language ---------------------------------------------------------

TStartLanguageChoice ChooseStartLanguage(const TLanguageLists& lists, const TStartLanguageInput& in) {
  // Entry starts empty and DropForcedLanguage false; each rule below may overwrite Entry.
  TStartLanguageChoice choice;
  auto findCode = [&](const std::wstring& code) -> std::optional<size_t> {
    for (size_t i = 0; i < lists.Count(); ++i)
      if (lists.Codes[i] == code) return i;
    return std::nullopt;
  };
  // The default is the first entry whose code starts with "en"; it stays when no later rule
  // matches, and Entry stays nullopt when no such file exists.
  for (size_t i = 0; i < lists.Count() && !choice.Entry; ++i)
    if (lists.Codes[i].compare(0, 2, L"en") == 0) choice.Entry = i;
  // A forced value is compared to the base names, ignoring case. A match wins at once and skips
  // every locale rule. A value that matches nothing is marked for removal, and the normal rules
  // still run.
  if (in.ForcedLanguage) {
    for (size_t i = 0; i < lists.Count(); ++i)
      if (str::SameText(lists.BaseNames[i], *in.ForcedLanguage)) {
        choice.Entry = i;
        return choice;
      }
    choice.DropForcedLanguage = true;
  }
  // Most specific first: "de-at" exactly, then "de" alone. Both lookups take the first matching
  // index.
  std::wstring code = in.UserCountry.empty() ? in.UserLang : in.UserLang + L"-" + in.UserCountry;
  if (auto e = findCode(code)) {
    choice.Entry = e;
  } else if (auto l = findCode(in.UserLang)) {
    choice.Entry = l;
  } else if (in.SystemLanguage == 2055 || in.SystemLanguage == 3079) {
    if (auto d = findCode(L"de-de")) choice.Entry = d;
    else if (auto d2 = findCode(L"de")) choice.Entry = d2;
  }
  return choice;
}

namespace {
// ISO name of the user's default locale, or the first two letters of the abbreviated name.
std::wstring UserLocalePart(LCTYPE iso, LCTYPE abbrev) {
  std::wstring s = LocaleText(LOCALE_USER_DEFAULT, iso);
  if (s.empty()) s = LocaleText(LOCALE_USER_DEFAULT, abbrev).substr(0, 2);
  return str::Lower(str::Trim(s));
}
}  // namespace

// The forced value is read before the scan and removed only after the choice, so a value naming an
// existing file survives. Without a chosen entry, LanguageFile and LanguageLcid keep their prior
// values, and the log shows those.
void SelectStartLanguage() {
  TAppContext& ctx = AppContext();
  TStartLanguageInput in;
  in.UserLang = UserLocalePart(LOCALE_SISO639LANGNAME, LOCALE_SABBREVLANGNAME);
  in.UserCountry = UserLocalePart(LOCALE_SISO3166CTRYNAME, LOCALE_SABBREVCTRYNAME);
  in.SystemLanguage = GetSystemDefaultLangID();
  if (Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID"))
    in.ForcedLanguage = Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID");
  TLanguageLists& lists = LanguageLists();
  ScanTranslationFolder(ctx.ProgramFolder + L"\\Translation", lists);
  TStartLanguageChoice choice = ChooseStartLanguage(lists, in);
  if (choice.DropForcedLanguage) Reg_DeleteValue(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID");
  if (choice.Entry) {
    ctx.LanguageFile = lists.BaseNames[*choice.Entry];
    int lcid = 0;
    str::TryToInt(lists.Lcids[*choice.Entry], lcid);
    ctx.LanguageLcid = lcid;
  }
  Log(L"Language=" + ctx.LanguageFile + L" ; LCID=" + str::IntToStr(ctx.LanguageLcid));
}

// The ISO names come first. Where Windows has none, the first two letters of the abbreviated names
// stand in, as in UserLocalePart.
std::wstring LanguageCodeOfLocale(LCID lcid) {
  std::wstring lang = LocaleText(lcid, LOCALE_SISO639LANGNAME);
  if (lang.empty()) lang = LocaleText(lcid, LOCALE_SABBREVLANGNAME).substr(0, 2);
  std::wstring country = LocaleText(lcid, LOCALE_SISO3166CTRYNAME);
  if (country.empty()) country = LocaleText(lcid, LOCALE_SABBREVCTRYNAME).substr(0, 2);
  return str::Lower(str::Trim(lang + L"-" + country));
}

// ---- language menu ----------------------------------------------------------

std::wstring FindFlagFile(const std::wstring& flagsFolder, const std::wstring& code) {
  // Example for "en-gb": Flags\en-gb.bmp, then Flags\en-en.bmp, then the first Flags\en-*.bmp in
  // listing order. A code without a dash tries itself, then its doubled form.
  std::wstring dir = str::IncludeTrailingBackslash(flagsFolder);
  std::wstring lang = code.substr(0, code.find(L'-'));
  if (FileExistsW(dir + code + L".bmp")) return dir + code + L".bmp";
  if (FileExistsW(dir + lang + L"-" + lang + L".bmp")) return dir + lang + L"-" + lang + L".bmp";
  std::vector<std::wstring> found = ListFiles(dir, lang + L"-*.bmp");
  return found.empty() ? std::wstring() : dir + found.front();
}

std::wstring LanguageDisplayName(const std::wstring& code, int lcid) {
  if (TLang* store = GlobalLang()) {
    // The name in the language the program shows: by the whole code ("en-gb"), else by the language.
    std::wstring key = str::Upper(str::ReplaceAll(code, L"-", L"_"));
    std::wstring lang = key.substr(0, key.find(L'_'));
    for (const std::wstring& k : {key, lang}) {
      // An index below zero means the text does not exist, and an existing but empty text is
      // skipped as well.
      if (store->GetStringWIndex(L"MESSAGES", L"MESSAGE_LANGUAGENAME_" + k) < 0) continue;
      std::wstring name = store->Get_StringW(L"MESSAGES", L"MESSAGE_LANGUAGENAME_" + k);
      if (!name.empty()) return name;
    }
  }
  wchar_t name[512] = {};
  VerLanguageNameW(static_cast<DWORD>(lcid), name, 512);
  return name;
}

std::vector<TLanguageMenuItem> LanguageMenuItems(const TLanguageLists& lists, int currentLcid,
                                                 const std::wstring& flagsFolder) {
  std::vector<TLanguageMenuItem> items;
  for (size_t i = 0; i < lists.Count(); ++i) {
    TLanguageMenuItem item;
    int lcid = 0;
    str::TryToInt(lists.Lcids[i], lcid);
    item.Caption = LanguageDisplayName(lists.Codes[i], lcid);
    // Position plus one, so a menu click can lead back to index HelpContext - 1 in the lists.
    item.HelpContext = static_cast<int>(i) + 1;
    // The entry is ticked by comparing LCIDs, not base names, so two files with the same LCID
    // would both show as ticked.
    item.Checked = lcid == currentLcid;
    item.FlagFile = FindFlagFile(flagsFolder, lists.Codes[i]);
    items.push_back(item);
  }
  return items;
}

// ---- web pages --------------------------------------------------------------

namespace {
// Empty unless a test sets it. An empty std::function tests false, so ShellExecuteW is used.
TShellOpen g_shellOpen;

void ShellOpen(const std::wstring& address) {
  if (g_shellOpen) {
    g_shellOpen(address);
    return;
  }
  ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);  // failure is ignored
}
}  // namespace

// Returns the hook it replaces, so a test can put it back; passing an empty function restores the
// real shell call.
TShellOpen SetShellOpenForTests(TShellOpen open) { return std::exchange(g_shellOpen, std::move(open)); }

// Example: "de-de" and "index" give kWebHelpEndpoint + kWebProductId + "/de-de/index".
std::wstring OnlineHelpAddress(const std::wstring& languageCode, const std::wstring& topic) {
  return std::wstring(kWebHelpEndpoint) + kWebProductId + L"/" + str::PercentEncode(languageCode) + L"/" +
         str::PercentEncode(topic);
}

std::wstring LinkTargetAddress(const std::wstring& edition, const std::wstring& sysLang, const std::wstring& lang,
                               const std::wstring& target) {
  return std::wstring(kWebLinkTargetEndpoint) + L"linktarget/?product=" + str::PercentEncode(kWebProductId) +
         L"&version=" + str::PercentEncode(AppContext().ProductVersion) + L"&edition=" + str::PercentEncode(edition) +
         L"&syslang=" + str::PercentEncode(sysLang) + L"&lang=" + str::PercentEncode(lang) + L"&target=" +
         str::PercentEncode(target);
}

void OpenOnlineHelp(const std::string& topic) {
  // LanguageLcid is cut to a LANGID and combined with the default sort, so 1031 stays 1031 as an
  // LCID.
  LCID current = MAKELCID(static_cast<LANGID>(AppContext().LanguageLcid), SORT_DEFAULT);
  std::wstring address = OnlineHelpAddress(LanguageCodeOfLocale(current), str::AnsiToWide(topic));
  Log(L"Call Online Help ; URL=" + address);
  ShellOpen(address);
}

void OpenLinkTarget(const std::wstring& target) {
  LCID current = MAKELCID(static_cast<LANGID>(AppContext().LanguageLcid), SORT_DEFAULT);
  std::wstring edition = Reg_ReadString(HKEY_LOCAL_MACHINE, kProductRegKey, L"Edition");
  // syslang is the code of the user's Windows locale, and lang is the code of the language the
  // program shows.
  ShellOpen(LinkTargetAddress(edition, LanguageCodeOfLocale(LOCALE_USER_DEFAULT), LanguageCodeOfLocale(current),
                              target));
}
