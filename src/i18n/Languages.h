#pragma once
// The languages the translation folder offers, the start language, the language menu and the
// web pages the program opens itself (online help, link targets).
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Three parallel lists, one entry per usable translation file, in file-system order.
struct TLanguageLists {
  std::vector<std::wstring> Lcids;      // decimal text
  std::vector<std::wstring> BaseNames;  // lower-case file name up to its first "."
  std::vector<std::wstring> Codes;      // lower-case language code, "de-de" or "en"
  size_t Count() const { return Lcids.size(); }
  void Clear() { Lcids.clear(), BaseNames.clear(), Codes.clear(); }
};
// The process-wide lists the start-up scan fills (the Options dialog lists them).
TLanguageLists& LanguageLists();

// Language code → LCID by the fixed table (0 when the code is not in it).
int LcidOfCode(const std::wstring& code);
// LCID → "ll-cc" from the Windows locale names (1044 is "no-no").
std::wstring CodeOfLcid(int lcid);
// LCID and code of one translation file name ("deutsch_de-de.nlang3", "1031.nlang3"); false
// when the name yields no LCID.
bool LanguageOfFileName(const std::wstring& fileName, int& lcid, std::wstring& base, std::wstring& code);
// Fills `lists` from every *.nlang3 file in `folder`.
void ScanTranslationFolder(const std::wstring& folder, TLanguageLists& lists);

// The start-language rules on given inputs; returns the chosen entry or nullopt.
struct TStartLanguageInput {
  std::wstring UserLang;     // lower-case ISO 639 name of the user's default locale
  std::wstring UserCountry;  // lower-case ISO 3166 name, may be empty
  LANGID SystemLanguage = 0;
  std::optional<std::wstring> ForcedLanguage;  // ForceLanguage_LCID when the value exists
};
struct TStartLanguageChoice {
  std::optional<size_t> Entry;
  bool DropForcedLanguage = false;  // the forced value names no file: remove it
};
TStartLanguageChoice ChooseStartLanguage(const TLanguageLists& lists, const TStartLanguageInput& in);
// The start sequence's choice: scans ProgramFolder\translation and sets LanguageFile/LanguageLcid.
void SelectStartLanguage();

// The language code of a locale: ISO 639 "-" ISO 3166, lower case ("de-de").
std::wstring LanguageCodeOfLocale(LCID lcid);

// Flag picture of a language code: Flags\<code>.bmp, Flags\<ll>-<ll>.bmp, or the first
// Flags\<ll>-*.bmp; empty when there is none.
std::wstring FindFlagFile(const std::wstring& flagsFolder, const std::wstring& code);

// The name of a translation's language in the language the program shows (its text
// MESSAGE_LANGUAGENAME_<code> or MESSAGE_LANGUAGENAME_<language>, "-" written "_", e.g.
// MESSAGE_LANGUAGENAME_EN_GB, MESSAGE_LANGUAGENAME_DE); without one, Windows' name of the LCID in
// Windows' display language.
std::wstring LanguageDisplayName(const std::wstring& code, int lcid);

struct TLanguageMenuItem {
  std::wstring Caption;   // LanguageDisplayName
  int HelpContext = 0;    // position + 1
  bool Checked = false;   // its LCID is LanguageLcid
  std::wstring FlagFile;  // empty: no picture
};
std::vector<TLanguageMenuItem> LanguageMenuItems(const TLanguageLists& lists, int currentLcid,
                                                 const std::wstring& flagsFolder);

// Web pages. The product identifier and endpoints live in i18n/WebEndpoints.h.
std::wstring OnlineHelpAddress(const std::wstring& languageCode, const std::wstring& topic);
std::wstring LinkTargetAddress(const std::wstring& edition, const std::wstring& sysLang, const std::wstring& lang,
                               const std::wstring& target);
void OpenOnlineHelp(const std::string& topic);
void OpenLinkTarget(const std::wstring& target);
// Tests replace the shell "open" to observe the address.
using TShellOpen = std::function<void(const std::wstring& address)>;
TShellOpen SetShellOpenForTests(TShellOpen open);
