// The browser-data views driven through their handlers over generated profiles of two accounts
// (Chrome, Edge and Firefox), with the questions answered by a recording seam.
#include <algorithm>
#include <memory>

#include "BrowserTestEnv.h"
#include "app/Str.h"
#include "app/UserAccounts.h"
#include "browserdata/FormWebViews.h"
#include "browserdata/FormWebVisits.h"
#include "ui/Synchronize.h"

using fixtures::ChromeTime;
using fixtures::FirefoxTime;
using fixtures::Schema;
using testing_support::Quote;

namespace {

struct RecordingUi : TWebViewUi {
  int answer = 6;
  bool retry = false;
  std::vector<std::wstring> asked, infos, errors, urls, infoWindows;
  std::vector<uint8_t> refusedSets;
  std::wstring folder, selected;
  int AskYesOrNo(const std::wstring& text, int) override {
    asked.push_back(text);
    return answer;
  }
  void Show_Info(const std::wstring& text) override { infos.push_back(text); }
  void Show_Error(const std::wstring& text) override { errors.push_back(text); }
  bool AskCloseBrowsers(const TBrowserSet& refused) override {
    refusedSets.push_back(refused.Bits);
    return retry && refusedSets.size() == 1;  // close-and-retry once, then Ok
  }
  bool ShowInfoWindow(const std::wstring& caption, const std::wstring& html, const std::wstring&) override {
    infoWindows.push_back(caption + L"|" + html);
    return false;
  }
  void OpenUrl(const std::wstring& url) override { urls.push_back(url); }
  void ShowFolder(const std::wstring& f, const std::wstring& s) override {
    folder = f;
    selected = s;
  }
  void Wait(unsigned) override {}
};

class WebViewsTest : public BrowserTestEnv {
 protected:
  void SetUp() override {
    BrowserTestEnv::SetUp();
    // The views' own texts: the German ones they carry for an unfilled catalogue.
    ResetMessageCatalogueForTests();
    RegisterUiFonts();
    InitSynchronize();
    SetWebViewUiForTests(&ui);
    t0 = ChromeTime(2024, 5, 1, 10);
    FillChrome(Account(L"anna").ChromeFile(L"History"), {"https://news.example/a", "https://shop.example/b"});
    FillChrome(Account(L"anna").EdgeFile(L"History"), {"https://edge-news.example/a"});
    FillChrome(Account(L"bob").ChromeFile(L"History"), {"https://bob.example/x", "https://news.example/z"});
    places = Account(L"anna").FirefoxProfile(L"abcd.default") + L"places.sqlite";
    ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
    std::string ft = std::to_string(FirefoxTime(2024, 1, 2, 3));
    Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,last_visit_date,guid) VALUES"
                "(10,'https://fox.example/a','Fox',5," + ft + ",'g10'),(11,'https://news.example/q','Q',2," + ft +
                ",'g11');"
                "INSERT INTO moz_historyvisits(id,from_visit,place_id,visit_date,visit_type) VALUES(1,0,10," + ft +
                ",1);");
    BuildUserAccountsFrom(users_);
  }
  void TearDown() override {
    SetWebViewUiForTests(nullptr);
    BuildUserAccountsFrom(L"C:\\Users");
    BrowserTestEnv::TearDown();
  }
  void FillChrome(const std::wstring& db, const std::vector<std::string>& urls) {
    ASSERT_TRUE(fixtures::CreateDatabase(db, Schema::ChromiumHistory));
    int id = 1;
    for (const std::string& u : urls) {
      std::string t = std::to_string(t0 + id * 1000000LL);
      Sql(db, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(" + std::to_string(id) + ",'" + u +
                  "','T" + std::to_string(id) + "'," + std::to_string(id) + "," + t + ");"
                  "INSERT INTO visits(url,visit_time,from_visit,transition) VALUES(" + std::to_string(id) + "," + t +
                  ",0,805306368);");
      ++id;
    }
  }
  // Rows as the list shows them: column 0 of every visible row, top to bottom.
  static std::vector<std::wstring> Shown(TForm_Websites& f) {
    std::vector<std::wstring> out;
    for (TVirtualNode* n = f.Tree().GetFirst(); n; n = f.Tree().GetNext(n))
      if (f.Tree().IsEffectivelyVisible(n)) out.push_back(TWebSites::CellText(*f.Tree().GetNodeData<TWebSiteRecord>(n), 0));
    return out;
  }
  RecordingUi ui;
  int64_t t0 = 0;
  std::wstring places;
};

