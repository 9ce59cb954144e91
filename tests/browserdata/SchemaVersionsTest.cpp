// Every reader over every schema version the browsers wrote: the same content, written into each
// version's layout, lists the same rows; missing columns read as none, never as a failure.
#include "BrowserFixtureRows.h"
#include "browserdata/nogui_WebDownloads.h"
#include "browserdata/nogui_WebFormData.h"
#include "browserdata/nogui_WebLogIns.h"
#include "browserdata/nogui_WebSearch.h"
#include "browserdata/nogui_WebSites.h"
#include "browserdata/nogui_WebVisit.h"

using fixtures::ChromeTime;
using fixtures::FirefoxTime;
using fixtures::Schema;
using rows::Insert;
using rows::N;
using rows::Q;

namespace {

class SchemaVersionsTest : public BrowserTestEnv {};

struct ChromiumVersion {
  const char* name;
  Schema schema;
  bool oldDownloads;  // seconds since 1970, file in full_path, address in the row
};

TEST_F(SchemaVersionsTest, ChromiumHistoryOfEveryVersion) {
  const ChromiumVersion versions[] = {{"16", Schema::ChromiumHistory16, true},  {"20", Schema::ChromiumHistory20, true},
                                      {"28", Schema::ChromiumHistory28, false}, {"36", Schema::ChromiumHistory36, false},
                                      {"40", Schema::ChromiumHistory40, false}, {"48", Schema::ChromiumHistoryNoOpener, false},
                                      {"70", Schema::ChromiumHistory, false}};
  const int64_t t1 = ChromeTime(2013, 5, 1, 10), t2 = ChromeTime(2013, 5, 2, 11), t3 = ChromeTime(2013, 5, 3, 12);
  const int64_t unix3 = t3 / 1000000 - 11644473600LL;
  int n = 0;
  for (const auto& v : versions) {
    SCOPED_TRACE(v.name);
    std::wstring user = L"c" + std::to_wstring(++n);
    std::wstring db = Account(user).ChromeFile(L"history");
    ASSERT_TRUE(fixtures::CreateDatabase(db, v.schema));
    Insert(db, "urls", {{"id", "1"}, {"url", Q("https://a.example/x")}, {"title", Q("A x")}, {"visit_count", "2"},
                        {"typed_count", "1"}, {"last_visit_time", N(t1)}});
    Insert(db, "urls", {{"id", "2"}, {"url", Q("https://b.example/")}, {"title", Q("B")}, {"visit_count", "1"},
                        {"last_visit_time", N(t2)}});
    Insert(db, "visits", {{"id", "1"}, {"url", "1"}, {"visit_time", N(t1 - 1000000)}, {"from_visit", "0"},
                          {"transition", "1"}, {"visit_duration", "2500000"}});
    Insert(db, "visits", {{"id", "2"}, {"url", "1"}, {"visit_time", N(t1)}, {"from_visit", "1"}, {"transition", "0"}});
    Insert(db, "visits", {{"id", "3"}, {"url", "2"}, {"visit_time", N(t2)}, {"from_visit", "2"}, {"transition", "0"}});
    Insert(db, "keyword_search_terms", {{"keyword_id", "7"}, {"url_id", "2"}, {"term", Q("cats")},
                                        {"lower_term", Q("cats")}, {"normalized_term", Q("cats")}});
    const std::string path = Q("C:\\dl\\file.zip");
    Insert(db, "downloads", {{"id", "1"}, {"full_path", path}, {"current_path", path}, {"target_path", path},
                             {"url", Q("https://dl.example/file.zip")}, {"tab_url", Q("https://b.example/")},
                             {"start_time", N(v.oldDownloads ? unix3 : t3)},
                             {"end_time", N(v.oldDownloads ? unix3 + 5 : t3 + 5000000)}, {"received_bytes", "100"},
                             {"total_bytes", "1000"}, {"state", "1"}});
    if (rows::HasColumn(db, "downloads_url_chains", "url"))
      Insert(db, "downloads_url_chains", {{"id", "1"}, {"chain_index", "0"}, {"url", Q("https://dl.example/file.zip")}});

    TReadFailures failures;
    TVirtualDrawTree sites, list, tree, downloads, search;
    TWebSites r1(&sites);
    r1.Search_Chrome(false, user);
    TWebVisit r2(&tree, &list);
    r2.Search_Chrome(false, user);
    TWebDownloads r3(&downloads);
    r3.Search_Chrome(user);
    TWebSearch r4(&search);
    r4.Search_Chrome(user);
    EXPECT_TRUE(failures.Empty()) << (failures.Empty() ? "" : str::WideToUtf8(failures.Messages()[0]));

    auto s = Records<TWebSiteRecord>(sites);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Url, L"https://a.example/x");
    EXPECT_EQ(s[0].Title, L"A x");
    EXPECT_EQ(s[0].Visits, 2);
    EXPECT_DOUBLE_EQ(s[0].LastVisit, ChromiumTimeToDateTime(t1));
    auto vs = Records<TWebVisitRecord>(list);
    ASSERT_EQ(vs.size(), 3u);
    EXPECT_EQ(vs[0].Url, L"https://a.example/x");
    EXPECT_EQ(vs[0].Transition, 1);
    EXPECT_EQ(vs[0].Duration, rows::HasColumn(db, "visits", "visit_duration") ? 2500000 : 0);
    EXPECT_EQ(vs[2].FromVisit, 2);
    EXPECT_EQ(vs[2].Title, L"B");
    auto d = Records<TWebDownloadRecord>(downloads);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FileName, L"file.zip");
    EXPECT_EQ(d[0].TargetPath, L"C:\\dl\\file.zip");
    EXPECT_EQ(d[0].TotalBytes, 1000);
    EXPECT_EQ(d[0].ReceivedBytes, 100);
    // Only histories with a tab URL know the page; the others give the download's address.
    EXPECT_EQ(d[0].Url, rows::HasColumn(db, "downloads", "tab_url") ? L"https://b.example/" : L"https://dl.example/file.zip");
    EXPECT_NEAR(d[0].StartTime, ChromiumTimeToDateTime(t3), 1e-6) << "seconds and microseconds give the same moment";
    EXPECT_NEAR((d[0].EndTime - d[0].StartTime) * 86400, 5, 1e-3);
    auto q = Records<TWebSearchRecord>(search);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Term, L"cats");
    EXPECT_EQ(q[0].Url, L"https://b.example/");
    EXPECT_EQ(q[0].Count, 1);
  }
}

