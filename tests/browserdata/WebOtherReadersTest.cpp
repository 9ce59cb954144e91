#include "BrowserTestEnv.h"
#include "app/Files.h"
#include "app/Str.h"
#include "browserdata/nogui_JsonTokenizer.h"
#include "browserdata/nogui_WebDownloads.h"
#include "browserdata/nogui_WebFormData.h"
#include "browserdata/nogui_WebLogIns.h"
#include "browserdata/nogui_WebSearch.h"

using fixtures::ChromeTime;
using fixtures::FirefoxTime;
using fixtures::Schema;

namespace {

TEST(WebDownloadsTexts, SizesAndDurations) {
  struct Case {
    int64_t size;
    const wchar_t* text;
  } sizes[] = {{0, L"0 B"},           {-5, L"-5 B"},           {10239, L"10239 B"},      {10240, L"10 KB"},
               {10752, L"10 KB"},     {11776, L"12 KB"},       {10485759, L"10240 KB"},  {10485760, L"10 MB"},
               {11534336, L"11 MB"},  {3 * 1048576 * 10 + 524288, L"30 MB"}};
  for (auto& c : sizes) EXPECT_EQ(FormatSizeWithUnit(L"B", c.size), c.text) << c.size;
  double start = 45000.25;
  EXPECT_EQ(WebDownloads_DurationText(start, 0), L"");
  std::wstring sep = WebDownloads_DurationText(start, start + 0.4 / 86400).substr(1, 1);
  EXPECT_TRUE(sep == L"." || sep == L",");
  EXPECT_EQ(WebDownloads_DurationText(start, start + 0.4 / 86400), L"0" + sep + L"01 " + MESSAGE_SECONDS);
  EXPECT_EQ(WebDownloads_DurationText(start, start + 300.0 / 86400), L"300" + sep + L"00 " + MESSAGE_SECONDS);
  EXPECT_EQ(WebDownloads_DurationText(start, start + 301.0 / 86400), L"5" + sep + L"02 " + MESSAGE_MINUTES);
}

class ReadersTest : public BrowserTestEnv {};

TEST_F(ReadersTest, DownloadsOfChromiumAndFirefoxAnnotations) {
  auto anna = Account(L"anna");
  std::wstring chrome = anna.ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(chrome, Schema::ChromiumHistory));
  std::string s = std::to_string(ChromeTime(2024, 3, 1, 12)), e = std::to_string(ChromeTime(2024, 3, 1, 12, 0, 7));
  auto row = [&](int id, const char* target, const char* tab) {
    return "(" + std::to_string(id) + ",'guid" + std::to_string(id) + "','" + target + "','" + target + "'," + s +
           ",100,2048,1,0,0,X'00'," + e + ",0,0,0,'','','','" + tab + "','','GET','','','','','','application/pdf','')";
  };
  Sql(chrome, "INSERT INTO downloads VALUES " + row(1, "C:\\Users\\anna\\Downloads\\report.pdf", "https://a.example/r") +
                  "," + row(2, "report-no-folder.pdf", "https://a.example/s") + "," +
                  row(3, "C:\\t\\local.pdf", "file:///C:/page.html") + ";");
  std::wstring places = anna.FirefoxProfile(L"p") + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  int64_t added = FirefoxTime(2024, 4, 4, 4);
  std::string a = std::to_string(added), endMs = std::to_string(added / 1000 + 9000), endUs = std::to_string(added + 9000000);
  Sql(places,
      "INSERT INTO moz_places(id,url,title,visit_count,guid) VALUES(7,'https://dl.example/a.zip','',1,'a'),"
      "(8,'https://dl.example/b.zip','',1,'b');"
      // place 7: target row first, metadata with a 13-digit end time; place 8: metadata first, 16 digits
      "INSERT INTO moz_annos(id,place_id,anno_attribute_id,content,dateAdded) VALUES"
      "(1,7,1,'file:///C:/Users/anna/Downloads/a.zip'," + a + "),"
      "(2,7,2,'{\"state\":1,\"endTime\":" + endMs + ",\"fileSize\":5000}'," + a + "),"
      "(3,8,2,'{\"state\":1,\"endTime\":" + endUs + ",\"fileSize\":123456789}'," + a + "),"
      "(4,8,1,'file:///C:/Users/anna/Downloads/b.zip'," + a + "),"
      "(5,8,3,'some other note'," + a + ");");
  TVirtualDrawTree tree;
  TWebDownloads dl(&tree);
  dl.FLAG_HIDE_LOCAL_URLS = true;
  dl.Search_all(L"anna");
  auto rows = Records<TWebDownloadRecord>(tree);
  ASSERT_EQ(rows.size(), 4u) << "the download from a local page is hidden";
  EXPECT_EQ(rows[0].FileName, L"report.pdf");
  EXPECT_EQ(rows[0].Url, L"https://a.example/r");
  EXPECT_EQ(rows[0].TotalBytes, 2048);
  EXPECT_EQ(rows[0].ReceivedBytes, 100);
  EXPECT_EQ(TWebDownloads::CellText(rows[0], 4), L"7" + TWebDownloads::CellText(rows[0], 4).substr(1, 1) + L"00 SECONDS");
  EXPECT_EQ(rows[1].FileName, L"") << "no backslash, no file name";
  for (int i : {2, 3}) {
    EXPECT_EQ(rows[i].Browser, browser_FireFox);
    EXPECT_DOUBLE_EQ(rows[i].EndTime, FireFoxTimeToDateTime(added + 9000000)) << "13 and 16 digits agree";
    EXPECT_DOUBLE_EQ(rows[i].StartTime, FireFoxTimeToDateTime(added));
  }
  EXPECT_EQ(rows[2].FileName, L"a.zip");
  EXPECT_EQ(rows[2].TargetPath, L"file:///C:/Users/anna/Downloads/a.zip");
  EXPECT_EQ(rows[2].TotalBytes, 5000);
  EXPECT_EQ(rows[2].Url, L"https://dl.example/a.zip");
  EXPECT_EQ(rows[3].FileName, L"b.zip");
  EXPECT_EQ(rows[3].TotalBytes, 123456789);
  EXPECT_EQ(rows[3].Id, 3) << "the row that made the record";

