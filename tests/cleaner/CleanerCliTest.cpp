#include <gtest/gtest.h>

#include "CleanerTestUtil.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/SafeCookies.h"

using namespace cleaner_test;
using testing_support::Quote;
using testing_support::RunProcess;

namespace {

std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t e = out.find('\n', start);
    if (e == std::string::npos) e = out.size();
    std::string l = out.substr(start, e - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) lines.push_back(l);
    start = e + 1;
  }
  return lines;
}

std::string JsonPath(const std::wstring& p) { return str::JsonString(p); }

TEST(CleanerCli, PreviewCleanAndReport) {
  World w;
  std::wstring cli = Quote(testing_support::DistDir() + L"\\lumentra-cli.exe");
  std::wstring safe = w.dir / L"safe.txt";
  ASSERT_TRUE(safecookies::WriteLines(safe, {L"safe-bank.test"}));
  std::wstring common = L" --profile " + Quote(w.anna.Root) + L" --browsers firefox,chrome --safe-cookies " + Quote(safe);

  auto p = RunProcess(cli + L" cleaner --preview" + common, 120000);
  ASSERT_TRUE(p.started);
  ASSERT_EQ(p.exitCode, 0u) << p.err;
  auto lines = Lines(p.out);
  ASSERT_GT(lines.size(), 10u);
  const std::string& summary = lines.back();
  EXPECT_NE(summary.find("\"summary\":\"search\""), std::string::npos) << summary;
  if (summary.find("\"running_browsers\":[]") == std::string::npos) GTEST_SKIP() << "a browser runs on this machine";
  std::string cookieLine, siteDataLine, cacheLine;
  for (auto& l : lines) {
    EXPECT_EQ(l.find("\"browser\":\"edge\""), std::string::npos) << "Edge was not asked for";
    EXPECT_EQ(l.find("\\\\Gast\\\\"), std::string::npos) << "other accounts only with --all-users";
    if (l.find("\"kind\":\"cookie\"") != std::string::npos && l.find("\"name\":\"2\"") != std::string::npos) cookieLine = l;
    if (l.find("\"kind\":\"site-data\"") != std::string::npos && l.find("safe-bank.test") != std::string::npos) siteDataLine = l;
    if (l.find("\"name\":\"data_0\"") != std::string::npos && l.find("Cache_Data") != std::string::npos) cacheLine = l;
    EXPECT_TRUE(l.find("\"kind\":\"cookie\"") == std::string::npos || l.find("safe-bank") == std::string::npos)
        << "safe cookies are never listed: " << l;
  }
  EXPECT_EQ(cookieLine, "{\"browser\":\"firefox\",\"kind\":\"cookie\",\"name\":\"2\",\"location\":\"www.example.com\","
                        "\"size\":49,\"checked\":true,\"host\":\"www.example.com\",\"safe_listed\":false}");
  EXPECT_NE(siteDataLine.find("\"safe_listed\":true"), std::string::npos) << "site data of a safe host is listed "
                                                                             "(keep-site-data off) and marked";
  EXPECT_NE(cacheLine.find("\"size\":8192,\"checked\":true,\"host\":null"), std::string::npos) << cacheLine;
  EXPECT_NE(cacheLine.find("\"location\":" + JsonPath(w.anna.ChromeUserData + L"Default\\Cache\\Cache_Data")),
            std::string::npos)
      << cacheLine;

  // Wrong command lines change nothing.
  std::wstring probe = w.anna.ChromeUserData + L"Default\\Cache\\Cache_Data\\data_0";
  for (const wchar_t* bad : {L" cleaner --clean", L" cleaner", L" cleaner --preview --clean",
                             L" cleaner --preview --browsers opera", L" cleaner --preview --bogus"}) {
    auto q = RunProcess(cli + bad + common, 60000);
    EXPECT_EQ(q.exitCode, 2u) << str::WideToUtf8(bad);
    EXPECT_FALSE(q.err.empty());
  }
  EXPECT_TRUE(FileExistsW(probe));

  std::wstring report = w.dir / L"IC_export.txt";
  auto c = RunProcess(cli + L" cleaner --clean --yes --report " + Quote(report) + L" --keep-site-data" + common, 120000);
  ASSERT_EQ(c.exitCode, 0u) << c.out << c.err;
  auto cl = Lines(c.out);
  ASSERT_FALSE(cl.empty());
  EXPECT_NE(cl.back().find("\"summary\":\"clean\""), std::string::npos);
  EXPECT_NE(cl.back().find("\"not_deleted\":0"), std::string::npos) << cl.back();
  EXPECT_FALSE(FileExistsW(probe)) << c.out;
  EXPECT_FALSE(FileExistsW(w.anna.FireFoxProfile + L"\\sessionstore.js"));
  EXPECT_TRUE(FileExistsW(w.anna.ChromeUserData + L"Default\\IndexedDB\\https_safe-bank.test_0.indexeddb.leveldb\\LOG"))
      << "kept with --keep-site-data";
  EXPECT_TRUE(FileExistsW(w.anna.EdgeUserData + L"Default\\Cache\\Cache_Data\\data_0")) << "Edge was not asked for";
  EXPECT_TRUE(FileExistsW(w.gast.ChromeUserData + L"Default\\Cache\\Cache_Data\\data_0"));
  std::vector<std::wstring> rep;
  ASSERT_TRUE(safecookies::ReadLines(report, rep));
  ASSERT_GT(rep.size(), 3u);
  EXPECT_EQ(rep[0].rfind(L"Report created: ", 0), 0u);
  EXPECT_EQ(rep[1].rfind(L"Items found: ", 0), 0u);
  EXPECT_EQ(rep[3].rfind(L"#000", 0), 0u);
}

}  // namespace
