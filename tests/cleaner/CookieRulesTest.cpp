/*
 * Tests for the internet cleaner's cookie rules and the settings, report and tree headers around
 * it. The cookie tests cover three things. TInternetCleaner2 turns storage folder names into
 * cookie hosts. Its trusted-cookie list, with "*" and "?" wildcards, decides which hosts are kept.
 * The safecookies functions load, save, import and export the stored list in a scratch program
 * folder. Cleaner options are read from a scratch registry key through the Options dialog's
 * checkbox table. Result rows added under Build_Group_Headers' headers are numbered and written as
 * a report.
 */
#include <gtest/gtest.h>

#include "CleanerTestUtil.h"
#include "app/AppContext.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/CleanerOptions.h"
#include "cleaner/SafeCookies.h"

using namespace cleaner_test;

namespace {

// Get_Final_Cookie accepts two kinds of folder name. An IndexedDB name
// "<scheme>_<host>_0.indexeddb.<ext>" gives the host, and the scheme is matched in any letter
// case. A storage name "<scheme>+++<host>" gives the host after a trailing backslash is dropped.
// Without the "_0.indexeddb" tail, "https_localhost_8080" keeps everything after the scheme. A
// name that fits neither form comes back unchanged.
TEST(CookieRules, CookieHostOfNamesAndFolders) {
  // No tree is passed, because only the name conversion is used here.
  TInternetCleaner2 ic(nullptr, TCleanerShellFolders{});
  struct Case {
    const wchar_t* in;
    const wchar_t* host;
  };
  const Case cases[] = {
      {L"www.example.com", L"www.example.com"},  // a host name stays as it is
      {L"C:\\U\\a\\IndexedDB\\https_www.example.com_0.indexeddb.leveldb", L"www.example.com"},
      {L"C:\\U\\a\\IndexedDB\\HTTP_shop.test_0.indexeddb.blob", L"shop.test"},
      {L"C:\\U\\a\\IndexedDB\\https_localhost_8080", L"localhost_8080"},
      {L"C:\\U\\a\\storage\\default\\https+++www.example.com\\", L"www.example.com"},
      {L"C:\\U\\a\\storage\\default\\http+++shop.test", L"shop.test"},
      {L"C:\\U\\a\\storage\\default\\https+++x.test+++", L"x.test+++"},  // a final "+++" does not count
      {L"C:\\U\\a\\plain\\folder", L"C:\\U\\a\\plain\\folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(ic.Get_Final_Cookie(bt_Chrome, bo_CookieHTML5, c.in), c.host) << c.in;
}

// Host and entry are compared ignoring letter case, a leading dot, surrounding spaces and a
// trailing slash. A plain entry does not cover subdomains, while "*.example.com" does. "?" stands
// for exactly one character and "*" for any run, so "a*b*c" must end in "c". An empty list trusts
// nothing, and a host matching any one entry of a longer list is trusted.
TEST(CookieRules, SafeTest) {
  struct Case {
    std::vector<std::wstring> list;
    const wchar_t* host;
    bool safe;
  };
  const Case cases[] = {
      {{L"s.example.com"}, L".s.example.com/", true},
      {{L"*.example.com"}, L".s.example.com/", true},
      {{L"example.com"}, L".s.example.com/", false},
      {{L"example.com"}, L"example.com", true},
      {{L"example.com"}, L"WWW.Example.com", true},
      {{L"example.com"}, L".example.com", true},
      {{L"example.com"}, L"  example.com  ", true},
      // Entries are compared in the form hosts are: "www." protects the host with and without it.
      {{L"www.example.com"}, L"www.example.com", true},
      {{L"www.example.com"}, L"example.com", true},
      {{L"WWW.Example.com/"}, L".example.com", true},
      {{L".example.com"}, L"example.com", true},
      {{L"www.example.com"}, L"s.example.com", false},
      {{L"www.*.example.com"}, L"s.example.com", true},
      {{L"www.*"}, L"example.com", false},  // not widened to every host
      {{L"ex?mple.com"}, L"example.com", true},
      {{L"ex?mple.com"}, L"exmple.com", false},
      {{L"*"}, L"anything.test", true},
      {{L"*bank*"}, L"my-bank.test", true},
      {{L"a*b*c"}, L"aXbYbZc", true},
      {{L"a*b*c"}, L"aXbYbZ", false},
      {{}, L"example.com", false},
      {{L"other.test", L"ZZZ.test"}, L"zzz.TEST", true},
  };
  // Each case gets a fresh cleaner so entries from one case cannot trust hosts in the next.
  for (const auto& c : cases) {
    TInternetCleaner2 ic(nullptr, TCleanerShellFolders{});
    ic.Add_to_TrustedCookies(c.list);
    EXPECT_EQ(ic.is_TrustedCookie(c.host), c.safe) << str::WideToUtf8(c.host);
  }
  // The stored list is upper-cased and sorted, and duplicates are kept: {"b.test", "a.test",
  // "b.test"} becomes A.TEST, A.TEST is not repeated, and B.TEST appears twice.
  TInternetCleaner2 ic(nullptr, TCleanerShellFolders{});
  ic.Add_to_TrustedCookies({L"b.test", L"a.test", L"b.test"});
  EXPECT_EQ(ic.LIST_COOKIES_TRUST, (std::vector<std::wstring>{L"A.TEST", L"B.TEST", L"B.TEST"}));
}

// The text is 5000 'a's and has no 'b', so the pattern of 200 "*a" groups followed by "b" can
// never match. A matcher that retried every split point for every star would take time exponential
// in the star count. The 5 s bound catches that. The DWORD subtraction stays correct across a
// GetTickCount wrap.
TEST(CookieRules, WildcardMatcherStaysLinear) {
  std::wstring text(5000, L'a');
  std::wstring pattern;
  for (int i = 0; i < 200; ++i) pattern += L"*a";
  pattern += L"b";
  DWORD start = GetTickCount();
  EXPECT_FALSE(WildcardMatch(text, pattern));
  EXPECT_LT(GetTickCount() - start, 5000u) << "no exponential backtracking";
}

// Points AppContext().ProgramFolder at a scratch folder for the scope's lifetime, so the stored
// safe-cookie list lands there. dir is declared before saved, so its path exists when the
// constructor body runs. The destructor body puts the old folder back before dir itself is
// destroyed.
struct ProgramFolderScope {
  testing_support::ScratchDir dir;
  std::wstring saved;
  ProgramFolderScope() : saved(AppContext().ProgramFolder) { AppContext().ProgramFolder = dir.path(); }
  ~ProgramFolderScope() { AppContext().ProgramFolder = saved; }
};

TEST(SafeCookieList, LoadSaveImportExport) {
  ProgramFolderScope pf;
  // The list starts non-empty to show that LoadStoredList replaces its contents instead of
  // appending.
  std::vector<std::wstring> list{L"stale"};
  safecookies::LoadStoredList(list);
  EXPECT_TRUE(list.empty()) << "a missing file gives an empty list";
  EXPECT_TRUE(DirectoryExistsW(pf.dir / L"data")) << "the data folder is created";

  ASSERT_TRUE(safecookies::SaveStoredList({L"zeta.test", L"Alpha.test", L"bücher.de", L"*.bank.test"}));
  safecookies::LoadStoredList(list);
  // The list comes back sorted, and letter case and non-ASCII names survive the round trip.
  EXPECT_EQ(list, (std::vector<std::wstring>{L"*.bank.test", L"Alpha.test", L"bücher.de", L"zeta.test"}));

  // Import: new hosts appended as they are, once even when the file holds them twice (in any
  // letter case); known ones in any letter case and blank lines skipped; the count is what was
  // appended.
  std::wstring in = pf.dir / L"import.txt";
  // The file mixes CR LF and LF endings and holds "new.test" three times in two spellings. It also
  // has a known host in upper case, an empty line and a blank line of spaces. Only new.test (first
  // spelling) and other.test are appended, giving 2.
  testing_support::WriteFileBytes(in, "new.test\r\nALPHA.TEST\r\nNEW.test\r\n\r\n   \r\nother.test\nnew.test\n");
  int n = safecookies::ImportList(in, list);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list, (std::vector<std::wstring>{L"*.bank.test", L"Alpha.test", L"bücher.de", L"zeta.test", L"new.test",
                                             L"other.test"}));
  EXPECT_EQ(safecookies::ImportList(in, list), 0) << "a second import of the same file appends nothing";
  // -1 marks an unreadable file, so it is kept apart from 0, which means nothing new.
  EXPECT_EQ(safecookies::ImportList(pf.dir / L"missing.txt", list), -1);

  // Export replaces a read-only file and reads back the same list.
  std::wstring out = pf.dir / L"export.txt";
  testing_support::WriteFileBytes(out, "old");
  SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_READONLY);
  // The path is trimmed of surrounding spaces, and the read-only "old" file is replaced.
  ASSERT_TRUE(safecookies::ExportList(L"  " + out + L" ", list));
  std::vector<std::wstring> back;
  ASSERT_TRUE(safecookies::ReadLines(out, back));
  EXPECT_EQ(back, list);
  // A path of only spaces is refused.
  EXPECT_FALSE(safecookies::ExportList(L"   ", list));

  // Lists written by other tools: UTF-16 with BOM and ANSI.
  testing_support::WriteFileBytes(in, std::string("\xFF\xFE" "a\0.\0t\0\r\0\n\0b\0\r\0\n\0", 18));
  ASSERT_TRUE(safecookies::ReadLines(in, back));
  EXPECT_EQ(back, (std::vector<std::wstring>{L"a.t", L"b"}));
  // Bytes that are neither UTF-16 with a BOM nor valid UTF-8 are read as ANSI, one character per
  // byte, so the 9 bytes give 9 characters.
  testing_support::WriteFileBytes(in, "b\xFC" "cher.de\r\n");
  ASSERT_TRUE(safecookies::ReadLines(in, back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].size(), 9u);
}

TEST(CleanerOptionsStore, LoadsLikeTheOptionsDialog) {
  testing_support::ScratchRegKey key;
  TCleanerOptions o;
  // Defaults before loading: Search is on only for FireFox, Chrome and EdgeChrome. Passwords are
  // off, cookies are kept, and website data is not kept.
  EXPECT_TRUE(o[bt_FireFox].Search && o[bt_Chrome].Search && o[bt_EdgeChrome].Search);
  EXPECT_FALSE(o[bt_ie].Search || o[bt_opera].Search || o[bt_Edge].Search);
  EXPECT_FALSE(o[bt_Chrome].Passwords);
  EXPECT_TRUE(o.KeepCookies);
  EXPECT_FALSE(o.KeepCookiesWebsiteData);

  auto k = key.key();
  // The string "0" reads as false and "yes" as true. The integer 7 reads as true.
  Reg_WriteString(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_Chrome_Cache", L"0");
  Reg_WriteString(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_Chrome_Cookies", L"yes");
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_FireFox_Session_KV20", 0);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_EdgeChrome_Other_KV20", 7);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_IE", 1);  // never stored: ignored
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_FireFox", 0);
  // A hide-message value of 1 clears Chrome's Warning, while FireFox keeps its default warning.
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"IC_Hide_Message_Chrome", 1);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"CheckBox_KeepCookies_WebsiteData_V2", 1);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, k, L"CheckBox_IC_Chrome_MultiUser", 0);
  LoadCleanerOptions(o, false, k);
  EXPECT_FALSE(o[bt_Chrome].Cache);
  EXPECT_TRUE(o[bt_Chrome].Cookies);
  EXPECT_FALSE(o[bt_FireFox].Session);
  EXPECT_TRUE(o[bt_EdgeChrome].Other);
  EXPECT_FALSE(o[bt_ie].Search);
  EXPECT_FALSE(o[bt_FireFox].Search);
  EXPECT_FALSE(o[bt_Chrome].Warning);
  EXPECT_TRUE(o[bt_FireFox].Warning);
  EXPECT_TRUE(o.KeepCookiesWebsiteData);
  EXPECT_FALSE(o[bt_Chrome].MultiUser);
  // Stored names follow "CheckBox_IC_<browser>_<kind>_KV20". A combination with no box, such as IE
  // sessions, gives an empty name.
  EXPECT_EQ(CleanerOptionName(bt_Chrome, bo_History), L"CheckBox_IC_Chrome_History_KV20");
  EXPECT_EQ(CleanerOptionName(bt_EdgeChrome, bo_Other), L"CheckBox_IC_EdgeChrome_Other_KV20");
  EXPECT_EQ(CleanerOptionName(bt_ie, bo_Session), L"");
}