  TBrowserSet refused;
  dl.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryInt(chrome, "SELECT count(*) FROM downloads"), 0);
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_annos"), 0);
  EXPECT_EQ(fixtures::QueryInt(chrome + L"-LM", "SELECT count(*) FROM downloads"), 3);
}

TEST(WebSearchHost, HostRules) {
  struct Case {
    const wchar_t* url;
    const wchar_t* host;
  } cases[] = {{L"HTTPS://search.example/q?x=1", L"search.example"},
               {L"https://search.example?q=a/b", L"search.example?q=a"},
               {L"http://search.example?q=1", L"search.example"},
               {L"https://search.example", L"search.example"},
               {L"about:blank", L"about:blank"}};
  for (auto& c : cases) EXPECT_EQ(WebSearch_HostOfUrl(c.url), c.host) << c.url;
}

TEST_F(ReadersTest, SearchTermsMergeAndFirefoxSources) {
  auto anna = Account(L"anna");
  std::wstring chrome = anna.ChromeFile(L"history");
  ASSERT_TRUE(fixtures::CreateDatabase(chrome, Schema::ChromiumHistory));
  std::string t1 = std::to_string(ChromeTime(2024, 1, 1)), t2 = std::to_string(ChromeTime(2024, 6, 1));
  Sql(chrome, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES"
              "(1,'https://s.example/search?q=Cats','',2," + t1 + "),(2,'https://other.example/?q=cats','',3," + t2 + "),"
              "(3,'HTTPS://S.EXAMPLE/SEARCH?Q=CATS','',4," + t1 + ");"
              "INSERT INTO keyword_search_terms VALUES(2,1,'Cats','cats'),(2,2,'  cats ','cats'),(2,3,'CATS','cats'),"
              "(2,99,'orphan','orphan');");
  for (bool showAll : {false, true}) {
    TVirtualDrawTree tree;
    TWebSearch search(&tree);
    search.FLAG_SHOW_ALL_PARAMS = showAll;
    search.Search_Chrome(L"anna");
    auto rows = Records<TWebSearchRecord>(tree);
    if (!showAll) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].Count, 9);
      EXPECT_DOUBLE_EQ(rows[0].LastUsed, ChromiumTimeToDateTime(ChromeTime(2024, 6, 1)));
      EXPECT_EQ(search.CellText(rows[0], 1), L"s.example");
    } else {
      ASSERT_EQ(rows.size(), 2u) << "different URLs stay apart, equal ones (any case) merge";
      EXPECT_EQ(rows[0].Count, 6);
      EXPECT_EQ(rows[1].Count, 3);
      EXPECT_EQ(search.CellText(rows[0], 1), L"https://s.example/search?q=Cats");
    }
  }
  std::wstring profile = anna.FirefoxProfile(L"p");
  std::wstring form = profile + L"formhistory.sqlite", places = profile + L"places.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(form, Schema::FirefoxFormHistory));
  ASSERT_TRUE(fixtures::CreateDatabase(places, Schema::FirefoxPlaces));
  Sql(form, "INSERT INTO moz_formhistory(id,fieldname,value,timesUsed,lastUsed) VALUES"
            "(1,'searchbar-history','weather',3,1700000000000000),(2,'SearchBar-History','news',1,0),"
            "(3,'email','a@b.example',2,1700000000000000);"
            "INSERT INTO moz_sources VALUES(1,'https://engine.example/');INSERT INTO moz_history_to_sources VALUES(1,1);");
  Sql(places, "INSERT INTO moz_places(id,url,title,visit_count,last_visit_date,guid) VALUES"
              "(4,'https://typed.example/page','',5,1700000000000000,'t');"
              "INSERT INTO moz_inputhistory VALUES(4,'typ',2),(50,'gone',1);");
  TVirtualDrawTree tree;
  TWebSearch search(&tree);
  search.Search_FireFox(L"anna");
  auto rows = Records<TWebSearchRecord>(tree);
  ASSERT_EQ(rows.size(), 4u) << "search-bar entries in any case and the input history; no form entries";
  EXPECT_EQ(rows[0].Term, L"weather");
  EXPECT_EQ(rows[0].Url, L"WEBSEARCH_ADRESSBAR - https://engine.example/");
  EXPECT_EQ(rows[0].Host, rows[0].Url);
  EXPECT_EQ(rows[0].Count, 3);
  EXPECT_EQ(rows[1].Url, L"");
  EXPECT_EQ(rows[2].SourceTable, L"moz_inputhistory");
  EXPECT_EQ(rows[2].Host, L"typed.example");
  EXPECT_EQ(rows[2].Count, 5);
  EXPECT_EQ(rows[3].Url, L"");

  TBrowserSet refused;
  search.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryInt(form, "SELECT count(*) FROM moz_formhistory"), 2) << "only lower-case search-bar rows go";
  EXPECT_EQ(fixtures::QueryInt(form, "SELECT count(*) FROM moz_formhistory WHERE fieldname='email'"), 1);
  EXPECT_EQ(fixtures::QueryInt(places, "SELECT count(*) FROM moz_inputhistory"), 0);
  EXPECT_TRUE(testing_support::FileExists(profile + L"formhistory-LM.sqlite"));
}