struct FireFoxVersion {
  const char* name;
  Schema places;
  Schema formHistory;
  bool oldFiles;  // downloads.sqlite and signons.sqlite instead of annotations and logins.json
};

TEST_F(SchemaVersionsTest, FirefoxProfilesOfEveryVersion) {
  const FireFoxVersion versions[] = {
      {"4", Schema::FirefoxPlaces4, Schema::FirefoxFormHistoryOld, true},
      {"20", Schema::FirefoxPlaces20, Schema::FirefoxFormHistoryOld, true},
      {"40", Schema::FirefoxPlaces40, Schema::FirefoxFormHistoryOld, false},
      {"60", Schema::FirefoxPlacesNoSource, Schema::FirefoxFormHistory, false},
      {"current", Schema::FirefoxPlaces, Schema::FirefoxFormHistory, false}};
  const int64_t f1 = FirefoxTime(2013, 5, 1, 10), f2 = FirefoxTime(2013, 5, 2, 11), f3 = FirefoxTime(2013, 5, 3, 12);
  int n = 0;
  for (const auto& v : versions) {
    SCOPED_TRACE(v.name);
    std::wstring user = L"f" + std::to_wstring(++n);
    std::wstring profile = Account(user).FirefoxProfile(L"x.default");
    std::wstring places = profile + L"places.sqlite", form = profile + L"formhistory.sqlite";
    ASSERT_TRUE(fixtures::CreateDatabase(places, v.places));
    ASSERT_TRUE(fixtures::CreateDatabase(form, v.formHistory));
    Insert(places, "moz_places", {{"id", "1"}, {"url", Q("https://a.example/x")}, {"title", Q("A x")},
                                  {"rev_host", Q("elpmaxe.a.")}, {"visit_count", "2"}, {"last_visit_date", N(f1)},
                                  {"guid", Q("g1")}});
    Insert(places, "moz_places", {{"id", "2"}, {"url", Q("https://b.example/")}, {"title", Q("B")},
                                  {"rev_host", Q("elpmaxe.b.")}, {"visit_count", "1"}, {"last_visit_date", N(f2)},
                                  {"guid", Q("g2")}});
    Insert(places, "moz_places", {{"id", "3"}, {"url", Q("https://bm.example/")}, {"title", Q("BM")},
                                  {"rev_host", Q("elpmaxe.mb.")}, {"visit_count", "0"}, {"guid", Q("g3")}});
    Insert(places, "moz_historyvisits", {{"id", "1"}, {"from_visit", "0"}, {"place_id", "1"}, {"visit_date", N(f1 - 1000000)}, {"visit_type", "2"}});
    Insert(places, "moz_historyvisits", {{"id", "2"}, {"from_visit", "1"}, {"place_id", "1"}, {"visit_date", N(f1)}, {"visit_type", "1"}});
    Insert(places, "moz_historyvisits", {{"id", "3"}, {"from_visit", "2"}, {"place_id", "2"}, {"visit_date", N(f2)}, {"visit_type", "1"}});
    Insert(places, "moz_inputhistory", {{"place_id", "2"}, {"input", Q("b.ex")}, {"use_count", "1"}});
    Insert(places, "moz_bookmarks", {{"id", "10"}, {"type", "1"}, {"fk", "3"}, {"parent", "2"}, {"position", "0"}, {"title", Q("BM")}});
    if (v.oldFiles) {
      std::wstring dl = profile + L"downloads.sqlite", signons = profile + L"signons.sqlite";
      ASSERT_TRUE(fixtures::CreateDatabase(dl, Schema::FirefoxDownloads));
      Insert(dl, "moz_downloads", {{"id", "4"}, {"name", Q("file.zip")}, {"source", Q("https://dl.example/file.zip")},
                                   {"target", Q("file:///C:/dl/file.zip")}, {"startTime", N(f3)},
                                   {"endTime", N(f3 + 5000000)}, {"currBytes", "1000"}, {"maxBytes", "1000"}});
      ASSERT_TRUE(fixtures::CreateDatabase(signons, Schema::FirefoxSignons));
      Insert(signons, "moz_logins", {{"id", "5"}, {"hostname", Q("https://login.example")}, {"usernameField", Q("u")},
                                     {"passwordField", Q("p")}, {"encryptedUsername", Q("QUJD")},
                                     {"encryptedPassword", Q("REVGRw==")}, {"timesUsed", "4"},
                                     {"timeLastUsed", N(f3 / 1000)}});
    } else {
      Sql(places, "INSERT OR IGNORE INTO moz_anno_attributes(id,name) VALUES(1,'downloads/destinationFileURI'),"
                  "(2,'downloads/metaData');");
      Insert(places, "moz_places", {{"id", "4"}, {"url", Q("https://dl.example/file.zip")}, {"guid", Q("g4")}, {"visit_count", "0"}});
      Insert(places, "moz_annos", {{"id", "1"}, {"place_id", "4"}, {"anno_attribute_id", "1"},
                                   {"content", Q("file:///C:/dl/file.zip")}, {"dateAdded", N(f3)}});
      Insert(places, "moz_annos", {{"id", "2"}, {"place_id", "4"}, {"anno_attribute_id", "2"},
                                   {"content", Q("{\"state\":1,\"endTime\":" + N(f3 / 1000 + 5000) + ",\"fileSize\":1000}")},
                                   {"dateAdded", N(f3)}});
      ASSERT_TRUE(testing_support::WriteFileBytes(
          profile + L"logins.json", fixtures::LoginsJson({{5, "https://login.example", 4, f3 / 1000}})));
    }
    Insert(form, "moz_formhistory", {{"id", "1"}, {"fieldname", Q("searchbar-history")}, {"value", Q("weather")},
                                     {"timesUsed", "3"}, {"lastUsed", N(f2)}});
    Insert(form, "moz_formhistory", {{"id", "2"}, {"fieldname", Q("email")}, {"value", Q("a@b.example")},
                                     {"timesUsed", "2"}, {"lastUsed", N(f1)}});

    TReadFailures failures;
    TVirtualDrawTree sites, list, tree, downloads, search, formData, logins;
    TWebSites r1(&sites);
    r1.Search_FireFox(false, user);
    TWebVisit r2(&tree, &list);
    r2.Search_FireFox(false, user);
    TWebDownloads r3(&downloads);
    r3.Search_FireFox(user);
    TWebSearch r4(&search);
    r4.Search_FireFox(user);
    TWebFormData r5(&formData);
    r5.Search_FireFox(user);
    TWebLogIns r6(&logins);
    r6.Search_FireFox(user);
    EXPECT_TRUE(failures.Empty()) << (failures.Empty() ? "" : str::WideToUtf8(failures.Messages()[0]));

    auto s = Records<TWebSiteRecord>(sites);
    ASSERT_EQ(s.size(), 3u) << "two visited places and the bookmark";
    EXPECT_EQ(s[0].Url, L"https://a.example/x");
    EXPECT_EQ(s[0].Visits, 2);
    EXPECT_DOUBLE_EQ(s[0].LastVisit, FireFoxTimeToDateTime(f1));
    EXPECT_TRUE(s[2].IsFireFoxBookmark);
    auto vs = Records<TWebVisitRecord>(list);
    ASSERT_EQ(vs.size(), 3u);
    EXPECT_EQ(vs[0].Transition, 2);
    EXPECT_EQ(vs[2].FromVisit, 2);
    EXPECT_EQ(vs[2].Url, L"https://b.example/");
    auto d = Records<TWebDownloadRecord>(downloads);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].FileName, L"file.zip");
    EXPECT_EQ(d[0].Url, L"https://dl.example/file.zip");
    EXPECT_EQ(d[0].TargetPath, L"file:///C:/dl/file.zip");
    EXPECT_EQ(d[0].TotalBytes, 1000);
    EXPECT_DOUBLE_EQ(d[0].StartTime, FireFoxTimeToDateTime(f3));
    EXPECT_DOUBLE_EQ(d[0].EndTime, FireFoxTimeToDateTime(f3 + 5000000));
    auto q = Records<TWebSearchRecord>(search);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].Term, L"weather");
    EXPECT_EQ(q[1].Term, L"b.ex");
    EXPECT_EQ(q[1].Url, L"https://b.example/");
    auto fd = Records<TWebFormDataRecord>(formData);
    ASSERT_EQ(fd.size(), 1u);
    EXPECT_EQ(fd[0].Value, L"a@b.example");
    auto l = Records<TWebLogInRecord>(logins);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].Url, L"https://login.example");
    EXPECT_EQ(l[0].Id, 5);
    EXPECT_EQ(l[0].TimesUsed, 4);
    EXPECT_NEAR(l[0].LastUsed, FireFoxTimeToDateTime(f3), 1e-6);
  }
}

