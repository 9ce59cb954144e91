#include "ui/VirtualTree.h"

#include <algorithm>
#include <cmath>

#include "app/Str.h"

int TVTHeader::AddColumn(const std::wstring& text, int width) {
  TVirtualTreeColumn c;
  c.Text = text;
  c.Width = width;
  c.Position = (int)Columns.size();
  Columns.push_back(c);
  return (int)Columns.size() - 1;
}

int TVTHeader::VisibleWidthSum() const {
  int sum = 0;
  for (auto& c : Columns)
    if (c.Visible) sum += c.Width;
  return sum;
}

TVirtualDrawTree::TVirtualDrawTree() { root_.Expanded = true; }

TVirtualDrawTree::~TVirtualDrawTree() {
  OnStructureChange = nullptr;
  OnInvalidate = nullptr;
  Clear();
}

TVirtualNode* TVirtualDrawTree::AllocNode(size_t dataSize) {
  void* mem = ::operator new(TVirtualNode::DataOffset() + dataSize);
  return new (mem) TVirtualNode();
}

TVirtualNode* TVirtualDrawTree::AddChild(TVirtualNode* parent) {
  TVirtualNode* n = AllocNode(0);
  LinkLast(parent, n);
  return n;
}

void TVirtualDrawTree::LinkLast(TVirtualNode* parent, TVirtualNode* n) {
  if (!parent) parent = &root_;
  n->Parent = parent;
  n->PrevSibling = parent->LastChild;
  n->NextSibling = nullptr;
  n->Index = parent->ChildCount;
  if (parent->LastChild) parent->LastChild->NextSibling = n;
  else parent->FirstChild = n;
  parent->LastChild = n;
  ++parent->ChildCount;
  ++total_;
  Changed();
}

void TVirtualDrawTree::Unlink(TVirtualNode* n) {
  TVirtualNode* p = n->Parent;
  if (n->PrevSibling) n->PrevSibling->NextSibling = n->NextSibling;
  else p->FirstChild = n->NextSibling;
  if (n->NextSibling) n->NextSibling->PrevSibling = n->PrevSibling;
  else p->LastChild = n->PrevSibling;
  --p->ChildCount;
  uint32_t i = 0;
  for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) c->Index = i++;
}

void TVirtualDrawTree::FreeNode(TVirtualNode* top) {
  // Post-order without recursion: session trees can nest as deep as the history is long.
  TVirtualNode* n = top;
  for (;;) {
    while (n->FirstChild) n = n->FirstChild;
    TVirtualNode* parent = n->Parent;
    bool last = n == top;
    if (!last) {
      parent->FirstChild = n->NextSibling;
      if (n->NextSibling) n->NextSibling->PrevSibling = nullptr;
    }
    if (n == FocusedNode) FocusedNode = nullptr;
    if (OnFreeNode) OnFreeNode(*this, n);
    if (n->DestroyData) n->DestroyData(n->Data());
    n->~TVirtualNode();
    ::operator delete(n);
    --total_;
    if (last) return;
    n = parent;
  }
}

void TVirtualDrawTree::DeleteNode(TVirtualNode* n) {
  if (!n || n == &root_) return;
  TVirtualNode* parent = n->Parent;
  Unlink(n);
  FreeNode(n);
  if (parent != &root_) UpdateParentCheck(parent);
  Changed();
}

void TVirtualDrawTree::DeleteChildren(TVirtualNode* n) {
  if (!n) n = &root_;
  while (n->FirstChild) {
    TVirtualNode* c = n->FirstChild;
    n->FirstChild = c->NextSibling;
    c->NextSibling = nullptr;
    FreeNode(c);
  }
  n->LastChild = nullptr;
  n->ChildCount = 0;
  Changed();
}

void TVirtualDrawTree::Clear() { DeleteChildren(&root_); }

