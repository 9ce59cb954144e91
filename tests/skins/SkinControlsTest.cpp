// Skin pieces that paint into windows: navigation buttons and the skin list.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

namespace {

// Points the program and skin folders at the distribution's default skin for one test, then puts
// the old values back on destruction. The members are initialised before the constructor body
// runs, so the old paths are saved before they are overwritten.
struct ProgramFolderScope {
  std::wstring oldProgram = AppContext().ProgramFolder, oldSkin = AppContext().SkinFolder;
  ProgramFolderScope() {
    AppContext().ProgramFolder = testing_support::DistDir();
    AppContext().SkinFolder = AppContext().ProgramFolder + L"\\skins\\default";
  }
  ~ProgramFolderScope() {
    AppContext().ProgramFolder = oldProgram;
    AppContext().SkinFolder = oldSkin;
  }
};

TEST(NaviButton, ThreePicturesOverTheBackground) {
  ProgramFolderScope scope;
  // Loads the shipped stripe into the shared skinner so the button has an icon to draw.
  ASSERT_TRUE(StripeSkinner().LoadFromStripeFile(AppContext().SkinFolder + L"\\stripe.png"));
  TPixels bg(300, 200);
  for (auto& p : bg.Data) p = 0xFF204060u;
  HBITMAP background = CreatePremultipliedDib(bg);
  // The rectangle is 200 by 56 pixels (210 - 10, 76 - 20), which is the size the width and height
  // checks expect in each picture.
  RECT r{10, 20, 210, 76};
  TNaviButtonPictures pics = PaintNaviButton(background, r, L"Allgemein", 127, TNaviVariant::Options);
  // The pictures are separate bitmaps, so the source background can be freed at once. The three
  // pictures are freed only after their pixels are read out.
  DeleteObject(background);
  TPixels normal, highlight, pressed;
  ASSERT_TRUE(PixelsFromBitmap(pics.Normal, normal));
  ASSERT_TRUE(PixelsFromBitmap(pics.Highlight, highlight));
  ASSERT_TRUE(PixelsFromBitmap(pics.Pressed, pressed));
  for (HBITMAP b : {pics.Normal, pics.Highlight, pics.Pressed}) DeleteObject(b);
  ASSERT_EQ(normal.Width, 200);
  ASSERT_EQ(normal.Height, 56);
  // Background copied where nothing is drawn; the icon in its 32 px square at (8, 5).
  EXPECT_EQ(normal.At(190, 3), 0xFF204060u);
  int iconPixels = 0;
  for (int y = 5; y < 37; ++y)
    for (int x = 8; x < 40; ++x) iconPixels += normal.At(x, y) != 0xFF204060u;
  EXPECT_GT(iconPixels, 100);
  // The band from row 42 to the bottom edge at 56, under the 32 px icon, is where the label must
  // leave marks.
  int textPixels = 0;
  for (int y = 42; y < 56; ++y)
    for (int x = 11; x < 120; ++x) textPixels += normal.At(x, y) != 0xFF204060u;
  EXPECT_GT(textPixels, 20);
  EXPECT_NE(normal.Data, highlight.Data);  // hover picture laid over
  EXPECT_NE(normal.Data, pressed.Data);    // active picture laid over
  // The pressed picture must be fully opaque everywhere, with no holes left by the overlay.
  for (uint32_t p : pressed.Data) ASSERT_EQ(p >> 24, 255u);
}

TEST(SkinList, FillsSelectsAndPaints) {
  ProgramFolderScope scope;
  // The folder name is spelled in upper case, yet the list below must select the "light" entry, so
  // the list's match against the current folder ignores case.
  AppContext().SkinFolder = AppContext().ProgramFolder + L"\\skins\\LIGHT";
  // The list is owner-drawn with stored strings, so LB_GETTEXT returns the skin name that
  // FillSkinList added.
  HWND list = CreateWindowExW(0, L"LISTBOX", L"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 400, 300,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(list, nullptr);
  FillSkinList(list);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  auto sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
  ASSERT_GE(sel, 0);
  wchar_t name[64] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
  EXPECT_EQ(std::wstring(name), L"light");

  TPixels canvas(400, kSkinListItemHeight);
  HBITMAP bmp = CreatePremultipliedDib(canvas);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ prev = SelectObject(dc, bmp);
  RECT r{0, 0, 400, kSkinListItemHeight};
  DrawSkinListItem(list, dc, static_cast<int>(sel), r);
  SelectObject(dc, prev);
  DeleteDC(dc);
  TPixels out;
  ASSERT_TRUE(PixelsFromBitmap(bmp, out));
  DeleteObject(bmp);
  // The colour at (300, 85) is taken as the item background; only the low 24 bits are compared, so
  // alpha differences do not count as drawing.
  uint32_t back = out.At(300, 85) & 0xFFFFFF;
  int preview = 0, text = 0;
  // The preview box is the 128 by 84 area at the left; the text area starts at x = 140.
  for (int y = 4; y < 88; ++y)
    for (int x = 4; x < 132; ++x) preview += (out.At(x, y) & 0xFFFFFF) != back;
  for (int y = 20; y < 70; ++y)
    for (int x = 140; x < 380; ++x) text += (out.At(x, y) & 0xFFFFFF) != back;
  EXPECT_GT(preview, 2000);  // the skin's preview picture
  EXPECT_GT(text, 50);       // display name and the two lines
  DestroyWindow(list);
}

}  // namespace