TEST_F(WebViewsTest, SitesFilterByBrowserAccountAndTextWithCountsAndNothingFound) {
  TForm_Websites f(nullptr);
  ASSERT_TRUE(f.MultiUserMode());
  EXPECT_EQ(f.Accounts(), (std::vector<std::wstring>{L"anna", L"bob"}));
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"Bitte warten …") << "before the first read";
  f.TavoThreadTimer_StarterTimer();
  // anna: Chrome 2 hosts, Firefox 2, Edge 1; bob: Chrome 2.
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"7 besuchte Webseiten");
  EXPECT_TRUE(f.Tree().Header.Columns[4].Visible) << "the account column shows in multi-user mode";
  EXPECT_TRUE(f.MenuItem_Filter_AllUsers->Visible);
  EXPECT_TRUE(f.TavoButton_Delete->Enabled());
  EXPECT_TRUE(f.TavoButton_Refresh->Enabled());

  // The browser choice counts what it keeps; the account is counted apart, in brackets.
  f.MenuItem_Filter_Browser_Chrome->Click();
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"4 besuchte Webseiten");
  TMenuEntry* bob = nullptr;
  for (TMenuEntry* e : f.AdvPopupMenu_Filter->Items)
    if (e->Caption == L"bob") bob = e;
  ASSERT_NE(bob, nullptr) << "one radio item per account";
  bob->Click();
  EXPECT_FALSE(f.MenuItem_Filter_AllUsers->Checked);
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"4 besuchte Webseiten (2 angezeigt)");
  EXPECT_EQ(Shown(f), (std::vector<std::wstring>{L"www.bob.example", L"www.news.example"}));

  // Text without regard to case, over the host and the title.
  f.CurvyEdit_Filter->SetText(L"NEWS");
  EXPECT_EQ(Shown(f), (std::vector<std::wstring>{L"www.news.example"}));
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"4 besuchte Webseiten (1 angezeigt)");
  EXPECT_FALSE(f.Panel_NothingFound->Visible());
  // A text longer than every field finds nothing: the panel replaces the list, the header stays.
  f.CurvyEdit_Filter->SetText(L"www.news.example.and-much-more");
  EXPECT_TRUE(f.Panel_NothingFound->Visible());
  EXPECT_FALSE(f.TreeControl->Visible());
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"4 besuchte Webseiten (0 angezeigt)");
  EXPECT_NE(f.HTMLabel_NothingFound->CurrentWindowText().find(L"Keine besuchten Webseiten"), std::wstring::npos);

  f.CurvyEdit_Filter->SetText(L"");
  f.MenuItem_Filter_AllUsers->Click();
  f.MenuItem_Filter_Browser_All->Click();
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"7 besuchte Webseiten");
  EXPECT_TRUE(f.TreeControl->Visible());
}

