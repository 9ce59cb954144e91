// The translation files that ship with the program: every identifier the code uses has a text in
// every language, with the placeholders the program fills in.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"

namespace {

// Shipped translations lie in the translation subfolder of the distribution folder DistDir gives.
std::wstring Folder() { return testing_support::DistDir() + L"\\translation"; }

// Placeholders the program fills in but a text may leave out (the value is clear without it).
const std::map<std::wstring, std::wstring>& OptionalPlaceholders() {
  // Each value lists the placeholder digits a message's text may contain without the test
  // requiring them; a digit found in a text but in neither this map nor FilledPlaceholders fails
  // the test.
  static const std::map<std::wstring, std::wstring> m = {
      {L"MESSAGE_IC_OPTIONS_BROWSERDESC_ADD_MUSTBECLOSED", L"1"},  // composed with the general text
      {L"MESSAGE_IC_OPTIONS_BROWSERDESC_ADD_NOSAFECOOKIES", L"1"},
      {L"MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA1", L"1"},      // the count is always 1
  };
  return m;
}

// The placeholders each message is shown with; a text without one of them drops a value.
const std::map<std::wstring, std::wstring>& FilledPlaceholders() {
  // Each value is the string of digits whose %digit must appear in the text in every shipped
  // language; "123" for MESSAGE_UNDELETER_DONE_SOMEERRORS requires %1, %2 and %3.
  static const std::map<std::wstring, std::wstring> m = {
      {L"MESSAGE_IC_OPTIONS_BROWSERDESC_GENERAL", L"1"},
      {L"MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA", L"123"},
      {L"MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA1", L"23"},
      {L"MESSAGE_WEBFORMDATA_TYP_AUTOFILL_DATA", L"12"},
      {L"MESSAGE_WEBFORMDATA_TYP_LOGIN_DATA", L"1"},
      {L"MESSAGE_WEBSITES_HEADER", L"1"},
      {L"MESSAGE_WEBSITES_HEADER_FILTERED", L"1"},
      {L"MESSAGE_VISITS_HEADER", L"1"},
      {L"MESSAGE_VISITS_HEADER_MULTIUSER", L"12"},
      {L"MESSAGE_VISITS_HEADER_FILTERED", L"1"},
      {L"MESSAGE_DOWNLOADS_HEADER", L"1"},
      {L"MESSAGE_DOWNLOADS_HEADER_FILTERED", L"1"},
      {L"MESSAGE_WEBSEARCH_HEADER", L"1"},
      {L"MESSAGE_WEBSEARCH_HEADER_FILTERED", L"1"},
      {L"MESSAGE_WEBFORMDATA_HEADER", L"1"},
      {L"MESSAGE_WEBFORMDATA_HEADER_FILTERED", L"1"},
      {L"MESSAGE_JUMPLISTS_HEADER", L"1"},
      {L"MESSAGE_JUMPLISTS_HEADER_FILTERED", L"1"},
      {L"MESSAGE_LM_STARTPAGE_HEADER_FOUND", L"1"},
      {L"MESSAGE_DASHBOARD_IC_DONE_FOUND", L"13"},
      {L"MESSAGE_DASHBOARD_IC_DONE_FOUND_ADDER", L"24"},
      {L"MESSAGE_DASHBOARD_IC_DONE_DELETED", L"56"},
      {L"MESSAGEHTML_JUMPLISTS_DELETE_ERRORS", L"1"},
      {L"MESSAGE_SAFECOOKIES_IMPORT_DONE", L"1"},
      {L"MESSAGEHTML_DC_KV20_BIGSTATUS", L"12"},
      {L"MESSAGEHTML_DC_KV20_BIGSTATUS_FILTERED", L"3456"},
      {L"MESSAGE_AS_ASSISTENT_DONE_KV14", L"1"},
      {L"MESSAGE_UNDELETER_DONE_NOERRORS", L"12"},
      {L"MESSAGE_UNDELETER_DONE_SOMEERRORS", L"123"},
      {L"MESSAGE_UNDELETER_ASK_OVERWRITEFILE", L"1"},
      {L"MESSAGE_UNDELETER_DONE_PARTIAL", L"12"},
      {L"MESSAGE_PRIVACY_STATUS_READ", L"12"},
      {L"MESSAGE_PRIVACY_STATUS_WRITTEN", L"12"},
      {L"MESSAGE_PRIVACY_SOMEFAILED", L"1"},
      {L"MESSAGE_PRIVACY_BACKUPS_COUNT", L"1"},
      {L"MESSAGE_WEBVIEW_SURETODELETE_CHOSEN", L"1"},
      {L"MESSAGE_PRIVACY_SURETO_RESTORE", L"12"},
      {L"MESSAGE_PRIVACY_RESTORE_DONE", L"1"},
      {L"MESSAGE_PRIVACY_RESTORE_MISSING", L"1"},
      {L"MESSAGE_PRIVACY_RESTORE_EMPTY", L"1"},
      {L"MESSAGE_PRIVACY_RESTORE_NOTREG", L"12"},
      {L"MESSAGE_PRIVACY_RESTORE_FOREIGN", L"12"},
      {L"MESSAGE_PRIVACY_RESTORE_FAILED", L"123"},
  };
  return m;
}

TEST(ShippedTranslations, EveryMessageHasATextWithItsPlaceholders) {
  // Each language is read straight from its own file into a local TLang, so nothing global is
  // switched or left behind.
  for (const wchar_t* language : {L"de-de", L"en-us"}) {
    SCOPED_TRACE(str::WideToUtf8(language));
    TLang lang;
    std::vector<std::wstring> lines;
    TTextEncoding enc{};
    // The encoding the file was read in is reported back and must be UTF-16 little endian.
    ASSERT_TRUE(ReadTextFileLines(Folder() + L"\\" + language + L".nlang3", lines, &enc));
    EXPECT_EQ(enc, TTextEncoding::Utf16LE);
    // Only the translation lines are set on this TLang; no index file is loaded for it.
    lang.Translation.SetLines(lines);
    for (const auto& e : MessageCatalogue()) {
      SCOPED_TRACE(str::WideToUtf8(e.Name));
      // Every catalogue message needs a text that is not blank once trimmed.
      std::wstring text = lang.Get_StringW(L"MESSAGES", e.Name);
      EXPECT_FALSE(str::Trim(text).empty());
      auto p = FilledPlaceholders().find(e.Name);
      if (p != FilledPlaceholders().end()) {
        for (wchar_t digit : p->second)
          EXPECT_NE(text.find(std::wstring(L"%") + digit), std::wstring::npos) << static_cast<char>(digit);
      }
      // A placeholder nobody fills would show up literally.
      for (wchar_t d = L'1'; d <= L'6'; ++d) {
        if (text.find(std::wstring(L"%") + d) != std::wstring::npos) {
          auto o = OptionalPlaceholders().find(e.Name);
          bool filled = (p != FilledPlaceholders().end() && p->second.find(d) != std::wstring::npos) ||
                        (o != OptionalPlaceholders().end() && o->second.find(d) != std::wstring::npos);
          EXPECT_TRUE(filled) << static_cast<char>(d);
        }
      }
    }
    // After all catalogue lookups for this language, the count of items the translation lacked
    // must still be zero.
    EXPECT_EQ(lang.MissingItemsInTranslation, 0);
  }
}

// The German file is the reference: each of its names must have a non-blank English text and an
// index entry.
TEST(ShippedTranslations, EnglishHasEveryLineOfTheGermanReference) {
  std::vector<std::wstring> de, en;
  ASSERT_TRUE(ReadTextFileLines(Folder() + L"\\de-de.nlang3", de));
  ASSERT_TRUE(ReadTextFileLines(Folder() + L"\\en-us.nlang3", en));
  THashedStringList english;
  english.SetLines(en);
  TLang index;
  // Loads German with index.txt so the index built from it can be asked for each German name.
  index.Load_Translation(Folder() + L"\\de-de.nlang3", Folder() + L"\\index.txt");
  for (const auto& line : de) {
    // Every reference line must be name=value; a line without '=' stops the test, since no name
    // can be taken from it.
    size_t eq = line.find(L'=');
    ASSERT_NE(eq, std::wstring::npos) << str::WideToUtf8(line);
    std::wstring name = line.substr(0, eq);
    // The English value stored under the same name must not be blank once trimmed.
    EXPECT_FALSE(str::Trim(english.ValueFromIndex(english.IndexOfName(name))).empty()) << str::WideToUtf8(name);
    EXPECT_GE(index.Index.IndexOfName(name), 0) << str::WideToUtf8(name);
  }
}

TEST(ShippedTranslations, IndexAndLanguageListMatch) {
  TLang lang;
  lang.Load_Translation(Folder() + L"\\de-de.nlang3", Folder() + L"\\index.txt");
  for (const auto& e : MessageCatalogue()) {
    TIndexEntry entry;
    // Each catalogue message needs an index entry whose HTML flag is set exactly when its name
    // starts with MESSAGEHTML_; rfind at position 0 is a prefix test.
    ASSERT_TRUE(lang.Read_FromIndex(L"MESSAGES", e.Name, entry)) << str::WideToUtf8(e.Name);
    EXPECT_EQ(entry.HTML, std::wstring(e.Name).rfind(L"MESSAGEHTML_", 0) == 0);
  }
  TLanguageLists lists;
  ScanTranslationFolder(Folder(), lists);
  std::vector<std::wstring> codes = lists.Codes;
  // Sorted before comparing, so the order the scan finds the files in does not matter, only that
  // exactly the two shipped codes are found.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::wstring>{L"de-de", L"en-us"}));
  // Each code found must have a flag file under the distribution's Flags folder.
  for (const auto& code : codes) EXPECT_FALSE(FindFlagFile(testing_support::DistDir() + L"\\Flags", code).empty());
  EXPECT_EQ(TranslatorNameOf(Folder(), L"en-us"), L"Orvanta Lumentra team");
  // A code with no translation gives an empty translator name.
  EXPECT_EQ(TranslatorNameOf(Folder(), L"xx"), L"");
}

}  // namespace
