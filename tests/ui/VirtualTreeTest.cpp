#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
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

// Records of every size (pooled and too large for the pool) survive deletions and reuse of the
// freed places intact; deleting many nodes at once leaves the same tree as deleting them one by
// one: links, indexes, counts and the parents' check states.
TEST(VirtualTree, ManyNodesDeletedAndReusedKeepTheirRecords) {
  struct Big {
    int key;
    unsigned char pad[1500];
  };
  auto build = [](TVirtualDrawTree& t) {
    for (int i = 0; i < 3000; ++i) {
      TVirtualNode* n = i % 100 == 7 ? t.AddChild(nullptr, Big{i, {}}) : t.AddChild(nullptr, Rec{i, std::wstring(i % 40, L'x')});
      n->CheckType = TCheckType::ctTriStateCheckBox;
      if (i % 3 == 0)
        for (int k = 0; k < 4; ++k) {
          TVirtualNode* c = t.AddChild(n, Rec{i * 10 + k, L"child"});
          c->CheckType = TCheckType::ctTriStateCheckBox;
          c->CheckState = k == 0 ? TCheckState::csCheckedNormal : TCheckState::csUncheckedNormal;
        }
    }
  };
  auto doomed = [](TVirtualDrawTree& t) {
    std::vector<TVirtualNode*> v;
    int i = 0;
    for (TVirtualNode* n = t.GetFirst(); n; n = n->NextSibling, ++i) {
      if (i % 2 == 0) v.push_back(n);  // every other top node with its children
      else if (n->FirstChild && i % 5 != 0) v.push_back(n->FirstChild);  // the one checked child
    }
    return v;
  };
  auto shape = [](TVirtualDrawTree& t) {
    std::vector<std::tuple<int, uint32_t, uint32_t, int>> out;
    t.ForEach([&](TVirtualNode* n) {
      int key = t.GetNodeData<Rec>(n) ? t.GetNodeData<Rec>(n)->key : t.GetNodeData<Big>(n)->key;
      out.emplace_back(key, n->Index, n->ChildCount, static_cast<int>(n->CheckState));
      if (n->NextSibling) {
        EXPECT_EQ(n->NextSibling->PrevSibling, n);
      }
    });
    return out;
  };
  TVirtualDrawTree batch, single;
  build(batch);
  build(single);
  for (TVirtualNode* n : doomed(single)) single.DeleteNode(n);
  batch.DeleteNodes(doomed(batch));
  EXPECT_EQ(shape(batch), shape(single));
  EXPECT_EQ(batch.TotalCount(), single.TotalCount());
  EXPECT_EQ(batch.GetFirst()->CheckState, TCheckState::csUncheckedNormal) << "checked child gone";
  // Refill into the freed places and check every record.
  for (int i = 0; i < 2000; ++i) batch.AddChild(nullptr, Rec{100000 + i, std::wstring(i % 40, L'y')});
  int next = 100000;
  for (TVirtualNode* n = batch.GetFirst(); n; n = n->NextSibling)
    if (Rec* r = batch.GetNodeData<Rec>(n); r && r->key >= 100000) {
      EXPECT_EQ(r->key, next);
      EXPECT_EQ(r->text, std::wstring(next++ % 40, L'y'));
    }
  EXPECT_EQ(next, 102000);
  batch.Clear();
  EXPECT_EQ(batch.TotalCount(), 0u);
  batch.AddChild(nullptr, Rec{1, L"after clear"});
  EXPECT_EQ(batch.GetNodeData<Rec>(batch.GetFirst())->text, L"after clear");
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
// stable sort of the same pairs kept beside the tree; once through the compare callback, once
// through packed sort keys (a number for one column, a floating-point value for the other).
class LargeSort : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(VirtualTree, LargeSort, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "SortKeys" : "CompareCallback"; });
TEST_P(LargeSort, KeepsEqualKeysInOrderInBothDirections) {
  TVirtualDrawTree t;
  if (GetParam()) {
    t.OnGetSortKey = [](TVirtualDrawTree& tr, TVirtualNode* n, int column, TVTSortKey& k) {
      int x = tr.GetNodeData<Rec>(n)->key;
      k = column == 0 ? TVTSortKey::OfInt(x) : TVTSortKey::OfFloat(x % 7);
      return true;
    };
  } else {
    t.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int column) {
      int x = tr.GetNodeData<Rec>(a)->key, y = tr.GetNodeData<Rec>(b)->key;
      return column == 0 ? CompareInt(x, y) : CompareInt(x % 7, y % 7);
    };
  }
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

