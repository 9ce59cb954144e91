#include <gtest/gtest.h>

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

}  // namespace
