// Benchmark of the jump list reader: a full Search_all over many jump lists and shortcuts against
// the bare cost of opening and reading the same destlist streams and loading the same shortcuts,
// measured in the same process. Prints the ratio (target: at most 1.3).
//   bench_jumplists.exe [--lists N] [--entries N] [--links N] [--rounds N] [--dir FOLDER]
// --dir keeps the fixtures in FOLDER and reuses them on the next run (making 2,000 shortcuts takes
// minutes under Wine).
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "../fixtures/jumplists/JumpListFixtures.h"
#include "app/Environment.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "jumplists/nogui_JumpLists.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// CPU time of this process (user + kernel), which a busy machine disturbs less than wall time.
double CpuSeconds() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto v = [](FILETIME f) { return (double)(((uint64_t)f.dwHighDateTime << 32) | f.dwLowDateTime) / 1e7; };
  return v(k) + v(u);
}

std::vector<std::wstring> Files(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileW((folder + pattern).c_str(), &fd));
  if (!h) return out;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + fd.cFileName);
  } while (FindNextFileW(h.get(), &fd));
  return out;
}

// The least any reader has to do: open each compound file and read its destlist stream whole,
// load each shortcut and ask for its path.
size_t BareRead(const std::vector<std::wstring>& lists, const std::vector<std::wstring>& links) {
  size_t bytes = 0;
  for (const auto& f : lists) {
    ComPtr<IStorage> stg;
    if (FAILED(StgOpenStorageEx(f.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, nullptr, nullptr,
                                IID_IStorage, stg.put_void())))
      continue;
    ComPtr<IStream> s;
    if (FAILED(stg->OpenStream(L"destlist", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.put()))) continue;
    STATSTG st{};
    if (FAILED(s->Stat(&st, STATFLAG_NONAME))) continue;
    std::vector<uint8_t> buf((size_t)st.cbSize.QuadPart);
    ULONG got = 0;
    s->Read(buf.data(), (ULONG)buf.size(), &got);
    bytes += got;
  }
  for (const auto& f : links) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()))) continue;
    ComPtr<IPersistFile> pf;
    if (FAILED(link.As(pf)) || FAILED(pf->Load(f.c_str(), STGM_READ))) continue;
    wchar_t path[MAX_PATH] = {};
    WIN32_FIND_DATAW fd{};
    link->GetPath(path, MAX_PATH, &fd, SLGP_SHORTPATH);
    bytes += wcslen(path);
  }
  return bytes;
}

