/*
 * Draws a virtual tree on its own window: the tree's nodes are flattened into a list of visible
 * rows, and a top row index plus a horizontal pixel offset (scrollX_) choose what is painted. Tree
 * events only set rowsDirty_, and each row query rebuilds the list before reading it, so many node
 * changes cost one rebuild. Row heights come from the optional NodeHeight callback, or else from
 * DefaultNodeHeight, and every geometry method has a path for each case. Mouse and key messages
 * reach WndProc and HandleMouseDown/Up, which share the header state (resizing_, pressedColumn_,
 * dragging_) and drive column resize, move and click, and row selection, focus, checking and
 * expansion.
 */
#include "ui/DrawTree.h"

#include <algorithm>

namespace {
// Pixels on either side of a column's right edge in the header where a press starts a resize and
// the cursor becomes the sizing arrow.
constexpr int kResizeZone = 4;
// Horizontal travel in pixels after a header press beyond which the press counts as a column drag
// rather than a click.
constexpr int kDragThreshold = 6;
// The header caption's room inside its column: a margin on the left, the sort glyph on the right.
constexpr int kHeaderTextLeft = 5, kHeaderTextRight = 14;
}  // namespace

TDrawTreeControl::TDrawTreeControl(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t,
                                   int w, int h)
    : TControl(owner, parent, L"TVirtualDrawTree", name, l, t, w, h) {
  tree_.Name = name;
  tree_.ClientWidth = w;
  headerFont_ = Font;
  // Row changes only mark the list dirty: a reader adding 100,000 nodes one by one must not
  // rebuild it each time.
  tree_.OnStructureChange = [this] {
    rowsDirty_ = true;
    Invalidate();
  };
  tree_.OnInvalidate = [this] { Invalidate(); };
  // Scrolls as little as possible. A row above the view becomes the top row, and a row below it
  // becomes the last visible row: with cap 10, topRow_ 0 and r 15 the top becomes 6, showing rows
  // 6 to 15. Nodes that have no row (hidden, or under a collapsed parent) give -1 and are ignored.
  tree_.OnScrollIntoView = [this](TVirtualNode* n) {
    int r = RowOfNode(n);
    if (r < 0) return;
    int cap = VisibleRowCapacity();
    if (r < topRow_) SetTopRow(r);
    else if (r >= topRow_ + cap) SetTopRow(r - cap + 1);
  };
  tabStop_ = true;
  CreateHandle();
}

// Unhooks the three callbacks set in the constructor, which capture this.
TDrawTreeControl::~TDrawTreeControl() {
  tree_.OnStructureChange = nullptr;
  tree_.OnInvalidate = nullptr;
  tree_.OnScrollIntoView = nullptr;
}

// An index out of range gives an empty caption rather than failing.
std::wstring TDrawTreeControl::ColumnText(int i) const {
  return i >= 0 && i < ColumnCount() ? tree_.Header.Columns[static_cast<size_t>(i)].Text : L"";
}
void TDrawTreeControl::SetColumnText(int i, const std::wstring& t) {
  if (i < 0 || i >= ColumnCount()) return;
  TVirtualTreeColumn& col = tree_.Header.Columns[static_cast<size_t>(i)];
  col.Text = t;
  // A caption (a translated one may be longer) is never shortened by the column: room for the
  // text, its margin and the sort glyph, as the header paints them.
  const int need = static_cast<int>(MeasureText(headerFont_, t).cx) + kHeaderTextLeft + kHeaderTextRight;
  if (!t.empty() && col.Width < need) col.Width = need;
  Invalidate();
}

