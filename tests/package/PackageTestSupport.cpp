/*
 * Helpers for the package tests: paths from the test environment, version and icon-group data read
 * from executables, recursive file listings, shortcut targets, the 32-bit-view uninstall registry
 * entry, and the visible windows and control texts of running processes. ProcessTree starts a
 * command suspended inside a job object that kills its members when closed. Everything the command
 * starts can therefore be waited for, listed and ended with it. Before Start, WaitAllExit finds no
 * active process and returns at once, and exitCode gives STILL_ACTIVE. SettingsKeySnapshot copies
 * the product's settings key to a per-process key on construction, and on destruction deletes the
 * settings key and restores the copy if the key had existed.
 */
#include "PackageTestSupport.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <memory>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/Registry.h"
#include "app/Str.h"

namespace package_test {

namespace {

// Every access adds KEY_WOW64_32KEY, so this key is read and deleted in the 32-bit registry view.
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta Lumentra";

// Empty when the variable is unset or empty, and when its value doesn't fit the 4096-character
// buffer. In that last case GetEnvironmentVariableW returns the needed size, which is 4096 or
// more.
std::wstring Env(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  if (n == 0 || n >= 4096) return {};
  return std::wstring(buf, n);
}

// ctest passes Unix paths; Wine maps them through the Z: drive.
std::wstring EnvPath(const wchar_t* name) {
  std::wstring v = Env(name);
  // e.g. "/tmp/pkg" becomes "Z:\tmp\pkg". Windows paths and empty values pass through unchanged.
  if (!v.empty() && v[0] == L'/') v = L"Z:" + str::ReplaceAll(v, L"/", L"\\");
  return v;
}

// Fills out with paths relative to root, such as "sub\file.txt", each mapped to its size.
// Directories get no entry of their own, so empty folders don't show. A missing or unreadable
// directory adds nothing.
void ListInto(const std::wstring& root, const std::wstring& rel, std::map<std::wstring, uint64_t>& out) {
  WIN32_FIND_DATAW fd;
  std::wstring dir = rel.empty() ? root : root + L"\\" + rel;
  UniqueFindHandle h(FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (!h) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring sub = rel.empty() ? name : rel + L"\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListInto(root, sub, out);
    } else {
      // The 64-bit size is joined from its two 32-bit halves.
      out[sub] = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    }
  } while (FindNextFileW(h.get(), &fd));
}

UniqueRegKey OpenUninstallKey(REGSAM access) {
  HKEY k = nullptr;
  // Returns an empty handle when the key is missing or can't be opened with this access;
  // UninstallEntryExists reads that as no entry.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, access | KEY_WOW64_32KEY, &k) != ERROR_SUCCESS) return {};
  return UniqueRegKey(k);
}

// Loads a file only as data and image resources, so none of its code runs. The resource readers
// below work on this module, which is freed with the object.
struct ResourceFile {
  explicit ResourceFile(const std::wstring& path)
      : module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  UniqueLibrary module;
};

// EnumResourceNamesW callback: stores the first name and returns FALSE to stop, so IconGroup reads
// only the first icon group.
BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto* out = reinterpret_cast<std::wstring*>(param);
  // Integer IDs are kept as "#n", the form FindResource takes as a string.
  *out = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name)) : std::wstring(name);
  return FALSE;
}

}  // namespace

std::wstring PackageDir() { return EnvPath(L"LUMENTRA_PACKAGE"); }
std::wstring StageDir() { return EnvPath(L"LUMENTRA_PACKAGE_STAGE"); }
std::wstring ProjectVersion() { return Env(L"LUMENTRA_VERSION"); }

// Takes the first "*-setup.exe" in the package folder, in whatever order FindFirstFileW gives.
// Returns empty when there is none.
std::wstring SetupExe() {
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(FindFirstFileW((PackageDir() + L"\\*-setup.exe").c_str(), &fd));
  if (!h) return {};
  return PackageDir() + L"\\" + fd.cFileName;
}