void RemoveTree(const std::wstring& folder) {
  std::wstring from = folder;
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&op);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int lists = 300, entries = 10000, links = 2000, rounds = 4;
  std::wstring keepDir;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!wcscmp(argv[i], L"--dir")) keepDir = argv[i + 1];
    int v = _wtoi(argv[i + 1]);
    if (v < 0) continue;
    if (!wcscmp(argv[i], L"--lists")) lists = v;
    else if (!wcscmp(argv[i], L"--entries")) entries = v;
    else if (!wcscmp(argv[i], L"--links")) links = v;
    else if (!wcscmp(argv[i], L"--rounds")) rounds = v;
  }
  DetectEnvironment();
  ComScope com;

  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring root = keepDir.empty() ? std::wstring(tmp) + L"lm_bench_jumplists_" + std::to_wstring(GetCurrentProcessId())
                                      : keepDir;
  std::wstring users = root + L"\\Users";
  std::wstring recent = users + L"\\bench\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\";
  std::wstring auto_ = recent + L"AutomaticDestinations\\";
  SHCreateDirectoryExW(nullptr, auto_.c_str(), nullptr);
  SetUsersFolderForTests(users);

  // Fixtures: lists of one version mix, entries shared out evenly; a third of the shortcuts point
  // at objects some list holds, so both duplicate filters have work to do.
  auto start = std::chrono::steady_clock::now();
  uint64_t t = jlfix::FileTimeOf(2026, 1, 1, 8, 0, 0);
  int made = 0;
  if (lists == 0) entries = 0;
  if (!keepDir.empty() && !Files(auto_, L"*.automaticDestinations-ms").empty()) lists = links = 0;  // reuse
  for (int l = 0; l < lists; ++l) {
    std::vector<jlfix::DestEntry> es;
    int n = entries / lists + (l < entries % lists ? 1 : 0);
    for (int e = 0; e < n; ++e, ++made) {
      std::wstring path = (made % 5 == 0) ? L"C:\\Projects\\Folder " + std::to_wstring(made)
                                          : L"C:\\Users\\bench\\Documents\\Report " + std::to_wstring(made) + L".docx";
      es.emplace_back(path, (uint32_t)(made % 40), (float)(made % 40), t + (uint64_t)made * 600000000ULL);
    }
    wchar_t id[17];
    swprintf(id, 17, L"%016llx", 0x1000000000000000ULL + (unsigned long long)l * 7919ULL);
    uint32_t version = l % 4 == 0 ? 1 : (l % 4 == 1 ? 3 : (l % 4 == 2 ? 4 : 5));
    jlfix::WriteJumpListFile(auto_ + id + L".automaticDestinations-ms", jlfix::BuildDestList(version, es, l));
  }
  for (int k = 0; k < links; ++k) {
    std::wstring target = (k % 3 == 0) ? L"C:\\Users\\bench\\Documents\\Report " + std::to_wstring(k * 4 + 1) + L".docx"
                                       : L"C:\\Downloads\\file " + std::to_wstring(k) + L".pdf";
    jlfix::WriteShortcut(recent + L"link " + std::to_wstring(k) + L".lnk", target);
  }
  auto made_ = std::chrono::steady_clock::now();
  std::vector<std::wstring> listFiles = Files(auto_, L"*.automaticDestinations-ms");
  std::vector<std::wstring> linkFiles = Files(recent, L"*.lnk");
  if (made > 0 || links > 0)
    std::printf("fixtures: %zu jump lists, %d entries, %zu shortcuts (made in %.1f s)\n", listFiles.size(), made,
                linkFiles.size(), Seconds(start, made_));
  else
    std::printf("fixtures: %zu jump lists, %zu shortcuts (reused)\n", listFiles.size(), linkFiles.size());

  // Warm-up of both paths (file cache, COM classes), then rounds in alternating order; the best
  // time of each side counts, in wall-clock and in CPU time.
  BareRead(listFiles, linkFiles);
  double bestBare = 1e30, bestSearch = 1e30, bestBareCpu = 1e30, bestSearchCpu = 1e30;
  size_t rows = 0;
  auto runSearch = [&](double& wall, double& cpu) {
    double c0 = CpuSeconds();
    auto a = std::chrono::steady_clock::now();
    TVirtualDrawTree tree;
    TJumpList jl(tree);
    jl.Search_all(L"bench");
    auto b = std::chrono::steady_clock::now();
    cpu = CpuSeconds() - c0;
    wall = Seconds(a, b);
    rows = tree.TotalCount();
  };
  auto runBare = [&](double& wall, double& cpu) {
    double c0 = CpuSeconds();
    auto a = std::chrono::steady_clock::now();
    BareRead(listFiles, linkFiles);
    auto b = std::chrono::steady_clock::now();
    cpu = CpuSeconds() - c0;
    wall = Seconds(a, b);
  };
  double w, c;
  runSearch(w, c);  // warm-up of the search
  for (int r = 1; r <= rounds; ++r) {
    double bw, bc, sw, sc;
    if (r % 2) {
      runBare(bw, bc);
      runSearch(sw, sc);
    } else {
      runSearch(sw, sc);
      runBare(bw, bc);
    }
    bestBare = std::min(bestBare, bw);
    bestSearch = std::min(bestSearch, sw);
    bestBareCpu = std::min(bestBareCpu, bc);
    bestSearchCpu = std::min(bestSearchCpu, sc);
    std::printf("round %d: bare %.3f s (cpu %.3f), Search_all %.3f s (cpu %.3f, %zu rows)\n", r, bw, bc, sw, sc, rows);
  }
  {
    // The two halves apart: each jump list and each shortcut read into a fresh list, against the
    // bare read of the same files.
    double bl = 1e30, bk = 1e30, sl = 1e30, sk = 1e30;
    for (int r = 0; r < 2; ++r) {
      auto a = std::chrono::steady_clock::now();
      BareRead(listFiles, {});
      auto b = std::chrono::steady_clock::now();
      BareRead({}, linkFiles);
      auto c = std::chrono::steady_clock::now();
      for (const auto& f : listFiles) {
        TVirtualDrawTree t1;
        TJumpList j1(t1);
        j1.Search_File(f, L"App", false, L"bench");
      }
      auto d = std::chrono::steady_clock::now();
      for (const auto& f : linkFiles) {
        TVirtualDrawTree t1;
        TJumpList j1(t1);
        j1.Search_LinkFile(f, L"bench");
      }
      auto e = std::chrono::steady_clock::now();
      bl = std::min(bl, Seconds(a, b));
      bk = std::min(bk, Seconds(b, c));
      sl = std::min(sl, Seconds(c, d));
      sk = std::min(sk, Seconds(d, e));
    }
    std::printf("jump lists: bare %.3f s, read %.3f s (%.2f); shortcuts: bare %.3f s, read %.3f s (%.2f)\n", bl, sl,
                sl / bl, bk, sk, sk / bk);
  }
  {
    // Parts of the search that the bare read has no counterpart for, for the record.
    TVirtualDrawTree tree;
    TJumpList jl(tree);
    auto a = std::chrono::steady_clock::now();
    jl.App_Hashes_Init();
    auto b = std::chrono::steady_clock::now();
    for (const auto& f : linkFiles) Log(L"lnk=" + f);
    auto c = std::chrono::steady_clock::now();
    double sink = 0;
    for (int i = 0; i < made; ++i) sink += JumpList_FileTimeToDateTime(t + (uint64_t)i * 600000000ULL);
    auto d = std::chrono::steady_clock::now();
    WIN32_FILE_ATTRIBUTE_DATA fad;
    for (const auto& f : linkFiles) sink += GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, &fad) ? 1 : 0;
    auto e = std::chrono::steady_clock::now();
    std::printf("of which: %d time conversions %.3f s, %zu attribute reads %.3f s (%g)\n", made, Seconds(c, d),
                linkFiles.size(), Seconds(d, e), sink > 0 ? 1.0 : 0.0);
    std::printf("of which: application table %.3f s (%zu entries), %zu log lines %.3f s\n", Seconds(a, b),
                jl.HashList ? jl.HashList->size() : 0, linkFiles.size(), Seconds(b, c));
  }
  std::printf("ratio Search_all / bare read = %.2f wall-clock, %.2f cpu (target <= 1.30)\n", bestSearch / bestBare,
              bestSearchCpu / bestBareCpu);
  std::printf("jumplists ratio=%.3f target=<=1.30\n", bestSearch / bestBare);
  if (keepDir.empty()) RemoveTree(root);
  return 0;
}
