#pragma once
// File-system redirection switches, child processes, running processes, shell folders.
#include <windows.h>

#include <string>

bool DisableFsRedirection(PVOID& oldState);
bool EnableFsRedirection();
bool RevertFsRedirection(PVOID oldState);

// Disables WOW64 file-system redirection for the lifetime of a scope (no-op where it is absent).
class FsRedirectionOff {
 public:
  FsRedirectionOff() { active_ = DisableFsRedirection(old_); }
  ~FsRedirectionOff() { if (active_) RevertFsRedirection(old_); }
  FsRedirectionOff(const FsRedirectionOff&) = delete;
  FsRedirectionOff& operator=(const FsRedirectionOff&) = delete;

 private:
  PVOID old_ = nullptr;
  bool active_ = false;
};

// Starts the command line (normal priority, new console, given show state), waits without time
// limit and returns the exit code; -1 when it cannot be started.
int RunAndWait(const std::wstring& commandLine, const std::wstring& currentFolder, WORD showState);

// Path of a shell special folder (CSIDL_*), at most MAX_PATH characters; empty on failure.
std::wstring GetShellFolderPath(HWND owner, int folderId);

// Quotes one command-line argument the way CommandLineToArgvW reads it back.
std::wstring QuoteArgument(const std::wstring& arg);

// Running processes by executable name (case-insensitive), e.g. a browser that holds its files.
int CountProcessesByName(const std::wstring& exeName);
// Terminates every process with that executable name (never this one); returns how many ended.
int TerminateProcessesByName(const std::wstring& exeName);
