#include "ui/CellPainter.h"

#include <shellapi.h>

#include <algorithm>
#include <map>

#include "app/DateTime.h"
#include "ui/Graphics.h"

// ---- the parts of a row ---------------------------------------------------------------------------
void CalcIconTextParts(const RECT& content, int iconSize, RECT& icon, RECT& text) {
  text = content;
  icon = RECT{};
  if (iconSize <= 0) return;
  int top = content.top + (content.bottom - content.top - iconSize) / 2;
  icon = RECT{content.left, top, content.left + iconSize, top + iconSize};
  text.left = std::min(content.right, content.left + iconSize + kCellIconGap);
}

TRowParts CalcRowParts(const TRowGeometry& g) {
  TRowParts p;
  const RECT& c = g.Cell;
  int rowHeight = c.bottom - c.top;
  int x = c.left + g.Level * g.Indent;
  if (g.ExpanderSlot) {
    int left = x + (g.Indent - kRowExpanderSize) / 2, top = c.top + (rowHeight - kRowExpanderSize) / 2;
    p.Expander = RECT{left, top, left + kRowExpanderSize, top + kRowExpanderSize};
    x += g.Indent;
  }
  if (g.CheckBox) {
    int top = c.top + (rowHeight - kRowCheckBoxSize) / 2;
    p.CheckBox = RECT{x + 2, top, x + 2 + kRowCheckBoxSize, top + kRowCheckBoxSize};
    x = p.CheckBox.right + 4;
  }
  p.Content = RECT{std::min(x, static_cast<int>(c.right)), c.top, c.right, c.bottom};
  CalcIconTextParts(p.Content, g.IconSize, p.Icon, p.Text);
  return p;
}

TRowPart HitRowPart(const TRowParts& parts, int x, int y) {
  auto band = [&](const RECT& r) {
    return !IsRectEmpty(&r) && x >= r.left - 1 && x < r.right + 1 && y >= parts.Content.top && y < parts.Content.bottom;
  };
  auto inside = [&](const RECT& r) { return !IsRectEmpty(&r) && x >= r.left && x < r.right && y >= parts.Content.top &&
                                            y < parts.Content.bottom; };
  if (band(parts.Expander)) return TRowPart::Expander;
  if (band(parts.CheckBox)) return TRowPart::CheckBox;
  if (inside(parts.Icon)) return TRowPart::Icon;
  if (inside(parts.Text)) return TRowPart::Text;
  return TRowPart::None;
}