// Two accounts that searched the same: the second one's terms merge into the first one's records,
// and deleting the second account's terms still empties its own file.
TEST_F(ReadersTest, SearchTermsMergedFromAnotherAccountAreDeletedForIt) {
  std::vector<std::wstring> files;
  for (const wchar_t* user : {L"anna", L"ben"}) {
    const std::wstring chrome = Account(user).ChromeFile(L"history");
    ASSERT_TRUE(fixtures::CreateDatabase(chrome, Schema::ChromiumHistory));
    Sql(chrome, "INSERT INTO urls(id,url,title,visit_count,last_visit_time) VALUES"
                "(1,'https://s.example/search?q=cats','',2," + std::to_string(ChromeTime(2024, 1, 1)) + ");"
                "INSERT INTO keyword_search_terms VALUES(2,1,'cats','cats');");
    files.push_back(chrome);
  }
  TVirtualDrawTree tree;
  TWebSearch search(&tree);
  search.Search_Chrome(L"anna");
  search.Search_Chrome(L"ben");
  auto rows = Records<TWebSearchRecord>(tree);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].UserName, L"anna");
  EXPECT_EQ(rows[0].Count, 4);
  TBrowserSet refused;
  search.Delete_all(refused, L"ben");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryInt(files[1], "SELECT count(*) FROM keyword_search_terms"), 0);
  EXPECT_EQ(fixtures::QueryInt(files[0], "SELECT count(*) FROM keyword_search_terms"), 1) << "the other account's stay";
  search.Delete_all(refused, L"anna");
  EXPECT_EQ(fixtures::QueryInt(files[0], "SELECT count(*) FROM keyword_search_terms"), 0);
}