// Text keys (mixed case, letters beyond ASCII, prefixes of each other, empty) and lists that
// cannot give keys for every child (a child without one, a key of another kind) order exactly as
// the compare callback orders the same rows.
TEST(VirtualTree, SortKeysOrderAsTheCompareCallback) {
  const std::wstring words[] = {L"", L"a", L"A", L"ab", L"aB_", L"a_", L"\u00e4x", L"\u00c4X", L"\u00df", L"SS",
                                L"host1.example.org", L"HOST10.example.org", L"\u03c3x", L"\u03a3X", L"z\u00ff"};
  auto fill = [&](TVirtualDrawTree& t) {
    uint32_t seed = 99;
    for (int i = 0; i < 3000; ++i) {
      seed = seed * 1103515245u + 12345u;
      TVirtualNode* n = t.AddChild(nullptr, Rec{static_cast<int>(seed >> 20), words[(seed >> 8) % std::size(words)]});
      if (i % 1000 == 0)
        for (int k = 0; k < 40; ++k) t.AddChild(n, Rec{k % 5, words[k % std::size(words)]});
    }
  };
  // Column 0: text; 1: number, but the child with key 3 has none; 2: number for most, text for
  // key 7; 3: never a key.
  auto key = [](TVirtualDrawTree& tr, TVirtualNode* n, int column, TVTSortKey& k) {
    Rec* r = tr.GetNodeData<Rec>(n);
    switch (column) {
      case 0: k = TVTSortKey::OfText(r->text); return true;
      case 1: k = TVTSortKey::OfInt(r->key % 11); return r->key != 3;
      case 2: k = r->key == 7 ? TVTSortKey::OfText(r->text) : TVTSortKey::OfInt(r->key % 11); return true;
    }
    return false;
  };
  auto compare = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int column) {
    Rec* x = tr.GetNodeData<Rec>(a);
    Rec* y = tr.GetNodeData<Rec>(b);
    return column == 0 ? CompareTextNoCase(x->text, y->text) : CompareInt(x->key % 11, y->key % 11);
  };
  TVirtualDrawTree keyed, plain;
  fill(keyed);
  fill(plain);
  keyed.OnGetSortKey = key;
  keyed.OnCompareNodes = compare;
  plain.OnCompareNodes = compare;
  auto order = [](TVirtualDrawTree& t) {
    std::vector<std::pair<int, std::wstring>> out;
    t.ForEach([&](TVirtualNode* n) { out.emplace_back(t.GetNodeData<Rec>(n)->key, t.GetNodeData<Rec>(n)->text); });
    return out;
  };
  for (int column : {0, 1, 2, 3, 0})
    for (TSortDirection dir : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
      keyed.SortTree(column, dir);
      plain.SortTree(column, dir);
      ASSERT_EQ(order(keyed), order(plain)) << "column " << column << (dir == TSortDirection::sdAscending ? " up" : " down");
    }
  // Texts that are plain ASCII in their first eight units (sorted by those words first, then
  // within runs of equal words), with runs that differ only beyond them, by case, or in length.
  {
    const std::wstring ascii[] = {L"",         L"x",          L"host1234",  L"HOST1234",   L"host1234.a", L"Host1234.B",
                                  L"host1234.b", L"host12",    L"host123",   L"host1234\u00e4", L"HOST1234\u00c4", L"a_",
                                  L"AZ",       L"host1235",   L"hosT1234.A"};
    TVirtualDrawTree k2, p2;
    for (TVirtualDrawTree* t : {&k2, &p2}) {
      uint32_t seed = 5;
      for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        t->AddChild(nullptr, Rec{i, ascii[(seed >> 8) % std::size(ascii)]});
      }
    }
    k2.OnGetSortKey = key;
    k2.OnCompareNodes = compare;
    p2.OnCompareNodes = compare;
    // Each text sort starts from an order the other column left, so both directions sort anew.
    const std::pair<int, TSortDirection> seq[] = {{0, TSortDirection::sdDescending}, {1, TSortDirection::sdAscending},
                                                  {0, TSortDirection::sdAscending}, {1, TSortDirection::sdDescending},
                                                  {0, TSortDirection::sdDescending}};
    for (auto [column, dir] : seq) {
      k2.SortTree(column, dir);
      p2.SortTree(column, dir);
      ASSERT_EQ(order(k2), order(p2)) << column << (dir == TSortDirection::sdAscending ? " up" : " down");
    }
  }

  // Keys alone, without a compare callback: a list that cannot give keys stays as it was.
  keyed.OnCompareNodes = nullptr;
  auto before = order(keyed);
  keyed.SortTree(3, TSortDirection::sdAscending);
  EXPECT_EQ(order(keyed), before);
  keyed.SortTree(0, TSortDirection::sdAscending);
  plain.SortTree(0, TSortDirection::sdAscending);
  EXPECT_EQ(order(keyed), order(plain));
}

