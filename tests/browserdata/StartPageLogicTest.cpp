#include <gtest/gtest.h>

#include "browserdata/nogui_StartPage.h"

using namespace startpage;

namespace {
std::wstring Size(int64_t b) { return L"<" + std::to_wstring(b) + L" B>"; }
}  // namespace

TEST(StartPageLogic, ListSizesFollowThePageHeight) {
  struct {
    int boxClientHeight, entries;
  } lists[] = {{185, 5}, {206, 6}, {0, 5}, {79, 5}, {227, 7}};
  for (auto& c : lists) EXPECT_EQ(ListEntries(c.boxClientHeight), c.entries) << c.boxClientHeight;
  struct {
    int pageHeight, boxHeight;
  } boxes[] = {{600, 190}, {880, 190}, {921, 190}, {922, 211}, {963, 211}, {964, 232}};
  for (auto& c : boxes) EXPECT_EQ(ListBoxHeight(c.pageHeight), c.boxHeight) << c.pageHeight;
}

TEST(StartPageLogic, EntriesShowOutsideTextAsText) {
  EXPECT_EQ(BulletEntry(L"example.org"), L"<FONT color=\"#3494F4\"><b>\x2022 </b></FONT>example.org<br>");
  EXPECT_EQ(CountEntry(12, L"a.txt"), L"<FONT color=\"#3494F4\"><b>12</b></FONT><IND x=\"48\">a.txt<br>");
  // A search term is whatever someone typed: it must not become mark-up of the label.
  EXPECT_EQ(BulletEntry(L"<b>x</b> & <FONT size=\"40\">"),
            L"<FONT color=\"#3494F4\"><b>\x2022 </b></FONT>&lt;b&gt;x&lt;/b&gt; &amp; &lt;FONT size=\"40\"&gt;<br>");
}

TEST(StartPageLogic, BoxHeadersLoseTheirMarkup) {
  EXPECT_EQ(WithoutMarkup(L"<B>Used most often</B>"), L"Used most often");
  EXPECT_EQ(WithoutMarkup(L"<FONT color=\"#fff\">A &amp; B &lt;C&gt;</FONT>"), L"A & B <C>");
  EXPECT_EQ(WithoutMarkup(L"no tags"), L"no tags");
}

TEST(StartPageLogic, TooWideObjectsKeepTheirLastPathPart) {
  auto never = [](const std::wstring&) { return false; };
  struct {
    const wchar_t* text;
    const wchar_t* shown;
  } cases[] = {
      {L"C:\\Users\\a\\Documents\\report.docx", L"report.docx"},
      {L"C:\\Users\\a\\Music\\", L"Music\\"},  // the backslash at the end does not count
      {L"https://example.org/a/very/long/address", L""},
      {L"x", L""},
      {L"", L""},
      {L"\\\\", L"\\"},
  };
  for (auto& c : cases) EXPECT_EQ(ShortenObject(c.text, never), c.shown) << c.text;
  EXPECT_EQ(ShortenObject(L"C:\\a\\b.txt", [](const std::wstring&) { return true; }), L"C:\\a\\b.txt");
}

TEST(StartPageLogic, HeadlineCountsOrSaysNothing) {
  EXPECT_EQ(Headline(1234, L"%1 traces (%1)", L"none", L"[", L"]"),
            L"<SUP><FONT size=\"20\">[1234 traces (1234)]</SUP></FONT><br>");
  EXPECT_EQ(Headline(0, L"%1 traces", L"No traces", L"[", L"]"), L"<SUP><FONT size=\"20\">[No traces]</SUP></FONT><br>");
}

TEST(StartPageLogic, CleanerTextByWhatWasFoundAndDeleted) {
  const TCleanerTexts t{L"found %1 (%3):: %2", L"checked %2 (%4)", L"nothing", L"deleted %5 (%6)"};
  struct {
    TCleanerFigures f;
    const wchar_t* text;
  } cases[] = {
      {{10, 10, 10, 10, 300, 300, 0, 0}, L"found 10 (<300 B>): 10"},
      {{10, 4, 10, 4, 300, 120, 0, 0}, L"found 10 (<300 B>): 4<br>checked %2 (<120 B>)"},
      {{10, 10, 10, 10, 300, 300, 7, 70}, L"found 10 (<300 B>): 10<br>deleted 7 (<70 B>)"},
      {{0, 0, 0, 0, 0, 0, 7, 70}, L"deleted 7 (<70 B>)"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, L"nothing"},
  };
  for (auto& c : cases) EXPECT_EQ(CleanerText(c.f, t, Size), c.text) << c.text;
  EXPECT_EQ(BrowserRowCount(5, 5, 0, L"objects", Size), L"5 objects");
  EXPECT_EQ(BrowserRowCount(5, 3, 2048, L"objects", Size), L"3 / 5 objects\r\n<2048 B>");
}

