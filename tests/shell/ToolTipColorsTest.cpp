// The tool-tip balloon reads well in every skin: its text against every pixel of its picture has a
// contrast of at least 4.5 : 1, and a light balloon has an edge that sets it apart from the light
// windows it opens over.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Str.h"
#include "app/shell/ToolTips.h"
#include "ui/Skin.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

TEST(ToolTipColors, ContrastRatioOfKnownPairs) {
  struct Case {
    COLORREF a, b;
    double want;
  } cases[] = {
      {RGB(0, 0, 0), RGB(255, 255, 255), 21.0},
      {RGB(255, 255, 255), RGB(0, 0, 0), 21.0},      // order does not matter
      {RGB(119, 119, 119), RGB(255, 255, 255), 4.48},  // the grey that just misses 4.5
      {RGB(118, 118, 118), RGB(255, 255, 255), 4.54},
      {RGB(255, 0, 0), RGB(255, 255, 255), 4.00},
      {RGB(40, 90, 160), RGB(40, 90, 160), 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ContrastRatio(c.a, c.b), c.want, 0.01);
}

// The colour of every pixel the balloon shows, as it paints itself.
struct Shown {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB
  COLORREF At(int x, int y) const {
    uint32_t p = px[static_cast<size_t>(y) * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};
Shown Paint(TFormToolTips& tip) {
  Shown s;
  s.w = tip.Width();
  s.h = tip.Height();
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(s.w, s.h, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  tip.PaintAsShown(dc);
  GdiFlush();
  const auto* p = static_cast<const uint32_t*>(bits);
  s.px.assign(p, p + static_cast<size_t>(s.w) * s.h);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  return s;
}

struct ToolTipSkins : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
  }
};

TEST_F(ToolTipSkins, EveryShippedSkinReadsAtFourAndAHalfToOneAndALightBalloonHasAnEdge) {
  const std::wstring skins = DistDir() + L"\\skins";
  int checked = 0;
  for (const std::wstring& name : ListSkinNames(skins)) {
    SCOPED_TRACE(str::WideToUtf8(name));
    const std::wstring folder = skins + L"\\" + name;
    TToolTipColors colors = ReadToolTipColors(folder + L"\\skin.ini");
    TFormToolTips tip(nullptr);
    tip.LoadSkin(folder, DistDir());
    ASSERT_FALSE(tip.BackgroundPicture.Empty());
    // The skin's own colour is used, and it reads on every pixel of the balloon's picture.
    EXPECT_EQ(tip.Label_InfoHover_Fixed1->Font.Color, colors.FontColor);
    EXPECT_EQ(tip.HTMLabel1->Font.Color, colors.FontColor);
    EXPECT_GE(LowestContrastOver(colors.FontColor, tip.BackgroundPicture), kReadableContrast);
    // A balloon that is light itself needs an edge that shows against a white window (3 : 1, the
    // guideline for the outline of a control) and the balloon paints it.
    Shown shown = Paint(tip);
    COLORREF middle = shown.At(shown.w / 2, 2);
    if (ContrastRatio(middle, RGB(255, 255, 255)) < 3.0) {
      ASSERT_TRUE(colors.HasBorder) << "a light balloon without an edge";
      EXPECT_GE(ContrastRatio(colors.BorderColor, RGB(255, 255, 255)), 3.0);
    }
    if (colors.HasBorder)
      for (POINT p : {POINT{0, 0}, POINT{shown.w - 1, shown.h / 2}, POINT{shown.w / 2, shown.h - 1}, POINT{0, shown.h / 2}})
        EXPECT_EQ(shown.At(p.x, p.y), colors.BorderColor) << p.x << "," << p.y;
    ++checked;
  }
  EXPECT_GE(checked, 2) << "the dark and the light skin";
}

TEST_F(ToolTipSkins, ASkinWhoseColoursDoNotGoTogetherStillGetsReadableText) {
  const std::wstring light = DistDir() + L"\\skins\\light", dark = DistDir() + L"\\skins\\default";
  struct Case {
    const char* what;
    std::wstring picture;  // the balloon picture the skin brings
    std::string ini;
    COLORREF want;
    bool edge;
  } cases[] = {
      {"white text on a light balloon", light, "[ToolTips]\r\nFontColor=$FFFFFF\r\n", RGB(0, 0, 0), false},
      {"dark text on a dark balloon", dark, "[ToolTips]\r\nFontColor=$202020\r\nBorderColor=$FF0000\r\n",
       RGB(255, 255, 255), true},
      {"no section: the designed white text on a dark balloon", dark, "[Header]\r\nColor=$000000\r\n",
       RGB(255, 255, 255), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir skin;
    ASSERT_TRUE(CopyFileW((c.picture + L"\\ToolTips.bmp").c_str(), (skin / L"ToolTips.bmp").c_str(), FALSE));
    ASSERT_TRUE(WriteFileBytes(skin / L"skin.ini", c.ini));
    TFormToolTips tip(nullptr);
    tip.LoadSkin(skin.path(), DistDir());
    EXPECT_EQ(tip.Label_InfoHover_Fixed1->Font.Color, c.want);
    EXPECT_GE(LowestContrastOver(tip.HTMLabel1->Font.Color, tip.BackgroundPicture), kReadableContrast);
    EXPECT_EQ(tip.HasBorder, c.edge);
  }
  // A skin without a balloon picture of its own takes the shared one, made for white text.
  ScratchDir bare;
  ASSERT_TRUE(WriteFileBytes(bare / L"skin.ini", "[Header]\r\nColor=$000000\r\n"));
  TFormToolTips tip(nullptr);
  tip.LoadSkin(bare.path(), DistDir());
  ASSERT_FALSE(tip.BackgroundPicture.Empty());
  EXPECT_GE(LowestContrastOver(tip.Label_InfoHover_Fixed1->Font.Color, tip.BackgroundPicture), kReadableContrast);
}

}  // namespace
