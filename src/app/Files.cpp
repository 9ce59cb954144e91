#include "app/Files.h"

#include <windows.h>

#include <algorithm>

#include "app/DynCalls.h"
#include "app/Handles.h"
#include "app/MessagePump.h"
#include "app/Str.h"

// ---- exists and lists ----

bool FileExistsW(const std::wstring& path) {
  DWORD a = GetFileAttributesW(str::LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExistsW(const std::wstring& path) {
  DWORD a = GetFileAttributesW(str::LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSizeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(str::LongPath(path).c_str(), GetFileExInfoStandard, &d)) return -1;
  if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (int64_t)(((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow);
}

bool IsFileLocked(const std::wstring& fileName) {
  if (!FileExistsW(fileName)) return false;
  UniqueKernelHandle h(CreateFileW(str::LongPath(fileName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !h;
}

bool ForceFolders(const std::wstring& path) {
  std::wstring p = str::ExcludeTrailingBackslash(path);
  if (p.empty()) return false;
  if (DirectoryExistsW(p)) return true;
  std::wstring parent = str::ExtractFileDir(p);
  // A drive root or a share root has no parent to create.
  if (!parent.empty() && parent != p && parent.back() != L':' && !DirectoryExistsW(parent) && !ForceFolders(parent))
    return false;
  if (CreateDirectoryW(str::LongPath(p).c_str(), nullptr)) return true;
  return DirectoryExistsW(p);
}

void ListSubFolders(const std::wstring& folder, std::vector<std::wstring>& list) {
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(dyn::FindFirstFileBasic(str::IncludeTrailingBackslash(folder) + L"*", fd, false));
  if (!h) return;
  do {
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != L'.') list.emplace_back(fd.cFileName);
    Application_ProcessMessages();
  } while (FindNextFileW(h.get(), &fd));
}

std::vector<std::wstring> ListFiles(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  UniqueFindHandle h(dyn::FindFirstFileBasic(str::LongPath(str::IncludeTrailingBackslash(folder) + pattern), fd, false));
  if (!h) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(fd.cFileName);
  } while (FindNextFileW(h.get(), &fd));
  return names;
}

// ---- whole files ----

bool ReadWholeFile(const std::wstring& path, std::string& bytes, uint64_t maxBytes) {
  UniqueKernelHandle f(CreateFileW(str::LongPath(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 0 || (uint64_t)size.QuadPart > maxBytes) return false;
  std::string data((size_t)size.QuadPart, '\0');
  // In pieces: one ReadFile of hundreds of megabytes can fail for lack of kernel memory.
  size_t done = 0;
  while (done < data.size()) {
    DWORD got = 0;
    DWORD want = (DWORD)std::min<size_t>(data.size() - done, 1 << 20);
    if (!ReadFile(f.get(), &data[done], want, &got, nullptr)) return false;
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  data.resize(done);
  bytes.swap(data);
  return true;
}

std::wstring TemporaryReplacementPath(const std::wstring& path) { return path + L".lmtmp"; }

bool ReplaceFileAtomically(const std::wstring& path, std::string_view bytes, bool keepAttributes) {
  const std::wstring target = str::LongPath(path);
  const std::wstring temp = str::LongPath(TemporaryReplacementPath(path));
  // A temporary file left by an earlier crash is ours to remove.
  SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(temp.c_str());
  UniqueKernelHandle f;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) Sleep(50);
    f.reset(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) break;
  }
  if (!f) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD put = 0;
    DWORD want = (DWORD)std::min<size_t>(bytes.size() - done, 1 << 20);
    ok = WriteFile(f.get(), bytes.data() + done, want, &put, nullptr) && put == want;
    done += put;
  }
  ok = ok && FlushFileBuffers(f.get());
  f.reset();
  if (ok) {
    bool replaced = false;
    const DWORD oldAttributes = FileExistsW(path) ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (keepAttributes && oldAttributes != INVALID_FILE_ATTRIBUTES) {
      replaced = ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
      // Some systems' ReplaceFileW keeps the security but not the attributes.
      if (replaced && GetFileAttributesW(target.c_str()) != oldAttributes)
        SetFileAttributesW(target.c_str(), oldAttributes);
    }
    if (!replaced) {
      // A read-only, hidden or system target would refuse the rename; its attributes go.
      if (!keepAttributes && oldAttributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
      replaced = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      if (replaced && keepAttributes && oldAttributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(target.c_str(), oldAttributes);
    }
    ok = replaced;
  }
  if (!ok) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return ok;
}

// ---- text ----

namespace {

std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto lo = static_cast<uint8_t>(bytes[i]), hi = static_cast<uint8_t>(bytes[i + 1]);
    out += static_cast<wchar_t>(bigEndian ? (lo << 8 | hi) : (hi << 8 | lo));
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  return s.empty() ||
         MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), (int)std::min<size_t>(s.size(), INT32_MAX),
                             nullptr, 0) > 0;
}

}  // namespace

std::wstring DecodeText(std::string_view bytes, TTextEncoding* encoding, TNoBomText noBom) {
  auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  TTextEncoding enc = TTextEncoding::Ansi;
  std::wstring text;
  if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    enc = TTextEncoding::Utf16LE;
    text = DecodeUtf16(bytes.substr(2), false);
  } else if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    enc = TTextEncoding::Utf16BE;
    text = DecodeUtf16(bytes.substr(2), true);
  } else if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    enc = TTextEncoding::Utf8;
    text = str::Utf8ToWide(bytes.substr(3));
  } else if (noBom == TNoBomText::Utf8OrAnsi && IsValidUtf8(bytes)) {
    enc = TTextEncoding::Utf8;
    text = str::Utf8ToWide(bytes);
  } else {
    text = str::AnsiToWide(bytes);
  }
  if (encoding) *encoding = enc;
  return text;
}

std::vector<std::wstring> SplitTextLines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::wstring> DecodeTextLines(std::string_view bytes, TTextEncoding* encoding, TNoBomText noBom) {
  return SplitTextLines(DecodeText(bytes, encoding, noBom));
}

std::string EncodeTextLines(const std::vector<std::wstring>& lines, TTextEncoding encoding) {
  std::wstring text;
  for (const auto& l : lines) {
    text += l;
    text += L"\r\n";
  }
  std::string out;
  switch (encoding) {
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      bool be = encoding == TTextEncoding::Utf16BE;
      out.reserve(2 + text.size() * 2);
      out += be ? "\xFE\xFF" : "\xFF\xFE";
      for (wchar_t c : text) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
      }
      break;
    }
    case TTextEncoding::Utf8:
      out = "\xEF\xBB\xBF" + str::WideToUtf8(text);
      break;
    case TTextEncoding::Ansi:
      out = str::WideToAnsi(text);
      break;
  }
  return out;
}

bool ReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines, TTextEncoding* encoding,
                       TNoBomText noBom, uint64_t maxBytes) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, maxBytes)) return false;
  lines = DecodeTextLines(bytes, encoding, noBom);
  return true;
}

bool WriteTextFileLines(const std::wstring& path, const std::vector<std::wstring>& lines, TTextEncoding encoding) {
  return ReplaceFileAtomically(path, EncodeTextLines(lines, encoding));
}