void TDrawTreeControl::RebuildRows() {
  // Cleared first because MaxTopRow and UpdateScrollBars below call RowCount, which would
  // otherwise start this rebuild again.
  rowsDirty_ = false;
  rows_.clear();
  // TotalCount is an upper bound on the rows, so push_back does not reallocate during the walk.
  rows_.reserve(tree_.TotalCount());
  // Pre-order walk that skips hidden nodes and the children of collapsed ones.
  TVirtualNode* n = tree_.GetFirst();
  while (n) {
    if (n->Visible) {
      rows_.push_back(n);
      if (n->FirstChild && n->Expanded) {
        n = n->FirstChild;
        continue;
      }
    }
    // Climbs to the nearest ancestor that has a next sibling; the walk ends once the climb yields
    // null.
    while (n && !n->NextSibling) {
      n = tree_.NodeParent(n);
    }
    if (n) n = n->NextSibling;
  }
  // Collapsing or removing nodes can shrink the list below the current top row, so the top is
  // pulled back into range.
  int maxTop = MaxTopRow();
  if (topRow_ > maxTop) topRow_ = maxTop;
  UpdateScrollBars();
}

// Never less than 1, so the fitting loops and divisions that use it always make progress. Rows out
// of range use DefaultNodeHeight even when NodeHeight is set.
int TDrawTreeControl::RowHeight(int row) const {
  if (NodeHeight && row >= 0 && row < static_cast<int>(rows_.size()))
    return std::max(1, NodeHeight(rows_[static_cast<size_t>(row)]));
  return std::max(1, tree_.DefaultNodeHeight);
}

// Highest top row that still fills the view. With fixed heights it is count minus capacity: 25
// rows and room for 10 give 15. With variable heights it counts back from the last row while rows
// fit: room 50 and last heights 20, 20, 20 fit two, so the result is count - 2. The result is
// capped at count - 1, so a last row taller than the view can still be reached.
int TDrawTreeControl::MaxTopRow() const {
  const int count = RowCount();
  if (!NodeHeight) return std::max(0, count - VisibleRowCapacity());
  int room = ClientHeight() - (tree_.Header.Visible ? tree_.Header.Height : 0);
  int row = count;
  while (row > 0 && room - RowHeight(row - 1) >= 0) room -= RowHeight(--row);
  return std::min(row, std::max(0, count - 1));
}

int TDrawTreeControl::RowCount() const {
  // Rebuilds lazily from a const accessor, hence the const_cast.
  if (rowsDirty_) const_cast<TDrawTreeControl*>(this)->RebuildRows();
  return static_cast<int>(rows_.size());
}

TVirtualNode* TDrawTreeControl::NodeAtRow(int row) const {
  if (rowsDirty_) const_cast<TDrawTreeControl*>(this)->RebuildRows();
  return row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)] : nullptr;
}

int TDrawTreeControl::RowOfNode(TVirtualNode* n) const {
  if (rowsDirty_) const_cast<TDrawTreeControl*>(this)->RebuildRows();
  // A linear search over all rows, so each call costs time in proportion to the row count.
  auto it = std::find(rows_.begin(), rows_.end(), n);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// Counts rows that fit whole. With fixed heights, a view 205 px high with 20 px rows holds 10.
// With variable heights, rows are counted from topRow_ downward. The result is at least 1, so
// paging always moves.
int TDrawTreeControl::VisibleRowCapacity() const {
  int h = ClientHeight() - (tree_.Header.Visible ? tree_.Header.Height : 0);
  if (!NodeHeight) return std::max(1, h / std::max(1, tree_.DefaultNodeHeight));
  int rows = 0;
  for (int r = topRow_; r < RowCount() && h - RowHeight(r) >= 0; ++r, ++rows) h -= RowHeight(r);
  return std::max(1, rows);
}

void TDrawTreeControl::SetTopRow(int row) {
  if (rowsDirty_) RebuildRows();
  int maxTop = MaxTopRow();
  row = std::clamp(row, 0, maxTop);
  // Nothing is redrawn when the clamped row equals the current one.
  if (row == topRow_) return;
  topRow_ = row;
  UpdateScrollBars();
  Invalidate();
}

// Indices of visible columns in screen order, sorted by Position; stable_sort keeps equal
// Positions in index order.
std::vector<int> TDrawTreeControl::DisplayColumns() const {
  std::vector<int> idx;
  const auto& cols = tree_.Header.Columns;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].Visible) idx.push_back(static_cast<int>(i));
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
    return cols[static_cast<size_t>(a)].Position < cols[static_cast<size_t>(b)].Position;
  });
  return idx;
}

