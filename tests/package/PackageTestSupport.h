#pragma once
// Helpers of the package tests: the built package's paths, version resources, the installed
// state (files, shortcuts, uninstall entry) and the windows of another process.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace package_test {

// From ctest: the package folder (build/package), the stripped copy of the program folder the
// installer was made from, and the project version ("1.0.10"). Windows paths.
std::wstring PackageDir();
std::wstring StageDir();
std::wstring ProjectVersion();
std::wstring SetupExe();  // the one *-setup.exe of PackageDir(), empty when there is none

// Version resource of a file: the fixed part and the strings of the first translation.
struct VersionInfo {
  bool found = false;
  DWORD fileMS = 0, fileLS = 0, productMS = 0, productLS = 0, fileType = 0;
  std::map<std::wstring, std::wstring> strings;  // CompanyName, ProductName, ...
};
VersionInfo ReadVersionInfo(const std::wstring& path);
// Pixel sizes (256 for the 0 entry) and bit depths of the first icon group of a file: the
// icon the shell shows for it.
struct IconEntry {
  int size;
  int bits;
};
std::vector<IconEntry> IconGroup(const std::wstring& path);
std::string ManifestText(const std::wstring& path);  // RT_MANIFEST 1, empty when missing

// Relative path (backslashes) → size, for every file below root.
std::map<std::wstring, uint64_t> ListFiles(const std::wstring& root);
bool DirExists(const std::wstring& path);
void RemoveTree(const std::wstring& path);

std::wstring KnownFolder(const GUID& id);
std::wstring ShortcutTarget(const std::wstring& lnk);  // empty when it cannot be read

// A value of the uninstall entry (32-bit registry view, where Windows keeps 32-bit programs).
bool UninstallEntryExists();
std::wstring UninstallString(const wchar_t* name);
DWORD UninstallDword(const wchar_t* name);
void DeleteUninstallEntry();

// A process and everything it starts, held in a job: the NSIS uninstaller hands its work to a
// copy of itself and ends at once, so waiting for the started process is not enough. Whatever
// still runs when the object goes is ended with the job.
class ProcessTree {
 public:
  ProcessTree();
  ~ProcessTree();
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;
  bool Start(const std::wstring& commandLine);
  // Waits until every process of the tree has ended; false after timeoutMs.
  bool WaitAllExit(DWORD timeoutMs);
  DWORD exitCode() const;  // of the started process, once it ended
  std::vector<DWORD> Pids() const;  // processes of the tree that run now
  std::wstring RunningNames() const;  // their exe names, for a failure message

 private:
  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
};

// Visible top-level windows of a process.
std::vector<HWND> WindowsOf(DWORD pid);
std::wstring WindowText(HWND w);
// Texts of the child controls of a class ("Static", "Button").
std::wstring ChildTexts(HWND parent, const wchar_t* className);

// Keeps the settings key (64-bit view) as it was: copied away on construction and put back on
// destruction, whatever the installer, the program or the uninstaller did to it meanwhile.
class SettingsKeySnapshot {
 public:
  SettingsKeySnapshot();
  ~SettingsKeySnapshot();
  SettingsKeySnapshot(const SettingsKeySnapshot&) = delete;
  SettingsKeySnapshot& operator=(const SettingsKeySnapshot&) = delete;

 private:
  bool existed_ = false;
  std::wstring copy_;
};

}  // namespace package_test