// The cleaner loads its fields through the Options dialog's table: a name the table does not
// know would silently never load.
TEST(CleanerOptionsStore, EveryFieldIsABoxOfTheOptionsTable) {
  // Walks the browser enum from bt_ie to bt_EdgeChrome. bo_Any stands for the per-browser Search
  // box, which is stored only for the three browsers whose defaults are set above. Every other
  // named box must be stored.
  for (int i = bt_ie; i <= bt_EdgeChrome; ++i) {
    const TBrowserType b = (TBrowserType)i;
    const bool searchStored = b == bt_FireFox || b == bt_Chrome || b == bt_EdgeChrome;
    for (TObjectType k : {bo_Any, bo_Cache, bo_Cookie, bo_History, bo_IE_TypedURLs, bo_DownloadHistory, bo_FormData,
                          bo_Passwords, bo_Session, bo_Other}) {
      std::wstring name = CleanerOptionName(b, k);
      if (name.empty()) continue;
      const TOptionCheckBox* box = FindOptionCheckBox(name);
      ASSERT_NE(box, nullptr) << str::WideToUtf8(name);
      EXPECT_EQ(box->Stored, k != bo_Any || searchStored) << str::WideToUtf8(name);
    }
    std::wstring multi = CleanerMultiUserOptionName(b), hide = CleanerHideMessageValueName(b);
    EXPECT_TRUE(multi.empty() || FindOptionCheckBox(multi)) << str::WideToUtf8(multi);
    int warnings = 0;
    // Each matching box adds a bool, that is 0 or 1, so exactly one box must carry the browser's
    // hide-message value. None may carry it when the name is empty.
    for (const auto& c : OptionCheckBoxes()) warnings += c.HideMessageValue && !hide.empty() && hide == c.HideMessageValue;
    EXPECT_EQ(warnings, hide.empty() ? 0 : 1) << str::WideToUtf8(hide);
  }
}

