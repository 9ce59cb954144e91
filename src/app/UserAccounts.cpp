/*
 * Keeps a process-wide account list and users folder behind one mutex. The list is built from the
 * users folder's sub-folders, either on the first UserAccounts call or directly through
 * BuildUserAccountsFrom, and the folder can be replaced for tests. App-data paths of a named
 * account are built from the users folder, while those of the running user come from the shell.
 */
#include "app/UserAccounts.h"

#include <windows.h>
#include <shlobj.h>

#include <mutex>

#include "app/Files.h"
#include "app/Str.h"

namespace {
std::mutex g_accountsMutex;
std::vector<std::wstring> g_accounts;
bool g_accountsBuilt = false;
std::wstring g_usersFolder = L"C:\\Users\\";
}  // namespace

std::wstring UsersFolder() {
  std::lock_guard<std::mutex> lock(g_accountsMutex);
  return g_usersFolder;
}

void SetUsersFolderForTests(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_accountsMutex);
  g_usersFolder = str::IncludeTrailingBackslash(folder);
}

void BuildUserAccountsFrom(const std::wstring& usersFolder) {
  std::vector<std::wstring> names, kept;
  ListSubFolders(str::IncludeTrailingBackslash(usersFolder), names);
  for (auto& n : names) {
    std::wstring u = str::Upper(n);
    // Compares the uppercased name, so "Public" and "public" are both dropped.
    if (u == L"DEFAULT" || u == L"DEFAULT USER" || u == L"PUBLIC" || u == L"ALL USERS") continue;
    kept.push_back(n);
  }
  std::lock_guard<std::mutex> lock(g_accountsMutex);
  g_accounts = std::move(kept);
  g_accountsBuilt = true;
}

const std::vector<std::wstring>& UserAccounts() {
  bool built;
  {
    std::lock_guard<std::mutex> lock(g_accountsMutex);
    built = g_accountsBuilt;
  }
  // Builds outside the lock; BuildUserAccountsFrom takes the lock only to store its result.
  if (!built) BuildUserAccountsFrom(UsersFolder());
  return g_accounts;
}

// Gives the folder with a trailing backslash, or an empty string when the shell returns no
// location or no path. OleUninitialize runs only when OleInitialize reported success.
static std::wstring ShellFolder(int csidl) {
  // The shell folders are asked with COM initialised; our own initialisation is undone after.
  HRESULT hr = OleInitialize(nullptr);
  std::wstring result;
  LPITEMIDLIST pidl = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) && pidl) {
    wchar_t buf[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(pidl, buf) && buf[0]) result = str::IncludeTrailingBackslash(buf);
    CoTaskMemFree(pidl);
  }
  if (SUCCEEDED(hr)) OleUninitialize();
  return result;
}

std::wstring GetRoamingAppDataPath(const std::wstring& userName) {
  if (userName.empty()) return ShellFolder(CSIDL_APPDATA);
  return UsersFolder() + userName + L"\\AppData\\Roaming\\";
}

std::wstring GetLocalAppDataPath(const std::wstring& userName) {
  if (userName.empty()) return ShellFolder(CSIDL_LOCAL_APPDATA);
  return UsersFolder() + userName + L"\\AppData\\Local\\";
}
