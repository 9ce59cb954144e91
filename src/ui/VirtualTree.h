#pragma once
// The result-list tree: a node store that works without a window (readers, the console
// companion and tests fill it headless) plus the header model. A window (the draw-tree control)
// attaches to it, flattens the visible nodes into rows and asks the callbacks to draw and compare.
//
// Each node carries one data block of the reader's record type, constructed in place behind the
// node and destroyed with it; GetNodeData<T> checks the type it was created with.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

enum class TCheckType : uint8_t { ctNone, ctCheckBox, ctTriStateCheckBox, ctRadioButton };
enum class TCheckState : uint8_t { csUncheckedNormal, csCheckedNormal, csMixedNormal };
enum class TSortDirection : uint8_t { sdAscending, sdDescending };

struct TVirtualNode {
  TVirtualNode* Parent = nullptr;
  TVirtualNode* FirstChild = nullptr;
  TVirtualNode* LastChild = nullptr;
  TVirtualNode* PrevSibling = nullptr;
  TVirtualNode* NextSibling = nullptr;
  uint32_t ChildCount = 0;
  uint32_t Index = 0;  // position among its siblings
  TCheckType CheckType = TCheckType::ctNone;
  TCheckState CheckState = TCheckState::csUncheckedNormal;
  bool Visible = true;
  bool Selected = false;
  bool Expanded = false;
  // Data block bookkeeping (set by the tree).
  uint16_t PoolSlots = 0;  // size in the tree's node pool in 8-byte slots; 0: allocated alone
  const std::type_info* DataType = nullptr;
  void (*DestroyData)(void*) = nullptr;
  void* Data() { return reinterpret_cast<unsigned char*>(this) + DataOffset(); }
  static constexpr size_t kDataAlign = 8;  // what operator new guarantees on every target we build
  static constexpr size_t DataOffset() { return (sizeof(TVirtualNode) + kDataAlign - 1) / kDataAlign * kDataAlign; }
};

struct TVirtualTreeColumn {
  std::wstring Text;
  int Width = 100;
  int MinWidth = 10;
  int Position = 0;       // display order
  bool Visible = true;
  int Alignment = 0;      // 0 left, 1 right, 2 centre
  intptr_t Tag = 0;
};

class TVirtualDrawTree;

struct TVTHeader {
  std::vector<TVirtualTreeColumn> Columns;
  int SortColumn = -1;    // -1: unsorted
  TSortDirection SortDirection = TSortDirection::sdAscending;
  int Height = 22;
  bool Visible = true;
  int AddColumn(const std::wstring& text, int width);
  int VisibleWidthSum() const;
};

// What a draw callback gets for one cell.
struct TVTPaintInfo {
  HDC Canvas = nullptr;
  TVirtualNode* Node = nullptr;
  int Column = 0;
  RECT CellRect{};     // whole cell
  RECT ContentRect{};  // cell minus indent, expand button and check box
  // The first column of a list with row icons: where the icon and the text go (ui/CellPainter.h,
  // CalcRowParts). Empty elsewhere.
  RECT IconRect{}, TextRect{};
  bool Selected = false;
  bool Focused = false;  // the tree has the keyboard focus
  int Alignment = 0;     // the column's text alignment: 0 left, 1 right, 2 centred (as its header)
};

using TVTCompareEvent = std::function<int(TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column)>;

// A node's sort key for one column: a number, a floating-point value or a text (compared
// without regard to case, as CompareTextNoCase does). A list whose column order is exactly the
// order of such a key hands the keys out once per sort instead of answering each pair: the tree
// then sorts a packed array of keys, which for 100,000 rows is several times faster than a
// callback per comparison that has to chase every node's record and text through the heap.
struct TVTSortKey {
  enum class TKind : uint8_t { None, Int, Float, Text };
  TKind Kind = TKind::None;
  int64_t Int = 0;
  double Float = 0;
  const wchar_t* Text = nullptr;  // valid until the node's record changes
  size_t Length = 0;
  static TVTSortKey OfInt(int64_t v) { TVTSortKey k; k.Kind = TKind::Int; k.Int = v; return k; }
  static TVTSortKey OfFloat(double v) { TVTSortKey k; k.Kind = TKind::Float; k.Float = v; return k; }
  static TVTSortKey OfText(const std::wstring& v) {
    TVTSortKey k;
    k.Kind = TKind::Text;
    k.Text = v.data();
    k.Length = v.size();
    return k;
  }
};
// Keys of different kinds are not ordered by this (0); a list never mixes them for one column.
int CompareSortKeys(const TVTSortKey& a, const TVTSortKey& b);
// The compare callback of a list that hands out keys: both sorting routes then agree by
// construction. Nodes without a key compare equal.
template <typename GetKey>
int CompareNodesByKey(GetKey&& getKey, TVirtualDrawTree& tree, TVirtualNode* a, TVirtualNode* b, int column) {
  TVTSortKey x, y;
  if (!getKey(tree, a, column, x) || !getKey(tree, b, column, y)) return 0;
  return CompareSortKeys(x, y);
}
// Fills `key` and returns true when the column's order is that of the key for this node; false
// sends the sibling list to OnCompareNodes.
using TVTSortKeyEvent = std::function<bool(TVirtualDrawTree& tree, TVirtualNode* node, int column, TVTSortKey& key)>;
using TVTDrawEvent = std::function<void(TVirtualDrawTree& tree, const TVTPaintInfo& info)>;
using TVTNodeEvent = std::function<void(TVirtualDrawTree& tree, TVirtualNode* node)>;
using TVTCheckingEvent = std::function<bool(TVirtualDrawTree& tree, TVirtualNode* node, TCheckState newState)>;
using TVTHeaderClickEvent = std::function<void(TVirtualDrawTree& tree, int column)>;

