// The group buttons of the Options dialog's navigation column: each icon reads on the column in
// every skin shipped, as the navigation's own icons do.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "app/shell/Options.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

COLORREF ColorOf(uint32_t px) { return RGB((px >> 16) & 255, (px >> 8) & 255, px & 255); }

// Share of the icon's drawn pixels (nearly opaque in the stripe) whose colour on the button's
// picture stands out from the column's background there by at least 3 : 1, the contrast that
// pictograms need.
double ReadableShare(int icon, const TPicture& button, const TPixels& column, POINT at) {
  TPixels ink, shown;
  if (!StripeSkinner().GetOnePixels(32, icon, false, 1.0, ink) || !PixelsFromBitmap(button.Bitmap(), shown)) return 0;
  int drawn = 0, readable = 0;
  for (int y = 0; y < ink.Height; ++y)
    for (int x = 0; x < ink.Width; ++x) {
      if ((ink.At(x, y) >> 24) < 230) continue;
      // The icon lies at (8, 5) of the button, as the navigation paints it.
      const int bx = 8 + x, by = 5 + y, cx = at.x + bx, cy = at.y + by;
      if (bx >= shown.Width || by >= shown.Height || cx >= column.Width || cy >= column.Height) continue;
      ++drawn;
      if (ContrastRatio(ColorOf(shown.At(bx, by)), ColorOf(column.At(cx, cy))) >= 3.0) ++readable;
    }
  return drawn ? static_cast<double>(readable) / drawn : 0;
}

TEST(OptionsGroupIcons, EveryGroupIconReadsOnTheColumnInEachSkin) {
  RegisterUiFonts();
  InitSynchronize();
  const std::wstring savedSkin = AppContext().SkinFolder;
  for (const wchar_t* skin : {L"default", L"light"}) {
    SCOPED_TRACE(str::WideToUtf8(skin));
    AppContext().SkinFolder = DistDir() + L"\\skins\\" + skin;
    ASSERT_TRUE(StripeSkinner().LoadFromStripeFile(AppContext().SkinFolder + L"\\stripe.png"));
    TForm_Options d(nullptr);
    TPixels column;
    ASSERT_FALSE(d.Panel_Navi->BackgroundPicture.Empty()) << "the skin paints the column";
    ASSERT_TRUE(PixelsFromBitmap(d.Panel_Navi->BackgroundPicture.Bitmap(), column));
    for (int g = 0; g < 3; ++g) {
      SCOPED_TRACE(g);
      const POINT at{d.NaviButtons[g]->Left(), d.NaviButtons[g]->Top()};
      EXPECT_GE(ReadableShare(OptionsGroupIcon(static_cast<TOptionsGroup>(g)), d.NaviPics[g][0], column, at), 0.75);
    }
    if (std::wstring(skin) == L"default") {
      // The measure tells: the page's slate-grey deleted-files icon on the dark column does not read.
      const POINT at{d.NaviButtons[2]->Left(), d.NaviButtons[2]->Top()};
      RECT r{at.x, at.y, at.x + d.NaviButtons[2]->Width(), at.y + d.NaviButtons[2]->Height()};
      TNaviButtonPictures dim =
          PaintNaviButton(d.Panel_Navi->BackgroundPicture.Bitmap(), r, L"Gelöschte Dateien", 105, TNaviVariant::Options);
      TPicture normal;
      normal.TakeBitmap(dim.Normal);
      for (HBITMAP h : {dim.Highlight, dim.Pressed}) DeleteObject(h);
      EXPECT_LT(ReadableShare(105, normal, column, at), 0.75);
    }
  }
  AppContext().SkinFolder = savedSkin;
}

}  // namespace
