// The cell painter of the result lists: the parts of a row, what is drawn where, the text rule,
// and that the module lists paint through it.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "app/DateTime.h"
#include "browserdata/nogui_WebSites.h"
#include "ui/CellPainter.h"
#include "ui/DrawTree.h"

namespace {

// Integer division rounds down, so a 13 px box from 2 to 15 has its centre at 8.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST(RowParts, LayoutAndTheCentreOfEachPartHitsThatPart) {
  struct Case {
    const char* what;
    TRowGeometry g;
    RECT expander, check, icon, text;
  } cases[] = {
      {"plain text", {{0, 0, 300, 20}, 0, 16, false, false, 0}, {}, {}, {}, {0, 0, 300, 20}},
      // Check box 2 px in, vertically centred; the icon 4 px after it; the text 20 px after the
      // icon's left edge.
      {"check and icon", {{0, 0, 300, 20}, 0, 16, false, true, 16}, {}, {2, 3, 15, 16}, {19, 2, 35, 18},
       {39, 0, 300, 20}},
      // Level 2: two indents, then the expand button's slot of one indent, then the check box.
      {"nested with expander", {{0, 40, 300, 62}, 2, 16, true, true, 16}, {35, 46, 44, 55}, {50, 44, 63, 57},
       {67, 43, 83, 59}, {87, 40, 300, 62}},
      {"scrolled cell", {{-30, 0, 170, 18}, 1, 10, false, false, 16}, {}, {}, {-20, 1, -4, 17}, {0, 0, 170, 18}},
  };
  // Worked numbers for "check and icon": a 13 px box at x=2 is centred in the 20 px row (top 3).
  // The 16 px icon starts 4 px after the box at 19 with top 2, and the text starts at 39. In
  // "scrolled cell" the 10 px indent puts the icon at -30+10=-20, so the text starts at 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRowParts p = CalcRowParts(c.g);
    EXPECT_TRUE(EqualRect(&p.Expander, &c.expander));
    EXPECT_TRUE(EqualRect(&p.CheckBox, &c.check));
    EXPECT_TRUE(EqualRect(&p.Icon, &c.icon));
    EXPECT_TRUE(EqualRect(&p.Text, &c.text)) << p.Text.left << "," << p.Text.top << "," << p.Text.right;
    // Every part that is not empty must be found by the hit test at its own centre.
    for (auto [r, part] : {std::pair{p.Expander, TRowPart::Expander}, std::pair{p.CheckBox, TRowPart::CheckBox},
                           std::pair{p.Icon, TRowPart::Icon}, std::pair{p.Text, TRowPart::Text}}) {
      if (IsRectEmpty(&r)) continue;
      POINT m = Centre(r);
      EXPECT_EQ(HitRowPart(p, m.x, m.y), part);
    }
    if (!IsRectEmpty(&p.CheckBox)) {
      // One pixel left of the check box still counts as the box, but two pixels left does not;
      // with the box at x=2, x=1 hits it and x=0 misses.
      EXPECT_EQ(HitRowPart(p, p.CheckBox.left - 1, c.g.Cell.top), TRowPart::CheckBox) << "a pixel beside counts";
      EXPECT_NE(HitRowPart(p, p.CheckBox.left - 2, c.g.Cell.top + 1), TRowPart::CheckBox);
    }
  }
  TRowParts nested = CalcRowParts(cases[2].g);
  // At level 2 with a 16 px indent, the first 32 px are indentation, so x=5 hits no part.
  EXPECT_EQ(HitRowPart(nested, 5, 50), TRowPart::None) << "the indentation is no part";
}

// A browser-icon drawer that paints a marked square and remembers what it saw.
struct IconSpy {
  std::vector<POINT> at;
  std::vector<int> codes;
  std::vector<HGDIOBJ> fonts;
  IconSpy() {
    // Records where each icon was drawn, its code, and the font selected in the DC at that moment.
    // It then fills a 16×16 magenta square, so the icon's pixels can be told apart from anything
    // else.
    SetBrowserIconDrawer([this](HDC dc, uint8_t code, int x, int y) {
      at.push_back({x, y});
      codes.push_back(code);
      fonts.push_back(GetCurrentObject(dc, OBJ_FONT));
      RECT r{x, y, x + 16, y + 16};
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
      FillRect(dc, &r, b);
      DeleteObject(b);
      return true;
    });
  }
  ~IconSpy() { SetBrowserIconDrawer(nullptr); }
};

