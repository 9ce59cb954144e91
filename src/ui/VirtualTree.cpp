#include "ui/VirtualTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/Prefetch.h"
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

void* TVirtualDrawTree::TNodePool::Alloc(size_t slots) {
  if (void* p = free_[slots]) {
    free_[slots] = *static_cast<void**>(p);
    return p;
  }
  const size_t bytes = slots * 8;
  if (left_ < bytes) {
    blocks_.reserve(blocks_.size() + 1);
    next_ = static_cast<unsigned char*>(::operator new(kBlockBytes));
    blocks_.push_back(next_);
    left_ = kBlockBytes;
  }
  void* p = next_;
  next_ += bytes;
  left_ -= bytes;
  return p;
}

void TVirtualDrawTree::TNodePool::Free(void* p, size_t slots) {
  *static_cast<void**>(p) = free_[slots];
  free_[slots] = p;
}

void TVirtualDrawTree::TNodePool::Release() {
  for (void* b : blocks_) ::operator delete(b);
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
  std::fill(std::begin(free_), std::end(free_), nullptr);
}

TVirtualNode* TVirtualDrawTree::AllocNode(size_t dataSize) {
  const size_t bytes = (TVirtualNode::DataOffset() + dataSize + 7) / 8 * 8;
  if (bytes > TNodePool::kMaxPooledBytes) return new (::operator new(bytes)) TVirtualNode();
  const size_t slots = bytes / 8;
  TVirtualNode* n = new (pool_.Alloc(slots)) TVirtualNode();
  n->PoolSlots = static_cast<uint16_t>(slots);
  return n;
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

void TVirtualDrawTree::Detach(TVirtualNode* n) {
  TVirtualNode* p = n->Parent;
  if (n->PrevSibling) n->PrevSibling->NextSibling = n->NextSibling;
  else p->FirstChild = n->NextSibling;
  if (n->NextSibling) n->NextSibling->PrevSibling = n->PrevSibling;
  else p->LastChild = n->PrevSibling;
  --p->ChildCount;
}

void TVirtualDrawTree::Unlink(TVirtualNode* n) {
  Detach(n);
  for (TVirtualNode* c = n->NextSibling; c; c = c->NextSibling) --c->Index;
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
    const size_t slots = n->PoolSlots;
    n->~TVirtualNode();
    if (slots) pool_.Free(n, slots);
    else ::operator delete(n);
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

void TVirtualDrawTree::DeleteNodes(const std::vector<TVirtualNode*>& nodes) {
  // Unlinked one by one, each removal would renumber the siblings after it: a whole list of
  // 100,000 rows emptied from the top would cost their square. Here every parent's children are
  // renumbered and its check box recomputed once.
  std::vector<TVirtualNode*> parents;
  for (TVirtualNode* n : nodes) {
    if (!n || n == &root_) continue;
    TVirtualNode* p = n->Parent;
    Detach(n);  // renumbered below, once per parent
    FreeNode(n);
    if (parents.empty() || parents.back() != p) parents.push_back(p);
  }
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (TVirtualNode* p : parents) {
    uint32_t i = 0;
    for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) c->Index = i++;
  }
  // Deepest parents first, so a parent sees its children's final states.
  std::sort(parents.begin(), parents.end(),
            [this](TVirtualNode* a, TVirtualNode* b) { return GetNodeLevel(a) > GetNodeLevel(b); });
  for (TVirtualNode* p : parents)
    if (p != &root_) UpdateParentCheck(p);
  if (total_ == 0) pool_.Release();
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
  if (total_ == 0) pool_.Release();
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
template <typename T, typename Less, typename FullSort>
void StableOrder(std::vector<T>& kids, Less less, std::vector<unsigned char>& steps, FullSort fullSort) {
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
    std::vector<T> out;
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
  fullSort();
}

template <typename T, typename Less>
void StableOrder(std::vector<T>& kids, Less less, std::vector<unsigned char>& steps) {
  StableOrder(kids, less, steps, [&] { std::stable_sort(kids.begin(), kids.end(), less); });
}

// Stable LSD radix sort by an unsigned 64-bit key, a byte per pass; passes whose byte is the
// same in every key are skipped (small counts and times differ only in their low bytes).
template <typename T, typename Key>
void RadixSort(std::vector<T>& items, std::vector<T>& scratch, Key key) {
  const size_t n = items.size();
  uint32_t counts[8][256] = {};
  for (const T& it : items) {
    const uint64_t k = key(it);
    for (int d = 0; d < 8; ++d) ++counts[d][(k >> (8 * d)) & 0xFF];
  }
  scratch.resize(n);
  for (int d = 0; d < 8; ++d) {
    uint32_t* c = counts[d];
    if (c[(key(items[0]) >> (8 * d)) & 0xFF] == n) continue;  // one value: nothing moves
    uint32_t sum = 0;
    for (int v = 0; v < 256; ++v) {
      uint32_t k = c[v];
      c[v] = sum;
      sum += k;
    }
    for (const T& it : items) scratch[c[(key(it) >> (8 * d)) & 0xFF]++] = it;
    items.swap(scratch);
  }
}

template <typename T>
void RadixSort(std::vector<T>& items, std::vector<T>& scratch) {
  RadixSort(items, scratch, [](const T& it) { return it.key; });
}

// The packed keys of one sibling list.
struct TKeyedSort {
  // Numbers and floating-point values become unsigned keys in the same order (descending:
  // complemented), so a radix sort gives what the stable comparison sort would.
  struct NumItem {
    uint64_t key;
    TVirtualNode* node;
  };
  // Texts: the first 16 units, when they are ASCII, upper-cased into two big-endian words that
  // decide most comparisons alone; ties and units beyond ASCII go to the full compare on a copy
  // of the texts packed side by side (neighbouring memory instead of one heap block per row).
  static constexpr size_t kPrefixUnits = 16;
  struct TextItem {
    uint64_t hi, lo;
    const wchar_t* text;
    uint32_t length;
    uint32_t exact;  // leading prefix bytes that stand for the text (ASCII units or its end)
    TVirtualNode* node;
  };
  std::vector<TVTSortKey> keys;
  std::vector<NumItem> nums, scratch;
  std::vector<TextItem> texts, textScratch;
  std::vector<wchar_t> arena;

  static uint64_t FloatBits(double d) {
    if (d == 0) d = 0;  // -0 and +0 compare equal
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return (b >> 63) ? ~b : b | (uint64_t{1} << 63);
  }

  static int CompareText(const TextItem& a, const TextItem& b) {
    uint32_t m = a.exact < b.exact ? a.exact : b.exact;
    uint64_t ah = a.hi, al = a.lo, bh = b.hi, bl = b.lo;
    if (m < kPrefixUnits) {
      uint64_t maskHi = m >= 8 ? ~uint64_t{0} : m == 0 ? 0 : ~uint64_t{0} << (64 - 8 * m);
      uint64_t maskLo = m <= 8 ? 0 : ~uint64_t{0} << (64 - 8 * (m - 8));
      ah &= maskHi, bh &= maskHi, al &= maskLo, bl &= maskLo;
    }
    if (ah != bh) return ah < bh ? -1 : 1;
    if (al != bl) return al < bl ? -1 : 1;
    // The first k units are equal without regard to case; the rest decides.
    uint32_t k = std::min({m, a.length, b.length});
    return CompareTextNoCase(a.text + k, a.length - k, b.text + k, b.length - k);
  }

  // When the first eight units of every text stand for it (ASCII, or its end), those words
  // decide every pair they differ in: a stable radix sort by them, then each run of equal
  // words ordered by the whole compare, gives exactly the stable sort by the whole compare.
  template <typename Less>
  void SortTexts(bool down, Less less) {
    bool radix = true;
    for (const TextItem& t : texts) radix &= t.exact >= 8;
    if (!radix) {
      std::stable_sort(texts.begin(), texts.end(), less);
      return;
    }
    RadixSort(texts, textScratch, [down](const TextItem& t) { return down ? ~t.hi : t.hi; });
    for (size_t i = 0; i < texts.size();) {
      size_t j = i + 1;
      while (j < texts.size() && texts[j].hi == texts[i].hi) ++j;
      if (j - i > 1) std::stable_sort(texts.begin() + static_cast<std::ptrdiff_t>(i), texts.begin() + static_cast<std::ptrdiff_t>(j), less);
      i = j;
    }
  }

  template <typename Item>
  static void Back(const std::vector<Item>& items, std::vector<TVirtualNode*>& kids) {
    for (size_t i = 0; i < kids.size(); ++i) kids[i] = items[i].node;
  }

  // Collects the children of p and, while each node is at hand anyway, their keys; false
  // (with every child collected) when a child has no key or one of another kind.
  bool Gather(TVirtualDrawTree& tree, const TVTSortKeyEvent* getKey, TVirtualNode* p, int column,
              std::vector<TVirtualNode*>& kids) {
    kids.clear();
    keys.clear();
    bool ok = getKey != nullptr;
    for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling) {
      kids.push_back(c);
      if (!ok) continue;
      TVTSortKey k;
      ok = (*getKey)(tree, c, column, k) && k.Kind != TVTSortKey::TKind::None && (keys.empty() || k.Kind == keys[0].Kind);
      keys.push_back(k);
    }
    return ok;
  }

  // Orders kids by the keys Gather found.
  bool Order(std::vector<TVirtualNode*>& kids, TSortDirection dir, std::vector<unsigned char>& steps) {
    if (keys.size() != kids.size() || keys.empty()) return false;
    const bool down = dir == TSortDirection::sdDescending;
    switch (keys[0].Kind) {
      case TVTSortKey::TKind::Int:
      case TVTSortKey::TKind::Float: {
        nums.clear();
        for (size_t i = 0; i < kids.size(); ++i) {
          const TVTSortKey& k = keys[i];
          if (k.Kind == TVTSortKey::TKind::Float && std::isnan(k.Float)) return false;  // equal to everything
          uint64_t u = k.Kind == TVTSortKey::TKind::Int ? static_cast<uint64_t>(k.Int) ^ (uint64_t{1} << 63)
                                                        : FloatBits(k.Float);
          nums.push_back({down ? ~u : u, kids[i]});
        }
        StableOrder(nums, [](const NumItem& a, const NumItem& b) { return a.key < b.key; }, steps,
                    [&] { RadixSort(nums, scratch); });
        Back(nums, kids);
        return true;
      }
      case TVTSortKey::TKind::Text: {
        size_t total = 0;
        for (auto& k : keys) total += k.Length;
        if (total > UINT32_MAX) return false;
        arena.resize(total ? total : 1);
        texts.clear();
        size_t at = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
          // The texts lie wherever their records put them: ask for a few ahead.
          if (i + 16 < kids.size()) Prefetch(keys[i + 16].Text);
          const TVTSortKey& k = keys[i];
          TextItem it{0, 0, arena.data() + at, static_cast<uint32_t>(k.Length), kPrefixUnits, kids[i]};
          if (k.Length) std::copy(k.Text, k.Text + k.Length, arena.data() + at);
          at += k.Length;
          for (size_t u = 0; u < kPrefixUnits && u < k.Length; ++u) {
            unsigned c = static_cast<unsigned>(k.Text[u]);
            if (c >= 0x80) {
              it.exact = static_cast<uint32_t>(u);
              break;
            }
            if (c - 'a' < 26u) c -= 32;
            (u < 8 ? it.hi : it.lo) |= uint64_t{c} << (56 - 8 * (u % 8));
          }
          texts.push_back(it);
        }
        auto less = [down](const TextItem& a, const TextItem& b) {
          return down ? CompareText(a, b) > 0 : CompareText(a, b) < 0;
        };
        StableOrder(texts, less, steps, [&] { SortTexts(down, less); });
        Back(texts, kids);
        return true;
      }
      case TVTSortKey::TKind::None: break;
    }
    return false;
  }
};
}  // namespace