// The first rows in the order a sort would give, read without sorting: for every route a sort
// takes (text keys, numbers, a list without a key for every child or with a NaN, the compare
// callback alone, keys alone, neither), on two levels, the same nodes as the first rows after
// SortTree on an identical tree, and the tree keeps its order and tells nobody of a change.
TEST(VirtualTree, FirstSortedIsTheHeadOfTheSortedTreeAndMovesNothing) {
  const std::wstring words[] = {L"", L"a", L"A", L"ab", L"aB_", L"\u00e4x", L"\u00c4X", L"host1.example.org",
                                L"HOST10.example.org", L"z"};
  auto fill = [&](TVirtualDrawTree& t) {
    uint32_t seed = 41;
    for (int i = 0; i < 1500; ++i) {
      seed = seed * 1103515245u + 12345u;
      TVirtualNode* n = t.AddChild(nullptr, Rec{static_cast<int>(seed >> 22), words[(seed >> 8) % std::size(words)]});
      if (i % 7 == 0)  // children first in line: a head of few rows reaches into them
        for (int k = 0; k < 9; ++k) t.AddChild(n, Rec{(k * 5) % 4, words[k % std::size(words)]});
    }
  };
  // Column 0: text; 1: number, none for key 3; 2: floating point, NaN for keys divisible by 13;
  // 3: number for most, text for key 7; 4: never a key.
  auto key = [](TVirtualDrawTree& tr, TVirtualNode* n, int column, TVTSortKey& k) {
    Rec* r = tr.GetNodeData<Rec>(n);
    switch (column) {
      case 0: k = TVTSortKey::OfText(r->text); return true;
      case 1: k = TVTSortKey::OfInt(r->key % 11); return r->key != 3;
      case 2: k = TVTSortKey::OfFloat(r->key % 13 == 0 ? std::nan("") : (r->key % 6) * 0.5); return true;
      case 3: k = r->key == 7 ? TVTSortKey::OfText(r->text) : TVTSortKey::OfInt(r->key % 11); return true;
    }
    return false;
  };
  auto compare = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int column) {
    Rec* x = tr.GetNodeData<Rec>(a);
    Rec* y = tr.GetNodeData<Rec>(b);
    return column == 0 ? CompareTextNoCase(x->text, y->text) : CompareInt(x->key % 11, y->key % 11);
  };
  // A node's place in the first tree's walk before anything happened, the same for its twin.
  auto places = [](TVirtualDrawTree& t) {
    std::map<TVirtualNode*, int> at;
    int i = 0;
    t.ForEach([&](TVirtualNode* n) { at[n] = i++; });
    return at;
  };
  for (int callbacks : {0, 1, 2, 3})  // keys and compare, compare alone, keys alone, neither
    for (int column : {0, 1, 2, 3, 4})
      for (TSortDirection dir : {TSortDirection::sdAscending, TSortDirection::sdDescending})
        for (size_t count : {size_t{1}, size_t{6}, size_t{40}, size_t{100000}}) {
          TVirtualDrawTree head, sorted;
          for (TVirtualDrawTree* t : {&head, &sorted}) {
            fill(*t);
            if (callbacks == 0 || callbacks == 2) t->OnGetSortKey = key;
            if (callbacks <= 1) t->OnCompareNodes = compare;
          }
          const auto headAt = places(head), sortedAt = places(sorted);
          int changes = 0;
          head.OnStructureChange = [&] { ++changes; };
          std::vector<int> got, want;
          for (TVirtualNode* n : head.FirstSorted(column, dir, count)) got.push_back(headAt.at(n));
          sorted.SortTree(column, dir);
          sorted.ForEach([&](TVirtualNode* n) {
            if (want.size() < count) want.push_back(sortedAt.at(n));
          });
          const std::string what = "callbacks " + std::to_string(callbacks) + ", column " + std::to_string(column) +
                                   (dir == TSortDirection::sdAscending ? " up" : " down") + ", " + std::to_string(count);
          ASSERT_EQ(got, want) << what;
          int i = 0;
          head.ForEach([&](TVirtualNode* n) { EXPECT_EQ(headAt.at(n), i++) << what; });
          EXPECT_EQ(changes, 0) << what;
        }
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
