#pragma once
// Whole-file reads and crash-safe whole-file writes for the backup files and the hosts file.
#include <string>

namespace privacy_files {

bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// Creates the folder and any missing parents.
bool ForceFolders(const std::wstring& path);
// False when the file cannot be opened or read completely.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
// Writes `bytes` to a temporary file beside `path`, flushes it to disk and only then puts it in
// place of `path`, so a crash or a full disk leaves either the old or the new file, never a torn
// one. The first creation of the temporary file is retried (4 attempts, 50 ms apart) because
// scanners often hold a just-closed file for a moment. With keepAttributes the replaced file
// keeps its attributes and security (ReplaceFileW), which matters for system files.
bool WriteFileReplacing(const std::wstring& path, const std::string& bytes, bool keepAttributes = false);
long long FileSize(const std::wstring& path);  // -1 when missing

}  // namespace privacy_files
