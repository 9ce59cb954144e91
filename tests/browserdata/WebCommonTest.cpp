#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string_view>

#include "app/Str.h"
#include "browserdata/nogui_WebCommon.h"
#include "browserdata/nogui_WebSites.h"

namespace {

// Both values stored as doubles (the x87 unit may otherwise compare a wider register copy).
bool SameDouble(double a, double b) {
  volatile double x = a, y = b;
  return x == y;
}

// The cached conversion must give bit-identical results to the one-value conversions.
TEST(WebCommon, CachedTimeConversionEqualsTheDirectOne) {
  std::mt19937_64 rng(7);
  std::vector<int64_t> chromium = {0, 1, 9999999999LL, 10000000000LL, -5, 13300000000000000LL};
  std::vector<int64_t> firefox = {0, 1000000, -1000000, 1700000000000000LL, -11644473600000001LL};
  // Two years of values in time order and shuffled, crossing every change of the zone's rules.
  const int64_t chromeStart = 13340000000000000LL, fxStart = 1700000000000000LL, span = 2 * 366LL * 86400 * 1000000;
  for (int i = 0; i < 4000; ++i) {
    int64_t step = span / 4000 * i + (int64_t)(rng() % 1000000);
    chromium.push_back(chromeStart + step);
    firefox.push_back(fxStart + step);
  }
  for (int i = 0; i < 2000; ++i) {
    chromium.push_back(chromeStart + (int64_t)(rng() % (uint64_t)span));
    firefox.push_back(fxStart + (int64_t)(rng() % (uint64_t)span));
  }
  webdata::TLocalTimeConverter c;
  for (int64_t v : chromium) ASSERT_TRUE(SameDouble(c.Chromium(v), ChromiumTimeToDateTime(v))) << v;
  for (int64_t v : firefox) ASSERT_TRUE(SameDouble(c.FireFox(v), FireFoxTimeToDateTime(v))) << v;
}

TEST(WebCommon, UpperCaseTestsAgreeWithTheExactUpperCasing) {
  const wchar_t* texts[] = {L"file:///C:/a", L"FiLe://x", L"https://a/file:/", L"fil", L"", L"xfile://",
                            L"f\x0131le://x", L"\x00E9t\x00E9 file://", L"HTTPS://x", L"hTtP://x", L"h\x0131tp://"};
  for (const wchar_t* t : texts) {
    std::wstring u = str::Upper(t);
    for (const wchar_t* w : {L"FILE://", L"HTTP://", L"HTTPS://"}) {
      EXPECT_EQ(webdata::UpperContains(t, w), u.find(w) != std::wstring::npos) << str::WideToUtf8(t);
      EXPECT_EQ(webdata::UpperStartsWith(t, w), u.rfind(w, 0) == 0) << str::WideToUtf8(t);
    }
  }
}

TEST(WebCommon, ByteFormsAgreeWithTheTextForms) {
  const char* texts[] = {"file:///C:/a", "FiLe://x", "https://a/file:/", "fil", "", "xfile://", "HTTPS://x",
                         "hTtP://x", "http:/", "https:"};
  for (const char* t : texts) {
    std::string_view b(t);
    std::wstring w = str::Utf8ToWide(b);
    ASSERT_TRUE(webdata::IsAscii(b));
    EXPECT_EQ(webdata::Utf8ToWideFast(b), w);
    for (const char* word : {"FILE://", "HTTP://", "HTTPS://"}) {
      std::wstring ww = str::Utf8ToWide(word);
      EXPECT_EQ(webdata::AsciiUpperContains(b, word), webdata::UpperContains(w, ww.c_str())) << t;
      EXPECT_EQ(webdata::AsciiUpperStartsWith(b, word), webdata::UpperStartsWith(w, ww.c_str())) << t;
    }
  }
  for (std::string s : {"abcd\xC3\xA4", "\xFF\xFE", "abc\x80", "Zw\xC3\xB6lf"}) {
    EXPECT_FALSE(webdata::IsAscii(s));
    std::wstring w = L"reused buffer of some length";
    webdata::AssignUtf8(w, s);
    EXPECT_EQ(w, str::Utf8ToWide(s));
    EXPECT_EQ(webdata::Utf8ToWideFast(s), str::Utf8ToWide(s));
  }
  std::wstring w = L"a much longer text than the next";
  webdata::AssignUtf8(w, "short");
  EXPECT_EQ(w, L"short");
}

// The id index: the first value of an id stays, any id (0, negative, huge) is a key, and growing
// keeps every entry.
TEST(WebCommon, IdMapKeepsTheFirstValueOfEachId) {
  webdata::TIdMap<uint32_t> m;
  std::vector<int64_t> ids = {0, -1, INT64_MIN, INT64_MAX, 1, 1LL << 32, 17};
  for (int64_t i = 2; i < 50000; ++i) ids.push_back(i * 7919);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_TRUE(m.emplace(ids[i], (uint32_t)i + 1).second);
  auto again = m.emplace(17, 999);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(*again.first, 7u);
  EXPECT_EQ(m.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    uint32_t* v = m.find(ids[i]);
    ASSERT_NE(v, nullptr) << ids[i];
    EXPECT_EQ(*v, (uint32_t)i + 1);
  }
  EXPECT_EQ(m.find(2), nullptr);
  EXPECT_EQ(m.find(-2), nullptr);

  // Ids counting up (kept in the array) after a large one that went to the table before the
  // array reached it: still one value per id, the first.
  webdata::TIdMap<uint32_t> seq;
  EXPECT_TRUE(seq.emplace(300000, 1).second);
  for (int64_t i = 1; i <= 400000; ++i) {
    auto r = seq.emplace(i, static_cast<uint32_t>(i + 1));
    EXPECT_EQ(r.second, i != 300000) << i;
    if (i == 300000) {
      EXPECT_EQ(*r.first, 1u);
    }
  }
  EXPECT_EQ(seq.size(), 400000u);
  EXPECT_EQ(*seq.find(300000), 1u);
  EXPECT_EQ(*seq.find(299999), 300000u);
  EXPECT_EQ(seq.find(400001), nullptr);
  EXPECT_EQ(seq.find(0), nullptr);
}

TEST(WebCommon, KeyValueSplitting) {
  auto kv = webdata::SplitKeyValues(L" \"A\" : \"1\", b:2 ,c, \"d\":\"x,y\" ,z");
  ASSERT_EQ(kv.size(), 5u) << "a last piece of one character is dropped";
  EXPECT_EQ(kv[0].Key, L"A");
  EXPECT_EQ(kv[0].Value, L"1");
  EXPECT_EQ(kv[1].Value, L"2");
  EXPECT_EQ(kv[2].Key, L"c");
  EXPECT_EQ(kv[2].Value, L"");
  EXPECT_EQ(kv[3].Key, L"d");
  EXPECT_EQ(kv[3].Value, L"") << "a quoted value is cut at its comma, then loses its first and last character";
  EXPECT_EQ(webdata::ToInt64Def0(L"12a"), 0);
  EXPECT_EQ(webdata::BackupNameBeforeExt(L"C:\\p\\places.sqlite"), L"C:\\p\\places-LM.sqlite");
}

}  // namespace