class TVirtualDrawTree {
 public:
  TVirtualDrawTree();
  virtual ~TVirtualDrawTree();
  TVirtualDrawTree(const TVirtualDrawTree&) = delete;
  TVirtualDrawTree& operator=(const TVirtualDrawTree&) = delete;

  // ---- nodes ----
  template <typename T>
  TVirtualNode* AddChild(TVirtualNode* parent, T record) {
    static_assert(alignof(T) <= TVirtualNode::kDataAlign, "record needs more alignment than a node offers");
    TVirtualNode* n = AllocNode(sizeof(T));
    new (n->Data()) T(std::move(record));
    n->DataType = &typeid(T);
    n->DestroyData = [](void* p) { static_cast<T*>(p)->~T(); };
    LinkLast(parent, n);
    return n;
  }
  TVirtualNode* AddChild(TVirtualNode* parent);  // node without data
  // The node's record, or nullptr when it has none or one of another type.
  template <typename T>
  T* GetNodeData(TVirtualNode* n) const {
    // The pointer test first: sorting calls this millions of times and the same type's
    // type_info is one object within the program.
    if (!n || !n->DataType || (n->DataType != &typeid(T) && *n->DataType != typeid(T))) return nullptr;
    return static_cast<T*>(n->Data());
  }
  void DeleteNode(TVirtualNode* n);   // with its children
  // Deletes many nodes (each with its children) at once. Each node is listed once and none lies
  // below another node of the list.
  void DeleteNodes(const std::vector<TVirtualNode*>& nodes);
  void DeleteChildren(TVirtualNode* n);
  void Clear();

  TVirtualNode* RootNode() { return &root_; }
  uint32_t RootNodeCount() const { return root_.ChildCount; }
  uint32_t TotalCount() const { return total_; }  // all nodes below the root
  TVirtualNode* GetFirst() const { return root_.FirstChild; }
  // Pre-order walk over all nodes (children before next sibling).
  TVirtualNode* GetNext(TVirtualNode* n) const;
  TVirtualNode* GetFirstChild(TVirtualNode* n) const { return (n ? n : const_cast<TVirtualNode*>(&root_))->FirstChild; }
  TVirtualNode* GetNextSibling(TVirtualNode* n) const { return n ? n->NextSibling : nullptr; }
  TVirtualNode* NodeParent(TVirtualNode* n) const { return n && n->Parent != &root_ ? n->Parent : nullptr; }
  int GetNodeLevel(TVirtualNode* n) const;
  // Visible: the node's own flag and that of every ancestor.
  bool IsEffectivelyVisible(TVirtualNode* n) const;
  void SetVisible(TVirtualNode* n, bool visible);
  template <typename F>
  void ForEach(F f) const {
    for (TVirtualNode* n = GetFirst(); n; n = GetNext(n)) f(n);
  }

  // ---- check boxes ----
  // Sets the state; tri-state boxes pass it to their children and recompute their parents.
  // With events, OnChecking may veto and OnChecked fires afterwards.
  void SetCheckState(TVirtualNode* n, TCheckState s, bool fireEvents = true);
  bool IsChecked(TVirtualNode* n) const { return n && n->CheckState == TCheckState::csCheckedNormal; }
  uint32_t CheckedCount() const;         // nodes with a check box that are checked
  uint32_t CheckedVisibleCount() const;  // the same among effectively visible nodes

  // ---- selection, expansion ----
  void SetSelected(TVirtualNode* n, bool selected);
  void ClearSelection();
  TVirtualNode* GetFirstSelected() const;
  uint32_t SelectedCount() const;
  TVirtualNode* FocusedNode = nullptr;
  void SetExpanded(TVirtualNode* n, bool expanded);
  void FullExpand();
  void FullCollapse();

  // ---- sorting ----
  // Sorts the children of `parent` (or all levels when recursive) stably: by the keys of
  // OnGetSortKey where every child of a list gives one of the same kind, else by OnCompareNodes.
  void Sort(TVirtualNode* parent, int column, TSortDirection dir, bool recursive = true);
  void SortTree(int column, TSortDirection dir) { Sort(nullptr, column, dir, true); }
  // The first `count` nodes of the pre-order walk as they would stand after SortTree(column, dir),
  // found without moving a node: the list keeps its order and no change is signalled. Costs one
  // key (or a few compares) per node instead of a sort; for a summary of the top rows.
  std::vector<TVirtualNode*> FirstSorted(int column, TSortDirection dir, size_t count);
  // Whether the last sort met a selected node among the nodes it visited (all of them for a
  // whole-tree sort): the header click skips its search for the selection when it did not.
  bool LastSortMetSelection() const { return sortMetSelection_; }

