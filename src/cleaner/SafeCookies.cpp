/*
 * Turns cookie hosts and site-data folder paths into host names, decides whether a host is on the
 * safe list, unchecks safe cookie rows in the result tree, and reads, writes, sorts, imports and
 * exports the safe-list file. Get_Final_Cookie supplies the host that is_TrustedCookie tests.
 * Add_to_TrustedCookies keeps LIST_COOKIES_TRUST in ascending order, so is_TrustedCookie can try a
 * binary search before it normalises each entry in turn.
 */
#include "cleaner/SafeCookies.h"

#include <windows.h>

#include <algorithm>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Str.h"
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
  // Example: in "C:\p\storage\default\https+++example.com\" the last "+++" is not at the end, so
  // the host is the text after it up to the next backslash, "example.com". A path with ":\" but
  // with neither a scheme nor "+++" is returned whole.
  if (k != std::wstring::npos) {
    s = s.substr(k + 3);
    size_t b = s.find(L'\\');
    if (b != std::wstring::npos) s.resize(b);
  }
  return s;
}

// Hosts and entries are compared in one form: trimmed, upper-cased, without one leading "." and
// one trailing "/", and without a leading "WWW." (an entry keeps it when nothing but wildcards
// and dots would be left, so that "www.*" does not turn into "every host").
static std::wstring SafeHostKey(const std::wstring& text, bool isEntry) {
  std::wstring s = str::Upper(str::Trim(text));
  if (!s.empty() && s.front() == L'.') s.erase(0, 1);
  if (!s.empty() && s.back() == L'/') s.pop_back();
  if (s.rfind(L"WWW.", 0) == 0) {
    const bool onlyWildcards = s.find_first_not_of(L"*?.", 4) == std::wstring::npos;
    if (!isEntry || !onlyWildcards) s.erase(0, 4);
  }
  return s;
}

bool TInternetCleaner2::is_TrustedCookie(const std::wstring& CookieHostServer) const {
  if (LIST_COOKIES_TRUST.empty()) return false;
  const std::wstring s = SafeHostKey(CookieHostServer, false);
  // The fast path hits only when a stored entry already equals the host's key, because stored
  // entries are upper-cased but not otherwise normalised. binary_search relies on the ascending
  // order that Add_to_TrustedCookies keeps.
  if (std::binary_search(LIST_COOKIES_TRUST.begin(), LIST_COOKIES_TRUST.end(), s)) return true;
  // The user's entries as typed: "www.example.com" keeps example.com as "example.com" does.
  for (const auto& entry : LIST_COOKIES_TRUST) {
    const std::wstring e = SafeHostKey(entry, true);
    if (e == s || WildcardMatch(s, e)) return true;
  }
  return false;
}

void TInternetCleaner2::Add_to_TrustedCookies(const std::vector<std::wstring>& strings) {
  for (const auto& e : strings) {
    std::wstring u = str::Upper(e);
    // Inserting at upper_bound keeps the list ascending under plain wstring ordering, which is the
    // order binary_search needs. A duplicate is kept and placed after its equals.
    LIST_COOKIES_TRUST.insert(std::upper_bound(LIST_COOKIES_TRUST.begin(), LIST_COOKIES_TRUST.end(), u), u);
  }
}

void TInternetCleaner2::Uncheck_Safe_Cookies_inTree() {
  if (!fTree) return;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    TCleanerNode* d = Data(n);
    // Only checked cookie rows are tested; group headers and other kinds are skipped.
    if (!d || d->IsGroup || d->ObjectType != bo_Cookie || !fTree->IsChecked(n)) continue;
    std::wstring s = d->Location;
    size_t at = s.find(L'@');
    // The text up to and including the first '@' is dropped, and so is one trailing backslash,
    // before the host is tested.
    if (at != std::wstring::npos) s.erase(0, at + 1);
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    if (!is_TrustedCookie(s)) continue;
    // Check states are written directly, so the parent is marked mixed here by hand, unless it is
    // the root or has no check box. The Invalidate below repaints every change at once.
    n->CheckState = TCheckState::csUncheckedNormal;
    if (n->Parent && n->Parent != fTree->RootNode() && n->Parent->CheckType != TCheckType::ctNone)
      n->Parent->CheckState = TCheckState::csMixedNormal;
  }
  fTree->Invalidate();
}

// ---- the list file ----------------------------------------------------------------------------
namespace safecookies {

std::wstring DefaultListFile() { return AppContext().ProgramFolder + L"\\data\\SafeCookies.txt"; }

bool ReadLines(const std::wstring& file, std::vector<std::wstring>& lines) {
  // The list is cleared here, so old lines never survive a read.
  lines.clear();
  return ReadTextFileLines(file, lines, nullptr, TNoBomText::Utf8OrAnsi);
}

bool WriteLines(const std::wstring& file, const std::vector<std::wstring>& lines) {
  return WriteTextFileLines(file, lines, TTextEncoding::Utf8);
}

void SortList(std::vector<std::wstring>& list) {
  // stable_sort keeps entries that are equal apart from case in their input order. CompareStringW
  // with the user locale and NORM_IGNORECASE gives the order.
  std::stable_sort(list.begin(), list.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), (int)a.size(), b.c_str(), (int)b.size()) ==
           CSTR_LESS_THAN;
  });
}

static void EnsureDataFolder() {
  // The result is ignored; a folder that already exists only makes the call fail.
  CreateDirectoryW((AppContext().ProgramFolder + L"\\data").c_str(), nullptr);
}

void LoadStoredList(std::vector<std::wstring>& list) {
  list.clear();
  EnsureDataFolder();
  // The read's result is ignored. ReadLines has cleared the list, so an unreadable file leaves it
  // empty.
  if (FileExistsW(DefaultListFile())) ReadLines(DefaultListFile(), list);
  SortList(list);
}

bool SaveStoredList(const std::vector<std::wstring>& list) {
  EnsureDataFolder();
  return WriteLines(DefaultListFile(), list);
}

int ImportList(const std::wstring& file, std::vector<std::wstring>& list) {
  std::vector<std::wstring> lines;
  // If the file cannot be read, the list is left untouched and -1 is returned.
  if (!ReadLines(file, lines)) return -1;
  // Known: what the list held before and what this import appended (letter case ignored).
  std::vector<std::wstring> known;
  for (auto& e : list) known.push_back(str::Upper(str::Trim(e)));
  std::sort(known.begin(), known.end());
  int appended = 0;
  for (auto& l : lines) {
    const std::wstring key = str::Upper(str::Trim(l));
    if (key.empty()) continue;  // blank lines protect nothing
    auto at = std::lower_bound(known.begin(), known.end(), key);
    if (at != known.end() && *at == key) continue;
    // The new key goes into known at its sorted place, so later lines that repeat it are skipped
    // too. Example: with list {"a.com"} and lines "A.COM", " b.com ", "B.COM" and "", only " b.com
    // " is appended, untrimmed, and 1 is returned.
    known.insert(at, key);
    list.push_back(l);
    ++appended;
  }
  return appended;
}

bool ExportList(const std::wstring& file, const std::vector<std::wstring>& list) {
  // The name is trimmed first; an empty or blank name returns false without writing anything.
  std::wstring name = str::Trim(file);
  if (name.empty()) return false;
  return WriteLines(name, list);
}

}  // namespace safecookies
