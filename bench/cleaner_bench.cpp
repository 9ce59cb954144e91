// Internet cleaner: the search of a large cache folder against a bare FindFirstFileExW walk (basic
// information, large fetch) of the same tree, and the deletion of its checked rows against a bare
// DeleteFileW loop over an identical tree, all in this one process.
//   bench_cleaner_bench.exe [FILES] [FOLDERS] [ROUNDS] [--prebuilt DIR [--rounds-in DIR2]]
//   (default 200000 files in 5000 folders, 3 rounds; the search runs three times as many rounds)
// Creating 1.4 million files one by one through Wine takes longer than everything measured, so
// bench.sh writes the trees natively (fixtures/cleaner/make_bench_trees.py, the same names, sizes
// and build order as below) and passes them with --prebuilt: the search tree in DIR\s stays for
// the next run; round R's trees are DIR2\d<R> (default DIR), used up by the round. Before a
// round the benchmark waits for DIR2\d<R>\ready, so that the trees of the next round can be
// written while nothing is measured, and only one round's trees need room at a time. Without
// --prebuilt (on Windows) the benchmark builds everything itself, untimed.
// Each deletion round builds both trees (same names, same path lengths, in equal slices) before
// either is deleted, then deletes them slice by slice with the two sides taking turns at going
// first: the file system and the heap favour whichever runs second, and writeback and other
// processes' load come in bursts. Per-round ratios and their median are printed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Handles.h"
#include "app/Str.h"
#include "cleaner/CleanerJob.h"
#include "cleaner/nogui_IC2.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return (double)c.QuadPart / (double)f.QuadPart;
}

void MakeDirs(const std::wstring& p) {
  size_t pos = 3;
  while ((pos = p.find(L'\\', pos)) != std::wstring::npos) {
    CreateDirectoryW(p.substr(0, pos).c_str(), nullptr);
    ++pos;
  }
  CreateDirectoryW(p.c_str(), nullptr);
}

std::wstring CacheOf(const std::wstring& account) {
  return account + L"\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\bench.default\\cache2";
}

// An account with one Firefox profile whose disk cache holds the files.
std::wstring BuildCache(const std::wstring& account, int files, int folders) {
  MakeDirs(account + L"\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\bench.default");
  std::wstring cache = CacheOf(account);
  char data[300];
  for (size_t i = 0; i < sizeof data; ++i) data[i] = (char)(i * 31 + 7);
  for (int d = 0; d < folders; ++d) {
    wchar_t sub[32];
    swprintf(sub, 32, L"\\entries\\%04X", d);
    std::wstring dir = cache + sub;
    MakeDirs(dir);
    int n = files / folders + (d < files % folders ? 1 : 0);
    for (int i = 0; i < n; ++i) {
      wchar_t name[64];
      swprintf(name, 64, L"\\%08X%08X%08X", d, i, d * 7919 + i);
      HANDLE h = CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      DWORD w = 0;
      WriteFile(h, data, 100 + (DWORD)((d + i) % 200), &w, nullptr);
      CloseHandle(h);
    }
  }
  return cache;
}