TEST_F(ReadersTest, FormDataOfFirefoxChromeAndEdge) {
  auto anna = Account(L"anna");
  std::wstring form = anna.FirefoxProfile(L"p") + L"formhistory.sqlite";
  ASSERT_TRUE(fixtures::CreateDatabase(form, Schema::FirefoxFormHistory));
  Sql(form, "INSERT INTO moz_formhistory(id,fieldname,value,timesUsed,lastUsed) VALUES"
            "(1,'searchbar-history','weather',3,1700000000000000),(2,'email','a@b.example',2,1700000000000000);");
  std::wstring edge = anna.EdgeFile(L"Web Data");
  ASSERT_TRUE(fixtures::CreateDatabase(edge, Schema::EdgeWebData));
  Sql(edge, "INSERT INTO autofill(name,value,value_lower,date_created,date_last_used,count) VALUES"
            "('city','Bern','bern',1700000000,1700000000,4);"
            "INSERT INTO autofill_edge_extended(name,value,url_domain,date_last_used) VALUES('zip','3000','shop.example',1700000000);");
  std::wstring chrome = anna.ChromeFile(L"Web Data");
  ASSERT_TRUE(fixtures::CreateDatabase(chrome, Schema::ChromiumWebData));  // Chrome has no extended table
  Sql(chrome, "INSERT INTO autofill(name,value,value_lower,date_last_used,count) VALUES('q','x','x',0,1);");
  TVirtualDrawTree tree;
  TWebFormData data(&tree);
  data.Search_all(L"anna");
  auto rows = Records<TWebFormDataRecord>(tree);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(WebFormData_Text(rows[0]), L"q: x");
  EXPECT_EQ(rows[0].LastUsed, 0);
  EXPECT_EQ(WebFormData_Text(rows[1]), L"email=a@b.example");
  EXPECT_EQ(rows[1].Entries, 1);
  EXPECT_EQ(WebFormData_Text(rows[2]), L"city: Bern");
  EXPECT_DOUBLE_EQ(rows[2].LastUsed, 25569.0 + 1700000000.0 / 86400.0) << "seconds since 1970, no zone shift";
  EXPECT_EQ(TWebFormData::CellText(rows[2], 1), L"4");
  EXPECT_EQ(WebFormData_Text(rows[3]), L"zip: 3000 ; shop.example");
  EXPECT_EQ(TWebFormData::CellText(rows[3], 1), L"");
  // A template without "%3" leaves the value out.
  MESSAGE_WEBFORMDATA_TYP_FF_FORMHISTORY_DATA1 = L"field %2";
  EXPECT_EQ(WebFormData_Text(rows[1]), L"field email");

  TBrowserSet refused;
  data.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryText(form, "SELECT group_concat(fieldname) FROM moz_formhistory"), "searchbar-history");
  EXPECT_EQ(fixtures::QueryInt(edge, "SELECT count(*) FROM autofill") + fixtures::QueryInt(edge, "SELECT count(*) FROM autofill_edge_extended"), 0);
  EXPECT_EQ(fixtures::QueryInt(chrome, "SELECT count(*) FROM autofill"), 0);
  EXPECT_EQ(fixtures::QueryInt(chrome + L"-LM", "SELECT count(*) FROM autofill"), 1);
}

// ---------------------------------------------------------------------------------------------
TEST(JsonTokenizer, ParsesAndRejects) {
  TJsonValue v;
  std::string err;
  ASSERT_TRUE(ParseJson("\xEF\xBB\xBF {\"a\":[1,-2.5e3,true,null,\"x\\u00e9\\ud83d\\ude00\"],\"b\":{}} ", v, err)) << err;
  ASSERT_EQ(v.Member("a")->Items.size(), 5u);
  EXPECT_EQ(v.Member("a")->Items[4].Text, "x\xC3\xA9\xF0\x9F\x98\x80");
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "{\"a\" 1}", "[1] x", "\"\x01\"", "[01]", "{\"a\":tru}",
                          "[\"abc"})
    EXPECT_FALSE(ParseJson(bad, v, err)) << bad;
  EXPECT_FALSE(ParseJson(std::string(100000, '['), v, err)) << "deep nesting is refused, not a stack overflow";
}

std::string Entry(int id, const std::string& host, const std::string& extra = "") {
  return "{\"id\":" + std::to_string(id) + ",\"hostname\":\"" + host + "\"" + extra +
         ",\"timeLastUsed\":1700000000123,\"timesUsed\":" + std::to_string(id + 1) + "}";
}