// ---- icons ------------------------------------------------------------------------------------------
namespace {
TBrowserIconDrawer& BrowserIconDrawer() {
  static TBrowserIconDrawer drawer;
  return drawer;
}

// The browser codes of the result records: 2 Firefox, 3 Chrome, 5 Edge (Chromium).
COLORREF StandInColor(int browserCode) {
  switch (browserCode) {
    case 2: return RGB(255, 120, 0);
    case 3: return RGB(66, 133, 244);
    case 5: return RGB(0, 120, 215);
    default: return CLR_INVALID;
  }
}

// The system's small icon of a file type, asked once per extension (the lists repaint often and
// the shell's answer takes a registry walk each time).
HICON FileTypeIcon(std::wstring_view extension) {
  static std::map<std::wstring, HICON> known;
  std::wstring key(extension);
  CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  SHFILEINFOW fi{};
  std::wstring pattern = L"*." + std::wstring(extension);
  // Extensions come from outside data (deleted files): past a few thousand kinds the rest go without.
  if (known.size() >= 4096) return nullptr;
  HICON icon = SHGetFileInfoW(pattern.c_str(), FILE_ATTRIBUTE_NORMAL, &fi, sizeof fi,
                              SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)
                   ? fi.hIcon
                   : nullptr;
  known.emplace(std::move(key), icon);
  return icon;
}

void DrawCellIcon(HDC dc, const TCellIcon& icon, const RECT& r) {
  if (IsRectEmpty(&r)) return;
  switch (icon.Kind) {
    case TCellIcon::TKind::None:
      break;
    case TCellIcon::TKind::Browser: {
      auto& drawer = BrowserIconDrawer();
      if (drawer && drawer(dc, static_cast<uint8_t>(icon.Index), r.left, r.top)) break;
      COLORREF c = StandInColor(icon.Index);
      if (c == CLR_INVALID) break;
      RECT mark{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
      FillSolid(dc, mark, c);
      break;
    }
    case TCellIcon::TKind::FileType:
      if (HICON h = FileTypeIcon(icon.Extension))
        DrawIconEx(dc, r.left, r.top, h, r.right - r.left, r.bottom - r.top, 0, nullptr, DI_NORMAL);
      break;
    case TCellIcon::TKind::ImageList:
      if (icon.Index < ImageList_GetImageCount(icon.List))
        ImageList_Draw(icon.List, icon.Index, dc, r.left, r.top, ILD_TRANSPARENT);
      break;
  }
}
}  // namespace

void SetBrowserIconDrawer(TBrowserIconDrawer drawer) { BrowserIconDrawer() = std::move(drawer); }

// ---- painting -----------------------------------------------------------------------------------------
HFONT ResultListFont() {
  static const HFONT font = GetUiFont(TFontSpec{L"Tahoma", 10});
  return font;
}

COLORREF CellTextColor(const TVTPaintInfo& info, COLORREF normal) {
  return info.Selected && info.Focused ? RGB(255, 255, 255) : normal;
}

void DrawCellText(HDC dc, const RECT& cell, int dx, int dy, const std::wstring& text, int alignment) {
  if (text.empty()) return;
  RECT r{cell.left + dx, cell.top + dy, cell.right, cell.bottom};
  if (r.right <= r.left || r.bottom <= r.top) return;
  const UINT align = alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void PaintResultCell(const TVTPaintInfo& info, const std::wstring& text, const TCellIcon& icon, const TCellLook& look) {
  HDC dc = info.Canvas;
  if (!dc) return;
  // Callers outside a tree may fill in the cell only.
  RECT content = IsRectEmpty(&info.ContentRect) ? info.CellRect : info.ContentRect;
  // The icon's room exists when the caller draws an icon or keeps its place; its size is the
  // list's row icon (as the tree placed it for hit tests) or the standard one.
  RECT iconRect{}, textRect = content;
  if (look.IconSlot || icon.Kind != TCellIcon::TKind::None)
    CalcIconTextParts(content, IsRectEmpty(&info.IconRect) ? kCellIconSize : info.IconRect.right - info.IconRect.left,
                      iconRect, textRect);
  int saved = SaveDC(dc);
  SelectObject(dc, ResultListFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, CellTextColor(info, look.Color));
  DrawCellIcon(dc, icon, iconRect);
  RECT textCell{textRect.left, info.CellRect.top, textRect.right, info.CellRect.bottom};
  if (textCell.left <= info.CellRect.left) textCell.left = info.CellRect.left + kCellTextPadding;
  textCell.right = std::max(textCell.left, static_cast<LONG>(textCell.right - kCellTextPadding));
  DrawCellText(dc, textCell, 0, look.TextTop, text, info.Alignment);
  RestoreDC(dc, saved);
}

int ResultCellWidthFor(const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ResultListFont());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return static_cast<int>(size.cx) + 2 * kCellTextPadding + 1;
}

int ResultDateColumnWidth(int designedWidth) {
  // 28 December 2026 at 10:58:58 and at 22:58:58: two-digit day, month and hour in every format,
  // both halves of a twelve-hour day. Digits need not be equally wide in the list's font, so every
  // digit is measured as the widest one.
  wchar_t widestDigit = L'0';
  int widestDigitWidth = 0;
  for (wchar_t d = L'0'; d <= L'9'; ++d) {
    const int w = ResultCellWidthFor(std::wstring(1, d));
    if (w > widestDigitWidth) widestDigitWidth = w, widestDigit = d;
  }
  int width = designedWidth;
  for (int hour : {10, 22}) {
    std::wstring text = DateTimeToStr(46384 + (hour * 3600 + 58 * 60 + 58) / 86400.0);
    for (wchar_t& c : text)
      if (c >= L'0' && c <= L'9') c = widestDigit;
    width = std::max(width, ResultCellWidthFor(text));
  }
  return width;
}
