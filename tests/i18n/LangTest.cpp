/*
 * Tests for the translation store and for language choice. They cover byte-size texts,
 * THashedStringList name lookups, TLang lookups and index entries, and file encodings on save and
 * load. They also cover decoding of damaged bytes and the global loader. Further tests check the
 * mapping of translation file names to codes and LCIDs, the start-language rules, flag files and
 * menu items, and web link addresses. Tests that change global texts, the global language or the
 * shell-open hook set them back at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"

using testing_support::ReadFileBytes;
using testing_support::Utf16LE;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

TEST(ByteTexts, FormatByteSizeTakesTheCatalogueUnits) {
  MESSAGE_BYTE.clear();
  MESSAGE_BYTES.clear();
  // EnsureByteTexts fills the unit texts only where they are empty; translated ones are kept, as
  // the octet case shows.
  EnsureByteTexts();
  struct Case {
    int64_t n;
    const wchar_t* text;
  } cases[] = {{0, L"0 Byte"},         {1, L"1 Bytes"},          {10239, L"10239 Bytes"},
               {10240, L"10 KB"},      {10752, L"10 KB"},        {11776, L"12 KB"},  // 10.5 → 10, 11.5 → 12
               {10485759, L"10240 KB"}, {10485760, L"10 MB"},    {11010048, L"10 MB"},
               {5000000000LL, L"4768 MB"}};
  // Sizes below 10240 stay in bytes. From there they are shown in KB, and from 10485760 in MB,
  // each rounded half to even. 10752 / 1024 = 10.5 gives 10 and 11776 / 1024 = 11.5 gives 12.
  // 10485759 / 1024 is just below 10240 and rounds up to 10240 KB. 5000000000 / 1048576 ≈ 4768.4
  // gives 4768.
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.n), c.text) << c.n;
  MESSAGE_BYTE = L"octet";
  MESSAGE_BYTES = L"octets";
  EnsureByteTexts();  // keeps translated texts
  EXPECT_EQ(FormatByteSize(5), L"5 octets");
  // The unit texts are cleared again so later tests see them empty.
  MESSAGE_BYTE.clear();
  MESSAGE_BYTES.clear();
}

TEST(HashedList, NamesIgnoreCaseAndTheFirstLineWins) {
  THashedStringList l;
  // A line without '=' has no name. Names compare without letter case, so of the two Label1 lines
  // the first is found at index 1. "=empty name" has an empty name, and "x.y=" has an empty value.
  l.SetLines({L"no equals sign", L"Form_A.Label1=first", L"FORM_A.LABEL1=second", L"=empty name", L"x.y="});
  EXPECT_EQ(l.IndexOfName(L"form_a.label1"), 1);
  EXPECT_EQ(l.ValueFromIndex(l.IndexOfName(L"Form_A.Label1")), L"first");
  EXPECT_EQ(l.IndexOfName(L"no equals sign"), -1);
  EXPECT_EQ(l.ValueFromIndex(l.IndexOfName(L"x.y")), L"");
  // The value is split at the first '=' only, so it may contain more '=' characters. The name is
  // rewritten in the spelling given.
  l.SetValue(L"form_a.LABEL1", L"new=with equals");
  EXPECT_EQ(l.Lines()[1], L"form_a.LABEL1=new=with equals");
  EXPECT_EQ(l.ValueFromIndex(1), L"new=with equals");
  // An unknown name is appended, at index 5 after the five lines loaded.
  l.SetValue(L"Form_B.Button", L"b");
  EXPECT_EQ(l.IndexOfName(L"FORM_B.BUTTON"), 5);
  EXPECT_EQ(l.Count(), 6);
}

TEST(TLang, LookupsLineBreaksAndCounters) {
  TLang lang;
  lang.Translation.SetLines({L"Form_X.Label=Zwei%crlfZeilen", L"Form_X.Upper=A%CRLFB%CrLf", L"Form_X.Empty=",
                             L"MESSAGES.MESSAGE_OK=Ok"});
  // Form and item names match in any letter case, and %CRLF in any case becomes CR LF.
  EXPECT_EQ(lang.Get_StringW(L"form_x", L"LABEL"), L"Zwei\r\nZeilen");
  EXPECT_EQ(lang.Get_StringW(L"Form_X", L"Upper"), L"A\r\nB\r\n");
  EXPECT_EQ(lang.MissingItemsInTranslation, 0);
  EXPECT_EQ(lang.Get_StringW(L"Form_X", L"Empty"), L"");
  EXPECT_EQ(lang.Get_StringW(L"Form_X", L"Nothing"), L"");
  // An empty value and a missing item both return "" and both count as missing, so the counter
  // goes from 0 to 2.
  EXPECT_EQ(lang.MissingItemsInTranslation, 2);
  EXPECT_EQ(lang.GetStringWIndex(L"messages", L"message_ok"), 3);

  // CR LF, LF and CR each become %CRLF. The existing Form_X.Label line is replaced in place; an
  // unknown item is appended.
  lang.Add_StringW(L"Form_X", L"Label", L"eins\r\nzwei\ndrei\rvier");
  EXPECT_EQ(lang.Translation.Lines()[0], L"Form_X.Label=eins%CRLFzwei%CRLFdrei%CRLFvier");
  lang.Add_StringW(L"Form_Y", L"Neu", L"x");
  EXPECT_EQ(lang.Translation.Lines().back(), L"Form_Y.Neu=x");
}

TEST(TLang, IndexEntries) {
  TLang lang;
  // Index values are "<TEXT or HTML>,<width>,<version>". The MESSAGES entry comes out as HTML with
  // width 0. A second call for the same name in other letter case replaces the first line and
  // takes the new spelling.
  lang.Save_ToIndex(L"Form_X", L"Label", false, 120, L"01.00.10");
  lang.Save_ToIndex(L"MESSAGES", L"MESSAGEHTML_BACKUP_NIX", false, 0, L"01.00.09");
  lang.Save_ToIndex(L"Form_X", L"HTMLabel1", true, 300, L"01.00.10");
  lang.Save_ToIndex(L"form_x", L"LABEL", false, 80, L"01.00.11");  // replaces the first line
  EXPECT_EQ(lang.Index.Lines(), (std::vector<std::wstring>{L"form_x.LABEL=TEXT,80,01.00.11",
                                                           L"MESSAGES.MESSAGEHTML_BACKUP_NIX=HTML,0,01.00.09",
                                                           L"Form_X.HTMLabel1=HTML,300,01.00.10"}));
  TIndexEntry e;
  ASSERT_TRUE(lang.Read_FromIndex(L"Form_X", L"HTMLabel1", e));
  EXPECT_TRUE(e.HTML);
  EXPECT_EQ(e.MaxWidth, 300);
  EXPECT_EQ(e.Version, L"01.00.10");
  // A missing item returns false, while a width that is not a number throws std::runtime_error
  // instead of being read as some number.
  EXPECT_FALSE(lang.Read_FromIndex(L"Form_X", L"Missing", e));
  lang.Index.SetValue(L"Form_X.Bad", L"TEXT,wide,01.00.10");
  EXPECT_THROW(lang.Read_FromIndex(L"Form_X", L"Bad", e), std::runtime_error);
}

TEST(TLang, SaveWritesUtf16TranslationAndKeepsTheIndexEncoding) {
  ScratchDir dir;
  std::wstring tf = dir / L"de-de.nlang3", ix = dir / L"index.txt";
  // The translation file is ANSI and the index does not exist yet.
  ASSERT_TRUE(WriteFileBytes(tf, "A.B=\xC4rger\r\n"));  // ANSI (code page 1252 under the test prefix)
  TLang lang;
  lang.Load_Translation(tf, ix);  // the index is missing: stays empty
  EXPECT_EQ(lang.Index.Count(), 0);
  lang.Save_ToIndex(L"A", L"B", false, 0, L"01.00.10");
  ASSERT_TRUE(lang.Save_Translation(tf, ix));
  // The translation is always saved as UTF-16 with a BOM. A new index is written as ANSI.
  EXPECT_EQ(ReadFileBytes(tf), Utf16LE(L"A.B=\x00C4rger\r\n"));
  EXPECT_EQ(ReadFileBytes(ix), "A.B=TEXT,0,01.00.10\r\n");  // ANSI: it did not exist

  ASSERT_TRUE(WriteFileBytes(ix, Utf16LE(L"A.B=TEXT,10,01.00.01\r\n")));
  TLang again;
  again.Load_Translation(tf, ix);
  EXPECT_EQ(again.Get_StringW(L"A", L"B"), L"\x00C4rger");
  ASSERT_TRUE(again.Save_Translation(tf, ix));
  // An index that was UTF-16 when loaded stays UTF-16 when saved.
  EXPECT_EQ(ReadFileBytes(ix), Utf16LE(L"A.B=TEXT,10,01.00.01\r\n"));
}

TEST(TextFiles, DamagedBytesDecodeWithoutHarm) {
  // Random bytes behind every kind of byte-order mark, odd lengths included.
  uint32_t seed = 12345;
  // A fixed seed and a linear congruential step make the 400 rounds repeat the same bytes on every
  // run.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const std::string boms[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
  for (int round = 0; round < 400; ++round) {
    // Each of the four prefixes (none and three byte-order marks) is used in turn. Up to 299 bytes
    // follow, with '=' and '\n' mixed in so that name=value lines appear.
    std::string bytes = boms[round % 4];
    size_t n = next() % 300;
    for (size_t i = 0; i < n; ++i) {
      char c = static_cast<char>(next() >> 24);
      bytes += (next() % 7 == 0) ? '=' : (next() % 9 == 0) ? '\n' : c;
    }
    auto lines = DecodeTextLines(bytes);
    // Whatever came in survives a save and a reload unchanged.
    ASSERT_EQ(DecodeTextLines(EncodeTextLines(lines, TTextEncoding::Utf16LE)), lines) << round;
    TLang lang;
    lang.Translation.SetLines(lines);
    // The index gets the same lines, so Read_FromIndex parses arbitrary values.
    lang.Index.SetLines(lang.Translation.Lines());
    for (const auto& line : lang.Translation.Lines()) {
      size_t dot = line.find(L'.'), eq = line.find(L'=');
      // Only lines with a dot before the '=' can be split into form and item names.
      if (dot == std::wstring::npos || eq == std::wstring::npos || dot > eq) continue;
      lang.Get_StringW(line.substr(0, dot), line.substr(dot + 1, eq - dot - 1));
      TIndexEntry e;
      try {
        lang.Read_FromIndex(line.substr(0, dot), line.substr(dot + 1, eq - dot - 1), e);
      } catch (const std::runtime_error&) {
        // a width that is not a number is reported, never misread
      }
    }
  }
}

// Resets the global language and the message catalogue around each test, since the loaders fill
// both.
class Loaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalLangForTests();
    ResetMessageCatalogueForTests();
  }
  void TearDown() override {
    ResetGlobalLangForTests();
    ResetMessageCatalogueForTests();
  }
  ScratchDir dir;
};

TEST_F(Loaders, BothFilesAreNeededAndTheCatalogueIsFilledOnce) {
  std::wstring tf = dir / L"de-de.nlang3";
  ASSERT_TRUE(WriteFileBytes(tf, Utf16LE(L"MESSAGES.MESSAGE_OK=Ok\r\nmessages.message_delete=L%crlf\r\n")));
  testing_support::LogCapture log;
  // Without index.txt nothing is loaded: there is no global language and the catalogue stays
  // unfilled, yet the time taken is still logged.
  LOAD_INTERNAL_ONLY(dir.path(), L"de-de");  // no index.txt
  EXPECT_EQ(GlobalLang(), nullptr);
  EXPECT_FALSE(MessageCatalogueFilled());
  EXPECT_TRUE(log.ContainsPart(L"LOAD_INTERNAL_ONLY took "));

  ASSERT_TRUE(WriteFileBytes(dir / L"index.txt", ""));
  LOAD_INTERNAL_ONLY(dir.path(), L"de-de");
  ASSERT_NE(GlobalLang(), nullptr);
  EXPECT_EQ(MESSAGE_OK, L"Ok");
  // Catalogue names match in any letter case, %crlf becomes CR LF, and a message absent from the
  // file is empty.
  EXPECT_EQ(MESSAGE_DELETE, L"L\r\n");
  EXPECT_EQ(MESSAGE_ABORT, L"");
  EXPECT_TRUE(log.Contains(L"TranslationCount=2"));

  // Later calls reload the store but never refill the catalogue.
  ASSERT_TRUE(WriteFileBytes(tf, Utf16LE(L"MESSAGES.MESSAGE_OK=Anders\r\n")));
  LOAD_INTERNAL_ONLY(dir.path(), L"de-de");
  EXPECT_EQ(GlobalLang()->Get_StringW(L"MESSAGES", L"MESSAGE_OK"), L"Anders");
  EXPECT_EQ(MESSAGE_OK, L"Ok");
}

// The base name is the file name without its extension, in lower case ("EN" gives "en"). A numeric
// base is read as an LCID, and "fr-fr" is resolved through "fr". "de_ge" takes the part after the
// underscore as its code. "0", "xx" and an unknown "zz-de" are rejected.
TEST(FolderScan, FileNamesGiveBaseCodeAndLcid) {
  struct Case {
    const wchar_t* file;
    bool usable;
    const wchar_t* base;
    const wchar_t* code;
    int lcid;
  } cases[] = {
      {L"deutsch_de-de.nlang3", true, L"deutsch_de-de", L"de-de", 1031},
      {L"1031.nlang3", true, L"1031", L"de-de", 1031},
      {L"xx.nlang3", false, L"", L"", 0},
      {L"0.nlang3", false, L"", L"", 0},
      {L"EN.nlang3", true, L"en", L"en", 9},
      {L"en-us.nlang3", true, L"en-us", L"en-us", 1033},
      {L"pt.nlang3", true, L"pt", L"pt", 2070},
      {L"fr-fr.nlang3", true, L"fr-fr", L"fr-fr", 1036},     // via "fr"
      {L"zz-de.nlang3", false, L"", L"", 0},
      {L"de_ge.nlang3", true, L"de_ge", L"ge", 1079},
      {L"nb-no.nlang3", true, L"nb-no", L"nb-no", 1044},
      {L"1044.nlang3", true, L"1044", L"no-no", 1044},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.file));
    int lcid = -1;
    std::wstring base, code;
    EXPECT_EQ(LanguageOfFileName(c.file, lcid, base, code), c.usable);
    if (!c.usable) continue;
    EXPECT_EQ(base, c.base);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(lcid, c.lcid);
  }
  // LcidOfCode gives 0 for "de-de". Only LanguageOfFileName falls back to "de".
  EXPECT_EQ(LcidOfCode(L"de-de"), 0);  // resolves through "de"
  EXPECT_EQ(LcidOfCode(L"es-c"), 13322);
  EXPECT_EQ(LcidOfCode(L"s"), 1060);
  EXPECT_EQ(LcidOfCode(L"gd-ie"), 2108);

  ScratchDir dir;
  for (const wchar_t* f : {L"deutsch_de-de.nlang3", L"1031.nlang3", L"xx.nlang3", L"en-gb.nlang3", L"readme.txt"})
    ASSERT_TRUE(WriteFileBytes(dir / f, ""));
  // The folder ends in .nlang3 but is not a file, so the scan skips it, like the unusable xx and
  // the .txt file.
  CreateDirectoryW((dir / L"folder.nlang3").c_str(), nullptr);
  TLanguageLists lists;
  lists.Codes.push_back(L"stale");
  // The scan first clears the stale entry and then keeps three files, with their LCIDs as decimal
  // strings.
  ScanTranslationFolder(dir.path(), lists);
  ASSERT_EQ(lists.Count(), 3u);
  std::vector<std::wstring> bases = lists.BaseNames;
  std::sort(bases.begin(), bases.end());
  EXPECT_EQ(bases, (std::vector<std::wstring>{L"1031", L"deutsch_de-de", L"en-gb"}));
  for (size_t i = 0; i < lists.Count(); ++i)
    EXPECT_EQ(lists.Lcids[i], lists.BaseNames[i] == L"en-gb" ? L"2057" : L"1031");
}

// Builds lists in which each entry's base name and code are the same string and its LCID is stored
// as text.
TLanguageLists Lists(std::initializer_list<std::pair<const wchar_t*, int>> files) {
  TLanguageLists l;
  for (auto [code, lcid] : files) {
    l.BaseNames.push_back(code);
    l.Codes.push_back(code);
    l.Lcids.push_back(str::IntToStr(lcid));
  }
  return l;
}

// A forced language is matched in any letter case. If its file is missing it is dropped,
// DropForcedLanguage is set, and the rules go on. An exact code beats a language match, and a
// matching system language LCID counts even when the locale fields name another language.
// Otherwise the first English file is taken, and with none there is no choice.
TEST(StartLanguage, RulesInOrder) {
  struct Case {
    const char* what;
    TLanguageLists lists;
    TStartLanguageInput in;
    const wchar_t* expected;  // base name, or nullptr for none
    bool drop;
  } cases[] = {
      {"Swiss German system picks de-de", Lists({{L"de-de", 1031}, {L"en-us", 1033}}), {L"de", L"ch", 2055, {}},
       L"de-de", false},
      {"Swiss German system with de only", Lists({{L"en-us", 1033}, {L"de", 1031}}), {L"de", L"ch", 2055, {}}, L"de",
       false},
      {"Austrian system language, user locale elsewhere", Lists({{L"en-us", 1033}, {L"de-de", 1031}}),
       {L"it", L"it", 3079, {}}, L"de-de", false},
      {"French system with de-de and en-gb", Lists({{L"de-de", 1031}, {L"en-gb", 2057}}), {L"fr", L"fr", 1036, {}},
       L"en-gb", false},
      {"forced DE-DE ignores case", Lists({{L"en-us", 1033}, {L"de-de", 1031}}), {L"en", L"us", 1033, L"DE-DE"},
       L"de-de", false},
      {"forced missing file is dropped, rules go on", Lists({{L"en-us", 1033}, {L"de-de", 1031}}),
       {L"de", L"de", 1031, L"fr-fr"}, L"de-de", true},
      {"first English file is the default", Lists({{L"en-us", 1033}, {L"en-gb", 2057}}), {L"ja", L"jp", 1041, {}},
       L"en-us", false},
      {"exact code beats language", Lists({{L"en-us", 1033}, {L"en-gb", 2057}}), {L"en", L"gb", 2057, {}}, L"en-gb",
       false},
      {"no English, no match", Lists({{L"de-de", 1031}}), {L"fr", L"fr", 1036, {}}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto choice = ChooseStartLanguage(c.lists, c.in);
    EXPECT_EQ(choice.DropForcedLanguage, c.drop);
    if (!c.expected) {
      EXPECT_FALSE(choice.Entry.has_value());
      continue;
    }
    ASSERT_TRUE(choice.Entry.has_value());
    EXPECT_EQ(c.lists.BaseNames[*choice.Entry], c.expected);
  }
}

TEST(LanguageMenu, FlagFilesAndItems) {
  ScratchDir dir;
  for (const wchar_t* f : {L"pt-br.bmp", L"fr-fr.bmp", L"es-mx.bmp", L"de-at.bmp", L"de-de.bmp"})
    ASSERT_TRUE(WriteFileBytes(dir / f, "BM"));
  struct Case {
    const wchar_t* code;
    const wchar_t* flag;
  } cases[] = {{L"pt-br", L"pt-br.bmp"}, {L"fr", L"fr-fr.bmp"}, {L"es", L"es-mx.bmp"},
               {L"de-ch", L"de-de.bmp"}, {L"it", L""},          {L"fr-ca", L"fr-fr.bmp"}};
  // An exact "<code>.bmp" wins. Otherwise the "<lang>-<lang>" file is preferred, so de-ch gets
  // de-de rather than de-at, and a lone file of the language also serves, so es gets es-mx. No
  // file of the language gives an empty name.
  for (const auto& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.code));
    std::wstring got = FindFlagFile(dir.path(), c.code);
    EXPECT_EQ(str::ExtractFileName(got), c.flag);
  }
  // Items are numbered from 1 in HelpContext. The item whose LCID equals the passed 1033 is
  // checked. With no en-us.bmp and no other English flag, the second item has no flag file.
  auto items = LanguageMenuItems(Lists({{L"de-de", 1031}, {L"en-us", 1033}}), 1033, dir.path());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].HelpContext, 1);
  EXPECT_EQ(items[1].HelpContext, 2);
  EXPECT_FALSE(items[0].Checked);
  EXPECT_TRUE(items[1].Checked);
  EXPECT_FALSE(items[0].Caption.empty());
  EXPECT_EQ(str::ExtractFileName(items[0].FlagFile), L"de-de.bmp");
  EXPECT_TRUE(items[1].FlagFile.empty());
}

TEST(WebLinks, AddressesAreEncodedAndLogged) {
  // Query parameters come in a fixed order and are URL-encoded, so "A&B" becomes "A%26B".
  std::wstring link = LinkTargetAddress(L"A&B", L"de-ch", L"de-de", L"translation");
  EXPECT_NE(link.find(L"linktarget/?product="), std::wstring::npos);
  EXPECT_NE(link.find(L"&version=01.00.10&edition=A%26B&syslang=de-ch&lang=de-de&target=translation"),
            std::wstring::npos);
  size_t p = link.find(L"product="), v = link.find(L"&version="), e = link.find(L"&edition="),
         s = link.find(L"&syslang="), l = link.find(L"&lang="), t = link.find(L"&target=");
  EXPECT_TRUE(p < v && v < e && e < s && s < l && l < t);

  std::vector<std::wstring> opened;
  // The hook collects the addresses instead of opening them, and the previous hook is put back
  // after the two calls.
  auto prev = SetShellOpenForTests([&](const std::wstring& a) { opened.push_back(a); });
  testing_support::LogCapture log;
  // The current language LCID decides the "de-de" path of the help address and the lang parameter
  // of the link.
  AppContext().LanguageLcid = 1031;
  OpenOnlineHelp("websites");
  OpenLinkTarget(L"translation");
  SetShellOpenForTests(prev);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].substr(opened[0].size() - std::wstring(L"/de-de/websites").size()), L"/de-de/websites");
  EXPECT_TRUE(log.Contains(L"Call Online Help ; URL=" + opened[0]));
  EXPECT_NE(opened[1].find(L"&lang=de-de&target=translation"), std::wstring::npos);
}

}  // namespace
