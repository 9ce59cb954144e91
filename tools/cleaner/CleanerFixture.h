#pragma once
// Builds realistic browser profile trees for the internet cleaner's tests and benchmark: Firefox,
// Chrome and Edge data of one account below a users folder (AppData\Roaming, AppData\Local), with
// cache folders of many small files, cookie databases in the browsers' current schemas, site-data
// folders (IndexedDB, storage\default and storage\temporary, including extension and addons.
// folders that must never be listed), session files, crash reports and metrics files.
#include <cstdint>
#include <string>
#include <vector>

namespace cleaner_fixture {

struct TFixtureCookie {
  int64_t Key;  // Firefox: id; Chromium: creation_utc
  std::wstring Host, Name, Value;
};

struct TFixtureOptions {
  int CacheFiles = 24;              // files per large cache folder
  std::wstring MovedCacheParent;    // written into prefs.js (with doubled backslashes) when set
  bool Firefox = true, Chrome = true, Edge = true;
};

struct TAccountFixture {
  std::wstring Root;                 // <users>\<account>
  std::wstring Roaming, Local;       // ...\AppData\Roaming\ and ...\AppData\Local\ (trailing '\')
  std::wstring FireFoxProfileName;
  std::wstring FireFoxProfile;       // roaming profile folder (no trailing '\')
  std::wstring FireFoxLocalProfile;  // local profile folder (no trailing '\')
  std::wstring ChromeUserData, EdgeUserData;  // "...\User Data\" (trailing '\')
  std::vector<TFixtureCookie> FireFoxCookies, ChromiumCookies;
};

// The cookies every fixture account holds (hosts as the browsers store them).
std::vector<TFixtureCookie> DefaultFireFoxCookies();
std::vector<TFixtureCookie> DefaultChromiumCookies();

TAccountFixture BuildAccount(const std::wstring& usersRoot, const std::wstring& account, const TFixtureOptions& options);

// Helpers: a file of `size` bytes of varied content (parent folders created as needed).
bool MakeFile(const std::wstring& path, size_t size);
bool MakeFileText(const std::wstring& path, const std::string& content);
bool MakeFolders(const std::wstring& path);
bool MakeFireFoxCookies(const std::wstring& file, const std::vector<TFixtureCookie>& cookies);
bool MakeChromiumCookies(const std::wstring& file, const std::vector<TFixtureCookie>& cookies);

}  // namespace cleaner_fixture
