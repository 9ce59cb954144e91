/*
 * Converts text between UTF-16 and byte encodings with the Win32 conversion calls. On top of those
 * conversions and of Upper it builds case-insensitive comparisons, splitting, replacing, number
 * parsing, size texts, lexical path handling and JSON quoting. No function keeps state between
 * calls. Case-insensitive searches uppercase both texts and search the copies, while equality uses
 * an ordinal compare. The path functions work on the text alone and never touch the file system.
 */
#include "app/Str.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace str {

// Works in two passes: the first call with a null buffer returns the UTF-16 length, and the second
// fills a string of exactly that size. A failed size query (n <= 0) gives an empty string, just as
// empty input does.
std::wstring Utf8ToWide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring AnsiToWide(std::string_view s, unsigned codePage) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, s.data(), (int)s.size(), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(n, L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), (int)s.size(), out.data(), n);
  return out;
}

std::string WideToAnsi(std::wstring_view s, unsigned codePage) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(codePage, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, s.data(), (int)s.size(), out.data(), n, nullptr, nullptr);
  return out;
}

// Maps a copy in place, so the result always has the input's length; ReplaceAllNoCase relies on
// that to reuse positions. Any flag other than LCMAP_UPPERCASE lowercases.
static std::wstring MapCase(std::wstring_view s, DWORD flags) {
  std::wstring out(s);
  if (out.empty()) return out;
  if (flags == LCMAP_UPPERCASE)
    CharUpperBuffW(out.data(), (DWORD)out.size());
  else
    CharLowerBuffW(out.data(), (DWORD)out.size());
  return out;
}

std::wstring Upper(std::wstring_view s) { return MapCase(s, LCMAP_UPPERCASE); }
std::wstring Lower(std::wstring_view s) { return MapCase(s, LCMAP_LOWERCASE); }

// Views of unequal length differ at once, and two empty views are equal. Otherwise the texts are
// compared ordinally with case ignored.
bool SameText(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view s, std::wstring_view suffix) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

bool ContainsNoCase(std::wstring_view s, std::wstring_view part) {
  if (part.empty()) return true;
  return Upper(s).find(Upper(part)) != std::wstring::npos;
}

// Drops every character whose code is at or below U+0020 from both ends. A text made only of such
// characters gives an empty string.
std::wstring Trim(std::wstring_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= L' ') ++b;
  while (e > b && s[e - 1] <= L' ') --e;
  return std::wstring(s.substr(b, e - b));
}