// Sets found and the fixed file and product numbers and type. It then reads seven standard strings
// from the block of the first translation pair. found stays false without a version resource.
// strings stays empty without a translation table.
VersionInfo ReadVersionInfo(const std::wstring& path) {
  VersionInfo v;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (!size) return v;
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return v;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) || len < sizeof *fixed) return v;
  v.found = true;
  v.fileMS = fixed->dwFileVersionMS;
  v.fileLS = fixed->dwFileVersionLS;
  v.productMS = fixed->dwProductVersionMS;
  v.productLS = fixed->dwProductVersionLS;
  v.fileType = fixed->dwFileType;
  struct Translation {
    WORD language, codePage;
  }* tr = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr), &len) ||
      len < sizeof *tr)
    return v;
  wchar_t block[64];
  // Language and code page become eight lowercase hex digits: language 0x0409 and code page 0x04b0
  // give "\StringFileInfo\040904b0\".
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", tr->language, tr->codePage);
  for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"OriginalFilename",
                              L"ProductName", L"ProductVersion"}) {
    wchar_t* text = nullptr;
    if (VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(), reinterpret_cast<void**>(&text), &len) &&
        text)
      v.strings[name] = std::wstring(text, wcsnlen(text, len));
  }
  return v;
}

// Returns each entry's width and bit count from the first icon-group resource. Returns an empty
// list when the file, the group or its data can't be read, or when the count doesn't fit.
std::vector<IconEntry> IconGroup(const std::wstring& path) {
  std::vector<IconEntry> out;
  ResourceFile f(path);
  if (!f.module) return out;
  std::wstring name;
  EnumResourceNamesW(f.module.get(), RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&name));
  if (name.empty()) return out;
  HRSRC res = FindResourceW(f.module.get(), name.c_str(), RT_GROUP_ICON);
  if (!res) return out;
  DWORD size = SizeofResource(f.module.get(), res);
  const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(f.module.get(), res)));
  // GRPICONDIR: reserved, type, count (3 WORDs), then 14-byte entries: width, height, colours,
  // reserved (BYTEs), planes, bit count (WORDs), bytes in the image (DWORD), image id (WORD).
  if (!p || size < 6) return out;
  // The entry count is the little-endian WORD at bytes 4..5.
  unsigned count = p[4] | (p[5] << 8);
  // Rejects a count whose entries wouldn't fit the resource: a 76-byte resource holds (76 - 6) /
  // 14 = 5 entries, so a count of 6 returns nothing.
  if (count > (size - 6) / 14) return out;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 14 * i;
    // A width byte of 0 stands for 256 pixels. The second value is the bit count at entry bytes
    // 6..7.
    out.push_back({e[0] == 0 ? 256 : e[0], e[6] | (e[7] << 8)});
  }
  return out;
}

std::string ManifestText(const std::wstring& path) {
  ResourceFile f(path);
  if (!f.module) return {};
  // Reads the manifest with resource ID 1. Its bytes are returned with the length from
  // SizeofResource, since the resource need not end in a zero.
  HRSRC res = FindResourceW(f.module.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
  if (!res) return {};
  const char* p = static_cast<const char*>(LockResource(LoadResource(f.module.get(), res)));
  return p ? std::string(p, SizeofResource(f.module.get(), res)) : std::string();
}

std::map<std::wstring, uint64_t> ListFiles(const std::wstring& root) {
  std::map<std::wstring, uint64_t> out;
  ListInto(root, L"", out);
  return out;
}

// False for a missing path and for a plain file.
bool DirExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Works depth-first. Files get FILE_ATTRIBUTE_NORMAL first, since read-only files can't be deleted
// otherwise. Subfolders are removed recursively, then the folder itself. Every failure is ignored,
// so a leftover file only keeps its own folders in place.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  if (UniqueFindHandle h{FindFirstFileW((path + L"\\*").c_str(), &fd)}) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring sub = path + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(sub);
      } else {
        SetFileAttributesW(sub.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(sub.c_str());
      }
    } while (FindNextFileW(h.get(), &fd));
  }
  RemoveDirectoryW(path.c_str());
}