struct Canvas {
  int w, h;
  void* bits = nullptr;
  HBITMAP bmp;
  HDC dc;
  HGDIOBJ old;
  // The 32-bit DIB is selected into a memory DC, and the old bitmap is put back in the destructor
  // before the DC and bitmap are deleted.
  Canvas(int w_, int h_) : w(w_), h(h_), bmp(CreateDib32(w_, h_, &bits)), dc(CreateCompatibleDC(nullptr)) {
    old = SelectObject(dc, bmp);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  uint32_t At(int x, int y) const {
    GdiFlush();
    // GdiFlush first, so that pending drawing has reached the bits. The top byte is masked off, so
    // a pixel compares as 0xRRGGBB.
    return static_cast<const uint32_t*>(bits)[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
  }
  int CountIn(const RECT& r, bool (*pred)(uint32_t)) const {
    int n = 0;
    // The rectangle is clipped to the canvas, so parts with negative coordinates count only their
    // visible pixels.
    for (int y = std::max(0L, r.top); y < std::min<long>(h, r.bottom); ++y)
      for (int x = std::max(0L, r.left); x < std::min<long>(w, r.right); ++x) n += pred(At(x, y));
    return n;
  }
};
// Every channel must be under 100 to count as dark, and every channel over 200 to count as light;
// pixels in between are neither.
bool Dark(uint32_t p) { return ((p >> 16) & 255) < 100 && ((p >> 8) & 255) < 100 && (p & 255) < 100; }
bool Light(uint32_t p) { return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200; }

struct PainterHost : ::testing::Test {
  void SetUp() override { RegisterUiFonts(); }
  TForm form{nullptr, L"TForm_TestHost", L"Form_TestHost", 600, 400};
};

TEST_F(PainterHost, EachDrawnPartIsWhereTheHitTestFindsIt) {
  IconSpy spy;
  auto* view = new TDrawTreeControl(&form, &form, L"VirtualDrawTree1", 0, 0, 400, 200);
  view->ShowExpandButtons = true;
  TVirtualDrawTree& t = view->Tree();
  t.RowIconSize = kCellIconSize;
  t.DefaultNodeHeight = 20;
  t.Header.AddColumn(L"Name", 250);
  t.Header.AddColumn(L"Wert", 100);
  TVirtualNode* parent = t.AddChild(nullptr, 1);
  TVirtualNode* child = t.AddChild(parent, 2);
  t.AddChild(nullptr, 3);
  // With the parent expanded, the rows are the parent, the child and the second root node, three
  // in all.
  for (TVirtualNode* n : {parent, child}) n->CheckType = TCheckType::ctCheckBox;
  t.SetExpanded(parent, true);
  t.OnDrawNode = [](TVirtualDrawTree&, const TVTPaintInfo& info) {
    // Every cell draws eight Ws, but only column 0 gets an icon (code 3), so the spy sees exactly
    // one icon per row.
    PaintResultCell(info, L"WWWWWWWW", info.Column == 0 ? TCellIcon::Browser(3) : TCellIcon{});
  };
  ASSERT_EQ(view->RowCount(), 3);
  Canvas c(400, 200);
  view->PaintTo(c.dc, 400, 200);
  ASSERT_EQ(spy.at.size(), 3u) << "one icon per row, in the first column";
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    TRowParts p = view->RowParts(row);
    // The icon went to the icon part, the text into the text part, the check box into its box.
    EXPECT_EQ(spy.at[static_cast<size_t>(row)].x, p.Icon.left);
    EXPECT_EQ(spy.at[static_cast<size_t>(row)].y, p.Icon.top);
    POINT ic = Centre(p.Icon);
    // The centre of the icon part shows the spy's magenta, so the icon was drawn inside that part.
    EXPECT_EQ(c.At(ic.x, ic.y), 0xFF00FFu);
    EXPECT_GT(c.CountIn(p.Text, Dark), 10) << "text pixels";
    // The box's left edge at its vertical middle is not light, which shows that a frame was drawn
    // there.
    EXPECT_FALSE(Light(c.At(p.CheckBox.left, (p.CheckBox.top + p.CheckBox.bottom) / 2))) << "the box's frame";
    for (auto [r, part] : {std::pair{p.CheckBox, TRowPart::CheckBox}, std::pair{p.Icon, TRowPart::Icon},
                           std::pair{p.Text, TRowPart::Text}, std::pair{p.Expander, TRowPart::Expander}}) {
      if (IsRectEmpty(&r)) continue;
      POINT m = Centre(r);
      int hitRow = -1;
      EXPECT_EQ(view->HitTest(m.x, m.y, &hitRow), part);
      EXPECT_EQ(hitRow, row);
    }
  }
  TRowParts p0 = view->RowParts(0), p1 = view->RowParts(1);
  ASSERT_FALSE(IsRectEmpty(&p0.Expander)) << "the parent has an expand button";
  // The child has no children, so it has no button, but its slot still takes up room; its check
  // box is therefore exactly one indent to the right of the parent's.
  EXPECT_TRUE(IsRectEmpty(&p1.Expander)) << "the child keeps only the room";
  EXPECT_GT(c.CountIn(p0.Expander, Dark), 2) << "the minus of an expanded node";
  EXPECT_EQ(p1.CheckBox.left - p0.CheckBox.left, view->Indent) << "one level deeper";
  // Clicks at the parts' centres act on them.
  POINT cb = Centre(p1.CheckBox);
  view->SimulateMouseDown(TMouseButton::mbLeft, cb.x, cb.y);
  view->SimulateMouseUp(TMouseButton::mbLeft, cb.x, cb.y);
  EXPECT_TRUE(t.IsChecked(child));
  // Clicking the child's check box checks the child but leaves the selection empty.
  EXPECT_EQ(t.SelectedCount(), 0u) << "a check-box click selects nothing";
  POINT ex = Centre(p0.Expander);
  view->SimulateMouseDown(TMouseButton::mbLeft, ex.x, ex.y);
  view->SimulateMouseUp(TMouseButton::mbLeft, ex.x, ex.y);
  EXPECT_FALSE(parent->Expanded);
  // Clicking the expander collapses the parent and hides the child, leaving two rows.
  EXPECT_EQ(view->RowCount(), 2);
}

TEST_F(PainterHost, TextRuleAndTheFontMadeOnce) {
  IconSpy spy;
  Canvas c(300, 60);
  RECT all{0, 0, 300, 60};
  // A grey background lets both light and dark text pixels stand out.
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  HGDIOBJ before = GetCurrentObject(c.dc, OBJ_FONT);
  TVTPaintInfo info;
  info.Canvas = c.dc;
  info.Column = 0;
  info.CellRect = info.ContentRect = RECT{0, 0, 300, 20};
  info.Selected = info.Focused = true;
  PaintResultCell(info, L"WWWWWW", TCellIcon::Browser(5));
  info.CellRect = info.ContentRect = RECT{0, 20, 300, 40};
  info.Focused = false;  // selected, but the list has no focus
  PaintResultCell(info, L"WWWWWW", TCellIcon::Browser(2));
  info.CellRect = info.ContentRect = RECT{0, 40, 300, 60};
  info.Selected = false;
  PaintResultCell(info, L"WWWWWW", {}, TCellLook{.TextTop = 2, .Color = RGB(0, 128, 0)});
  // The first two rows have an icon, so their text starts at 20. The third row has no icon, so its
  // text starts at 0.
  RECT text0{20, 0, 120, 20}, text1{20, 20, 120, 40}, text2{0, 40, 100, 60};
  // The first row is selected and the list has the focus, so its text is drawn light.
  EXPECT_GT(c.CountIn(text0, Light), 10) << "white on a focused selection";
  EXPECT_GT(c.CountIn(text1, Dark), 10) << "black otherwise";
  EXPECT_EQ(c.CountIn(text1, Light), 0);
  auto green = [](uint32_t p) { return ((p >> 8) & 255) > 100 && ((p >> 16) & 255) < 60; };
  EXPECT_GT(c.CountIn(text2, green), 10) << "the row's own colour";
  EXPECT_GT(c.CountIn(RECT{0, 40, 14, 60}, green), 0) << "without an icon the text starts at the left";
  // Only the first two rows have an icon, so the drawer is called twice. Both times the current
  // font is the same ResultListFont handle, which shows the font is made once and reused.
  ASSERT_EQ(spy.fonts.size(), 2u);
  EXPECT_EQ(spy.fonts[0], ResultListFont());
  EXPECT_EQ(spy.fonts[1], ResultListFont()) << "the same font every time";
  EXPECT_EQ(spy.codes, (std::vector<int>{5, 2}));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_FONT), before) << "the canvas gets its font back";
}

