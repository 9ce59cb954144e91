#pragma once
// The one painter of the result lists' cells, used by every list's draw callback:
//  - the parts of a row (expand button, check box, icon, text) come from one function,
//    CalcRowParts, which the draw tree uses for painting and for hit tests alike;
//  - one text rule: the list font (10 pt, made once), transparent background, text at a fixed
//    offset from the cell's top, shortened with an ellipsis to the cell, white on a focused
//    selection and the row's colour (black unless the list says otherwise) elsewhere;
//  - icons by kind: browser icons through a hook the browser views install, file-type icons of
//    the system (cached per extension), or a picture of an image list the module keeps.
// Module logic (the nogui_ units) draws nothing itself: it hands text and icon to PaintResultCell.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/VirtualTree.h"

// ---- the parts of a row ---------------------------------------------------------------------------
enum class TRowPart : uint8_t { None, Expander, CheckBox, Icon, Text };

// What decides the layout of a row's first column.
struct TRowGeometry {
  RECT Cell{};             // the first column's cell (client coordinates)
  int Level = 0;           // node level (0: top)
  int Indent = 16;         // pixels per level
  bool ExpanderSlot = false;  // the list shows expand buttons: every row keeps a slot of Indent pixels
  bool CheckBox = false;   // the row has a check box
  int IconSize = 0;        // the list's row icon (0: none)
};
struct TRowParts {
  RECT Expander{}, CheckBox{}, Icon{}, Text{};  // empty when the row has no such part
  RECT Content{};  // what follows expander and check box: icon and text
};
inline constexpr int kRowCheckBoxSize = 13;
inline constexpr int kRowExpanderSize = 9;
inline constexpr int kCellIconSize = 16;
inline constexpr int kCellIconGap = 4;  // icon to text: a 16-pixel icon puts the text 20 pixels in
TRowParts CalcRowParts(const TRowGeometry& g);
// Icon and text of a cell's content (any column): the icon at the left edge, vertically centred,
// the text after it; without an icon (size 0) the text takes the whole content.
void CalcIconTextParts(const RECT& content, int iconSize, RECT& icon, RECT& text);
// The part under a point of the row. Check box and expand button take the whole row height and a
// pixel more on either side, so that a click just beside the small box still counts.
TRowPart HitRowPart(const TRowParts& parts, int x, int y);

// ---- icons ------------------------------------------------------------------------------------------
struct TCellIcon {
  enum class TKind : uint8_t { None, Browser, FileType, ImageList };
  TKind Kind = TKind::None;
  int Index = -1;                // Browser: the browser code; ImageList: the picture's index
  HIMAGELIST List = nullptr;     // ImageList
  std::wstring_view Extension;   // FileType: the extension without its dot
  static TCellIcon Browser(uint8_t browserCode) { TCellIcon i; i.Kind = TKind::Browser; i.Index = browserCode; return i; }
  static TCellIcon FileType(std::wstring_view extension) {
    TCellIcon i;
    if (!extension.empty()) { i.Kind = TKind::FileType; i.Extension = extension; }
    return i;
  }
  static TCellIcon FromImageList(HIMAGELIST list, int index) {
    TCellIcon i;
    if (list && index >= 0) { i.Kind = TKind::ImageList; i.List = list; i.Index = index; }
    return i;
  }
};

// The hook for the browser icons: the browser views install the drawer of their icon list
// (BrowserIcons / DrawBrowserIcon). It draws the icon of a browser code at (x, y) and returns
// false for a code it has no icon for. Without a drawer a small square in the browser's colour
// stands in for Chrome, Firefox and Edge.
using TBrowserIconDrawer = std::function<bool(HDC dc, uint8_t browserCode, int x, int y)>;
void SetBrowserIconDrawer(TBrowserIconDrawer drawer);

// ---- painting -----------------------------------------------------------------------------------------
// How one cell's text looks beyond the shared rule.
struct TCellLook {
  int TextTop = 2;                  // the text's offset below the cell's top
  COLORREF Color = RGB(0, 0, 0);    // text colour outside a focused selection
  bool IconSlot = false;            // keep the icon's room even when there is no icon to draw
};
// Paints one cell of a result list: with an icon (or IconSlot) the icon part at the content's left
// edge and the text after it, as CalcRowParts places them; else the text over the whole content.
// Nothing for a cell without a canvas. Font, colours and background mode are restored.
void PaintResultCell(const TVTPaintInfo& info, const std::wstring& text, const TCellIcon& icon = {},
                     const TCellLook& look = {});
// Room between a cell's text and the grid line on either side (a text that starts at the cell's
// edge is moved in; every text stops this far before the next column).
inline constexpr int kCellTextPadding = 4;
// The width a column needs to show `text` whole in the list font, padding and grid line included.
int ResultCellWidthFor(const std::wstring& text);
// A column of date-times (DateTimeToStr): the designed width, or more where the user's date and
// time format is longer (a 12-hour clock's AM/PM mark).
int ResultDateColumnWidth(int designedWidth);
// The text colour of the shared rule: white on a selection in a focused list, else `normal`.
COLORREF CellTextColor(const TVTPaintInfo& info, COLORREF normal = RGB(0, 0, 0));
// The font of the result lists (made once, never deleted).
HFONT ResultListFont();
// Draws `text` at (cell.left + dx, cell.top + dy), shortened with a trailing ellipsis to the
// cell's width less dx; nothing for an empty text. Uses the DC's current font and colour.
// `alignment` as TVTPaintInfo's: right-aligned and centred texts keep to the cell's right edge.
void DrawCellText(HDC dc, const RECT& cell, int dx, int dy, const std::wstring& text, int alignment = 0);