// Offset in unscrolled header coordinates, or -1 for a hidden or unknown column.
int TDrawTreeControl::ColumnLeft(int column) const {
  int x = 0;
  for (int c : DisplayColumns()) {
    if (c == column) return x;
    x += tree_.Header.Columns[static_cast<size_t>(c)].Width;
  }
  return -1;
}

// Takes a client x, so scrollX_ is added back by starting at -scrollX_; -1 past the last column.
int TDrawTreeControl::ColumnAtX(int x) const {
  int left = -scrollX_;
  for (int c : DisplayColumns()) {
    int w = tree_.Header.Columns[static_cast<size_t>(c)].Width;
    if (x >= left && x < left + w) return c;
    left += w;
  }
  return -1;
}

// Returns -1 in the header and below the last row. With fixed heights, header 24, rows 20 and
// topRow_ 5, y = 70 gives row 5 + 46 / 20 = 7.
int TDrawTreeControl::RowAtY(int y) const {
  int top = tree_.Header.Visible ? tree_.Header.Height : 0;
  if (y < top) return -1;
  if (NodeHeight) {
    for (int row = topRow_; row < RowCount(); ++row) {
      top += RowHeight(row);
      if (y < top) return row;
    }
    return -1;
  }
  int row = topRow_ + (y - top) / std::max(1, tree_.DefaultNodeHeight);
  return row < RowCount() ? row : -1;
}

RECT TDrawTreeControl::RowRect(int row) const {
  if (NodeHeight) {
    int top = tree_.Header.Visible ? tree_.Header.Height : 0;
    for (int r = topRow_; r < row; ++r) top += RowHeight(r);
    // Rows above the top row get a negative top, so the rectangle lies above the client area.
    for (int r = row; r < topRow_; ++r) top -= RowHeight(r);
    return RECT{0, top, ClientWidth(), top + RowHeight(row)};
  }
  int top = (tree_.Header.Visible ? tree_.Header.Height : 0) + (row - topRow_) * tree_.DefaultNodeHeight;
  return RECT{0, top, ClientWidth(), top + tree_.DefaultNodeHeight};
}

// Geometry lives only in the first display column: CalcRowParts splits that cell, indented by node
// level, into expander, checkbox, icon, text and content rectangles.
TRowParts TDrawTreeControl::RowParts(int row) const {
  TVirtualNode* n = NodeAtRow(row);
  std::vector<int> display = DisplayColumns();
  int first = display.empty() ? 0 : display.front();
  const auto& cols = tree_.Header.Columns;
  int width = first < static_cast<int>(cols.size()) ? cols[static_cast<size_t>(first)].Width : 0;
  RECT r = RowRect(row);
  int left = ColumnLeft(first) - scrollX_;
  TRowGeometry g;
  g.Cell = RECT{left, r.top, left + width, r.bottom};
  g.Level = n ? tree_.GetNodeLevel(n) : 0;
  g.Indent = Indent;
  g.ExpanderSlot = ShowExpandButtons;
  g.CheckBox = n && ShowCheckBoxes && n->CheckType != TCheckType::ctNone;
  g.IconSize = tree_.RowIconSize;
  TRowParts p = CalcRowParts(g);
  if (!n || !n->FirstChild) p.Expander = RECT{};  // the room stays, the button is only drawn for parents
  return p;
}

TRowPart TDrawTreeControl::HitTest(int x, int y, int* rowOut) const {
  int row = RowAtY(y);
  if (rowOut) *rowOut = row;
  if (row < 0) return TRowPart::None;
  // Clicks outside the first display column never hit a part.
  if (ColumnAtX(x) != (DisplayColumns().empty() ? -1 : DisplayColumns().front())) return TRowPart::None;
  return HitRowPart(RowParts(row), x, y);
}

