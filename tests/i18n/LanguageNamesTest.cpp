// The language list names each translation's language in the language the program shows, not in
// Windows' display language (a German program on an English Windows lists "Deutsch", "Englisch").
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Files.h"
#include "app/Str.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"

using namespace testing_support;

namespace {

// Builds lists in which each entry's base name and code are the same string and its locale id is
// kept as decimal text, e.g. {L"de-de", 1031} gives code "de-de" and Lcids entry "1031".
TLanguageLists ListsOf(std::initializer_list<std::pair<const wchar_t*, int>> files) {
  TLanguageLists l;
  for (auto [code, lcid] : files) {
    l.BaseNames.push_back(code);
    l.Codes.push_back(code);
    l.Lcids.push_back(str::IntToStr(lcid));
  }
  return l;
}

std::vector<std::wstring> Captions(const TLanguageLists& lists) {
  std::vector<std::wstring> out;
  // Collects the caption of every item LanguageMenuItems makes from the lists, in list order, so a
  // whole menu is compared at once.
  for (const TLanguageMenuItem& i : LanguageMenuItems(lists, 0, L"")) out.push_back(i.Caption);
  return out;
}

// Windows' name of a locale id in Windows' display language, read into a zeroed 512-character
// buffer; the captions fall back to this where no translation names the language.
std::wstring WindowsName(int lcid) {
  wchar_t name[512] = {};
  VerLanguageNameW(static_cast<DWORD>(lcid), name, 512);
  return name;
}

struct LanguageNames : ::testing::Test {
  // Resets the global language after each test, so a language switched on in one test cannot
  // decide the captions of the next.
  void TearDown() override { ResetGlobalLangForTests(); }
};

TEST_F(LanguageNames, TheShippedTranslationsNameEachOtherInTheirOwnLanguage) {
  const std::wstring folder = DistDir() + L"\\translation";
  const TLanguageLists lists = ListsOf({{L"de-de", 1031}, {L"en-us", 1033}});
  // The same lists give different captions after each switch, so the names come from the language
  // switched to, not from the lists.
  SwitchGlobalLang(folder, L"de-de");
  EXPECT_EQ(Captions(lists), (std::vector<std::wstring>{L"Deutsch", L"Englisch"}));
  SwitchGlobalLang(folder, L"en-us");
  EXPECT_EQ(Captions(lists), (std::vector<std::wstring>{L"German", L"English"}));
  // Without a translation the designed way: Windows' own name of the language.
  ResetGlobalLangForTests();
  EXPECT_EQ(Captions(lists), (std::vector<std::wstring>{WindowsName(1031), WindowsName(1033)}));
}

TEST_F(LanguageNames, AVariantByItsWholeCodeALanguageWithoutANameByWindows) {
  ScratchDir dir;
  // en-us has no entry of its own and takes the EN text, en-gb matches its whole code, FR is
  // present but empty and, like the absent IT, ends with Windows' name.
  ASSERT_TRUE(WriteTextFileLines(dir / L"de-de.nlang3",
                                 {L"MESSAGES.MESSAGE_LANGUAGENAME_EN=Englisch", L"MESSAGES.MESSAGE_LANGUAGENAME_EN_GB=Englisch (Vereinigtes Königreich)",
                                  L"MESSAGES.MESSAGE_LANGUAGENAME_FR="},
                                 TTextEncoding::Utf16LE));
  ASSERT_TRUE(WriteTextFileLines(dir / L"index.txt", {}, TTextEncoding::Ansi));
  SwitchGlobalLang(dir.path(), L"de-de");
  // The switch must have loaded a language, or the captions below would all be Windows' names and
  // prove nothing.
  ASSERT_NE(GlobalLang(), nullptr);
  EXPECT_EQ(Captions(ListsOf({{L"en-us", 1033}, {L"en-gb", 2057}, {L"fr", 1036}, {L"it", 1040}})),
            (std::vector<std::wstring>{L"Englisch", L"Englisch (Vereinigtes Königreich)", WindowsName(1036),
                                       WindowsName(1040)}));
}

}  // namespace
