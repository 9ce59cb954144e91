#pragma once
// Generators for jump-list fixtures, used by the tests and the benchmark: destlist streams built
// byte by byte from the on-disk layouts, real compound files (StgCreateStorageEx) holding them, and
// real shortcut files written through IShellLinkW::Save.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace jlfix {

struct DestEntry {
  std::wstring Path;           // empty: an entry with path length 0
  uint32_t Count = 1;          // use count (versions 3 and later)
  float FloatCount = 1.0f;     // use count (version 1)
  uint64_t FileTime = 0;       // last use, UTC
  int32_t PinStatus = -1;      // -1: not pinned
  DestEntry(std::wstring path, uint32_t count = 1, float floatCount = 1.0f, uint64_t fileTime = 0)
      : Path(std::move(path)), Count(count), FloatCount(floatCount), FileTime(fileTime) {}
};

inline void PutU16(std::string& b, size_t at, uint16_t v) {
  b[at] = (char)(v & 0xFF);
  b[at + 1] = (char)(v >> 8);
}
inline void PutU32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (char)((v >> (8 * i)) & 0xFF);
}
inline void PutU64(std::string& b, size_t at, uint64_t v) {
  PutU32(b, at, (uint32_t)v);
  PutU32(b, at + 4, (uint32_t)(v >> 32));
}

// Deterministic filler for the identifiers Windows stores (volume and object ids, hashes).
struct Filler {
  uint64_t s;
  explicit Filler(uint64_t seed) : s(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  uint8_t Next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return (uint8_t)(s >> 33);
  }
  void Fill(std::string& b, size_t at, size_t n) {
    for (size_t i = 0; i < n; ++i) b[at + i] = (char)Next();
  }
};

// One destlist stream. Version 1 uses the Windows 7 entry layout (114 fixed bytes), every other
// version the Windows 10 layout (130 fixed bytes and a 4-byte trailer after a non-empty path).
inline std::string BuildDestList(uint32_t version, const std::vector<DestEntry>& entries, uint64_t seed = 1) {
  Filler fill(seed);
  std::string b(32, '\0');
  PutU32(b, 0, version);
  PutU32(b, 4, (uint32_t)entries.size());
  uint32_t pinned = 0;
  for (const auto& e : entries) pinned += e.PinStatus >= 0 ? 1 : 0;
  PutU32(b, 8, pinned);
  float counter = 1.5f;
  uint32_t counterBits;
  std::memcpy(&counterBits, &counter, 4);
  PutU32(b, 12, counterBits);
  PutU64(b, 16, entries.size());       // last issued entry number
  PutU64(b, 24, entries.size() * 2);   // add/delete actions
  bool win7 = version == 1;
  uint32_t number = 1;
  for (const auto& e : entries) {
    size_t fixed = win7 ? 114 : 130;
    size_t start = b.size();
    size_t pathBytes = e.Path.size() * 2;
    size_t trailer = (!win7 && !e.Path.empty()) ? 4 : 0;
    b.resize(start + fixed + pathBytes + trailer, '\0');
    fill.Fill(b, start + 0, 8);    // entry hash
    fill.Fill(b, start + 8, 64);   // volume and object ids (current and birth)
    const char host[] = "DESKTOP-LM4T2QX";
    std::memcpy(&b[start + 72], host, sizeof host - 1);
    PutU32(b, start + 88, number++);
    float fc = win7 ? e.FloatCount : 1.0f;
    uint32_t bits;
    std::memcpy(&bits, &fc, 4);
    PutU32(b, start + 96, bits);
    PutU64(b, start + 100, e.FileTime);
    PutU32(b, start + 108, (uint32_t)e.PinStatus);
    if (win7) {
      PutU16(b, start + 112, (uint16_t)e.Path.size());
    } else {
      PutU32(b, start + 112, 0xFFFFFFFFu);
      PutU32(b, start + 116, e.Count);
      PutU64(b, start + 120, 0);
      PutU16(b, start + 128, (uint16_t)e.Path.size());
    }
    for (size_t i = 0; i < e.Path.size(); ++i) PutU16(b, start + fixed + 2 * i, (uint16_t)e.Path[i]);
  }
  return b;
}

// A compound file with the given streams (name, bytes), as the shell writes jump lists: the
// destlist stream plus one numbered stream per entry.
inline bool WriteCompoundFile(const std::wstring& file, const std::vector<std::pair<std::wstring, std::string>>& streams) {
  IStorage* stg = nullptr;
  HRESULT hr = StgCreateStorageEx(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGFMT_STORAGE, 0,
                                  nullptr, nullptr, IID_IStorage, reinterpret_cast<void**>(&stg));
  if (FAILED(hr) || !stg) return false;
  bool ok = true;
  for (const auto& [name, bytes] : streams) {
    IStream* s = nullptr;
    if (FAILED(stg->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s)) || !s) {
      ok = false;
      break;
    }
    ULONG written = 0;
    ok = SUCCEEDED(s->Write(bytes.data(), (ULONG)bytes.size(), &written)) && written == bytes.size();
    s->Release();
    if (!ok) break;
  }
  if (ok) ok = SUCCEEDED(stg->Commit(STGC_DEFAULT));
  stg->Release();
  return ok;
}

inline bool WriteJumpListFile(const std::wstring& file, const std::string& destList) {
  std::vector<std::pair<std::wstring, std::string>> streams;
  streams.push_back({L"DestList", destList});
  streams.push_back({L"1", std::string(76, '\0')});  // stand-in for the first entry's link data
  return WriteCompoundFile(file, streams);
}

// A shortcut to a path (which need not exist), saved through IShellLinkW.
inline bool WriteShortcut(const std::wstring& lnk, const std::wstring& target, const std::wstring& arguments = L"") {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  bool ok = true;
  if (!target.empty()) ok = SUCCEEDED(link->SetPath(target.c_str()));
  if (ok && !arguments.empty()) ok = SUCCEEDED(link->SetArguments(arguments.c_str()));
  IPersistFile* pf = nullptr;
  if (ok) ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)));
  if (ok) {
    ok = SUCCEEDED(pf->Save(lnk.c_str(), TRUE));
    pf->Release();
  }
  link->Release();
  return ok;
}

// A shortcut that holds only an item-id list (a shell object without a file-system path).
inline bool WriteItemListShortcut(const std::wstring& lnk, int csidl) {
  PIDLIST_ABSOLUTE pidl = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) return false;
  IShellLinkW* link = nullptr;
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link)));
  if (ok) ok = SUCCEEDED(link->SetIDList(pidl));
  IPersistFile* pf = nullptr;
  if (ok) ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)));
  if (ok) {
    ok = SUCCEEDED(pf->Save(lnk.c_str(), TRUE));
    pf->Release();
  }
  if (link) link->Release();
  CoTaskMemFree(pidl);
  return ok;
}

// UTC FILETIME of a calendar time.
inline uint64_t FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME st{year, month, 0, day, hour, minute, second, 0};
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

}  // namespace jlfix