TEST(FireFoxLoginsFile, RemovingAnyEntryKeepsEveryOtherByte) {
  // The middle entry hides a '"id":2,' inside a value: only the real entry with id 2 may go.
  std::string e1 = Entry(1, "https://one.example", ",\"note\":\"{\\\"id\\\":2,\\\"x\\\":1}\""), e2 = Entry(2, "https://two.example"),
              e3 = Entry(3, "https://three.example");
  std::string head = "{\"nextId\":4,\"logins\":[", tail = "],\"version\":3}";
  std::string file = head + e1 + "," + e2 + "," + e3 + tail;
  struct Case {
    int id;
    std::string expected;
  } cases[] = {{1, head + e2 + "," + e3 + tail}, {2, head + e1 + "," + e3 + tail}, {3, head + e1 + "," + e2 + tail}};
  for (auto& c : cases) {
    std::string out, err;
    ASSERT_TRUE(RemoveFireFoxLogin(file, c.id, out, err)) << err;
    EXPECT_EQ(out, c.expected) << c.id;
    TJsonValue v;
    EXPECT_TRUE(ParseJson(out, v, err)) << "still valid JSON";
  }
  std::string only = head + e2 + tail, out, err;
  ASSERT_TRUE(RemoveFireFoxLogin(only, 2, out, err));
  EXPECT_EQ(out, head + tail);
  // Pretty-printed files keep their layout around the cut.
  std::string pretty = "{\n  \"logins\": [\n    " + e1 + ",\n    " + e2 + "\n  ]\n}\n";
  ASSERT_TRUE(RemoveFireFoxLogin(pretty, 2, out, err));
  EXPECT_EQ(out, "{\n  \"logins\": [\n    " + e1 + "\n  ]\n}\n");
  EXPECT_FALSE(RemoveFireFoxLogin(file, 7, out, err));
  EXPECT_FALSE(RemoveFireFoxLogin(file.substr(0, file.size() - 5), 1, out, err)) << "truncated file";

  std::vector<TFireFoxLogin> logins;
  ASSERT_TRUE(ParseFireFoxLogins(file, logins, err));
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[1].HostName, L"https://two.example");
  EXPECT_EQ(logins[1].TimesUsed, 3);
  EXPECT_EQ(logins[1].TimeLastUsed, 1700000000123000LL) << "13 digits are milliseconds";
  EXPECT_EQ(logins[1].DataSize, (int64_t)e2.size() - 2) << "the entry's text without its braces";
}

