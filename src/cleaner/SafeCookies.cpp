#include "cleaner/SafeCookies.h"

#include <windows.h>

#include <algorithm>

#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/Str.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/nogui_IC2.h"

// ---- host rules -------------------------------------------------------------------------------
std::wstring TInternetCleaner2::Get_Final_Cookie(TBrowserType /*Browser*/, TObjectType /*ObjectType*/,
                                                 const std::wstring& CookieHostServer) {
  std::wstring s = CookieHostServer;
  if (s.find(L":\\") == std::wstring::npos) return s;  // a host name, not a folder path
  std::wstring u = str::Upper(s);
  for (const wchar_t* scheme : {L"HTTPS_", L"HTTP_"}) {
    size_t k = u.find(scheme);
    if (k == std::wstring::npos) continue;
    s = s.substr(k + wcslen(scheme));
    size_t e = s.find(L"_0.");
    if (e != std::wstring::npos) s.resize(e);
    return s;
  }
  // Firefox storage folders: scheme+++host; a "+++" at the very end does not count.
  size_t k = s.rfind(L"+++");
  while (k != std::wstring::npos && k + 3 >= s.size()) k = k == 0 ? std::wstring::npos : s.rfind(L"+++", k - 1);
  if (k != std::wstring::npos) {
    s = s.substr(k + 3);
    size_t b = s.find(L'\\');
    if (b != std::wstring::npos) s.resize(b);
  }
  return s;
}

bool TInternetCleaner2::is_TrustedCookie(const std::wstring& CookieHostServer) const {
  if (LIST_COOKIES_TRUST.empty()) return false;
  std::wstring s = str::Upper(str::Trim(CookieHostServer));
  if (!s.empty() && s.front() == L'.') s.erase(0, 1);
  if (!s.empty() && s.back() == L'/') s.pop_back();
  if (s.rfind(L"WWW.", 0) == 0) s.erase(0, 4);
  if (std::binary_search(LIST_COOKIES_TRUST.begin(), LIST_COOKIES_TRUST.end(), s)) return true;
  for (const auto& entry : LIST_COOKIES_TRUST)
    if (WildcardMatch(s, entry)) return true;
  return false;
}

void TInternetCleaner2::Add_to_TrustedCookies(const std::vector<std::wstring>& strings) {
  for (const auto& e : strings) {
    std::wstring u = str::Upper(e);
    LIST_COOKIES_TRUST.insert(std::upper_bound(LIST_COOKIES_TRUST.begin(), LIST_COOKIES_TRUST.end(), u), u);
  }
}

void TInternetCleaner2::Uncheck_Safe_Cookies_inTree() {
  if (!fTree) return;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    TCleanerNode* d = Data(n);
    if (!d || d->IsGroup || d->ObjectType != bo_Cookie || !fTree->IsChecked(n)) continue;
    std::wstring s = d->Location;
    size_t at = s.find(L'@');
    if (at != std::wstring::npos) s.erase(0, at + 1);
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    if (!is_TrustedCookie(s)) continue;
    n->CheckState = TCheckState::csUncheckedNormal;
    if (n->Parent && n->Parent != fTree->RootNode() && n->Parent->CheckType != TCheckType::ctNone)
      n->Parent->CheckState = TCheckState::csMixedNormal;
  }
  fTree->Invalidate();
}

// ---- the list file ----------------------------------------------------------------------------
namespace safecookies {

std::wstring DefaultListFile() { return AppContext().ProgramFolder + L"\\data\\SafeCookies.txt"; }

static bool IsValidUtf8(const std::string& s) {
  return s.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), (int)s.size(), nullptr, 0) > 0;
}

bool ReadLines(const std::wstring& file, std::vector<std::wstring>& lines) {
  lines.clear();
  UniqueKernelHandle h(CreateFileW(str::LongPath(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  LARGE_INTEGER size{};
  // A safe list is a few kilobytes; anything beyond 64 MiB is not one.
  if (!GetFileSizeEx(h.get(), &size) || size.QuadPart > (64LL << 20)) return false;
  std::string bytes((size_t)size.QuadPart, '\0');
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(h.get(), bytes.data(), (DWORD)bytes.size(), &got, nullptr)) return false;
  bytes.resize(got);
  std::wstring text;
  if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
    text.assign((const wchar_t*)(bytes.data() + 2), (bytes.size() - 2) / 2);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = str::Utf8ToWide(std::string_view(bytes).substr(3));
  } else if (IsValidUtf8(bytes)) {
    text = str::Utf8ToWide(bytes);
  } else {
    text = str::AnsiToWide(bytes);
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t e = text.find(L'\n', start);
    std::wstring line = text.substr(start, e == std::wstring::npos ? std::wstring::npos : e - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(std::move(line));
    if (e == std::wstring::npos) break;
    start = e + 1;
  }
  return true;
}

bool WriteLines(const std::wstring& file, const std::vector<std::wstring>& lines) {
  std::wstring lp = str::LongPath(file);
  SetFileAttributesW(lp.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(lp.c_str());
  std::string out = "\xEF\xBB\xBF";
  for (const auto& l : lines) out += str::WideToUtf8(l) + "\r\n";
  UniqueKernelHandle h(CreateFileW(lp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD written = 0;
  return WriteFile(h.get(), out.data(), (DWORD)out.size(), &written, nullptr) && written == out.size();
}

void SortList(std::vector<std::wstring>& list) {
  std::stable_sort(list.begin(), list.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), (int)a.size(), b.c_str(), (int)b.size()) ==
           CSTR_LESS_THAN;
  });
}

static void EnsureDataFolder() {
  CreateDirectoryW((AppContext().ProgramFolder + L"\\data").c_str(), nullptr);
}

void LoadStoredList(std::vector<std::wstring>& list) {
  list.clear();
  EnsureDataFolder();
  if (FileExistsW(DefaultListFile())) ReadLines(DefaultListFile(), list);
  SortList(list);
}

bool SaveStoredList(const std::vector<std::wstring>& list) {
  EnsureDataFolder();
  return WriteLines(DefaultListFile(), list);
}

int ImportList(const std::wstring& file, std::vector<std::wstring>& list) {
  std::vector<std::wstring> lines;
  if (!ReadLines(file, lines)) return -1;
  std::vector<std::wstring> before;
  for (auto& e : list) before.push_back(str::Upper(e));
  std::sort(before.begin(), before.end());
  int appended = 0;
  for (auto& l : lines) {
    if (std::binary_search(before.begin(), before.end(), str::Upper(l))) continue;
    list.push_back(l);
    ++appended;
  }
  return appended;
}

bool ExportList(const std::wstring& file, const std::vector<std::wstring>& list) {
  std::wstring name = str::Trim(file);
  if (name.empty()) return false;
  return WriteLines(name, list);
}

}  // namespace safecookies