// The bare walk: what any enumeration of the tree must cost at least.
void BareWalk(const std::wstring& dir, long long& files, long long& bytes, std::vector<std::wstring>* paths) {
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                      FIND_FIRST_EX_LARGE_FETCH));
  if (!h) return;
  std::vector<std::wstring> subs;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (fd.cFileName[0] != L'.') subs.emplace_back(fd.cFileName);
    } else {
      ++files;
      bytes += ((long long)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
      if (paths) paths->push_back(dir + L"\\" + fd.cFileName);
    }
  } while (FindNextFileW(h.get(), &fd));
  h.reset();
  for (auto& s : subs) BareWalk(dir + L"\\" + s, files, bytes, paths);
}

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(dir + L"\\" + n);
      else
        DeleteFileW((dir + L"\\" + n).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// Waits (up to an hour) for the file that says a prepared round is complete.
bool WaitForFile(const std::wstring& path) {
  for (int i = 0; i < 36000; ++i) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(100);
  }
  return false;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void PrintTimes(const char* what, const std::vector<double>& v) {
  printf("  %-28s", what);
  for (double x : v) printf(" %.3f", x);
  printf("  (best %.3f, median %.3f s)\n", Best(v), Median(v));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> pos;
  std::wstring prebuilt, roundsIn;
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--prebuilt" && i + 1 < argc) prebuilt = str::ExcludeTrailingBackslash(argv[++i]);
    else if (std::wstring(argv[i]) == L"--rounds-in" && i + 1 < argc) roundsIn = str::ExcludeTrailingBackslash(argv[++i]);
    else pos.emplace_back(argv[i]);
  }
  int files = pos.size() > 0 ? _wtoi(pos[0].c_str()) : 200000;
  int folders = pos.size() > 1 ? _wtoi(pos[1].c_str()) : 5000;
  int rounds = pos.size() > 2 ? _wtoi(pos[2].c_str()) : 3;
  if (files <= 0 || folders <= 0 || rounds <= 0 || pos.size() > 3) {
    fwprintf(stderr, L"usage: bench_cleaner_bench [FILES] [FOLDERS] [ROUNDS] [--prebuilt DIR [--rounds-in DIR2]]\n");
    return 2;
  }
  std::wstring root = prebuilt;
  if (root.empty()) {
    wchar_t tmp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH, tmp);
    root = str::ExcludeTrailingBackslash(tmp) + L"\\lm-cleaner-bench-" + std::to_wstring(GetCurrentProcessId());
  }
  const bool build = prebuilt.empty();
  if (roundsIn.empty()) roundsIn = root;
  bool ok = true;

  // ---- search ----
  // A warm-up walk first, then alternating rounds of the bare walk and a full engine search (a
  // fresh engine and tree each time, which also frees the previous round's tree untimed).
  std::wstring users = root + L"\\s\\Users";
  std::wstring cacheS = CacheOf(users + L"\\bench");
  if (build) {
    printf("search: building %d files in %d folders ...\n", files, folders);
    fflush(stdout);
    double t0 = Now();
    BuildCache(users + L"\\bench", files, folders);
    printf("built in %.1f s\n", Now() - t0);
  } else {
    printf("search: %d files in %d folders prepared in %ls\n", files, folders, root.c_str());
  }
  long long n0 = 0, b0 = 0;
  BareWalk(cacheS, n0, b0, nullptr);
  if (n0 != files) {
    printf("the search tree holds %lld files, not %d\n", n0, files);
    return 1;
  }
  const TCleanerShellFolders searchFolders{users + L"\\bench\\AppData\\Roaming\\", users + L"\\bench\\AppData\\Local\\"};
  std::vector<double> bareSearch, engineSearch;
  // A search round takes seconds where a deletion round takes minutes: three times as many
  // rounds cost little and keep a burst of other load from deciding the median.
  const int searchRounds = 3 * rounds;
  for (int round = 0; round < searchRounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (round % 2 == 0)) {
        long long n1 = 0, b1 = 0;
        double t = Now();
        BareWalk(cacheS, n1, b1, nullptr);
        bareSearch.push_back(Now() - t);
        ok = ok && n1 == n0;
      } else {
        TVirtualDrawTree tree;
        TInternetCleaner2 e(&tree, searchFolders);
        Build_Group_Headers(tree);
        e.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
        double t = Now();
        e.Search(nullptr, bt_FireFox, bo_Cache);
        engineSearch.push_back(Now() - t);
        ok = ok && CountCleanerRows(tree) == n0;
      }
    }
  }
  // What a row costs without the file system: the record's three strings, its shared target
  // folder and the node, built the way a listing builds them (a floor for the search's overhead).
  double rowBuild = 0;
  {
    const std::wstring dir = cacheS + L"\\entries\\0000\\";
    const std::wstring folder = dir.substr(0, dir.size() - 1);
    auto target = std::make_shared<const std::wstring>(cacheS);
    TVirtualDrawTree tree;
    double t = Now();
    for (int i = 0; i < files; ++i) {
      wchar_t name[32];
      int len = swprintf(name, 32, L"%08X%08X%08X", 0, i, i);
      std::wstring full;
      full.reserve(dir.size() + (size_t)len);
      full.append(dir).append(name, (size_t)len);
      TCleanerNode d;
      d.Browser = bt_FireFox;
      d.ObjectType = bo_Cache;
      d.Size = i;
      d.Name.assign(full, folder.size() + 1, std::wstring::npos);
      d.Location = folder;
      d.FullPath = std::move(full);
      d.TargetFolder = target;
      TVirtualNode* n = tree.AddChild(tree.RootNode(), std::move(d));
      n->CheckType = TCheckType::ctCheckBox;
      n->CheckState = TCheckState::csCheckedNormal;
    }
    rowBuild = Now() - t;
  }
  if (build) RemoveTree(root + L"\\s");

  // ---- deletion ----
  // Per round both sides get the same number of slices, each its own account folder with an
  // equal share of the folders; every slice of both sides is built and listed (untimed) before
  // any deletion. The slices are then deleted pairwise, bare and engine taking turns at going
  // first (ABBA), and the order flips every round: background writeback from the build and
  // other processes' load fall on both sides alike instead of on whichever runs second.
  const int slices = std::min(folders, 20);
  std::vector<double> bareDelete, engineDelete, ratios;
  long long bareDeleted = 0;
  int engineRemoved = 0, errors = 0;
  for (int round = 0; round < rounds; ++round) {
    std::wstring r = (build ? root : roundsIn) + L"\\d" + std::to_wstring(round);
    printf("deletion round %d: %s 2 x %d files in %d slices ...\n", round + 1, build ? "building" : "listing", files, slices);
    fflush(stdout);
    if (!build && !WaitForFile(r + L"\\ready")) {
      printf("the trees of round %d did not appear in %ls\n", round + 1, r.c_str());
      return 1;
    }
    struct Slice {
      std::unique_ptr<TVirtualDrawTree> tree;
      std::unique_ptr<TInternetCleaner2> engine;
      std::vector<std::wstring> paths;
    };
    std::vector<Slice> sl((size_t)slices);
    for (int s = 0; s < slices; ++s) {
      int sf = files / slices + (s < files % slices ? 1 : 0);
      int sd = folders / slices + (s < folders % slices ? 1 : 0);
      wchar_t tag[8];
      swprintf(tag, 8, L"%02d", s);
      std::wstring accE = r + L"\\E" + tag + L"\\bench", accB = r + L"\\B" + tag + L"\\bench";
      // Built in turns, too: which tree is older must not favour one side.
      const std::wstring cacheB = CacheOf(accB);
      if (build && s % 2 == 0) {
        BuildCache(accE, sf, sd);
        BuildCache(accB, sf, sd);
      } else if (build) {
        BuildCache(accB, sf, sd);
        BuildCache(accE, sf, sd);
      }
      Slice& x = sl[(size_t)s];
      x.tree = std::make_unique<TVirtualDrawTree>();
      x.engine = std::make_unique<TInternetCleaner2>(
          x.tree.get(), TCleanerShellFolders{accE + L"\\AppData\\Roaming\\", accE + L"\\AppData\\Local\\"});
      Build_Group_Headers(*x.tree);
      x.engine->FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
      x.engine->Search(nullptr, bt_FireFox, bo_Cache);
      x.paths.reserve((size_t)sf);
      long long n2 = 0, b2 = 0;
      BareWalk(cacheB, n2, b2, &x.paths);
      int rows = CountCleanerRows(*x.tree);
      ok = ok && rows == sf && n2 == sf;
    }
    double bare = 0, engine = 0;
    bareDeleted = 0;
    engineRemoved = errors = 0;
    for (int s = 0; s < slices; ++s) {
      Slice& x = sl[(size_t)s];
      bool bareFirst = ((s + 1) / 2 % 2 == 0) == (round % 2 == 0);  // ABBA within a round
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == bareFirst) {
          double t = Now();
          for (auto& p : x.paths) bareDeleted += DeleteFileW(p.c_str()) ? 1 : 0;
          bare += Now() - t;
        } else {
          double t = Now();
          engineRemoved += x.engine->DeleteChecked(nullptr, bt_Any, nullptr, bo_Any);
          engine += Now() - t;
          errors += x.engine->Stat_Errors_not_Deleted;
        }
      }
    }
    printf("  round %d: engine %.3f s, bare %.3f s, ratio %.3f\n", round + 1, engine, bare, engine / bare);
    fflush(stdout);
    bareDelete.push_back(bare);
    engineDelete.push_back(engine);
    ratios.push_back(engine / bare);
    ok = ok && engineRemoved == files && bareDeleted == files && errors == 0;
    sl.clear();
    RemoveTree(r);
  }

  printf("files: %d in %d folders; rows listed %lld; last round deleted: bare %lld, engine %d (errors %d)\n", files,
         folders, n0, bareDeleted, engineRemoved, errors);
  PrintTimes("search, engine:", engineSearch);
  PrintTimes("search, bare walk:", bareSearch);
  PrintTimes("deletion, engine:", engineDelete);
  PrintTimes("deletion, bare DeleteFileW:", bareDelete);
  printf("  deletion ratio per round:");
  for (double x : ratios) printf(" %.3f", x);
  printf("  (median %.3f, engine cost beyond DeleteFileW: %.1f us per file of the medians)\n", Median(ratios),
         (Median(engineDelete) - Median(bareDelete)) * 1e6 / files);
  printf("  rows built without the file system: %.3f s (%.2f us per row; search overhead per row: %.2f us best, %.2f us median)\n",
         rowBuild, rowBuild * 1e6 / files, (Best(engineSearch) - Best(bareSearch)) * 1e6 / files,
         (Median(engineSearch) - Median(bareSearch)) * 1e6 / files);
  printf("search:   ratio %.3f of the best times, %.3f of the medians (target <= 1.2)\n", Best(engineSearch) / Best(bareSearch),
         Median(engineSearch) / Median(bareSearch));
  printf("deletion: ratio %.3f of the best times, %.3f median of the per-round ratios (target <= 1.2)\n",
         Best(engineDelete) / Best(bareDelete), Median(ratios));
  if (build) RemoveTree(root);
  printf("cleaner_search ratio=%.3f target=<=1.20 (median times, %d rounds)\n", Median(engineSearch) / Median(bareSearch),
         searchRounds);
  printf("cleaner_delete ratio=%.3f target=<=1.20 (median of %d per-round ratios)\n", Median(ratios), rounds);
  if (!ok) printf("cleaner: counts differ from the tree built (see above); the ratios are not valid\n");
  return ok ? 0 : 1;
}