void TVirtualDrawTree::Sort(TVirtualNode* parent, int column, TSortDirection dir, bool recursive) {
  if (!parent) parent = &root_;
  sortMetSelection_ = true;  // unless a whole-tree sort below shows otherwise
  if (!OnCompareNodes && !OnGetSortKey) return;
  const TVTCompareEvent& cmp = OnCompareNodes;
  std::vector<TVirtualNode*> work{parent};
  std::vector<TVirtualNode*> kids;
  std::vector<unsigned char> steps;
  TKeyedSort keyed;
  bool metSelection = parent->Selected;
  while (!work.empty()) {
    TVirtualNode* p = work.back();
    work.pop_back();
    if (p->ChildCount > 1) {
      // Keys first; without them the pairs are compared, and without a compare callback the
      // list keeps its order.
      bool keyedDone = keyed.Gather(*this, OnGetSortKey ? &OnGetSortKey : nullptr, p, column, kids) &&
                       keyed.Order(kids, dir, steps);
      if (!keyedDone && cmp) {
        if (dir == TSortDirection::sdAscending) StableOrder(kids, NodeLess{&cmp, this, column}, steps);
        else StableOrder(kids, NodeGreater{&cmp, this, column}, steps);
      }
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

std::vector<TVirtualNode*> TVirtualDrawTree::FirstSorted(int column, TSortDirection dir, size_t count) {
  std::vector<TVirtualNode*> out;
  if (count == 0) return out;
  const bool sorts = OnCompareNodes || OnGetSortKey;  // as Sort: without either, nothing moves
  const bool down = dir == TSortDirection::sdDescending;
  struct TItem {
    TVirtualNode* node;
    size_t index;
    TVTSortKey key;
  };
  std::vector<TItem> items;
  // Appends the first `count - out.size()` nodes below p in sorted pre-order. Each node takes at
  // least one place, so no sibling list needs more than that many of its own in order.
  auto walk = [&](auto&& self, TVirtualNode* p) -> void {
    const size_t room = count - out.size();
    std::vector<TVirtualNode*> kids;
    if (sorts && p->ChildCount > 1) {
      items.clear();
      bool keyed = static_cast<bool>(OnGetSortKey);
      size_t i = 0;
      for (TVirtualNode* c = p->FirstChild; c; c = c->NextSibling, ++i) {
        TVTSortKey k;
        if (keyed) {
          // What Sort takes as a usable key: every child gives one of the same kind (NaN is
          // equal to everything and sends the list to the compare callback).
          keyed = OnGetSortKey(*this, c, column, k) && k.Kind != TVTSortKey::TKind::None &&
                  (items.empty() || k.Kind == items[0].key.Kind) &&
                  !(k.Kind == TVTSortKey::TKind::Float && std::isnan(k.Float));
        }
        items.push_back({c, i, k});
      }
      if (keyed || OnCompareNodes) {
        const TVTCompareEvent& cmp = OnCompareNodes;
        // The stable order: by the key (or the callback) in the direction asked, ties as they stand.
        auto before = [&](const TItem& a, const TItem& b) {
          const int c = keyed ? CompareSortKeys(a.key, b.key) : cmp(*this, a.node, b.node, column);
          if (c != 0) return down ? c > 0 : c < 0;
          return a.index < b.index;
        };
        const size_t take = std::min(room, items.size());
        std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(take), items.end(), before);
        items.resize(take);
      }
      for (const TItem& it : items) kids.push_back(it.node);
    } else {
      for (TVirtualNode* c = p->FirstChild; c && kids.size() < room; c = c->NextSibling) kids.push_back(c);
    }
    for (TVirtualNode* c : kids) {
      if (out.size() >= count) return;
      out.push_back(c);
      if (c->FirstChild) self(self, c);
    }
  };
  walk(walk, &root_);
  return out;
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
  return CompareTextNoCase(a.data(), a.size(), b.data(), b.size());
}

int CompareSortKeys(const TVTSortKey& a, const TVTSortKey& b) {
  if (a.Kind != b.Kind) return 0;
  switch (a.Kind) {
    case TVTSortKey::TKind::Int: return CompareInt64(a.Int, b.Int);
    case TVTSortKey::TKind::Float: return CompareDouble(a.Float, b.Float);
    case TVTSortKey::TKind::Text: return CompareTextNoCase(a.Text, a.Length, b.Text, b.Length);
    case TVTSortKey::TKind::None: break;
  }
  return 0;
}

int CompareTextNoCase(const wchar_t* pa, size_t na, const wchar_t* pb, size_t nb) {
  // Sorting 100,000 rows calls this about two million times. The common prefix is walked here
  // while both code units are ASCII (whose upper case is A-Z for a-z in every system table); at
  // the first other unit the rest goes to the system's ordinal compare with its upper-case
  // table. The prefix compared equal, so the rest decides exactly as the whole would.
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
  std::wstring ua = str::Upper(std::wstring_view(pa, na)), ub = str::Upper(std::wstring_view(pb, nb));
  if (ua == ub) return 0;
  return ua < ub ? -1 : 1;
}