TEST_F(WebViewsTest, EveryViewListsWhatItsReaderReadsForTheSameAccounts) {
  // Form data, search terms, downloads and log-ins of anna's Chrome; the view must show exactly
  // the rows a reader of its own gives (what the console prints for the same data).
  std::wstring webData = Account(L"anna").ChromeFile(L"Web Data");
  ASSERT_TRUE(fixtures::CreateDatabase(webData, Schema::ChromiumWebData));
  Sql(webData, "INSERT INTO autofill(name,value,value_lower,date_created,date_last_used,count) VALUES"
               "('email','anna@example.org','anna@example.org',1700000000,1700000100,3),('city','Bern','bern',1700000000,1700000200,1);");
  std::wstring history = Account(L"anna").ChromeFile(L"History");
  Sql(history, "INSERT INTO keyword_search_terms(keyword_id,url_id,term,normalized_term) VALUES(2,1,'Cheap Flights','cheap flights');"
               "INSERT INTO downloads(id,guid,current_path,target_path,start_time,received_bytes,total_bytes,state,danger_type,"
               "interrupt_reason,hash,end_time,opened,last_access_time,transient,referrer,site_url,embedder_download_data,tab_url,"
               "tab_referrer_url,http_method,by_ext_id,by_ext_name,by_web_app_id,etag,last_modified,mime_type,"
               "original_mime_type) VALUES"
               "(1,'g','C:\\d\\a.zip','C:\\d\\a.zip'," + std::to_string(t0) +
               ",10,10,1,0,0,X'',0,0,0,0,'','','','','','','','','','','','','');"
               "INSERT INTO downloads_url_chains(id,chain_index,url) VALUES(1,0,'https://files.example/a.zip');");
  std::wstring logins = Account(L"anna").ChromeFile(L"Login Data");
  ASSERT_TRUE(fixtures::CreateDatabase(logins, Schema::ChromiumLoginData));
  Sql(logins, "INSERT INTO logins(origin_url,action_url,username_element,username_value,password_element,password_value,"
              "submit_element,signon_realm,date_created,blacklisted_by_user,scheme,times_used) VALUES"
              "('https://mail.example/','','u','anna','p',X'00','','https://mail.example/',13300000000000000,0,0,4);");

  auto check = [&](auto& view, auto& reader, const char* what) {
    SCOPED_TRACE(what);
    view.TavoThreadTimer_StarterTimer();
    for (const std::wstring& a : {std::wstring(L"anna"), std::wstring(L"bob")}) reader.Search_all(a);
    EXPECT_GT(reader.fTree->TotalCount(), 0u);
    EXPECT_EQ(view.Tree().TotalCount(), reader.fTree->TotalCount());
    EXPECT_EQ(view.VisibleCount(), reader.fTree->TotalCount());
    const std::wstring header = view.Label_Total->CurrentWindowText();
    EXPECT_EQ(header.rfind(std::to_wstring(reader.fTree->TotalCount()) + L" ", 0), 0u) << str::WideToUtf8(header);
  };
  {
    TForm_WebFormData view(nullptr);
    TVirtualDrawTree t;
    TWebFormData r(&t);
    check(view, r, "form data");
  }
  {
    TForm_WebSearch view(nullptr);
    TVirtualDrawTree t;
    TWebSearch r(&t);
    check(view, r, "search terms");
  }
  {
    TForm_WebDownloads view(nullptr);
    TVirtualDrawTree t;
    TWebDownloads r(&t);
    check(view, r, "downloads");
  }
  {
    TForm_WebLogIns view(nullptr);
    TVirtualDrawTree t;
    TWebLogIns r(&t);
    check(view, r, "log-ins");
    // The delete button follows the check boxes, also right after the read.
    EXPECT_FALSE(view.TavoButton_Delete->Enabled());
    view.MenuItem_CheckAll->Click();
    EXPECT_TRUE(view.TavoButton_Delete->Enabled());
    view.MenuItem_UnCheckAll->Click();
    EXPECT_FALSE(view.TavoButton_Delete->Enabled());
    TVirtualNode* first = view.Tree().GetFirst();
    view.Tree().SetCheckState(first, TCheckState::csCheckedNormal);
    EXPECT_TRUE(view.TavoButton_Delete->Enabled());
    view.MenuItem_RefreshClick();
    EXPECT_FALSE(view.TavoButton_Delete->Enabled()) << "a new read has no checked row";
  }
}

TEST_F(WebViewsTest, HeaderClicksSortAscendingThenDescending) {
  TForm_Websites f(nullptr);
  f.TavoThreadTimer_StarterTimer();
  auto visits = [&] {
    std::vector<int> v;
    for (TVirtualNode* n = f.Tree().GetFirst(); n; n = f.Tree().GetNext(n))
      v.push_back(f.Tree().GetNodeData<TWebSiteRecord>(n)->Visits);
    return v;
  };
  f.TreeControl->HeaderClick(2);
  std::vector<int> up = visits();
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  f.TreeControl->HeaderClick(2);
  std::vector<int> down = visits();
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  EXPECT_NE(up, down);
}

TEST_F(WebViewsTest, DeleteOnlyAfterYesAndThenReadsAgain) {
  std::wstring annaChrome = Account(L"anna").ChromeFile(L"History");
  TForm_Websites f(nullptr);
  f.TavoThreadTimer_StarterTimer();
  ui.answer = 7;
  f.TavoButton_DeleteClick();
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(fixtures::QueryInt(annaChrome, "SELECT count(*) FROM urls"), 2) << "no: nothing deleted";
  EXPECT_FALSE(testing_support::FileExists(annaChrome + L"-LM"));
  ui.answer = 6;
  f.TavoButton_DeleteClick();
  EXPECT_EQ(fixtures::QueryInt(annaChrome, "SELECT count(*) FROM urls"), 0);
  EXPECT_EQ(fixtures::QueryInt(annaChrome + L"-LM", "SELECT count(*) FROM urls"), 2) << "backup first";
  EXPECT_EQ(fixtures::QueryInt(Account(L"bob").ChromeFile(L"History"), "SELECT count(*) FROM urls"), 0)
      << "every account in multi-user mode";
  EXPECT_TRUE(ui.refusedSets.empty());
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"0 besuchte Webseiten") << "read again after the delete";
  EXPECT_TRUE(f.Panel_NothingFound->Visible());
}