// Paints the background, then the rows in view, then the header last. Each cell is either drawn by
// OnDrawNode, or gets only the expander, checkbox and grid line.
void TDrawTreeControl::PaintTo(HDC dc, int width, int height) {
  if (rowsDirty_) RebuildRows();
  tree_.ClientWidth = width;
  tree_.HasFocus = hwnd_ && GetFocus() == hwnd_;
  RECT all{0, 0, width, height};
  HBRUSH bg = CreateSolidBrush(Color);
  FillRect(dc, &all, bg);
  DeleteObject(bg);
  const auto& cols = tree_.Header.Columns;
  std::vector<int> display = DisplayColumns();
  int headerH = tree_.Header.Visible ? tree_.Header.Height : 0;
  SetBkMode(dc, TRANSPARENT);
  // Rows in view.
  int rh = std::max(1, tree_.DefaultNodeHeight);
  int painted = 0;
  // The previous font is kept so it can be restored at the end.
  HGDIOBJ oldFont = SelectObject(dc, GetUiFont(Font));
  HPEN gridPen = CreatePen(PS_SOLID, 1, GridLineColor);
  int first = display.empty() ? -1 : display.front();
  for (int row = topRow_, y = headerH; row < RowCount() && y < height; y += rh, ++row) {
    TVirtualNode* n = rows_[static_cast<size_t>(row)];
    rh = RowHeight(row);
    ++painted;
    RECT rowRect{0, y, width, y + rh};
    // Selection fills the whole row width, with a distinct colour while the control has focus.
    if (n->Selected) FillSolid(dc, rowRect, tree_.HasFocus ? FocusedSelectionColor : SelectionColor);
    TRowParts parts = RowParts(row);
    int x = -scrollX_;
    for (int c : display) {
      int w = cols[static_cast<size_t>(c)].Width;
      RECT cell{x, y, x + w, y + rh};
      x += w;
      // Cells wholly off screen are skipped, but x has already advanced, so the cells after them
      // keep their place.
      if (cell.right < 0 || cell.left > width) continue;
      RECT content = cell;
      // Only the first display column has an expander and checkbox; its drawing area shrinks to
      // the content rectangle left over.
      if (c == first) {
        content = parts.Content;
        if (!IsRectEmpty(&parts.Expander)) {
          // A boxed plus or minus.
          const RECT& e = parts.Expander;
          FrameRect(dc, &e, SolidBrush(RGB(128, 128, 128)));
          int my = (e.top + e.bottom) / 2, mx = (e.left + e.right) / 2;
          RECT h{e.left + 2, my, e.right - 2, my + 1};
          FillSolid(dc, h, RGB(0, 0, 0));
          if (!n->Expanded) {
            RECT v{mx, e.top + 2, mx + 1, e.bottom - 2};
            FillSolid(dc, v, RGB(0, 0, 0));
          }
        }
        if (!IsRectEmpty(&parts.CheckBox)) {
          RECT cb = parts.CheckBox;
          UINT st = n->CheckType == TCheckType::ctRadioButton ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
          if (n->CheckState == TCheckState::csCheckedNormal) st |= DFCS_CHECKED;
          // A mixed state replaces the radio or check flags with a three-state box shown as
          // checked.
          if (n->CheckState == TCheckState::csMixedNormal) st = DFCS_BUTTON3STATE | DFCS_CHECKED;
          if (!tree_.Enabled) st |= DFCS_INACTIVE;
          DrawFrameControl(dc, &cb, DFC_BUTTON, st | DFCS_FLAT);
        }
      }
      if (tree_.OnDrawNode) {
        TVTPaintInfo pi;
        pi.Canvas = dc;
        pi.Node = n;
        pi.Column = c;
        pi.CellRect = cell;
        pi.ContentRect = content;
        // Icon and text rectangles are filled in only for the first column and only when rows have
        // icons.
        if (c == first && tree_.RowIconSize > 0) {
          pi.IconRect = parts.Icon;
          pi.TextRect = parts.Text;
        }
        pi.Selected = n->Selected;
        pi.Focused = tree_.HasFocus;
        pi.Alignment = cols[static_cast<size_t>(c)].Alignment;
        SetTextColor(dc, n->Selected ? SelectionTextColor : Font.Color);
        // The handler is clipped to its cell, and SaveDC/RestoreDC undo any clip, colour or object
        // changes it makes to the DC.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        tree_.OnDrawNode(tree_, pi);
        RestoreDC(dc, saved);
      }
      if (GridLines) {
        HGDIOBJ op = SelectObject(dc, gridPen);
        MoveToEx(dc, cell.right - 1, cell.top, nullptr);
        LineTo(dc, cell.right - 1, cell.bottom);
        SelectObject(dc, op);
      }
    }
    // The focus rectangle goes around the whole row, only while the control has focus.
    if (n == tree_.FocusedNode && tree_.HasFocus) DrawFocusRect(dc, &rowRect);
  }
  // Counts every row touched in the last paint, including a partly visible last row.
  lastPainted_ = painted;
  // Header.
  if (headerH > 0) {
    RECT hr{0, 0, width, headerH};
    HBRUSH hb = CreateSolidBrush(HeaderColor);
    FillRect(dc, &hr, hb);
    DeleteObject(hb);
    SelectObject(dc, GetUiFont(headerFont_));
    SetTextColor(dc, HeaderTextColor);
    HGDIOBJ op = SelectObject(dc, gridPen);
    int x = -scrollX_;
    for (int c : display) {
      const TVirtualTreeColumn& col = cols[static_cast<size_t>(c)];
      RECT cell{x, 0, x + col.Width, headerH};
      x += col.Width;
      RECT text{cell.left + kHeaderTextLeft, cell.top, cell.right - kHeaderTextRight, cell.bottom};
      // Alignment 1 maps to right, 2 to centre, and any other value to left.
      UINT align = col.Alignment == 1 ? DT_RIGHT : col.Alignment == 2 ? DT_CENTER : DT_LEFT;
      DrawTextW(dc, col.Text.c_str(), -1, &text, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
      if (tree_.Header.SortColumn == c) {
        // Sort glyph: a small filled triangle, up for ascending.
        int cx = cell.right - 9, cy = headerH / 2;
        bool up = tree_.Header.SortDirection == TSortDirection::sdAscending;
        POINT tri[3] = {{cx - 4, up ? cy + 2 : cy - 2}, {cx + 4, up ? cy + 2 : cy - 2}, {cx, up ? cy - 2 : cy + 2}};
        HBRUSH gb = CreateSolidBrush(HeaderTextColor);
        HGDIOBJ ob = SelectObject(dc, gb);
        HPEN gp = CreatePen(PS_SOLID, 1, HeaderTextColor);
        HGDIOBJ opp = SelectObject(dc, gp);
        Polygon(dc, tri, 3);
        SelectObject(dc, opp);
        DeleteObject(gp);
        SelectObject(dc, ob);
        DeleteObject(gb);
      }
      // Column separators are inset 4 px from the top and bottom of the header.
      MoveToEx(dc, cell.right - 1, 4, nullptr);
      LineTo(dc, cell.right - 1, headerH - 4);
    }
    MoveToEx(dc, 0, headerH - 1, nullptr);
    LineTo(dc, width, headerH - 1);
    SelectObject(dc, op);
  }
  SelectObject(dc, oldFont);
  DeleteObject(gridPen);
}

// Without a window handle there is nothing to update. The vertical bar counts rows, with the page
// equal to the visible capacity. The horizontal bar counts pixels of the summed visible column
// widths.
void TDrawTreeControl::UpdateScrollBars() {
  if (!hwnd_) return;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
  si.nMax = std::max(0, RowCount() - 1);
  si.nPage = static_cast<UINT>(VisibleRowCapacity());
  // With variable heights the range is stretched so the highest thumb position equals MaxTopRow:
  // MaxTopRow 15 and page 8 give nMax 22, and 22 - 8 + 1 = 15.
  if (NodeHeight) si.nMax = std::max(0, MaxTopRow() + static_cast<int>(si.nPage) - 1);
  si.nPos = topRow_;
  SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
  int total = tree_.Header.VisibleWidthSum();
  SCROLLINFO sh{sizeof sh, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1), static_cast<UINT>(ClientWidth()),
                scrollX_, 0};
  SetScrollInfo(hwnd_, SB_HORZ, &sh, TRUE);
}