struct WebDataVersion {
  const char* name;
  Schema webData;
  Schema loginData;
};

// Form entries, address profiles and log-ins of every "Web Data" and "Login Data" layout; the
// oldest builds keep log-ins in "Web Data" too, and those are listed and deleted there.
TEST_F(SchemaVersionsTest, ChromiumWebAndLoginDataOfEveryVersion) {
  const WebDataVersion versions[] = {{"2012", Schema::ChromiumWebDataOld, Schema::ChromiumLoginDataOld},
                                     {"2014", Schema::ChromiumWebData2014, Schema::ChromiumLoginDataOld},
                                     {"2021", Schema::ChromiumWebData, Schema::ChromiumLoginData},
                                     {"current", Schema::ChromiumWebDataCurrent, Schema::ChromiumLoginData}};
  const int64_t seconds = 1700000000;  // form entries keep whole seconds since 1970
  int n = 0;
  for (const auto& v : versions) {
    SCOPED_TRACE(v.name);
    std::wstring user = L"w" + std::to_wstring(++n);
    auto acc = Account(user);
    std::wstring web = acc.ChromeFile(L"Web Data"), login = acc.ChromeFile(L"Login Data");
    ASSERT_TRUE(fixtures::CreateDatabase(web, v.webData));
    ASSERT_TRUE(fixtures::CreateDatabase(login, v.loginData));
    const bool pairs = rows::HasColumn(web, "autofill", "pair_id");
    Insert(web, "autofill", {{"name", Q("email")}, {"value", Q("a@b.example")}, {"value_lower", Q("a@b.example")},
                             {"pair_id", "9"}, {"count", "3"}, {"date_created", N(seconds - 100)},
                             {"date_last_used", N(seconds)}});
    if (pairs) Sql(web, "INSERT INTO autofill_dates VALUES(9," + N(seconds - 100) + "),(9," + N(seconds) + ");");
    const std::string guid = Q("0000AAAA-0000-0000-0000-000000000001");
    if (rows::HasColumn(web, "address_type_tokens", "type")) {
      for (auto [type, value] : std::vector<std::pair<int, std::string>>{
               {3, "Ada"}, {5, "Lovelace"}, {9, "ada@example.org"}, {14, "555 0100"}, {33, "Springfield"},
               {35, "12345"}, {77, "1 Main St"}})
        Insert(web, "address_type_tokens", {{"guid", guid}, {"type", N(type)}, {"value", Q(value)}});
      Insert(web, "addresses", {{"guid", guid}});
    } else {
      Insert(web, "autofill_profile_names", {{"guid", guid}, {"first_name", Q("Ada")}, {"last_name", Q("Lovelace")}});
      Insert(web, "autofill_profile_emails", {{"guid", guid}, {"email", Q("ada@example.org")}});
      Insert(web, "autofill_profile_phones", {{"guid", guid}, {"number", Q("555 0100")}});
      if (rows::HasColumn(web, "autofill_profile_addresses", "guid"))
        Insert(web, "autofill_profile_addresses", {{"guid", guid}, {"street_address", Q("1 Main St")},
                                                   {"city", Q("Springfield")}, {"zip_code", Q("12345")}});
      else
        Insert(web, "autofill_profiles", {{"guid", guid}, {"address_line_1", Q("1 Main St")}, {"street_address", Q("1 Main St")},
                                          {"city", Q("Springfield")}, {"zipcode", Q("12345")}});
    }
    auto loginRow = [&](const std::wstring& file, const char* url) {
      Insert(file, "logins", {{"origin_url", Q(url)}, {"username_value", Q("ada")}, {"password_value", "X'0102030405'"},
                              {"signon_realm", Q(url)}, {"date_created", N(seconds)}, {"times_used", "2"}});
    };
    loginRow(login, "https://login.example/");
    const bool legacy = rows::HasColumn(web, "logins", "origin_url");
    if (legacy) loginRow(web, "https://legacy.example/");

    TReadFailures failures;
    TVirtualDrawTree formData, logins;
    TWebFormData r5(&formData);
    r5.Search_Chrome(user);
    TWebLogIns r6(&logins);
    r6.Search_Chrome(user);
    EXPECT_TRUE(failures.Empty()) << (failures.Empty() ? "" : str::WideToUtf8(failures.Messages()[0]));
    auto fd = Records<TWebFormDataRecord>(formData);
    ASSERT_EQ(fd.size(), 1u);
    EXPECT_EQ(fd[0].Value, L"a@b.example");
    EXPECT_EQ(fd[0].TimesUsed, 3);
    EXPECT_DOUBLE_EQ(fd[0].LastUsed, ChromiumTimeToDateTime(seconds)) << "the latest use";
    auto l = Records<TWebLogInRecord>(logins);
    ASSERT_EQ(l.size(), legacy ? 3u : 2u);
    EXPECT_EQ(l[0].Url, L"https://login.example/");
    EXPECT_EQ(l[0].LoginName, L"ada");
    EXPECT_EQ(l[0].DataSize, 5);
    EXPECT_EQ(l[0].TimesUsed, rows::HasColumn(login, "logins", "times_used") ? 2 : 0);
    const TWebLogInRecord& p = l[legacy ? 2 : 1];
    EXPECT_EQ(p.Kind, 1);
    EXPECT_EQ(p.FullName, L"Ada Lovelace");
    EXPECT_EQ(p.Email, L"ada@example.org");
    EXPECT_EQ(p.Phone, L"555 0100");
    EXPECT_EQ(p.Street, L"1 Main St");
    EXPECT_EQ(p.City, L"Springfield");
    EXPECT_EQ(p.Zip, L"12345");
    EXPECT_EQ(p.Guid, L"0000aaaa-0000-0000-0000-000000000001");

    // Every row checked and deleted: each leaves the file it came from.
    CheckNodes(logins, false);
    TBrowserSet refused;
    r6.Delete_all(refused, user);
    EXPECT_TRUE(refused.Empty());
    EXPECT_EQ(fixtures::QueryInt(login, "SELECT count(*) FROM logins"), 0);
    if (legacy) {
      EXPECT_EQ(fixtures::QueryInt(web, "SELECT count(*) FROM logins"), 0);
    }
    for (const char* t : {"autofill_profile_names", "autofill_profile_emails", "autofill_profile_phones",
                          "autofill_profile_addresses", "autofill_profiles", "address_type_tokens", "addresses"})
      if (rows::HasColumn(web, t, "guid")) {
        EXPECT_EQ(fixtures::QueryInt(web, std::string("SELECT count(*) FROM ") + t), 0) << t;
      }
    EXPECT_EQ(fixtures::QueryInt(web, "SELECT count(*) FROM autofill"), 1) << "form entries are not the log-ins' business";
  }
}