TEST_F(PainterHost, AColumnFittedToItsTextShowsItWholeAndClearOfBothGridLines) {
  // A 12-hour clock's date-time, the longest cell text of the lists' date columns.
  const std::wstring text = L"12/28/2026 10:58:58 PM";
  // fit is the width the painter reports for this text. Painting at fit and at 400 must give the
  // same pixels from 0 to fit, which shows the text is not shortened at the fitted width.
  const int fit = ResultCellWidthFor(text);
  auto paint = [&](Canvas& c, int width) {
    RECT all{0, 0, c.w, c.h};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TVTPaintInfo info;
    info.Canvas = c.dc;
    info.CellRect = info.ContentRect = RECT{0, 0, width, 20};
    PaintResultCell(info, text);
  };
  Canvas fitted(400, 20), wide(400, 20), narrow(400, 20);
  paint(fitted, fit);
  paint(wide, 400);
  // A column 12 px narrower forces the painter to shorten the text. Even then it leaves the
  // padding clear before the column's right edge.
  paint(narrow, fit - 12);
  bool same = true;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < fit; ++x) same = same && fitted.At(x, y) == wide.At(x, y);
  EXPECT_TRUE(same) << "the fitted column shows the whole text, not shortened";
  EXPECT_EQ(fitted.CountIn(RECT{0, 0, kCellTextPadding - 1, 20}, Dark), 0) << "room after the left grid line";
  EXPECT_EQ(fitted.CountIn(RECT{fit - kCellTextPadding, 0, fit, 20}, Dark), 0) << "room before the next column";
  EXPECT_GT(fitted.CountIn(RECT{0, 0, fit, 20}, Dark), 10);
  EXPECT_EQ(narrow.CountIn(RECT{fit - 12 - kCellTextPadding, 0, fit, 20}, Dark), 0)
      << "a shortened text also stops before the next column";
  EXPECT_GE(ResultDateColumnWidth(60), ResultCellWidthFor(DateTimeToStr(46384 + 0.95))) << "a date column fits a date";

  // A right-aligned column (numbers under a right-aligned header) ends its text at the padding.
  Canvas right(200, 20);
  RECT all{0, 0, 200, 20};
  FillRect(right.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TVTPaintInfo info;
  info.Canvas = right.dc;
  info.CellRect = info.ContentRect = RECT{0, 0, 200, 20};
  // Alignment 1 puts "6144" at the right of the 200 px cell. There are no dark pixels left of 150,
  // and none in the last kCellTextPadding-1 pixels.
  info.Alignment = 1;
  PaintResultCell(info, L"6144");
  EXPECT_EQ(right.CountIn(RECT{0, 0, 150, 20}, Dark), 0) << "nothing at the left";
  EXPECT_GT(right.CountIn(RECT{150, 0, 200 - kCellTextPadding, 20}, Dark), 10) << "the number at the right";
  EXPECT_EQ(right.CountIn(RECT{200 - kCellTextPadding + 1, 0, 200, 20}, Dark), 0);
}

