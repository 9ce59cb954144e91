#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "ui/VirtualTree.h"

namespace {

struct Rec {
  int key;
  std::wstring text;
};

std::vector<int> RootKeys(TVirtualDrawTree& t) {
  std::vector<int> keys;
  for (TVirtualNode* n = t.GetFirst(); n; n = n->NextSibling) keys.push_back(t.GetNodeData<Rec>(n)->key);
  return keys;
}

TEST(VirtualTree, DataBlocksAreTypedAndFreed) {
  static int destroyed = 0;
  struct Counted {
    std::wstring s;
    ~Counted() { ++destroyed; }
  };
  destroyed = 0;
  {
    TVirtualDrawTree t;
    TVirtualNode* a = t.AddChild(nullptr, Counted{L"a"});
    destroyed = 0;  // the temporary passed in
    t.AddChild(a, Counted{L"b"});
    destroyed = 0;
    EXPECT_EQ(t.GetNodeData<Counted>(a)->s, L"a");
    EXPECT_EQ(t.GetNodeData<Rec>(a), nullptr) << "another record type is refused";
    EXPECT_EQ(t.TotalCount(), 2u);
    EXPECT_EQ(t.RootNodeCount(), 1u);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(VirtualTree, TriStateChecksPropagate) {
  TVirtualDrawTree t;
  TVirtualNode* p = t.AddChild(nullptr, Rec{0, L"p"});
  p->CheckType = TCheckType::ctTriStateCheckBox;
  std::vector<TVirtualNode*> kids;
  for (int i = 0; i < 3; ++i) {
    kids.push_back(t.AddChild(p, Rec{i, L"k"}));
    kids.back()->CheckType = TCheckType::ctTriStateCheckBox;
  }
  int checkedEvents = 0;
  t.OnChecked = [&](TVirtualDrawTree&, TVirtualNode*) { ++checkedEvents; };
  t.SetCheckState(p, TCheckState::csCheckedNormal);
  EXPECT_EQ(t.CheckedCount(), 4u);
  t.SetCheckState(kids[1], TCheckState::csUncheckedNormal);
  EXPECT_EQ(p->CheckState, TCheckState::csMixedNormal);
  t.SetCheckState(kids[0], TCheckState::csUncheckedNormal);
  t.SetCheckState(kids[2], TCheckState::csUncheckedNormal);
  EXPECT_EQ(p->CheckState, TCheckState::csUncheckedNormal);
  EXPECT_EQ(checkedEvents, 4);
  t.OnChecking = [](TVirtualDrawTree&, TVirtualNode*, TCheckState) { return false; };
  t.SetCheckState(kids[0], TCheckState::csCheckedNormal);
  EXPECT_FALSE(t.IsChecked(kids[0])) << "vetoed";
  t.SetVisible(p, false);
  t.SetCheckState(kids[0], TCheckState::csCheckedNormal, false);
  EXPECT_EQ(p->CheckState, TCheckState::csMixedNormal);
  EXPECT_EQ(t.CheckedCount(), 1u);
  EXPECT_EQ(t.CheckedVisibleCount(), 0u) << "children of a hidden node are not visible";
}

TEST(VirtualTree, HeaderClickSortsStablyAndToggles) {
  TVirtualDrawTree t;
  for (int k : {3, 1, 2, 1}) t.AddChild(nullptr, Rec{k, std::to_wstring(t.RootNodeCount())});
  t.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int) {
    return CompareInt(tr.GetNodeData<Rec>(a)->key, tr.GetNodeData<Rec>(b)->key);
  };
  TVTree_DefaultEvents::OnHeaderClick(t, 0);
  EXPECT_EQ(RootKeys(t), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(t.GetNodeData<Rec>(t.GetFirst())->text, L"1") << "equal keys keep their order";
  TVTree_DefaultEvents::OnHeaderClick(t, 0);
  EXPECT_EQ(t.Header.SortDirection, TSortDirection::sdDescending);
  EXPECT_EQ(RootKeys(t), (std::vector<int>{3, 2, 1, 1}));
  TVTree_DefaultEvents::OnHeaderClick(t, 0);
  EXPECT_EQ(t.Header.SortDirection, TSortDirection::sdAscending);
  TVTree_DefaultEvents::OnHeaderClick(t, 0);
  TVTree_DefaultEvents::OnHeaderClick(t, 1);
  EXPECT_EQ(t.Header.SortDirection, TSortDirection::sdAscending) << "another column starts ascending";
  uint32_t i = 0;
  for (TVirtualNode* n = t.GetFirst(); n; n = n->NextSibling) EXPECT_EQ(n->Index, i++);
}

TEST(VirtualTree, DeepChainsAreFreedWithoutRecursion) {
  TVirtualDrawTree t;
  TVirtualNode* n = nullptr;
  for (int i = 0; i < 200000; ++i) n = t.AddChild(n, Rec{i, L""});
  EXPECT_EQ(t.GetNodeLevel(n), 199999);
  t.DeleteNode(t.GetFirst());
  EXPECT_EQ(t.TotalCount(), 0u);
}

TEST(VirtualTree, StretchWidths) {
  std::vector<TVirtualTreeColumn> cols(4);
  cols[0].Width = 100;
  cols[1].Width = 200;
  cols[2].Width = 50;
  cols[3].Width = 30;
  cols[3].Visible = false;
  // W = 628 - 28 = 600; + hidden 30; - unlisted (col 2: 50, col 3: 30) = 550; S = 300.
  EXPECT_EQ(StretchWidths(628, cols, {0, 1}, true), (std::vector<int>{183, 367, 50, 30}));
  // Without the hidden correction W = 520: 173.33 and 346.67.
  EXPECT_EQ(StretchWidths(628, cols, {0, 1}, false), (std::vector<int>{173, 347, 50, 30}));
  cols[0].Width = cols[1].Width = 0;
  EXPECT_EQ(StretchWidths(628, cols, {0, 1}, true), (std::vector<int>{0, 0, 50, 30})) << "zero sum keeps widths";
}

TEST(VirtualTree, CompareHelpers) {
  EXPECT_EQ(CompareTextNoCase(L"abc", L"ABC"), 0);
  EXPECT_EQ(CompareTextNoCase(L"a", L"B"), -1);
  EXPECT_EQ(CompareTextNoCase(L"b", L"A"), 1);
  EXPECT_EQ(CompareInt64(INT64_MIN, 0), -1);
  EXPECT_EQ(CompareInt(5, 5), 0);
}

// Sibling order of every level as (key, insertion id) pairs, parents before their children.
std::vector<std::pair<int, int>> LevelOrder(TVirtualDrawTree& t, TVirtualNode* parent) {
  std::vector<std::pair<int, int>> out;
  for (TVirtualNode* n = t.GetFirstChild(parent); n; n = n->NextSibling) {
    Rec* r = t.GetNodeData<Rec>(n);
    out.emplace_back(r->key, std::stoi(r->text));
  }
  for (TVirtualNode* n = t.GetFirstChild(parent); n; n = n->NextSibling)
    if (n->FirstChild) {
      auto sub = LevelOrder(t, n);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  return out;
}

// A large tree with few distinct keys (long runs of equal keys) on two levels, sorted through a
// sequence that takes every route (unsorted, already in order, in reverse order), against a
// stable sort of the same pairs kept beside the tree.
TEST(VirtualTree, LargeSortsKeepEqualKeysInOrderInBothDirections) {
  TVirtualDrawTree t;
  t.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int column) {
    int x = tr.GetNodeData<Rec>(a)->key, y = tr.GetNodeData<Rec>(b)->key;
    return column == 0 ? CompareInt(x, y) : CompareInt(x % 7, y % 7);
  };
  struct Item {
    int key, id;
    std::vector<Item> kids;
  };
  std::vector<Item> model;
  uint32_t seed = 7;
  int id = 0;
  auto next = [&] { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 37; };
  for (int i = 0; i < 20000; ++i) {
    Item it{next(), id, {}};
    TVirtualNode* n = t.AddChild(nullptr, Rec{it.key, std::to_wstring(id++)});
    if (i % 500 == 0)
      for (int k = 0; k < 300; ++k) {
        it.kids.push_back(Item{next(), id, {}});
        t.AddChild(n, Rec{it.kids.back().key, std::to_wstring(id++)});
      }
    model.push_back(std::move(it));
  }
  auto sortModel = [](std::vector<Item>& v, int column, TSortDirection dir, auto& self) -> void {
    auto key = [column](const Item& x) { return column == 0 ? x.key : x.key % 7; };
    std::stable_sort(v.begin(), v.end(), [&](const Item& a, const Item& b) {
      return dir == TSortDirection::sdAscending ? key(a) < key(b) : key(a) > key(b);
    });
    for (Item& x : v) self(x.kids, column, dir, self);
  };
  auto modelOrder = [](const std::vector<Item>& v, auto& self) -> std::vector<std::pair<int, int>> {
    std::vector<std::pair<int, int>> out;
    for (const Item& x : v) out.emplace_back(x.key, x.id);
    for (const Item& x : v)
      if (!x.kids.empty()) {
        auto sub = self(x.kids, self);
        out.insert(out.end(), sub.begin(), sub.end());
      }
    return out;
  };
  const std::pair<int, TSortDirection> steps[] = {
      {0, TSortDirection::sdAscending},   // unsorted input
      {0, TSortDirection::sdAscending},   // already in order
      {0, TSortDirection::sdDescending},  // reverse order: blocks of equal keys flip as a whole
      {0, TSortDirection::sdDescending},  // already in order
      {1, TSortDirection::sdAscending},   // coarser key: equal runs mixed from the previous order
      {0, TSortDirection::sdAscending},   // ascending from descending by another key
      {1, TSortDirection::sdDescending},
      {1, TSortDirection::sdAscending},
  };
  for (auto [column, dir] : steps) {
    t.SortTree(column, dir);
    sortModel(model, column, dir, sortModel);
    ASSERT_EQ(LevelOrder(t, nullptr), modelOrder(model, modelOrder))
        << "column " << column << (dir == TSortDirection::sdAscending ? " ascending" : " descending");
  }
  for (TVirtualNode* p : {t.RootNode(), t.GetFirst()}) {
    uint32_t i = 0;
    TVirtualNode* prev = nullptr;
    for (TVirtualNode* n = p->FirstChild; n; prev = n, n = n->NextSibling) {
      EXPECT_EQ(n->Index, i++);
      EXPECT_EQ(n->PrevSibling, prev);
    }
    EXPECT_EQ(p->LastChild, prev);
    EXPECT_EQ(i, p->ChildCount);
  }
}

TEST(VirtualTree, CompareTextNoCaseMatchesTheSystemOrdinalCompare) {
  const std::wstring words[] = {L"",           L"a",         L"A",           L"ab",         L"aB_",
                                L"aZ",         L"a_",        L"a`",          L"a{",         L"host1.example.org",
                                L"HOST10.example.org",       L"\u00e4",      L"\u00c4",     L"a\u00e4b",
                                L"A\u00c4B",   L"a\u00e4c",  L"\u00df",      L"SS",         L"\u0131",
                                L"I",          L"\u03c3x",   L"\u03a3X",     L"\xd83d\xde00", L"\xffff",
                                L"z\u00ff",    L"Z\u0178",   L"abc", L"ABCd"};
  for (const auto& a : words)
    for (const auto& b : words) {
      int r = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
      int want = r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
      EXPECT_EQ(CompareTextNoCase(a, b), want) << "a=" << a.size() << " units, b=" << b.size() << " units";
    }
  EXPECT_EQ(CompareTextNoCase(L"a_", L"AZ"), 1) << "underscore sorts after upper-case letters";
}

// The header click scrolls to the first selected node in the new order, wherever it sits; with
// nothing selected nothing is scrolled.
TEST(VirtualTree, HeaderClickScrollsToTheSelectionAtAnyDepth) {
  for (int where : {-1, 0, 1, 2}) {  // none, a top node, a child, an only child's child
    TVirtualDrawTree t;
    t.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int) {
      return CompareInt(tr.GetNodeData<Rec>(a)->key, tr.GetNodeData<Rec>(b)->key);
    };
    TVirtualNode* top = nullptr;
    for (int k : {5, 3, 4}) top = t.AddChild(nullptr, Rec{k, L""});
    TVirtualNode* kid = t.AddChild(top, Rec{2, L""});
    t.AddChild(top, Rec{1, L""});
    TVirtualNode* only = t.AddChild(t.GetFirst(), Rec{0, L""});
    TVirtualNode* grand = t.AddChild(only, Rec{0, L""});
    TVirtualNode* pick = where == 0 ? top : where == 1 ? kid : where == 2 ? grand : nullptr;
    if (pick) t.SetSelected(pick, true);
    TVirtualNode* scrolled = nullptr;
    int calls = 0;
    t.OnScrollIntoView = [&](TVirtualNode* n) { scrolled = n, ++calls; };
    TVTree_DefaultEvents::OnHeaderClick(t, 0);
    EXPECT_EQ(scrolled, pick) << where;
    EXPECT_EQ(calls, pick ? 1 : 0) << where;
  }
}

}  // namespace
