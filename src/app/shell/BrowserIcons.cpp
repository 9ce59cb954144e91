/*
 * Builds one image list of browser pictures from the skin's icon stripe and maps browser codes to
 * picture indices in it. CreateBrowserIcons has to run before DrawBrowserIcon can draw; until
 * then, or after a failed build, drawing returns false. A successful build also registers a drawer
 * lambda that sends the cell painter's browser icons through DrawBrowserIcon.
 */
#include "app/shell/BrowserIcons.h"

#include "app/Log.h"
#include "ui/CellPainter.h"
#include "ui/Skin.h"

namespace {
HIMAGELIST g_browserIcons = nullptr;
bool g_made = false;
}  // namespace

HIMAGELIST BrowserIcons() { return g_browserIcons; }

int BrowserIconIndex(uint8_t browserCode) {
  switch (browserCode) {
    case 3: return 1;  // Chrome
    case 2: return 2;  // Firefox
    case 5: return 3;  // Edge (Chromium)
    default: return -1;
  }
}

void CreateBrowserIcons() {
  // The flag is set before anything can fail, so a failed build is not attempted again.
  if (g_made) return;
  g_made = true;
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 5, 1);
  if (!list) return;
  int added = 0;
  for (int stripe : {59, 115, 112, 250, 113})
    if (StripeSkinner().AddOneToImageList(list, stripe, false, 1.0) >= 0) ++added;
  // Only a full set of five is kept, so indices 1 to 3 always refer to the stripes added in that
  // order.
  if (added != 5) {
    // A skin without those pictures: the painter keeps its stand-ins rather than wrong icons.
    Log(L"** CreateBrowserIcons: the icon stripe gave " + std::to_wstring(added) + L" of 5 pictures");
    ImageList_Destroy(list);
    return;
  }
  g_browserIcons = list;
  SetBrowserIconDrawer([](HDC dc, uint8_t code, int x, int y) {
    RECT cell{x, y, x + 16, y + 16};
    return DrawBrowserIcon(code, dc, cell, 0, 0);
  });
}

bool DrawBrowserIcon(uint8_t browserCode, HDC canvas, const RECT& cellRect, int dx, int dy) {
  const int index = BrowserIconIndex(browserCode);
  if (index < 0 || !g_browserIcons || !canvas) return false;
  return ImageList_Draw(g_browserIcons, index, canvas, cellRect.left + dx, cellRect.top + dy, ILD_TRANSPARENT) != FALSE;
}
