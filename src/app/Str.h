#pragma once
// The program's one string and path module. Internally every text is UTF-16 (std::wstring);
// conversions happen only at the boundaries (files, SQLite, console output).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace str {

std::wstring Utf8ToWide(std::string_view s);          // invalid sequences become U+FFFD
std::string WideToUtf8(std::wstring_view s);          // unpaired surrogates become U+FFFD
std::wstring AnsiToWide(std::string_view s, unsigned codePage = 0 /* CP_ACP */);
std::string WideToAnsi(std::wstring_view s, unsigned codePage = 0 /* CP_ACP */);

std::wstring Upper(std::wstring_view s);              // locale-independent (LCMapStringEx invariant)
std::wstring Lower(std::wstring_view s);
bool SameText(std::wstring_view a, std::wstring_view b);   // case-insensitive equality
bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view s, std::wstring_view suffix);
bool ContainsNoCase(std::wstring_view s, std::wstring_view part);
std::wstring Trim(std::wstring_view s);               // blanks and control characters at both ends
std::vector<std::wstring> Split(std::wstring_view s, wchar_t sep);
std::wstring ReplaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to);
std::wstring ReplaceAllNoCase(std::wstring_view s, std::wstring_view from, std::wstring_view to);
// Percent-encoding of the UTF-8 text for a query value or path segment: unreserved characters
// (letters, digits, "-._~") stay, every other byte becomes %XX.
std::wstring PercentEncode(std::wstring_view value);

// Decimal conversions. ToInt/ToInt64 accept an optional sign and digits with surrounding blanks;
// anything else (or overflow) yields false and leaves `out` untouched.
bool TryToInt(std::wstring_view s, int32_t& out);
bool TryToInt64(std::wstring_view s, int64_t& out);
std::wstring IntToStr(int64_t v);
std::wstring UIntToStr(uint64_t v);

// The program's one size text: 0 → "0" + zeroSuffix; below 10240 → the number + bytesSuffix;
// below 10485760 → whole KB + " KB"; else whole MB + " MB" (rounded half to even). The suffixes
// carry their own blank (" Bytes"), so a list that shows bare numbers passes empty ones.
std::wstring ByteSizeText(int64_t bytes, std::wstring_view zeroSuffix, std::wstring_view bytesSuffix);

// Paths (backslash separated).
std::wstring IncludeTrailingBackslash(std::wstring_view p);
std::wstring ExcludeTrailingBackslash(std::wstring_view p);
std::wstring PathJoin(std::wstring_view a, std::wstring_view b);   // exactly one '\' between
std::wstring ExtractFileName(std::wstring_view p);                  // after the last '\' or '/'
std::wstring ExtractFileDir(std::wstring_view p);                   // before the last '\' (no trailing)
std::wstring ExtractFileExt(std::wstring_view p);                   // ".ext" or empty
// True when `path` lies strictly inside `folder` (after normalising separators and case;
// "..", "." components are resolved lexically first).
bool IsPathBelow(std::wstring_view path, std::wstring_view folder);
std::wstring NormalizePathLexically(std::wstring_view p);
// "\\?\" form for paths longer than MAX_PATH ("\\?\UNC\" for network paths); unchanged otherwise.
std::wstring LongPath(std::wstring_view p);

// JSON string literal (with quotes) of a UTF-16 text, output as UTF-8.
std::string JsonString(std::wstring_view s);

}  // namespace str
