#pragma once
// The program's one file module: existence and listing helpers, whole-file reads with a size cap,
// text files with or without a byte-order mark, and whole-file replacement that never leaves a
// torn file. Paths longer than MAX_PATH are accepted everywhere (str::LongPath).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- exists and lists ----
bool FileExistsW(const std::wstring& path);       // a file, not a folder
bool DirectoryExistsW(const std::wstring& path);
int64_t FileSizeOf(const std::wstring& path);     // -1 when missing or a folder
// An existing file that cannot be opened for reading and writing without sharing (a running
// program holds it). A missing file is not locked.
bool IsFileLocked(const std::wstring& fileName);
// Creates the folder and any missing parents; true when it exists afterwards.
bool ForceFolders(const std::wstring& path);
// Appends the names of all sub-folders not starting with "." (pumps GUI messages per entry).
void ListSubFolders(const std::wstring& folder, std::vector<std::wstring>& list);
// Names of the files (folders left out) in `folder` that match the wildcard `pattern`.
std::vector<std::wstring> ListFiles(const std::wstring& folder, const std::wstring& pattern = L"*");

// ---- whole files ----
// The cap a caller uses when it has no better one: far above any text or settings file the
// program reads, low enough that a wrong file cannot exhaust a 32-bit process.
inline constexpr uint64_t kMaxWholeFileBytes = 64ull << 20;
// Reads the whole file (others may keep reading, writing or deleting it meanwhile). False, with
// `bytes` untouched, when the file cannot be opened or read or is larger than `maxBytes`.
bool ReadWholeFile(const std::wstring& path, std::string& bytes, uint64_t maxBytes = kMaxWholeFileBytes);

// Writes `bytes` to a temporary file beside `path` (`path` + ".lmtmp"), flushes it to disk and
// only then puts it in place of `path`, so a crash, a full disk or a locked target leaves either
// the old or the new content and no temporary file. The temporary file's creation is retried
// (4 attempts, 50 ms apart) because scanners often hold a just-closed file for a moment. With
// keepAttributes an existing target keeps its attributes and security (system files); otherwise
// the new file has none (a read-only target is replaced as well).
bool ReplaceFileAtomically(const std::wstring& path, std::string_view bytes, bool keepAttributes = false);
std::wstring TemporaryReplacementPath(const std::wstring& path);

// ---- text ----
// How a text file was stored.
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };
// What bytes without a byte-order mark are taken for: the ANSI code page, or UTF-8 when they
// are valid UTF-8 (the ANSI code page otherwise).
enum class TNoBomText { Ansi, Utf8OrAnsi };

// Decodes a whole file's bytes: byte-order mark first (UTF-16 LE/BE, UTF-8), otherwise as
// `noBom` says. A trailing odd byte of UTF-16 is dropped.
std::wstring DecodeText(std::string_view bytes, TTextEncoding* encoding = nullptr,
                        TNoBomText noBom = TNoBomText::Ansi);
// CR, LF or CR LF end a line; a final line end adds no empty line.
std::vector<std::wstring> SplitTextLines(std::wstring_view text);
std::vector<std::wstring> DecodeTextLines(std::string_view bytes, TTextEncoding* encoding = nullptr,
                                          TNoBomText noBom = TNoBomText::Ansi);
// Every line followed by CR LF, with the encoding's byte-order mark (none for ANSI).
std::string EncodeTextLines(const std::vector<std::wstring>& lines, TTextEncoding encoding);
bool ReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines, TTextEncoding* encoding = nullptr,
                       TNoBomText noBom = TNoBomText::Ansi, uint64_t maxBytes = kMaxWholeFileBytes);
// Encodes and replaces the file atomically (ReplaceFileAtomically).
bool WriteTextFileLines(const std::wstring& path, const std::vector<std::wstring>& lines, TTextEncoding encoding);
