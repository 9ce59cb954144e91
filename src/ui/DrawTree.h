#pragma once
// The draw-tree window: shows a TVirtualDrawTree node store with a header (sortable, resizable,
// draggable, hidden columns), full-row selection, check boxes and grid lines. Only the rows in
// view are painted, through the store's OnDrawNode callback.
#include <functional>
#include <vector>

#include "ui/CellPainter.h"
#include "ui/Controls.h"
#include "ui/VirtualTree.h"

class TDrawTreeControl : public TControl {
 public:
  TDrawTreeControl(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  ~TDrawTreeControl() override;

  TVirtualDrawTree& Tree() { return tree_; }
  // Selected rows: dark while the list has the focus (the cell painter writes white there), light
  // otherwise.
  COLORREF SelectionColor = RGB(204, 232, 255), FocusedSelectionColor = RGB(0, 103, 192), SelectionTextColor = 0,
           GridLineColor = RGB(235, 235, 235), HeaderColor = RGB(245, 245, 245), HeaderTextColor = RGB(60, 60, 60);
  bool GridLines = true;
  bool ShowCheckBoxes = true;
  // Expand buttons before nodes with children (every row keeps their room, one indent wide).
  bool ShowExpandButtons = false;
  int Indent = 16;
  // Rows of different heights (group headers taller than their rows): the height of a node's
  // row; empty: every row is the tree's DefaultNodeHeight.
  std::function<int(TVirtualNode*)> NodeHeight;
  // The pointer moved over the rows (client coordinates).
  std::function<void(int x, int y)> OnMouseMoveAt;

  // Component model: the header columns and font.
  int ColumnCount() const override { return static_cast<int>(tree_.Header.Columns.size()); }
  std::wstring ColumnText(int i) const override;
  void SetColumnText(int i, const std::wstring& t) override;
  std::wstring HeaderFontName() const override { return headerFont_.Name; }
  void SetHeaderFontName(const std::wstring& n) override { headerFont_.Name = n; Invalidate(); }

  // Geometry, for painting, hit tests and tests.
  int RowCount() const;   // rows of visible nodes (the list is rebuilt lazily after changes)
  TVirtualNode* NodeAtRow(int row) const;
  int RowOfNode(TVirtualNode* n) const;
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  int VisibleRowCapacity() const;
  // Columns in display order (visible ones only).
  std::vector<int> DisplayColumns() const;
  // Left edge (client x, before horizontal scrolling) of a column, or -1 when hidden.
  int ColumnLeft(int column) const;
  int ColumnAtX(int x) const;           // client x → column, or -1
  int RowAtY(int y) const;              // client y → row, or -1
  // The parts of a row's first column (expand button, check box, icon, text) in client
  // coordinates: painting and hit tests both take them from here.
  TRowParts RowParts(int row) const;
  RECT CheckBoxRect(int row) const { return RowParts(row).CheckBox; }
  // The row and part under a client point (part None and row -1 outside the rows).
  TRowPart HitTest(int x, int y, int* row = nullptr) const;

  // Paints the whole control into a DC of the given size (the window's WM_PAINT and benchmarks).
  void PaintTo(HDC dc, int width, int height);
  void Paint(HDC dc) override { PaintTo(dc, ClientWidth(), ClientHeight()); }
  // Rebuilds the row list from the store (called by the store's change notification).
  void RebuildRows();
  int LastPaintedRows() const { return lastPainted_; }

  // Header actions, the same paths the mouse takes.
  void HeaderClick(int column);
  void HeaderDblClick(int column);
  void MoveColumn(int column, int newDisplayIndex);
  void ResizeColumn(int column, int width);

  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  DWORD WindowStyle() const override { return TControl::WindowStyle() | WS_VSCROLL | WS_HSCROLL; }
  void PaintFocusMark(HDC) override {}  // the focused row carries the mark
  void HandleMouseDown(TMouseButton b, int x, int y) override;
  void HandleMouseUp(TMouseButton b, int x, int y) override;

 private:
  void UpdateScrollBars();
  int RowHeight(int row) const;
  int MaxTopRow() const;  // the first row that still fills the view to its bottom
  void ClickRow(int row, int x, int y, bool ctrl, bool right);
  RECT RowRect(int row) const;
  TVirtualDrawTree tree_;
  TFontSpec headerFont_;
  std::vector<TVirtualNode*> rows_;
  int topRow_ = 0;
  int scrollX_ = 0;
  int lastPainted_ = 0;
  bool rowsDirty_ = true;
  // Header mouse state.
  int resizing_ = -1, resizeStartX_ = 0, resizeStartW_ = 0;
  int pressedColumn_ = -1, pressX_ = 0;
  bool dragging_ = false;
};