// Returns an empty string on failure. The returned buffer is freed whether or not the call
// succeeded, and freeing null does nothing.
std::wstring KnownFolder(const GUID& id) {
  PWSTR p = nullptr;
  std::wstring out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &p))) out = p;
  CoTaskMemFree(p);
  return out;
}

// Loads the .lnk through the shell link COM object inside a ComScope. Returns the target as stored
// (SLGP_RAWPATH, environment variables not expanded), or empty at any failing step.
std::wstring ShortcutTarget(const std::wstring& lnk) {
  ComScope com;
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())))
    return {};
  ComPtr<IPersistFile> file;
  if (FAILED(link.As(file)) || FAILED(file->Load(lnk.c_str(), STGM_READ))) return {};
  wchar_t target[MAX_PATH * 2] = {};
  if (FAILED(link->GetPath(target, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) return {};
  return target;
}

bool UninstallEntryExists() { return static_cast<bool>(OpenUninstallKey(KEY_READ)); }

// The first query gets type and byte size. The buffer gets one extra character, so a value stored
// without a terminator still ends in one, and the string is then cut at its first zero. Values
// that aren't REG_SZ, REG_EXPAND_SZ included, read as empty.
std::wstring UninstallString(const wchar_t* name) {
  UniqueRegKey k = OpenUninstallKey(KEY_READ);
  if (!k) return {};
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  std::wstring s(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(s.size() * sizeof(wchar_t));
  if (RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(s.data()), &size) != ERROR_SUCCESS)
    return {};
  s.resize(wcsnlen(s.c_str(), s.size()));
  return s;
}

// Returns 0 for a missing key, a missing value or a value of another type, so 0 doesn't tell
// absence from a stored zero.
DWORD UninstallDword(const wchar_t* name) {
  UniqueRegKey k = OpenUninstallKey(KEY_READ);
  DWORD type = 0, value = 0, size = sizeof value;
  if (!k || RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return value;
}

// Deletes the key from the 32-bit view and ignores the result, so calling it with no entry present
// is harmless.
void DeleteUninstallEntry() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0); }

// The job kills every process in it when its last handle closes. If the job can't be created, job_
// stays null and Start returns false.
ProcessTree::ProcessTree() {
  job_ = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job_) SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

ProcessTree::~ProcessTree() {
  if (job_) {
    // Ends whatever is still in the job with exit code 1 before closing it, so a step that timed
    // out leaves nothing running.
    TerminateJobObject(job_, 1);
    CloseHandle(job_);
  }
  if (process_) CloseHandle(process_);
}

bool ProcessTree::Start(const std::wstring& commandLine) {
  if (!job_) return false;
  // Wine starts its desktop process on demand and keeps it for the prefix's life; started by a
  // process of the job it would be counted in the job and the tree would never end. Make sure it
  // runs before the job gets its first process.
  GetDesktopWindow();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  // The command line is copied into a writable, zero-terminated buffer, because CreateProcessW may
  // change it. The process starts suspended so it joins the job before running any code.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
    return false;
  // Into the job before it runs, so that whatever it starts is in the job too.
  bool ok = AssignProcessToJobObject(job_, pi.hProcess);
  // A process that can't join the job is killed, then still resumed and kept, so exitCode gives 1
  // and Start returns false.
  if (!ok) TerminateProcess(pi.hProcess, 1);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  return ok;
}

// Polls the job's accounting through WaitFor until no process in it is active. The result is true
// only when the whole tree has ended, not just the started process.
bool ProcessTree::WaitAllExit(DWORD timeoutMs) {
  return testing_support::WaitFor(
      [&] {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
        return QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) &&
               info.ActiveProcesses == 0;
      },
      timeoutMs);
}

// Gives the exit code of the started process only. It is STILL_ACTIVE while that process runs, or
// when Start created none.
DWORD ProcessTree::exitCode() const {
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_, &code);
  return code;
}