// Rows are numbered by their place among all visible rows, headers included. After the empty
// headers go, the FireFox group header is 1 and the Cache header is 2. The two cache rows are 3
// and 4, the Cookie header is 5 and the cookie row is 6. The number is written with four digits,
// as in "#0006".
TEST(CleanerReport, NumbersRowsByTheirPositionAmongAllRows) {
  TVirtualDrawTree tree;
  Build_Group_Headers(tree);
  TInternetCleaner2 ic(&tree, TCleanerShellFolders{});
  auto add = [&](TBrowserType b, TObjectType k, const wchar_t* name, const wchar_t* loc) {
    TCleanerNode d;
    d.Browser = b;
    d.ObjectType = k;
    d.Name = name;
    d.Location = loc;
    tree.AddChild(ic.Find_RootNode_ForBrowser(b, k), d);
  };
  add(bt_FireFox, bo_Cache, L"index", L"C:\\p\\cache2");
  add(bt_FireFox, bo_Cache, L"entry", L"C:\\p\\cache2\\entries");
  add(bt_FireFox, bo_Cookie, L"17", L"example.com");
  // Kind headers (level 1) are removed before browser groups (level 0). A group left without kind
  // headers then counts as empty too. The other order would leave those groups behind.
  Remove_Empty_Headers(tree, 1);
  Remove_Empty_Headers(tree, 0);
  auto lines = CleanerReportLines(tree, CountCleanerRows(tree), L"13.12.2026 01:02:03");
  // Each report starts with a creation line, a count line and an empty line, followed by one line
  // per found row: "#NNNN name location".
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"Report created: 13.12.2026 01:02:03", L"Items found: 3", L"",
                                              L"#0003 index C:\\p\\cache2", L"#0004 entry C:\\p\\cache2\\entries",
                                              L"#0006 17 example.com"}));

  testing_support::ScratchDir dir;
  std::wstring file = dir / L"IC_export.txt";
  // The written file stamps its own time, so only the prefix of its first line is checked.
  ASSERT_TRUE(WriteCleanerReport(tree, file, 3));
  std::vector<std::wstring> back;
  ASSERT_TRUE(safecookies::ReadLines(file, back));
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back[0].rfind(L"Report created: ", 0), 0u);
  EXPECT_EQ(back[5], L"#0006 17 example.com");

  TVirtualDrawTree headersOnly;
  Build_Group_Headers(headersOnly);
  // The three header lines are still written.
  EXPECT_EQ(CleanerReportLines(headersOnly, 0, L"x").size(), 3u) << "a tree with only headers writes no row lines";
  TVirtualDrawTree empty;
  // An empty tree fails the write, and the report from the earlier write is removed.
  EXPECT_FALSE(WriteCleanerReport(empty, file, 0));
  EXPECT_FALSE(FileExistsW(file)) << "the old report is deleted, nothing written";
}