TEST_F(WebViewsTest, BrowsersOpenLoopClosesTheHolderOnRetryAndKeepsTheDataOnOk) {
  std::wstring annaChrome = Account(L"anna").ChromeFile(L"History");
  std::wstring fakeChrome = scratch_ / L"chrome.exe";
  ASSERT_TRUE(CopyFileW((testing_support::TestExeDir() + L"\\bd_lock_holder.exe").c_str(), fakeChrome.c_str(), FALSE));
  auto hold = [&](testing_support::ChildProcess& p, const std::wstring& ready) {
    ASSERT_TRUE(p.Start(Quote(fakeChrome) + L" " + Quote(annaChrome) + L" " + Quote(ready)));
    std::string why;
    ASSERT_TRUE(p.WaitReady([&] { return testing_support::FileExists(ready); }, 120000, &why)) << why;
  };
  TForm_Websites f(nullptr);
  f.TavoThreadTimer_StarterTimer();
  {
    // Ok: the loop ends, the data stays as it was and the list is read again.
    testing_support::ChildProcess chrome;
    hold(chrome, scratch_ / L"ready1");
    f.TavoButton_DeleteClick();
    ASSERT_EQ(ui.refusedSets.size(), 1u);
    EXPECT_EQ(ui.refusedSets[0], 1u << browser_Chrome);
    chrome.Kill();
    chrome.WaitExit(10000);
    EXPECT_EQ(fixtures::QueryInt(annaChrome, "SELECT count(*) FROM urls"), 2);
    EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"2 besuchte Webseiten") << "anna's Chrome rows stay listed";
  }
  // Close-and-retry: the browser's processes end and the whole pass runs again.
  Sql(annaChrome, "SELECT 1;");
  f.MenuItem_RefreshClick();
  ui.refusedSets.clear();
  ui.retry = true;
  testing_support::ChildProcess chrome;
  hold(chrome, scratch_ / L"ready2");
  f.TavoButton_DeleteClick();
  EXPECT_EQ(ui.refusedSets.size(), 1u) << "asked once; the second pass went through";
  EXPECT_TRUE(chrome.WaitExit(10000)) << "the holder named chrome.exe was ended";
  EXPECT_EQ(fixtures::QueryInt(annaChrome, "SELECT count(*) FROM urls"), 0);
  EXPECT_TRUE(ui.errors.empty());
}

TEST_F(WebViewsTest, ADamagedDatabaseIsReportedAsAnErrorNotAsARunningBrowser) {
  std::wstring annaChrome = Account(L"anna").ChromeFile(L"History");
  TForm_Websites f(nullptr);
  f.TavoThreadTimer_StarterTimer();
  // After the read the file goes bad: its pages are overwritten behind the header.
  std::string bytes = BrowserTestEnv::Bytes(annaChrome);
  ASSERT_GT(bytes.size(), 4096u);
  for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
  ASSERT_TRUE(testing_support::WriteFileBytes(annaChrome, bytes));
  f.TavoButton_DeleteClick();
  EXPECT_TRUE(ui.refusedSets.empty()) << "no browser is asked to close";
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_TRUE(str::ContainsNoCase(ui.errors[0], annaChrome)) << str::WideToUtf8(ui.errors[0]);
  EXPECT_EQ(fixtures::QueryInt(Account(L"bob").ChromeFile(L"History"), "SELECT count(*) FROM urls"), 0)
      << "the other files of the pass were deleted";
  // The read after it cannot read the damaged file either, and the status line says so.
  const std::wstring status = f.Label_Total->CurrentWindowText();
  EXPECT_TRUE(str::ContainsNoCase(status, annaChrome)) << str::WideToUtf8(status);
}