TVirtualNode* TVirtualDrawTree::GetNext(TVirtualNode* n) const {
  if (!n) return nullptr;
  if (n->FirstChild) return n->FirstChild;
  while (n && n != &root_) {
    if (n->NextSibling) return n->NextSibling;
    n = n->Parent;
  }
  return nullptr;
}

int TVirtualDrawTree::GetNodeLevel(TVirtualNode* n) const {
  int level = 0;
  while (n && n->Parent && n->Parent != &root_) {
    ++level;
    n = n->Parent;
  }
  return level;
}

bool TVirtualDrawTree::IsEffectivelyVisible(TVirtualNode* n) const {
  for (; n && n != &root_; n = n->Parent)
    if (!n->Visible) return false;
  return n == &root_;
}

void TVirtualDrawTree::SetVisible(TVirtualNode* n, bool visible) {
  if (!n || n->Visible == visible) return;
  n->Visible = visible;
  Changed();
}

void TVirtualDrawTree::SetCheckDown(TVirtualNode* n, TCheckState s) {
  for (TVirtualNode* c = n->FirstChild; c; c = c->NextSibling) {
    if (c->CheckType == TCheckType::ctNone) continue;
    c->CheckState = s;
    if (c->CheckType == TCheckType::ctTriStateCheckBox) SetCheckDown(c, s);
  }
}

void TVirtualDrawTree::UpdateParentCheck(TVirtualNode* p) {
  for (; p && p != &root_ && p->CheckType == TCheckType::ctTriStateCheckBox; p = p->Parent) {
    bool anyChecked = false, anyUnchecked = false;
    for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) {
      if (c->CheckType == TCheckType::ctNone) continue;
      if (c->CheckState == TCheckState::csCheckedNormal) anyChecked = true;
      else if (c->CheckState == TCheckState::csUncheckedNormal) anyUnchecked = true;
      else anyChecked = anyUnchecked = true;
    }
    if (!anyChecked && !anyUnchecked) return;  // no checkable children: keep its own state
    p->CheckState = anyChecked && anyUnchecked ? TCheckState::csMixedNormal
                    : anyChecked             ? TCheckState::csCheckedNormal
                                             : TCheckState::csUncheckedNormal;
  }
}

void TVirtualDrawTree::SetCheckState(TVirtualNode* n, TCheckState s, bool fireEvents) {
  if (!n || n->CheckType == TCheckType::ctNone) return;
  if (fireEvents && OnChecking && !OnChecking(*this, n, s)) return;
  if (n->CheckType == TCheckType::ctRadioButton && s == TCheckState::csCheckedNormal && n->Parent) {
    for (TVirtualNode* c = n->Parent->FirstChild; c; c = c->NextSibling)
      if (c != n && c->CheckType == TCheckType::ctRadioButton) c->CheckState = TCheckState::csUncheckedNormal;
  }
  n->CheckState = s;
  if (n->CheckType == TCheckType::ctTriStateCheckBox && s != TCheckState::csMixedNormal) SetCheckDown(n, s);
  UpdateParentCheck(n->Parent);
  if (fireEvents && OnChecked) OnChecked(*this, n);
  Invalidate();
}

uint32_t TVirtualDrawTree::CheckedCount() const {
  uint32_t count = 0;
  ForEach([&](TVirtualNode* n) { count += n->CheckType != TCheckType::ctNone && n->CheckState == TCheckState::csCheckedNormal; });
  return count;
}

uint32_t TVirtualDrawTree::CheckedVisibleCount() const {
  uint32_t count = 0;
  ForEach([&](TVirtualNode* n) {
    count += n->CheckType != TCheckType::ctNone && n->CheckState == TCheckState::csCheckedNormal && IsEffectivelyVisible(n);
  });
  return count;
}

void TVirtualDrawTree::SetSelected(TVirtualNode* n, bool selected) {
  if (!n || n->Selected == selected) return;
  n->Selected = selected;
  Invalidate();
}

