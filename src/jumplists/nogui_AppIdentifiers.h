#pragma once
// Application identifiers (AppIDs) of the automatic jump lists: the hash Windows computes over a
// program's normalised path, and the free helpers that turn registered command lines and packaged
// applications into program paths. The table itself (HashList) lives in TJumpList.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Each text field holds at most 255 UTF-16 units plus the terminator; an application whose path
// would not fit is left out, because a shortened path hashes to a different AppID.
inline constexpr size_t kHashListFieldSize = 256;

struct THashListEntry {
  uint64_t CRC64 = 0;
  bool DescriptionRead = false;
  wchar_t exePath[kHashListFieldSize] = {};
  wchar_t NormalizedPath[kHashListFieldSize] = {};
  wchar_t Description[kHashListFieldSize] = {};
};

// Copies text into a field; false (field unchanged) when it does not fit with its terminator.
bool SetHashListField(wchar_t (&field)[kHashListFieldSize], const std::wstring& text);
// Copies as much as fits (for descriptions, which are not hashed).
void SetHashListFieldTruncated(wchar_t (&field)[kHashListFieldSize], const std::wstring& text);

// Reflected CRC-64 (polynomial 0x92C64265D32139A4), start value all ones, no final inversion.
uint64_t CRC64_for_JumpLists(const void* buffer, size_t length);
// The hash of a normalised path (its UTF-16LE bytes, no terminator).
uint64_t AppIdHashOfPath(const std::wstring& normalizedPath);
// 16 upper-case hexadecimal digits.
std::wstring AppIdToText(uint64_t hash);
// Parses exactly 16 hexadecimal digits (any case); false otherwise.
bool AppIdFromText(const std::wstring& text, uint64_t& hash);
// A jump-list file name without ".automaticDestinations-ms", with a 15-digit AppID padded to 16.
std::wstring AppIdFromJumpListFileName(const std::wstring& fileName);

// The folders the normalisation replaces, in their order; an empty one changes nothing.
struct TKnownFolderPrefixes {
  std::wstring SystemFolder;
  std::wstring WindowsFolder;
  std::wstring CommonProgramFilesX86;  // %COMMONPROGRAMFILES(x86)%
  std::wstring CommonProgramFiles;     // %COMMONPROGRAMFILES%
  std::wstring ProgramFilesX86;        // %PROGRAMFILES(X86)%
  std::wstring ProgramW6432;           // %ProgramW6432%
  // AppContext's folders and this process's environment.
  static TKnownFolderPrefixes FromSystem();
};
std::wstring NormalizeAppPath(const std::wstring& uppedFullPath, const TKnownFolderPrefixes& folders);

// The name of an AppID from the table of well-known identifiers; false when it is not there.
bool FixedAppIdName(const std::wstring& appId, std::wstring& name);

// What Extract_ExePath needs to look a bare program name up.
struct TExePathContext {
  std::wstring SystemFolder;
  std::wstring WindowsFolder;
  bool IsWow64 = false;
  std::vector<std::wstring> PathList;
  // AppContext and the PATH list built once per process.
  static TExePathContext FromSystem();
};
std::wstring Extract_ExePath(const std::wstring& commandLine, const TExePathContext& ctx);
std::wstring Extract_ExePath(const std::wstring& commandLine);

// The folders of a PATH value, by the program's long-standing rule: ";;" collapsed, trimmed, each
// piece followed by ";" taken without a trailing backslash, stopping at an empty piece or when no
// more than 2 characters follow; the piece after the last ";" is not taken.
std::vector<std::wstring> BuildPathList(const std::wstring& pathValue);
// The list of this process's PATH, built on first use.
const std::vector<std::wstring>& ProcessPathList();

// Each component that is an 8.3 short name is replaced by the long name the file system reports;
// components that do not exist stay as they are.
std::wstring Expand_ShortPath(const std::wstring& path);

std::wstring ExpandEnvironmentText(const std::wstring& text);
std::wstring Load_IndirectString(const std::wstring& text);
std::wstring Get_VersionString(const std::wstring& file, const std::wstring& key);
// The attribute Executable of Package/Applications/Application of an AppxManifest.xml (XmlLite,
// loaded at run time); empty when the file or the element is missing or does not parse.
std::wstring ReadManifestExecutable(const std::wstring& manifestFile);