TEST_F(WebViewsTest, DeleteSelectedEntriesRemovesOnlyTheChosenRowsOfTheirAccount) {
  std::wstring annaChrome = Account(L"anna").ChromeFile(L"History"), bobChrome = Account(L"bob").ChromeFile(L"History");
  TForm_Websites f(nullptr);
  f.TavoThreadTimer_StarterTimer();
  ASSERT_NE(f.MenuItem_DeleteChosen, nullptr);
  f.MenuItem_DeleteChosenClick();
  EXPECT_TRUE(ui.asked.empty()) << "nothing chosen: no question";
  // anna's Chrome row of news.example.
  for (TVirtualNode* n = f.Tree().GetFirst(); n; n = f.Tree().GetNext(n)) {
    const TWebSiteRecord* r = f.Tree().GetNodeData<TWebSiteRecord>(n);
    if (r->UserName == L"anna" && r->Browser == browser_Chrome && r->Host == L"www.news.example") f.Tree().SetSelected(n, true);
  }
  ui.answer = 7;
  f.MenuItem_DeleteChosenClick();
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_NE(ui.asked[0].find(L"1 ausgewählten"), std::wstring::npos) << str::WideToUtf8(ui.asked[0]);
  EXPECT_EQ(fixtures::QueryInt(annaChrome, "SELECT count(*) FROM urls"), 2) << "no: nothing deleted";
  ui.answer = 6;
  f.MenuItem_DeleteChosenClick();
  EXPECT_EQ(fixtures::QueryText(annaChrome, "SELECT group_concat(url) FROM urls"), "https://shop.example/b");
  EXPECT_EQ(fixtures::QueryInt(annaChrome, "SELECT count(*) FROM visits"), 1) << "its visits went with it";
  EXPECT_EQ(fixtures::QueryText(annaChrome, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(fixtures::QueryInt(bobChrome, "SELECT count(*) FROM urls"), 2) << "bob's news.example stays";
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_places WHERE url LIKE '%news%'"), 1)
      << "anna's Firefox row was not chosen";
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"6 besuchte Webseiten") << "read again";
}

TEST_F(WebViewsTest, FirstRunInformationOnlyOnceAndOnlyOnceArmed) {
  bool flag = false;  // a form made without the program's start shows nothing
  ShowFirstRunInfo(flag, L"CheckBox_Other_Info_WebFormData", L"Label_BreadNavi_Big13_LM", L"<B>Hinweis</B>", ui);
  EXPECT_TRUE(ui.infoWindows.empty());
  ArmFirstRunInfo();
  EXPECT_TRUE(FirstRunFlags().WebFormData);
  ShowFirstRunInfo(FirstRunFlags().WebFormData, L"CheckBox_Other_Info_WebFormData", L"Label_BreadNavi_Big13_LM",
                   L"<B>Hinweis</B>", ui);
  ShowFirstRunInfo(FirstRunFlags().WebFormData, L"CheckBox_Other_Info_WebFormData", L"Label_BreadNavi_Big13_LM",
                   L"<B>Hinweis</B>", ui);
  ASSERT_EQ(ui.infoWindows.size(), 1u) << "once per run";
  EXPECT_EQ(ui.infoWindows[0], L"|<B>Hinweis</B>");
  EXPECT_FALSE(FirstRunFlags().WebFormData);
  FirstRunFlags() = TFirstRunFlags{};
}

TEST_F(WebViewsTest, SearchOnlineEncodesTheTextAndOpenDirOpensOnlyLocalFolders) {
  struct Case {
    const wchar_t* text;
    const wchar_t* url;
  } cases[] = {
      {L"news.example", L"https://www.bing.com/search?q=news.example"},
      {L"a&b=c d#e", L"https://www.bing.com/search?q=a%26b%3Dc%20d%23e"},
      {L"straße", L"https://www.bing.com/search?q=stra%C3%9Fe"},
  };
  for (const Case& c : cases) EXPECT_EQ(WebSearchQueryUrl(c.text), c.url);

  TForm_Websites f(nullptr);
  f.TavoThreadTimer_StarterTimer();
  f.MenuItem_SearchOnlineClick();
  EXPECT_TRUE(ui.urls.empty()) << "nothing without a selection";
  f.Tree().SetSelected(f.Tree().GetFirst(), true);
  f.MenuItem_SearchOnlineClick();
  ASSERT_EQ(ui.urls.size(), 1u);
  EXPECT_EQ(ui.urls[0].rfind(L"https://www.bing.com/search?q=www.", 0), 0u);

  // Target folders: an existing local folder opens (with the file selected when it exists);
  // anything else opens nothing.
  std::wstring dir = scratch_ / L"My Downloads";
  CreateDirectoryW(dir.c_str(), nullptr);
  testing_support::WriteFileBytes(dir + L"\\a.zip", "z");
  const std::wstring up = str::Upper(dir);
  std::wstring url = L"file:///" + str::ReplaceAll(dir, L" ", L"%20") + L"\\a.zip";
  struct Target {
    std::wstring path;
    bool open;
    std::wstring folder, select;
  } targets[] = {
      {dir + L"\\a.zip", true, up, up + L"\\A.ZIP"},
      {url, true, up, up + L"\\A.ZIP"},
      {dir + L"\\gone.zip", true, up, L""},
      {scratch_ / L"missing\\a.zip", false, L"", L""},
      {L"\\\\server\\share\\a.zip", false, L"", L""},
      {L"calc.exe", false, L"", L""},
      {dir + L"\\a.zip\\x", false, L"", L""},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(str::WideToUtf8(t.path));
    TDownloadFolder d = DownloadTargetFolder(t.path);
    EXPECT_EQ(d.Open, t.open) << str::WideToUtf8(d.Why);
    if (!t.open) continue;
    EXPECT_EQ(d.Folder, t.folder);
    EXPECT_EQ(d.SelectFile, t.select);
  }
}

// A GUI-thread timer frees the sessions form once its worker reads.
TForm_WebVisits* g_visitsToFree = nullptr;
bool g_freedWhileReading = false;
void CALLBACK FreeVisitsForm(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_visitsToFree) return;
  if (!g_visitsToFree->Reading()) return;  // not yet: the timer stays
  KillTimer(nullptr, id);
  g_freedWhileReading = true;
  delete g_visitsToFree;
  g_visitsToFree = nullptr;
}