  // ---- updates and painting ----
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }
  // A window that shows the tree installs this to be told that rows changed.
  std::function<void()> OnStructureChange;
  std::function<void()> OnInvalidate;
  std::function<void(TVirtualNode*)> OnScrollIntoView;
  void Invalidate();
  void Repaint() { Invalidate(); }
  void ScrollIntoView(TVirtualNode* n) { if (OnScrollIntoView) OnScrollIntoView(n); }

  // ---- header and geometry (the window keeps them current; headless users may set them) ----
  TVTHeader Header;
  int ClientWidth = 600;
  bool HasFocus = false;
  int DefaultNodeHeight = 18;
  bool Enabled = true;
  // The icon before each row's text in the first column (pixels; 0: the list shows none). The list
  // that draws such icons sets it, so that painting and hit tests place them alike.
  int RowIconSize = 0;

  // ---- events ----
  TVTCompareEvent OnCompareNodes;
  TVTSortKeyEvent OnGetSortKey;
  TVTDrawEvent OnDrawNode;
  TVTHeaderClickEvent OnHeaderClick;
  TVTHeaderClickEvent OnHeaderDblClick;
  TVTCheckingEvent OnChecking;
  TVTNodeEvent OnChecked;
  TVTNodeEvent OnFreeNode;
  TVTNodeEvent OnFocusChanged;
  TVTNodeEvent OnDblClick;

  // Name of the control (component model) for translation and tests.
  std::wstring Name;

 private:
  TVirtualNode* AllocNode(size_t dataSize);
  void FreeNode(TVirtualNode* n);
  void LinkLast(TVirtualNode* parent, TVirtualNode* n);
  void Detach(TVirtualNode* n);  // out of its sibling list; the siblings keep their Index
  void Unlink(TVirtualNode* n);
  void Changed();
  void SetCheckDown(TVirtualNode* n, TCheckState s);
  void UpdateParentCheck(TVirtualNode* parent);

  // Nodes of up to kMaxPooledBytes (with their record) are carved from 64 KiB blocks: one heap
  // call per few hundred rows instead of one per row, and a list's nodes lie side by side, so
  // walking 100,000 of them in any order touches a compact range of memory. Freed nodes wait in
  // a list per size for reuse; the blocks go back to the heap when the tree is empty.
  class TNodePool {
   public:
    static constexpr size_t kMaxPooledBytes = 1024;
    ~TNodePool() { Release(); }
    void* Alloc(size_t slots);
    void Free(void* p, size_t slots);
    void Release();

   private:
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<void*> blocks_;
    unsigned char* next_ = nullptr;
    size_t left_ = 0;
    void* free_[kMaxPooledBytes / 8 + 1] = {};
  };
  TNodePool pool_;
  TVirtualNode root_;
  uint32_t total_ = 0;
  int updateCount_ = 0;
  bool pendingChange_ = false;
  bool sortMetSelection_ = true;
};

// The sort handler every result list uses for header clicks and double clicks: the same column
// toggles ascending → descending, anything else starts ascending; the whole tree is sorted and
// the first selected node is scrolled into view.
namespace TVTree_DefaultEvents {
void OnHeaderClick(TVirtualDrawTree& tree, int column);
}

// Column stretching (pure, on the header model): the listed columns share the free width in
// proportion to their widths. StretchColumnsAll omits the correction for hidden columns.
void StretchColumns(TVirtualDrawTree& tree, const std::vector<int>& indexes);
void StretchColumnsAll(TVirtualDrawTree& tree, const std::vector<int>& indexes);
// The arithmetic of StretchColumns on plain numbers (for tests): returns the new widths.
std::vector<int> StretchWidths(int treeWidth, const std::vector<TVirtualTreeColumn>& columns,
                               const std::vector<int>& indexes, bool correctHidden);

// Check helpers shared by the result lists.
uint32_t CountChecked(TVirtualDrawTree& tree);
uint32_t CountCheckedVisible(TVirtualDrawTree& tree);
void ShowCheckableNodes(TVirtualDrawTree& tree, bool visible);
void CheckNodes(TVirtualDrawTree& tree, bool onlySelected);
void UncheckNodes(TVirtualDrawTree& tree, bool onlySelected);
void CheckVisibleNodes(TVirtualDrawTree& tree, bool onlySelected);
void UncheckVisibleNodes(TVirtualDrawTree& tree, bool onlySelected);

// Ordering helpers: -1, 0, 1.
int CompareInt(int32_t a, int32_t b);
int CompareInt64(int64_t a, int64_t b);
int CompareDouble(double a, double b);
int CompareTextNoCase(const std::wstring& a, const std::wstring& b);
int CompareTextNoCase(const wchar_t* a, size_t lengthA, const wchar_t* b, size_t lengthB);