void TVirtualDrawTree::ClearSelection() {
  ForEach([](TVirtualNode* n) { n->Selected = false; });
  Invalidate();
}

TVirtualNode* TVirtualDrawTree::GetFirstSelected() const {
  for (TVirtualNode* n = GetFirst(); n; n = GetNext(n))
    if (n->Selected) return n;
  return nullptr;
}

uint32_t TVirtualDrawTree::SelectedCount() const {
  uint32_t count = 0;
  ForEach([&](TVirtualNode* n) { count += n->Selected; });
  return count;
}

void TVirtualDrawTree::SetExpanded(TVirtualNode* n, bool expanded) {
  if (!n || n->Expanded == expanded) return;
  n->Expanded = expanded;
  Changed();
}

void TVirtualDrawTree::FullExpand() {
  ForEach([](TVirtualNode* n) { n->Expanded = true; });
  Changed();
}

void TVirtualDrawTree::FullCollapse() {
  ForEach([](TVirtualNode* n) { n->Expanded = false; });
  Changed();
}

namespace {
// One comparison through the reader's callback. The std::function is looked up once per sort and
// called through a reference; the direction test stays out of the hot comparator.
struct NodeLess {
  const TVTCompareEvent* cmp;
  TVirtualDrawTree* tree;
  int column;
  bool operator()(TVirtualNode* a, TVirtualNode* b) const { return (*cmp)(*tree, a, b, column) < 0; }
};
struct NodeGreater {
  const TVTCompareEvent* cmp;
  TVirtualDrawTree* tree;
  int column;
  bool operator()(TVirtualNode* a, TVirtualNode* b) const { return (*cmp)(*tree, a, b, column) > 0; }
};

// Orders `kids` stably. A list that is already in order (a repeated click) or in the opposite
// order (the second click on a column) is found with one pass of n-1 comparisons: in the first
// case nothing moves, in the second the runs of equal keys are reversed as blocks, each keeping
// its own order — exactly what a stable sort gives for a consistent ordering. Anything else
// goes to the stable merge sort.
template <typename Less>
void StableOrder(std::vector<TVirtualNode*>& kids, Less less, std::vector<unsigned char>& steps) {
  const size_t n = kids.size();
  // steps[i]: 0 equal, 1 kids[i] before kids[i+1] in order, 2 out of order.
  steps.assign(n - 1, 0);
  bool anyIn = false, anyOut = false;
  for (size_t i = 0; i + 1 < n; ++i) {
    // One callback per pair decides both questions: `less` is strict, so less(b, a) true means
    // out of order; otherwise the pair is in order or equal, which a second call tells apart
    // only when we may still need the reverse path.
    if (less(kids[i + 1], kids[i])) {
      steps[i] = 2;
      anyOut = true;
      if (anyIn) break;
    } else if (!anyIn && less(kids[i], kids[i + 1])) {
      steps[i] = 1;
      anyIn = true;
      if (anyOut) break;
    } else if (anyIn) {
      steps[i] = 1;  // not out of order; whether equal or not no longer matters
    }
  }
  if (!anyOut) return;  // already in order
  if (!anyIn) {
    // Non-increasing: reverse the blocks of equal keys, keep the order inside each block.
    std::vector<TVirtualNode*> out;
    out.reserve(n);
    size_t end = n;
    for (size_t i = n - 1; i > 0; --i) {
      if (steps[i - 1] == 2) {  // block boundary between i-1 and i
        out.insert(out.end(), kids.begin() + static_cast<std::ptrdiff_t>(i), kids.begin() + static_cast<std::ptrdiff_t>(end));
        end = i;
      }
    }
    out.insert(out.end(), kids.begin(), kids.begin() + static_cast<std::ptrdiff_t>(end));
    kids.swap(out);
    return;
  }
  std::stable_sort(kids.begin(), kids.end(), less);
}
}  // namespace