void TDrawTreeControl::HeaderClick(int column) {
  if (column < 0) return;
  // Without a handler, the default header-click behaviour applies.
  if (tree_.OnHeaderClick) tree_.OnHeaderClick(tree_, column);
  else TVTree_DefaultEvents::OnHeaderClick(tree_, column);
  Invalidate();
}

void TDrawTreeControl::HeaderDblClick(int column) {
  if (column < 0) return;
  if (tree_.OnHeaderDblClick) tree_.OnHeaderDblClick(tree_, column);
  else HeaderClick(column);
}

// Renumbers Position 0..n-1 across visible columns only; hidden columns keep theirs. With display
// order [2, 0, 1], moving column 1 to index 0 gives [1, 2, 0], so column 1 gets Position 0, column
// 2 gets 1 and column 0 gets 2.
void TDrawTreeControl::MoveColumn(int column, int newDisplayIndex) {
  std::vector<int> d = DisplayColumns();
  auto it = std::find(d.begin(), d.end(), column);
  if (it == d.end()) return;
  d.erase(it);
  newDisplayIndex = std::clamp(newDisplayIndex, 0, static_cast<int>(d.size()));
  d.insert(d.begin() + newDisplayIndex, column);
  for (size_t i = 0; i < d.size(); ++i) tree_.Header.Columns[static_cast<size_t>(d[i])].Position = static_cast<int>(i);
  Invalidate();
}

