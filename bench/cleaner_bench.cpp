// Internet cleaner: the search of a large cache folder against a bare FindFirstFileExW walk (basic
// information, large fetch) of the same tree, and the deletion of its checked rows against a bare
// DeleteFileW loop over an identical tree, all in this one process.
//   bench_cleaner_bench.exe [FILES] [FOLDERS]     (default 200000 files in 5000 folders)
#include <windows.h>

#include <algorithm>
#include <cstdio>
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

// An account with one Firefox profile whose disk cache holds the files.
std::wstring BuildCache(const std::wstring& account, int files, int folders) {
  MakeDirs(account + L"\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\bench.default");
  std::wstring cache = account + L"\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\bench.default\\cache2";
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int files = argc > 1 ? _wtoi(argv[1]) : 200000;
  int folders = argc > 2 ? _wtoi(argv[2]) : 5000;
  if (files <= 0 || folders <= 0) {
    fwprintf(stderr, L"usage: bench_cleaner_bench [FILES] [FOLDERS]\n");
    return 2;
  }
  wchar_t tmp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring root = str::ExcludeTrailingBackslash(tmp) + L"\\lm-cleaner-bench-" + std::to_wstring(GetCurrentProcessId());
  std::wstring users = root + L"\\Users";
  printf("building 2 x %d files in %d folders ...\n", files, folders);
  fflush(stdout);
  double t0 = Now();
  std::wstring cacheA = BuildCache(users + L"\\bench", files, folders);
  std::wstring cacheB = BuildCache(root + L"\\bare", files, folders);
  printf("built in %.1f s\n", Now() - t0);

  // Search: a warm-up walk first, then three alternating rounds of the bare walk and a full
  // engine search (a fresh engine and tree each time); the best time of each counts, which keeps
  // the noise of a shared machine out of the ratio.
  long long n0 = 0, b0 = 0;
  BareWalk(cacheA, n0, b0, nullptr);
  const TCleanerShellFolders shellFolders{users + L"\\bench\\AppData\\Roaming\\", users + L"\\bench\\AppData\\Local\\"};
  double bareSearch = 1e9, engineSearch = 1e9;
  long long n1 = 0;
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, shellFolders);
  for (int round = 0; round < 3; ++round) {
    long long b1 = 0;
    n1 = 0;
    double t = Now();
    BareWalk(cacheA, n1, b1, nullptr);
    bareSearch = std::min(bareSearch, Now() - t);
    TVirtualDrawTree roundTree;
    TVirtualDrawTree& target = round == 2 ? tree : roundTree;
    TInternetCleaner2 roundEngine(&roundTree, shellFolders);
    TInternetCleaner2& e = round == 2 ? ic : roundEngine;
    Build_Group_Headers(target);
    e.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
    t = Now();
    e.Search(nullptr, bt_FireFox, bo_Cache);
    engineSearch = std::min(engineSearch, Now() - t);
  }
  int rows = CountCleanerRows(tree);

  // Deletion: the bare loop gets its list of paths beforehand (not timed).
  std::vector<std::wstring> paths;
  long long n2 = 0, b2 = 0;
  BareWalk(cacheB, n2, b2, &paths);
  double t = Now();
  long long bareDeleted = 0;
  for (auto& p : paths) bareDeleted += DeleteFileW(p.c_str()) ? 1 : 0;
  double bareDelete = Now() - t;
  t = Now();
  int removed = ic.DeleteChecked(nullptr, bt_Any, nullptr, bo_Any);
  double engineDelete = Now() - t;

  printf("files listed: bare %lld, engine %d rows; deleted: bare %lld, engine %d (errors %d)\n", n1, rows,
         bareDeleted, removed, ic.Stat_Errors_not_Deleted);
  printf("search:   engine %.3f s, bare FindFirstFileExW walk %.3f s, ratio %.3f (target <= 1.2)\n", engineSearch,
         bareSearch, engineSearch / bareSearch);
  printf("deletion: engine %.3f s, bare DeleteFileW loop %.3f s, ratio %.3f (target <= 1.2)\n", engineDelete,
         bareDelete, engineDelete / bareDelete);
  RemoveTree(root);
  return rows == n1 && removed == rows ? 0 : 1;
}