void TVirtualDrawTree::Sort(TVirtualNode* parent, int column, TSortDirection dir, bool recursive) {
  if (!parent) parent = &root_;
  sortMetSelection_ = true;  // unless a whole-tree sort below shows otherwise
  if (!OnCompareNodes) return;
  const TVTCompareEvent& cmp = OnCompareNodes;
  std::vector<TVirtualNode*> work{parent};
  std::vector<TVirtualNode*> kids;
  std::vector<unsigned char> steps;
  bool metSelection = parent->Selected;
  while (!work.empty()) {
    TVirtualNode* p = work.back();
    work.pop_back();
    if (p->ChildCount > 1) {
      kids.clear();
      for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) kids.push_back(c);
      if (dir == TSortDirection::sdAscending) StableOrder(kids, NodeLess{&cmp, this, column}, steps);
      else StableOrder(kids, NodeGreater{&cmp, this, column}, steps);
      p->FirstChild = kids.front();
      p->LastChild = kids.back();
      for (size_t i = 0; i < kids.size(); ++i) {
        metSelection |= kids[i]->Selected;
        kids[i]->Index = (uint32_t)i;
        kids[i]->PrevSibling = i ? kids[i - 1] : nullptr;
        kids[i]->NextSibling = i + 1 < kids.size() ? kids[i + 1] : nullptr;
        if (recursive && kids[i]->FirstChild) work.push_back(kids[i]);
      }
    } else if (recursive) {
      for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) {
        metSelection |= c->Selected;
        if (c->FirstChild) work.push_back(c);
      }
    }
  }
  sortMetSelection_ = metSelection || !recursive || parent != &root_;
  Changed();
}

void TVirtualDrawTree::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    if (OnStructureChange) OnStructureChange();
  }
}

void TVirtualDrawTree::Changed() {
  if (updateCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  if (OnStructureChange) OnStructureChange();
}

void TVirtualDrawTree::Invalidate() {
  if (updateCount_ == 0 && OnInvalidate) OnInvalidate();
}

namespace TVTree_DefaultEvents {
void OnHeaderClick(TVirtualDrawTree& tree, int column) {
  if (column < 0) return;
  TVTHeader& h = tree.Header;
  if (h.SortColumn == column && h.SortDirection == TSortDirection::sdAscending)
    h.SortDirection = TSortDirection::sdDescending;
  else
    h.SortDirection = TSortDirection::sdAscending;
  h.SortColumn = column;
  tree.SortTree(column, h.SortDirection);
  // The walk over every row to find the selection costs as much as relinking them; the sort has
  // just visited every node and knows whether there is one.
  if (!tree.LastSortMetSelection()) return;
  if (TVirtualNode* sel = tree.GetFirstSelected()) tree.ScrollIntoView(sel);
}
}  // namespace TVTree_DefaultEvents

std::vector<int> StretchWidths(int treeWidth, const std::vector<TVirtualTreeColumn>& columns,
                               const std::vector<int>& indexes, bool correctHidden) {
  std::vector<int> widths;
  for (auto& c : columns) widths.push_back(c.Width);
  auto listed = [&](int i) { return std::find(indexes.begin(), indexes.end(), i) != indexes.end(); };
  long long w = treeWidth - 28;
  long long sum = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (correctHidden && !columns[i].Visible) w += columns[i].Width;
    if (!listed((int)i)) w -= columns[i].Width;
  }
  for (int i : indexes)
    if (i >= 0 && (size_t)i < columns.size()) sum += columns[i].Width;
  if (sum == 0) return widths;  // nothing to share out in proportion
  for (int i : indexes) {
    if (i < 0 || (size_t)i >= columns.size()) continue;
    // Round half to even, like the original arithmetic.
    widths[i] = (int)std::nearbyint((double)columns[i].Width * (double)w / (double)sum);
  }
  return widths;
}