void TDrawTreeControl::ResizeColumn(int column, int width) {
  if (column < 0 || column >= ColumnCount()) return;
  auto& c = tree_.Header.Columns[static_cast<size_t>(column)];
  // A width is never set below the column's MinWidth.
  c.Width = std::max(c.MinWidth, width);
  UpdateScrollBars();
  Invalidate();
}

void TDrawTreeControl::ClickRow(int row, int x, int y, bool ctrl, bool right) {
  TVirtualNode* n = NodeAtRow(row);
  // A plain left click below the last row clears the selection; a Ctrl or right click there
  // changes nothing.
  if (!n) {
    if (!ctrl && !right) tree_.ClearSelection();
    return;
  }
  // Right clicks skip hit-testing, so they never toggle a checkbox or expander.
  TRowPart part = right ? TRowPart::None : HitTest(x, y);
  if (part == TRowPart::CheckBox) {
    // Checked becomes unchecked; unchecked and mixed both become checked.
    TCheckState next = n->CheckState == TCheckState::csCheckedNormal ? TCheckState::csUncheckedNormal
                                                                     : TCheckState::csCheckedNormal;
    tree_.SetCheckState(n, next);
    Invalidate();
    return;
  }
  if (part == TRowPart::Expander) {
    tree_.SetExpanded(n, !n->Expanded);
    Invalidate();
    return;
  }
  if (ctrl && !right) {
    tree_.SetSelected(n, !n->Selected);
  } else if (!(right && n->Selected)) {
    tree_.ClearSelection();
    tree_.SetSelected(n, true);
  }
  // OnFocusChanged fires only when focus moves to another node.
  if (tree_.FocusedNode != n) {
    tree_.FocusedNode = n;
    if (tree_.OnFocusChanged) tree_.OnFocusChanged(tree_, n);
  }
  Invalidate();
}

