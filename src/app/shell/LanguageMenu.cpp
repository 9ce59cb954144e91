/*
 * Appends the language list to a Win32 menu as radio items, checks the current language, and loads
 * each flag that is available as its item's bitmap.
 */
#include "app/shell/LanguageMenu.h"

#include "app/AppContext.h"
#include "i18n/Languages.h"
#include "ui/SkinImage.h"

std::vector<HBITMAP> BuildLanguageMenu(HMENU parent, UINT firstCommandId, HIMAGELIST images) {
  std::vector<HBITMAP> bitmaps;
  const TAppContext& ctx = AppContext();
  auto items = LanguageMenuItems(LanguageLists(), ctx.LanguageLcid, ctx.ProgramFolder + L"\\Flags");
  for (size_t i = 0; i < items.size(); ++i) {
    const TLanguageMenuItem& it = items[i];
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
    mi.fType = MFT_RADIOCHECK;
    mi.fState = it.Checked ? MFS_CHECKED : MFS_UNCHECKED;
    mi.wID = firstCommandId + static_cast<UINT>(i);
    mi.dwItemData = static_cast<ULONG_PTR>(it.HelpContext);
    // This local copy exists because dwTypeData takes a writable pointer; InsertMenuItemW copies
    // the text.
    std::wstring caption = it.Caption;
    mi.dwTypeData = caption.data();
    if (!it.FlagFile.empty()) {
      // A flag that fails to load leaves its item without a bitmap and adds nothing to the image
      // list.
      if (HBITMAP bmp = LoadFlagBitmap(it.FlagFile)) {
        if (images) ImageList_Add(images, bmp, nullptr);
        mi.fMask |= MIIM_BITMAP;
        mi.hbmpItem = bmp;
        bitmaps.push_back(bmp);
      }
    }
    InsertMenuItemW(parent, GetMenuItemCount(parent), TRUE, &mi);
  }
  return bitmaps;
}