static void ApplyStretch(TVirtualDrawTree& tree, const std::vector<int>& indexes, bool correctHidden) {
  std::vector<int> w = StretchWidths(tree.ClientWidth, tree.Header.Columns, indexes, correctHidden);
  for (size_t i = 0; i < w.size(); ++i) tree.Header.Columns[i].Width = w[i];
  tree.Invalidate();
}

void StretchColumns(TVirtualDrawTree& tree, const std::vector<int>& indexes) { ApplyStretch(tree, indexes, true); }
void StretchColumnsAll(TVirtualDrawTree& tree, const std::vector<int>& indexes) { ApplyStretch(tree, indexes, false); }

uint32_t CountChecked(TVirtualDrawTree& tree) { return tree.CheckedCount(); }
uint32_t CountCheckedVisible(TVirtualDrawTree& tree) { return tree.CheckedVisibleCount(); }

void ShowCheckableNodes(TVirtualDrawTree& tree, bool visible) {
  tree.BeginUpdate();
  tree.ForEach([&](TVirtualNode* n) {
    if (n->CheckType != TCheckType::ctNone) tree.SetVisible(n, visible);
  });
  tree.EndUpdate();
  tree.Repaint();
}

static void SetAll(TVirtualDrawTree& tree, bool onlySelected, bool onlyVisible, TCheckState s, bool events) {
  if (tree.RootNodeCount() == 0) return;
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
    if (n->CheckType == TCheckType::ctNone) continue;
    if (onlySelected && !n->Selected) continue;
    if (onlyVisible && !tree.IsEffectivelyVisible(n)) continue;
    if (events) tree.SetCheckState(n, s, true);
    else n->CheckState = s;
  }
  tree.Repaint();
}

void CheckNodes(TVirtualDrawTree& tree, bool onlySelected) {
  SetAll(tree, onlySelected, false, TCheckState::csCheckedNormal, true);
}
void UncheckNodes(TVirtualDrawTree& tree, bool onlySelected) {
  SetAll(tree, onlySelected, false, TCheckState::csUncheckedNormal, true);
}
void CheckVisibleNodes(TVirtualDrawTree& tree, bool onlySelected) {
  SetAll(tree, onlySelected, true, TCheckState::csCheckedNormal, false);
}
void UncheckVisibleNodes(TVirtualDrawTree& tree, bool onlySelected) {
  SetAll(tree, onlySelected, true, TCheckState::csUncheckedNormal, false);
}

int CompareInt(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
int CompareInt64(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
int CompareDouble(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareTextNoCase(const std::wstring& a, const std::wstring& b) {
  // Sorting 100,000 rows calls this about two million times. The common prefix is walked here
  // while both code units are ASCII (whose upper case is A-Z for a-z in every system table); at
  // the first other unit the rest goes to the system's ordinal compare with its upper-case
  // table. The prefix compared equal, so the rest decides exactly as the whole would.
  const wchar_t* pa = a.data();
  const wchar_t* pb = b.data();
  const size_t na = a.size(), nb = b.size();
  const size_t common = na < nb ? na : nb;
  size_t i = 0;
  for (; i < common; ++i) {
    unsigned ca = pa[i], cb = pb[i];
    if ((ca | cb) >= 0x80) break;
    if (ca - 'a' < 26u) ca -= 32;
    if (cb - 'a' < 26u) cb -= 32;
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i == common) return na < nb ? -1 : na > nb ? 1 : 0;
  int r = CompareStringOrdinal(pa + i, static_cast<int>(na - i), pb + i, static_cast<int>(nb - i), TRUE);
  if (r == CSTR_LESS_THAN) return -1;
  if (r == CSTR_GREATER_THAN) return 1;
  if (r == CSTR_EQUAL) return 0;
  std::wstring ua = str::Upper(a), ub = str::Upper(b);
  if (ua == ub) return 0;
  return ua < ub ? -1 : 1;
}