void TDrawTreeControl::HandleMouseDown(TMouseButton b, int x, int y) {
  if (hwnd_) SetFocus(hwnd_);
  int headerH = tree_.Header.Visible ? tree_.Header.Height : 0;
  // Resize edges are tested before column presses, so a press within 4 px of an edge always
  // resizes. Left presses in the header return before the base handler is called.
  if (y < headerH && b == TMouseButton::mbLeft) {
    // Resize zone: the right edge of a column.
    int left = -scrollX_;
    for (int c : DisplayColumns()) {
      left += tree_.Header.Columns[static_cast<size_t>(c)].Width;
      if (x >= left - kResizeZone && x <= left + kResizeZone) {
        resizing_ = c;
        resizeStartX_ = x;
        resizeStartW_ = tree_.Header.Columns[static_cast<size_t>(c)].Width;
        return;
      }
    }
    // Past the last column this is -1, and the release then falls through to the base handler.
    pressedColumn_ = ColumnAtX(x);
    pressX_ = x;
    dragging_ = false;
    return;
  }
  // GetKeyState sets the high bit while Ctrl is held, so the value is negative.
  if (y >= headerH) ClickRow(RowAtY(y), x, y, GetKeyState(VK_CONTROL) < 0, b == TMouseButton::mbRight);
  TControl::HandleMouseDown(b, x, y);
}

void TDrawTreeControl::HandleMouseUp(TMouseButton b, int x, int y) {
  if (resizing_ >= 0) {
    // Applies the final width from the drag distance and ends the resize.
    ResizeColumn(resizing_, resizeStartW_ + x - resizeStartX_);
    resizing_ = -1;
    return;
  }
  if (pressedColumn_ >= 0) {
    int col = pressedColumn_;
    pressedColumn_ = -1;
    if (dragging_) {
      dragging_ = false;
      int target = ColumnAtX(x);
      std::vector<int> d = DisplayColumns();
      auto it = std::find(d.begin(), d.end(), target);
      // Dropping past the last column moves the dragged column to the end.
      MoveColumn(col, it == d.end() ? static_cast<int>(d.size()) : static_cast<int>(it - d.begin()));
    } else {
      HeaderClick(col);
    }
    return;
  }
  TControl::HandleMouseUp(b, x, y);
}