// The top level holds one tri-state group per browser in a fixed order, each with its own
// GroupImage. Each group's kind headers come in a fixed order, and IE has no Session header.
TEST(CleanerHeaders, TwoLevelsInTheViewsOrder) {
  TVirtualDrawTree tree;
  Build_Group_Headers(tree);
  std::vector<std::pair<TBrowserType, int>> got;
  for (TVirtualNode* n = tree.GetFirst(); n; n = n->NextSibling) {
    auto* d = tree.GetNodeData<TCleanerNode>(n);
    EXPECT_TRUE(d->IsGroup);
    EXPECT_EQ(d->ObjectType, bo_Any);
    EXPECT_EQ(n->CheckType, TCheckType::ctTriStateCheckBox);
    got.push_back({d->Browser, d->GroupImage});
    std::vector<TObjectType> kinds;
    for (TVirtualNode* k = n->FirstChild; k; k = k->NextSibling) kinds.push_back(tree.GetNodeData<TCleanerNode>(k)->ObjectType);
    if (d->Browser == bt_ie)
      EXPECT_EQ(kinds, (std::vector<TObjectType>{bo_Cache, bo_Cookie, bo_History, bo_FormData, bo_Other}));
    else
      EXPECT_EQ(kinds, (std::vector<TObjectType>{bo_Cache, bo_Cookie, bo_History, bo_Session, bo_FormData, bo_Other}));
  }
  EXPECT_EQ(got, (std::vector<std::pair<TBrowserType, int>>{
                     {bt_ie, 111}, {bt_FireFox, 112}, {bt_Chrome, 115}, {bt_EdgeChrome, 250}, {bt_opera, 113}}));
}

}  // namespace