TEST_F(WebViewsTest, SessionsReadOnTheWorkerIntoTheListOrTheTreeOfOneAccount) {
  TForm_WebVisits f(nullptr);
  ASSERT_TRUE(f.ComboBox_MultiUser->Visible());
  EXPECT_EQ(f.ComboBox_MultiUser->Text(), L"anna");
  f.TavoThreadTimer_StarterTimer();
  EXPECT_FALSE(f.Reading());
  EXPECT_TRUE(f.VirtualDrawTree_WebVisits_List->Visible());
  EXPECT_FALSE(f.VirtualDrawTree_WebVisits_Tree->Visible());
  // anna: two Chrome visits, one Edge visit, one Firefox visit.
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"4 Seitenbesuche von anna");
  EXPECT_TRUE(f.TavoButton_Delete->Enabled());
  f.CurvyEdit_Filter->SetText(L"news");
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"4 Seitenbesuche von anna (2 angezeigt)");
  f.CurvyEdit_Filter->SetText(L"");
  // The tree of one browser.
  f.MenuItem_Filter_Browser_Tree_Chrome->Click();
  EXPECT_TRUE(f.VirtualDrawTree_WebVisits_Tree->Visible());
  EXPECT_FALSE(f.VirtualDrawTree_WebVisits_List->Visible());
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"2 Seitenbesuche von anna");
  // Another account re-reads.
  f.MenuItem_Filter_Browser_List_All->Click();
  f.ComboBox_MultiUser->SetItemIndex(1);
  f.MenuItem_RefreshClick();
  EXPECT_EQ(f.Label_Total->CurrentWindowText(), L"2 Seitenbesuche von bob");
}

TEST_F(WebViewsTest, TheSessionsFormFreedDuringItsReadWaitsForTheWorker) {
  // A history large enough that the read outlasts a few rounds of the GUI loop.
  std::wstring db = Account(L"anna").ChromeFile(L"History");
  std::string sql = "BEGIN;";
  for (int i = 100; i < 20100; ++i) {
    std::string id = std::to_string(i), t = std::to_string(t0 + i * 1000000LL);
    sql += "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES(" + id + ",'https://many.example/" + id +
           "','M',1," + t + ");INSERT INTO visits(url,visit_time,from_visit,transition) VALUES(" + id + "," + t +
           ",0,805306368);";
  }
  Sql(db, sql + "COMMIT;");
  auto* f = new TForm_WebVisits(nullptr);
  g_visitsToFree = f;
  UINT_PTR timer = SetTimer(nullptr, 0, 1, FreeVisitsForm);
  f->MenuItem_RefreshClick();  // returns once the form is gone, touching nothing of it
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_freedWhileReading);
  if (g_visitsToFree) delete g_visitsToFree;
  g_visitsToFree = nullptr;
}

}  // namespace