// Every separator ends a part, so empty parts are kept: "a,,b" gives three parts, "a," gives "a"
// and "", and an empty text gives one empty part. The result is never empty.
std::vector<std::wstring> Split(std::wstring_view s, wchar_t sep) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::wstring_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// Resumes after each replacement, so matches never overlap and inserted text is never searched
// again: "aaa" with "aa"→"b" gives "ba". An empty pattern returns s, because it would match at the
// same place forever.
std::wstring ReplaceAll(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
  if (from.empty()) return std::wstring(s);
  std::wstring out;
  size_t pos = 0;
  for (;;) {
    size_t p = s.find(from, pos);
    if (p == std::wstring_view::npos) break;
    out.append(s.substr(pos, p - pos)).append(to);
    pos = p + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::wstring ReplaceAllNoCase(std::wstring_view s, std::wstring_view from, std::wstring_view to) {
  if (from.empty()) return std::wstring(s);
  // Matches are found in the uppercase copies, but the kept text is cut from the original s at the
  // same indexes, so unmatched parts keep their case.
  std::wstring us = Upper(s), uf = Upper(from), out;
  size_t pos = 0;
  for (;;) {
    size_t p = us.find(uf, pos);
    if (p == std::wstring::npos) break;
    out.append(s.substr(pos, p - pos)).append(to);
    pos = p + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

// Encodes UTF-8 bytes, not UTF-16 units: "a b" gives "a%20b" and "é" gives "%C3%A9", with
// uppercase hex digits.
std::wstring PercentEncode(std::wstring_view value) {
  static const wchar_t hex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (unsigned char c : WideToUtf8(value)) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<wchar_t>(c);
    } else {
      out += L'%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// After trimming, one optional sign and at least one digit are required, so "+", "1 2" and "0x10"
// fail. The limit is one larger for negatives, so "-9223372036854775808" passes and
// "9223372036854775808" does not.
bool TryToInt64(std::wstring_view s, int64_t& out) {
  std::wstring t = Trim(s);
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[0] == L'+' || t[0] == L'-') {
    neg = t[0] == L'-';
    i = 1;
  }
  if (i >= t.size()) return false;
  uint64_t v = 0;
  const uint64_t limit = neg ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
  for (; i < t.size(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') return false;
    unsigned d = t[i] - L'0';
    // Rejects before v * 10 + d can pass limit. With limit INT64_MAX and v = 922337203685477580, d
    // = 7 gives (limit - 7) / 10 = 922337203685477580, so it passes; d = 8 gives
    // 922337203685477579, which is below v, so it fails.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = neg ? (int64_t)(0 - v) : (int64_t)v;
  return true;
}

bool TryToInt(std::wstring_view s, int32_t& out) {
  int64_t v;
  if (!TryToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = (int32_t)v;
  return true;
}

std::wstring IntToStr(int64_t v) { return std::to_wstring(v); }
std::wstring UIntToStr(uint64_t v) { return std::to_wstring(v); }

namespace {
// n / d rounded to the nearest whole number, ties to even; exact for every 64-bit count.
int64_t DivRoundHalfEven(int64_t n, int64_t d) {
  // Worked: 10752 / 1024 gives q 10 and r 512; 2r equals d and q is even, so the result stays 10.
  // 11776 / 1024 gives q 11, which is odd, so the result is 12.
  int64_t q = n / d, r = n % d;
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}
}  // namespace

// The thresholds run as follows: 10239 gives "10239" plus bytesSuffix, and 10240 gives "10 KB".
// 10485759 rounds to "10240 KB", and 10485760 gives "10 MB".
std::wstring ByteSizeText(int64_t bytes, std::wstring_view zeroSuffix, std::wstring_view bytesSuffix) {
  if (bytes == 0) return L"0" + std::wstring(zeroSuffix);
  if (bytes < 10240) return IntToStr(bytes) + std::wstring(bytesSuffix);
  if (bytes < 10485760) return IntToStr(DivRoundHalfEven(bytes, 1024)) + L" KB";
  return IntToStr(DivRoundHalfEven(bytes, 1048576)) + L" MB";
}

std::wstring IncludeTrailingBackslash(std::wstring_view p) {
  std::wstring r(p);
  if (r.empty() || r.back() != L'\\') r += L'\\';
  return r;
}

std::wstring ExcludeTrailingBackslash(std::wstring_view p) {
  std::wstring r(p);
  while (!r.empty() && r.back() == L'\\') r.pop_back();
  return r;
}

std::wstring PathJoin(std::wstring_view a, std::wstring_view b) {
  if (a.empty()) return std::wstring(b);
  while (!b.empty() && (b.front() == L'\\' || b.front() == L'/')) b.remove_prefix(1);
  return IncludeTrailingBackslash(a) + std::wstring(b);
}

std::wstring ExtractFileName(std::wstring_view p) {
  size_t k = p.find_last_of(L"\\/");
  return std::wstring(k == std::wstring_view::npos ? p : p.substr(k + 1));
}

std::wstring ExtractFileDir(std::wstring_view p) {
  size_t k = p.find_last_of(L"\\/");
  return k == std::wstring_view::npos ? std::wstring() : std::wstring(p.substr(0, k));
}

std::wstring ExtractFileExt(std::wstring_view p) {
  std::wstring name = ExtractFileName(p);
  size_t k = name.rfind(L'.');
  return k == std::wstring::npos ? std::wstring() : name.substr(k);
}

// Forward slashes become backslashes, empty and "." components vanish, and ".." removes the
// component before it. "\\?\" is dropped, while "\\?\UNC\" and "\\" both leave a "\\" prefix.
std::wstring NormalizePathLexically(std::wstring_view p) {
  std::wstring s = ReplaceAll(p, L"/", L"\\");
  std::wstring prefix;
  if (s.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    prefix = L"\\\\";
    s = s.substr(8);
  } else if (s.rfind(L"\\\\?\\", 0) == 0) {
    s = s.substr(4);
  } else if (s.rfind(L"\\\\", 0) == 0) {
    prefix = L"\\\\";
    s = s.substr(2);
  }
  std::vector<std::wstring> out;
  for (auto& part : Split(s, L'\\')) {
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      // With a network prefix even the server name can be removed. A lone drive such as "C:"
      // stays: "C:\a\..\..\b" gives "C:\b", while the relative "a\..\b" gives "b". A ".." with
      // nothing before it is dropped.
      if (out.size() > 1 || (out.size() == 1 && !prefix.empty())) out.pop_back();
      else if (out.size() == 1 && !(out[0].size() == 2 && out[0][1] == L':')) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  std::wstring r = prefix;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) r += L'\\';
    r += out[i];
  }
  return r;
}

// The path must be longer than the folder plus one separator, start with the folder ignoring case,
// and have a backslash right after it. So "C:\a\x" is below "C:\a", but "C:\ab" and "C:\a" itself
// are not.
bool IsPathBelow(std::wstring_view path, std::wstring_view folder) {
  std::wstring p = NormalizePathLexically(path), f = NormalizePathLexically(folder);
  if (f.empty() || p.size() <= f.size() + 1) return false;
  return SameText(std::wstring_view(p).substr(0, f.size()), f) && p[f.size()] == L'\\';
}

std::wstring LongPath(std::wstring_view p) {
  // Paths shorter than 248 characters (MAX_PATH - 12) and paths already in "\\?\" form come back
  // as they are. "\\server\share" becomes "\\?\UNC\server\share".
  if (p.size() < MAX_PATH - 12 || p.rfind(L"\\\\?\\", 0) == 0) return std::wstring(p);
  if (p.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + std::wstring(p.substr(2));
  return L"\\\\?\\" + std::wstring(p);
}

std::string JsonString(std::wstring_view s) {
  std::string u = WideToUtf8(s), out;
  out.reserve(u.size() + 2);
  out += '"';
  for (unsigned char c : u) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += (char)c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace str