TEST_F(ReadersTest, LogInsAndProfilesListAndDeleteOnlyCheckedRows) {
  auto anna = Account(L"anna"), bob = Account(L"bob");
  for (auto* acc : {&anna, &bob}) {
    std::wstring login = acc->ChromeFile(L"Login Data");
    ASSERT_TRUE(fixtures::CreateDatabase(login, Schema::ChromiumLoginData));
    Sql(login, "INSERT INTO logins(id,origin_url,username_value,password_value,signon_realm,date_created,"
               "blacklisted_by_user,scheme,times_used,form_data,date_last_used) VALUES"
               "(1,'https://mail.example/','anna@mail.example',randomblob(48),'https://mail.example/',0,0,0,3,randomblob(100),13300000000000000),"
               "(2,'https://nouser.example/','',randomblob(230),'https://nouser.example/',0,0,0,0,X'',0);");
    std::wstring web = acc->ChromeFile(L"Web Data");
    ASSERT_TRUE(fixtures::CreateDatabase(web, Schema::ChromiumWebData));
    Sql(web, "INSERT INTO autofill_profile_names(guid,first_name,middle_name,last_name) VALUES('ABC-1','Anna','','Muster');"
             "INSERT INTO autofill_profile_emails VALUES('abc-1',' anna@x.example ');"
             "INSERT INTO autofill_profile_phones VALUES('Abc-1','+41 1');"
             "INSERT INTO autofill_profile_addresses(guid,street_address,city,zip_code) VALUES('def-2','','','');"
             "INSERT INTO autofill_profile_phones VALUES('def-2','+41 2');");
  }
  std::wstring json = anna.FirefoxProfile(L"p") + L"logins.json";
  std::string jsonText = fixtures::LoginsJson({{1, "https://a.example", 2, 1700000000000}, {2, "https://b.example", 0, 0},
                                               {3, "https://c.example", 1, 1700000000000}});
  ASSERT_TRUE(testing_support::WriteFileBytes(json, jsonText));
  TVirtualDrawTree tree;
  TWebLogIns logins(&tree);
  logins.Search_all(L"anna");
  logins.Search_all(L"bob");
  auto rows = Records<TWebLogInRecord>(tree);
  ASSERT_EQ(rows.size(), 11u);  // per account 2 log-ins + 2 profiles; anna also 3 Firefox entries
  EXPECT_EQ(rows[0].DataSize, 148);
  EXPECT_EQ(WebLogIns_DetailsText(rows[0]), L"user anna@mail.example");
  EXPECT_EQ(WebLogIns_DetailsText(rows[1]), L"230 bytes");
  EXPECT_EQ(rows[2].Guid, L"abc-1");
  EXPECT_EQ(WebLogIns_DetailsText(rows[2]), L"Anna Muster ; anna@x.example ; +41 1");
  EXPECT_EQ(WebLogIns_DetailsText(rows[3]), L"+41 2");
  EXPECT_EQ(rows[4].Browser, browser_FireFox);
  EXPECT_EQ(rows[4].Url, L"https://a.example");
  EXPECT_TRUE(str::SameText(rows[4].FileName, json)) << "the path the profile loop built";
  EXPECT_EQ(rows[5].LastUsed, 0);
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) EXPECT_EQ(n->CheckType, TCheckType::ctCheckBox);

  // Check anna's first log-in, her first profile and her middle and last Firefox entries.
  int index = 0;
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n), ++index)
    if (index == 0 || index == 2 || index == 5 || index == 6) tree.SetCheckState(n, TCheckState::csCheckedNormal);
  TBrowserSet refused;
  logins.Delete_all(refused, L"bob");
  EXPECT_TRUE(refused.Empty());
  EXPECT_EQ(fixtures::QueryInt(bob.ChromeFile(L"Login Data"), "SELECT count(*) FROM logins"), 2) << "bob's rows unchecked";
  logins.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Empty());
  std::wstring login = anna.ChromeFile(L"Login Data"), web = anna.ChromeFile(L"Web Data");
  EXPECT_EQ(fixtures::QueryText(login, "SELECT group_concat(id) FROM logins"), "2");
  EXPECT_EQ(fixtures::QueryInt(web, "SELECT count(*) FROM autofill_profile_names"), 0);
  EXPECT_EQ(fixtures::QueryText(web, "SELECT group_concat(guid) FROM autofill_profile_phones"), "def-2")
      << "every spelling of the listed GUID goes, the unchecked profile stays";
  EXPECT_EQ(fixtures::QueryInt(web, "SELECT count(*) FROM autofill_profile_emails"), 0);
  EXPECT_EQ(fixtures::QueryInt(login + L"-LM", "SELECT count(*) FROM logins"), 2);
  std::string after = Bytes(json), err;
  std::vector<TFireFoxLogin> left;
  ASSERT_TRUE(ParseFireFoxLogins(after, left, err)) << err;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Id, 1);
  size_t end1 = jsonText.find(",{\"id\":2");
  EXPECT_EQ(after, jsonText.substr(0, end1) + jsonText.substr(jsonText.find("],\"potentially")));
  EXPECT_EQ(Bytes(json + L"-LM"), jsonText);
  EXPECT_FALSE(testing_support::FileExists(TemporaryReplacementPath(json)));
}

TEST_F(ReadersTest, LogInDeleteErrorRollsBackAndNamesTheBrowser) {
  auto anna = Account(L"anna");
  std::wstring login = anna.EdgeFile(L"Login Data");
  ASSERT_TRUE(fixtures::CreateDatabase(login, Schema::ChromiumLoginData));
  Sql(login, "INSERT INTO logins(id,origin_url,username_value,password_value,signon_realm,date_created,"
             "blacklisted_by_user,scheme) VALUES(1,'https://a.example/','a',randomblob(16),'x',0,0,0),"
             "(2,'https://b.example/','b',randomblob(16),'y',0,0,0);"
             "CREATE TRIGGER refuse BEFORE DELETE ON logins WHEN old.id = 2 BEGIN SELECT RAISE(ABORT,'no'); END;");
  TVirtualDrawTree tree;
  TWebLogIns logins(&tree);
  logins.Search_EdgeChrome(L"anna");
  CheckNodes(tree, false);
  testing_support::LogCapture log;
  TBrowserSet refused;
  logins.Delete_all(refused, L"anna");
  EXPECT_TRUE(refused.Contains(browser_EdgeChrome));
  EXPECT_EQ(fixtures::QueryInt(login, "SELECT count(*) FROM logins"), 2);
  EXPECT_TRUE(log.ContainsPart(L"rolled back"));
}

}  // namespace