TEST(StartPageLogic, CleanerBoxGrowsWithTheBrowsers) {
  EXPECT_EQ(CleanerBoxHeight(true, 4, 30, 911, 164), 184);
  EXPECT_EQ(CleanerBoxHeight(true, 4, 30, 910, 164), 264);
  EXPECT_EQ(CleanerBoxHeight(true, 3, 30, 1200, 164), 184);
  EXPECT_EQ(CleanerBoxHeight(false, 4, 30, 1200, 164), 164);
  EXPECT_EQ(CleanerBoxHeight(true, 0, 0, 1200, 164), 164);
}

TEST(StartPageLogic, BrowserRowsMoveIntoTheSecondColumnAsWholeRows) {
  // Four browsers with checked bytes in a box of height 184 (two columns).
  const auto p = BrowserRowPlaces({true, true, true, true}, 184);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].icon, (TRect{70, 80, 32, 32}));
  EXPECT_EQ(p[0].name, (TRect{110, 79, 200, 36}));
  EXPECT_EQ(p[0].count, (TRect{334, 80, 100, 40}));
  // The second row's two-line count reaches near the bottom, and still stays beside its name
  // (in the other column it would stand up in the box's text, beside no browser).
  EXPECT_EQ(p[1].icon, (TRect{70, 120, 32, 32}));
  EXPECT_EQ(p[1].name, (TRect{110, 119, 200, 36}));
  EXPECT_EQ(p[1].count, (TRect{334, 120, 100, 40}));
  // Rows three and four stand in the second column, lined up with the first two.
  EXPECT_EQ(p[2].icon, (TRect{490, 80, 32, 32}));
  EXPECT_EQ(p[2].name, (TRect{530, 79, 200, 36}));
  EXPECT_EQ(p[2].count, (TRect{754, 80, 100, 40}));
  EXPECT_EQ(p[3].icon, (TRect{490, 120, 32, 32}));
  // Without checked bytes the count is one line, 10 px lower, and the second row keeps it.
  const auto q = BrowserRowPlaces({false, false, false, false}, 184);
  EXPECT_EQ(q[1].count, (TRect{334, 130, 100, 20}));
  EXPECT_EQ(q[2].count, (TRect{754, 90, 100, 20}));
  // One column (a box of n * 40 + 104): every row there, the last one's two-line count included;
  // and a row whose icon just misses the bottom takes its name along.
  const auto one = BrowserRowPlaces({true, true, true}, 3 * 40 + 104);
  for (const TBrowserRowPlace& r : one) {
    EXPECT_EQ(r.count.left, 334);
    EXPECT_EQ(r.count.top, r.icon.top);
  }
  const auto edge = BrowserRowPlaces({true, true}, 160);
  EXPECT_EQ(edge[1].icon, (TRect{490, 80, 32, 32}));
  EXPECT_EQ(edge[1].name, (TRect{530, 79, 200, 36}));
}

TEST(StartPageLogic, BoxColumnsAtTheWidthThresholds) {
  auto geometry = [](int width) {
    TBoxGeometry g;
    g.pageClientWidth = width;
    g.jlBoxClientWidth = g.wsBoxClientWidth = width - 32;
    g.searchBoxClientWidth = 408;
    g.jlMostLeft = g.wsMostLeft = g.searchLeft = 70;
    return g;
  };
  const TBoxColumns at1399 = BoxColumns(geometry(1399));
  EXPECT_FALSE(at1399.jlRecentShown);
  EXPECT_EQ(at1399.jlMostWidth, 1399 - 32 - 70 - 20);
  EXPECT_EQ(at1399.wsHeaderRecentLeft, at1399.wsRecentLeft);  // header above its own list
  EXPECT_EQ(at1399.wsRecentLeft, 70 + (1367 - 110) / 2 + 20);
  EXPECT_EQ(at1399.wsImage2Left, at1399.wsHeaderRecentLeft - 56);
  EXPECT_EQ(at1399.searchWidth, 408 - 70 - 24);

  const TBoxColumns at1400 = BoxColumns(geometry(1400));
  EXPECT_FALSE(at1400.jlRecentShown);
  // The web-sites columns already line up with the (hidden) recent column of the jump lists.
  const int jlRecentLeft = 70 + (1368 - 110) / 2 - 8 + 20;
  EXPECT_EQ(at1400.jlRecentLeft, jlRecentLeft);
  EXPECT_EQ(at1400.wsRecentLeft, jlRecentLeft);
  EXPECT_EQ(at1400.wsHeaderRecentLeft, jlRecentLeft);
  EXPECT_EQ(at1400.wsMostWidth, jlRecentLeft - 70 - 24);

  const TBoxColumns at1401 = BoxColumns(geometry(1401));
  EXPECT_TRUE(at1401.jlRecentShown);
  EXPECT_EQ(at1401.jlMostWidth, (1369 - 110) / 2 - 8);
  EXPECT_EQ(at1401.jlRecentWidth, at1401.jlMostWidth);
  EXPECT_EQ(at1401.jlImage2Left, at1401.jlHeaderRecentLeft - 56);
}
