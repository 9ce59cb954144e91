#pragma once
// Shared set-up of the cleaner tests: a users folder with two accounts laid out by the fixture
// builder, and helpers to look at the rows an engine produced.
#include <string>
#include <vector>

#include "CleanerFixture.h"
#include "TestSupport.h"
#include "app/Str.h"
#include "cleaner/CleanerJob.h"
#include "cleaner/nogui_IC2.h"

namespace cleaner_test {

struct World {
  testing_support::ScratchDir dir;
  std::wstring users;
  cleaner_fixture::TAccountFixture anna, gast;
  explicit World(cleaner_fixture::TFixtureOptions o = {}) {
    users = dir / L"Users";
    anna = cleaner_fixture::BuildAccount(users, L"anna", o);
    cleaner_fixture::TFixtureOptions small;
    small.CacheFiles = 3;
    small.Edge = false;
    gast = cleaner_fixture::BuildAccount(users, L"Gast", small);
    cleaner_fixture::MakeFolders(users + L"\\Default User\\AppData\\Local");
  }
  TCleanerShellFolders folders() const { return {anna.Roaming, anna.Local}; }
};

struct Row {
  TVirtualNode* node;
  TCleanerNode* d;
};

inline std::vector<Row> Rows(TVirtualDrawTree& tree) {
  std::vector<Row> rows;
  tree.ForEach([&](TVirtualNode* n) {
    TCleanerNode* d = tree.GetNodeData<TCleanerNode>(n);
    if (d && !d->IsGroup) rows.push_back({n, d});
  });
  return rows;
}

inline const Row* FindFile(const std::vector<Row>& rows, const std::wstring& path) {
  for (auto& r : rows)
    if (str::SameText(r.d->FullPath, path)) return &r;
  return nullptr;
}

inline int CountUnder(const std::vector<Row>& rows, const std::wstring& folder, TBrowserType b, TObjectType k) {
  int n = 0;
  for (auto& r : rows)
    if (r.d->Browser == b && r.d->ObjectType == k && str::IsPathBelow(r.d->FullPath, folder)) ++n;
  return n;
}

// A search of everything for the account anna, running browsers ignored (other tests of the
// machine may run processes named like browsers).
inline void SearchAll(TInternetCleaner2& ic, TVirtualDrawTree& tree) {
  Build_Group_Headers(tree);
  ic.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
  ic.Search(nullptr, bt_Any, bo_Any);
}

}  // namespace cleaner_test
