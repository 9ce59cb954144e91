/*
 * Builds the language menu from the shipped translation folder and checks that each translation
 * gets a radio item with a consecutive ID, a 1-based index as its item data, a flag bitmap and a
 * list image, and that exactly one item is checked.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/shell/LanguageMenu.h"
#include "i18n/Languages.h"

namespace {

TEST(LanguageMenu, ShippedTranslationsWithTheirFlags) {
  TAppContext& ctx = AppContext();
  std::wstring oldFolder = ctx.ProgramFolder;
  int oldLcid = ctx.LanguageLcid;
  ctx.ProgramFolder = testing_support::DistDir();
  // The current language is given as LCID 1033, and the loop below expects the checked item to be
  // the one for "en-us".
  ctx.LanguageLcid = 1033;
  ScanTranslationFolder(ctx.ProgramFolder + L"\\translation", LanguageLists());
  HMENU menu = CreatePopupMenu();
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 4, 4);
  // The caller owns the bitmaps that are returned, which is why they are deleted after the menu is
  // destroyed.
  auto bitmaps = BuildLanguageMenu(menu, 100, images);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(ImageList_GetImageCount(images), 2);
  int checked = 0;
  for (int i = 0; i < 2; ++i) {
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mi));
    EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
    EXPECT_EQ(mi.wID, 100u + i);
    // Item data is the 1-based position, so item 0 carries 1 and item 1 carries 2.
    EXPECT_EQ(mi.dwItemData, static_cast<ULONG_PTR>(i + 1));
    EXPECT_NE(mi.hbmpItem, nullptr);
    if (mi.fState & MFS_CHECKED) {
      ++checked;
      EXPECT_EQ(LanguageLists().Codes[static_cast<size_t>(i)], L"en-us");
    }
  }
  EXPECT_EQ(checked, 1);
  DestroyMenu(menu);
  ImageList_Destroy(images);
  for (HBITMAP b : bitmaps) DeleteObject(b);
  // `AppContext` is global, so the folder and the LCID are put back for the tests that follow.
  ctx.ProgramFolder = oldFolder;
  ctx.LanguageLcid = oldLcid;
}

}  // namespace