// Files that are not what their name says, or that the browsers never wrote, are read failures
// with the database's words, on the console too (exit code 1, the reason on stderr).
TEST_F(SchemaVersionsTest, DamagedAndUnknownFilesAreFailures) {
  auto acc = Account(L"bad");
  std::wstring history = acc.ChromeFile(L"history");
  ASSERT_TRUE(fixtures::Exec(history, "CREATE TABLE something_else(x INTEGER);"));
  std::wstring places = acc.FirefoxProfile(L"p") + L"places.sqlite";
  ASSERT_TRUE(testing_support::WriteFileBytes(places, std::string(4096, 'x')));
  {
    TReadFailures failures;
    TVirtualDrawTree tree;
    TWebSites sites(&tree);
    sites.Search_all(true, L"bad");
    ASSERT_EQ(failures.Messages().size(), 2u);
    EXPECT_NE(failures.Messages()[0].find(L"unknown layout: the file has no table urls"), std::wstring::npos);
    EXPECT_NE(failures.Messages()[0].find(history), std::wstring::npos);
    EXPECT_NE(failures.Messages()[1].find(L"file is not a database"), std::wstring::npos);
  }
  auto cli = [](const std::wstring& args) {
    return testing_support::RunProcess(
        testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") + L" " + args, 60000);
  };
  struct Case {
    std::wstring args;
    const char* error;
  } cases[] = {{L"sites --file " + testing_support::Quote(history) + L" --browser chrome", "unknown layout"},
               {L"downloads --file " + testing_support::Quote(history) + L" --browser edge", "no table downloads"},
               {L"visits --file " + testing_support::Quote(places) + L" --browser firefox", "file is not a database"},
               {L"searches --file " + testing_support::Quote(places) + L" --browser firefox", "file is not a database"}};
  for (const auto& c : cases) {
    auto r = cli(c.args);
    EXPECT_EQ(r.exitCode, 1u) << str::WideToUtf8(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

}  // namespace