LRESULT TDrawTreeControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEMOVE: {
      // The signed cast keeps positions left of the window negative during a capture.
      int x = static_cast<short>(LOWORD(lp));
      if (resizing_ >= 0) {
        // Resizes live while dragging, and UpdateWindow repaints at once instead of waiting for
        // the next paint message.
        ResizeColumn(resizing_, resizeStartX_ >= 0 ? resizeStartW_ + x - resizeStartX_ : resizeStartW_);
        if (hwnd_) UpdateWindow(hwnd_);
      } else if (pressedColumn_ >= 0 && std::abs(x - pressX_) > kDragThreshold) {
        // Only marks the drag; the column moves on mouse up.
        dragging_ = true;
      } else if (OnMouseMoveAt) {
        OnMouseMoveAt(x, static_cast<short>(HIWORD(lp)));
      }
      break;
    }
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        int headerH = tree_.Header.Visible ? tree_.Header.Height : 0;
        bool edge = false;
        if (p.y < headerH) {
          int left = -scrollX_;
          for (int c : DisplayColumns()) {
            left += tree_.Header.Columns[static_cast<size_t>(c)].Width;
            if (std::abs(p.x - left) <= kResizeZone) edge = true;
          }
        }
        // The sizing arrow shows over an edge or during a resize; rows use the Cursor property and
        // the rest of the header the arrow.
        SetCursor(LoadCursorW(nullptr, edge || resizing_ >= 0 ? IDC_SIZEWE : (p.y >= headerH ? Cursor : IDC_ARROW)));
        return TRUE;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
      int headerH = tree_.Header.Visible ? tree_.Header.Height : 0;
      if (y < headerH) {
        HeaderDblClick(ColumnAtX(x));
      } else if (TVirtualNode* n = NodeAtRow(RowAtY(y))) {
        if (tree_.OnDblClick) tree_.OnDblClick(tree_, n);
      }
      return 0;
    }
    case WM_VSCROLL: {
      // SIF_ALL is needed for nTrackPos, which gives the thumb's live position.
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd_, SB_VERT, &si);
      int cap = VisibleRowCapacity();
      switch (LOWORD(wp)) {
        case SB_LINEUP: SetTopRow(topRow_ - 1); break;
        case SB_LINEDOWN: SetTopRow(topRow_ + 1); break;
        case SB_PAGEUP: SetTopRow(topRow_ - cap); break;
        case SB_PAGEDOWN: SetTopRow(topRow_ + cap); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTopRow(si.nTrackPos); break;
        case SB_TOP: SetTopRow(0); break;
        // RowCount is beyond the last valid top row; SetTopRow clamps it to MaxTopRow.
        case SB_BOTTOM: SetTopRow(RowCount()); break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd_, SB_HORZ, &si);
      int pos = scrollX_;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: pos -= 20; break;
        case SB_LINERIGHT: pos += 20; break;
        case SB_PAGELEFT: pos -= ClientWidth(); break;
        case SB_PAGERIGHT: pos += ClientWidth(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
      }
      // Keeps the offset between 0 and the width by which the columns exceed the client area.
      scrollX_ = std::clamp(pos, 0, std::max(0, tree_.Header.VisibleWidthSum() - ClientWidth()));
      UpdateScrollBars();
      Invalidate();
      return 0;
    }
    case WM_MOUSEWHEEL:
      // Each WHEEL_DELTA notch moves three rows: a delta of -240 moves the top down by six.
      // Because of integer division, deltas smaller than one notch move nothing.
      SetTopRow(topRow_ - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3);
      return 0;
    case WM_SIZE:
      // Falls through to the base handler after the scroll bars are updated.
      tree_.ClientWidth = LOWORD(lp);
      UpdateScrollBars();
      break;
    case WM_KEYDOWN: {
      // With no focused node cur is -1, so VK_DOWN goes to row 0.
      int cur = tree_.FocusedNode ? RowOfNode(tree_.FocusedNode) : -1;
      int next = cur;
      switch (wp) {
        case VK_UP: next = cur - 1; break;
        case VK_DOWN: next = cur + 1; break;
        case VK_PRIOR: next = cur - VisibleRowCapacity(); break;
        case VK_NEXT: next = cur + VisibleRowCapacity(); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = RowCount() - 1; break;
        case VK_SPACE:
          if (tree_.FocusedNode && tree_.FocusedNode->CheckType != TCheckType::ctNone) {
            tree_.SetCheckState(tree_.FocusedNode, tree_.IsChecked(tree_.FocusedNode)
                                                       ? TCheckState::csUncheckedNormal
                                                       : TCheckState::csCheckedNormal);
            Invalidate();
          }
          return 0;
        // Any other key goes to the base handler.
        default: return TControl::WndProc(msg, wp, lp);
      }
      // Keeps navigation at the first or last row instead of wrapping.
      next = std::clamp(next, 0, RowCount() - 1);
      if (TVirtualNode* n = NodeAtRow(next)) {
        // Keyboard moves select only the new row, focus it and scroll it into view.
        tree_.ClearSelection();
        tree_.SetSelected(n, true);
        tree_.FocusedNode = n;
        if (tree_.OnFocusChanged) tree_.OnFocusChanged(tree_, n);
        tree_.ScrollIntoView(n);
        Invalidate();
      }
      return 0;
    }
  }
  return TControl::WndProc(msg, wp, lp);
}