TEST_F(PainterHost, AReadersListPaintsThroughThePainter) {
  IconSpy spy;
  auto* view = new TDrawTreeControl(&form, &form, L"VirtualDrawTree_Websites", 0, 0, 400, 100);
  TVirtualDrawTree& t = view->Tree();
  t.Header.AddColumn(L"Webseite", 200);
  t.Header.AddColumn(L"Besuche", 80);
  // Only a TWebSites reader is built on the tree. The test then checks that the painter's marks
  // appear: exactly one Chrome icon, drawn at the icon part after the check box in ResultListFont,
  // and text in the text part.
  TWebSites reader(&t);
  TWebSiteRecord r;
  r.Browser = browser_Chrome;
  r.Url = r.Host = L"example.org";
  r.Visits = 7;
  TVirtualNode* n = t.AddChild(nullptr, r);
  n->CheckType = TCheckType::ctCheckBox;
  Canvas c(400, 100);
  view->PaintTo(c.dc, 400, 100);
  ASSERT_EQ(spy.codes, (std::vector<int>{browser_Chrome}));
  TRowParts p = view->RowParts(0);
  EXPECT_EQ(spy.at[0].x, p.Icon.left) << "the icon after the check box, where the hit test finds it";
  EXPECT_GE(p.Icon.left, p.CheckBox.right);
  EXPECT_EQ(spy.fonts[0], ResultListFont());
  EXPECT_GT(c.CountIn(p.Text, Dark), 10);
}

}  // namespace
