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

void TVirtualDrawTree::Sort(TVirtualNode* parent, int column, TSortDirection dir, bool recursive) {
  if (!parent) parent = &root_;
  if (!OnCompareNodes) return;
  std::vector<TVirtualNode*> work{parent};
  std::vector<TVirtualNode*> kids;
  while (!work.empty()) {
    TVirtualNode* p = work.back();
    work.pop_back();
    if (p->ChildCount > 1) {
      kids.clear();
      for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) kids.push_back(c);
      std::stable_sort(kids.begin(), kids.end(), [&](TVirtualNode* a, TVirtualNode* b) {
        int r = OnCompareNodes(*this, a, b, column);
        return dir == TSortDirection::sdAscending ? r < 0 : r > 0;
      });
      p->FirstChild = kids.front();
      p->LastChild = kids.back();
      for (size_t i = 0; i < kids.size(); ++i) {
        kids[i]->Index = (uint32_t)i;
        kids[i]->PrevSibling = i ? kids[i - 1] : nullptr;
        kids[i]->NextSibling = i + 1 < kids.size() ? kids[i + 1] : nullptr;
      }
    }
    if (recursive)
      for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling)
        if (c->FirstChild) work.push_back(c);
  }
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
  // Sorting 100,000 rows calls this about two million times: compare in place (the system's
  // upper-case table, ordinal) instead of building two upper-cased copies per call.
  int r = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
  if (r == CSTR_LESS_THAN) return -1;
  if (r == CSTR_GREATER_THAN) return 1;
  if (r == CSTR_EQUAL) return 0;
  std::wstring ua = str::Upper(a), ub = str::Upper(b);
  if (ua == ub) return 0;
  return ua < ub ? -1 : 1;
}