// Room for 64 ids: one in JOBOBJECT_BASIC_PROCESS_ID_LIST's own array plus 63 more, and the loop
// caps at 64. A failed query returns no ids.
std::vector<DWORD> ProcessTree::Pids() const {
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } ids{};
  ids.list.NumberOfAssignedProcesses = 64;
  std::vector<DWORD> out;
  if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) return out;
  for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < 64; ++i) out.push_back(DWORD(ids.list.ProcessIdList[i]));
  return out;
}

// Joins the names of the job's processes with ", " for failure messages, matching pids against a
// system-wide snapshot. Empty if the snapshot fails.
std::wstring ProcessTree::RunningNames() const {
  const std::vector<DWORD> pids = Pids();
  std::wstring names;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return names;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e)) {
    for (DWORD pid : pids)
      if (pid == e.th32ProcessID) names += (names.empty() ? L"" : L", ") + std::wstring(e.szExeFile);
  }
  CloseHandle(snap);
  return names;
}

namespace {

struct WindowSearch {
  DWORD pid;
  std::vector<HWND> found;
};

// EnumWindows callback that keeps the visible top-level windows owned by s->pid. It returns TRUE
// to go through every window.
BOOL CALLBACK CollectWindowOf(HWND w, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == s->pid && IsWindowVisible(w)) s->found.push_back(w);
  return TRUE;
}

struct TextSearch {
  const wchar_t* cls;
  std::wstring text;
};

// For each descendant whose class name matches by str::SameText, appends its text and a newline.
// Class names are read into 64 characters.
BOOL CALLBACK CollectText(HWND w, LPARAM param) {
  auto* c = reinterpret_cast<TextSearch*>(param);
  wchar_t cls[64];
  if (GetClassNameW(w, cls, 64) && str::SameText(cls, c->cls)) c->text += WindowText(w) + L"\n";
  return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOf(DWORD pid) {
  WindowSearch search{pid, {}};
  EnumWindows(CollectWindowOf, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Gets at most 1023 characters; empty when the window has no text or the call fails.
std::wstring WindowText(HWND w) {
  wchar_t buf[1024];
  int n = GetWindowTextW(w, buf, 1024);
  return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring ChildTexts(HWND parent, const wchar_t* className) {
  TextSearch search{className, {}};
  EnumChildWindows(parent, CollectText, reinterpret_cast<LPARAM>(&search));
  return search.text;
}

// If the settings key exists, copies its tree to a key named with this process's id, so each test
// process keeps its own snapshot. Both keys are opened with Reg_ViewFlag().
SettingsKeySnapshot::SettingsKeySnapshot() {
  HKEY src = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProductRegKey, 0, KEY_READ | Reg_ViewFlag(), &src) != ERROR_SUCCESS) return;
  UniqueRegKey source(src);
  existed_ = true;
  copy_ = L"SOFTWARE\\LumentraTests\\SettingsSnapshot" + std::to_wstring(GetCurrentProcessId());
  HKEY dst = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, copy_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | Reg_ViewFlag(), nullptr, &dst,
                      nullptr) == ERROR_SUCCESS) {
    UniqueRegKey target(dst);
    RegCopyTreeW(source.get(), nullptr, target.get());
  }
}

// Always deletes the settings key. Only if it existed at construction is it recreated from the
// copy, and the copy removed. A key created by a test where none existed before is simply gone
// afterwards.
SettingsKeySnapshot::~SettingsKeySnapshot() {
  Reg_DeleteKey(HKEY_LOCAL_MACHINE, kProductRegKey);
  if (!existed_) return;
  HKEY src = nullptr, dst = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, copy_.c_str(), 0, KEY_READ | Reg_ViewFlag(), &src) == ERROR_SUCCESS) {
    UniqueRegKey source(src);
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProductRegKey, 0, nullptr, 0, KEY_ALL_ACCESS | Reg_ViewFlag(), nullptr,
                        &dst, nullptr) == ERROR_SUCCESS) {
      UniqueRegKey target(dst);
      RegCopyTreeW(source.get(), nullptr, target.get());
    }
  }
  Reg_DeleteKey(HKEY_LOCAL_MACHINE, copy_);
}

}  // namespace package_test
