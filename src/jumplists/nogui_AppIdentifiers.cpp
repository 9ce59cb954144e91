/*
 * Builds the table that turns a jump list's AppID into a readable program name, with the helpers
 * it needs. App_Hashes_Init fills TJumpList's HashList in two passes. The first pass takes
 * packaged applications from the registry and the Executable of each one's AppxManifest.xml. The
 * second takes every registered class's shell\open\command, which Extract_ExePath reduces to a
 * program path. Each path is upper-cased, normalised by replacing known folder prefixes with fixed
 * GUID texts, and hashed with CRC64_for_JumpLists over its UTF-16LE bytes. Get_AppName checks the
 * fixed table first, then parses the AppID text into that hash and scans HashList, so
 * App_Hashes_Init must run before it can find anything beyond the fixed table.
 */
#include "jumplists/nogui_AppIdentifiers.h"

#include <windows.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cwchar>
#include <mutex>

#include "app/AppContext.h"
#include "app/DynCalls.h"
#include "app/Handles.h"
#include "app/Str.h"
#include "app/SystemFunctions.h"
#include "app/Files.h"
#include "i18n/Messages.h"
#include "jumplists/nogui_JumpLists.h"
#include "app/Registry.h"

// ---------------------------------------------------------------------------------------------
// fields and the hash

bool SetHashListField(wchar_t (&field)[kHashListFieldSize], const std::wstring& text) {
  // The terminator needs a slot, so 255 characters fit and 256 are refused, leaving the field
  // untouched.
  if (text.size() >= kHashListFieldSize) return false;
  std::wmemcpy(field, text.data(), text.size());
  // Zero-fills the rest so no characters of an earlier, longer value survive behind the
  // terminator.
  std::wmemset(field + text.size(), 0, kHashListFieldSize - text.size());
  return true;
}

void SetHashListFieldTruncated(wchar_t (&field)[kHashListFieldSize], const std::wstring& text) {
  // Cutting to 255 characters means the copy can never be refused.
  SetHashListField(field, text.substr(0, kHashListFieldSize - 1));
}

namespace {

// Built once, as a function-local static in CRC64_for_JumpLists, so the 256 entries are computed
// on first use.
struct TCrc64Table {
  uint64_t t[256];
  TCrc64Table() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint64_t v = b;
      // Reflected form: shift right and fold in the polynomial whenever the bit shifted out was 1.
      for (int i = 0; i < 8; ++i) v = (v & 1) ? (v >> 1) ^ 0x92C64265D32139A4ULL : v >> 1;
      t[b] = v;
    }
  }
};

}  // namespace

uint64_t CRC64_for_JumpLists(const void* buffer, size_t length) {
  static const TCrc64Table table;
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  // Starts from all ones and is returned without the final inversion many CRC-64 variants apply.
  uint64_t v = ~0ULL;
  // The byte-wise table step is the same as eight single-bit steps of the reflected CRC.
  for (size_t i = 0; i < length; ++i) v = table.t[(uint8_t)(v ^ p[i])] ^ (v >> 8);
  return v;
}

uint64_t AppIdHashOfPath(const std::wstring& normalizedPath) {
  std::string bytes;
  bytes.reserve(normalizedPath.size() * 2);
  for (wchar_t c : normalizedPath) {
    // Low byte first, so L'A' (0x0041) becomes the bytes 0x41, 0x00, as Windows hashes the path.
    bytes.push_back((char)(c & 0xFF));
    bytes.push_back((char)((c >> 8) & 0xFF));
  }
  return CRC64_for_JumpLists(bytes.data(), bytes.size());
}

std::wstring AppIdToText(uint64_t hash) {
  wchar_t buf[17];
  // Always 16 digits with leading zeros: 0x1AB gives "00000000000001AB"; the 17th slot holds the
  // terminator.
  swprintf(buf, 17, L"%016llX", (unsigned long long)hash);
  return buf;
}

bool AppIdFromText(const std::wstring& text, uint64_t& hash) {
  // A "0x" prefix or a 15-digit name is refused here; AppIdFromJumpListFileName pads the latter
  // before it gets this far.
  if (text.size() != 16) return false;
  uint64_t v = 0;
  for (wchar_t c : text) {
    int d;
    if (c >= L'0' && c <= L'9') d = c - L'0';
    else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
    else return false;
    // Sixteen 4-bit digits fill the 64 bits exactly, so no digit is shifted out.
    v = (v << 4) | (uint64_t)d;
  }
  hash = v;
  return true;
}

std::wstring AppIdFromJumpListFileName(const std::wstring& fileName) {
  std::wstring name = str::ExtractFileName(fileName);
  constexpr size_t kExtLength = 25;  // ".automaticDestinations-ms"
  // A name of 40 characters leaves 15 for the id, which gets the zero below; names no longer than
  // the extension give an empty id.
  std::wstring id = name.size() > kExtLength ? name.substr(0, name.size() - kExtLength) : std::wstring();
  // Windows drops leading zeros from the file name; the hash always has 16 digits.
  if (id.size() == 15) id = L"0" + id;
  return id;
}

// ---------------------------------------------------------------------------------------------
// normalisation

std::wstring ExpandEnvironmentText(const std::wstring& text) {
  // Without a '%' there is nothing to expand, so the API is not called.
  if (text.find(L'%') == std::wstring::npos) return text;
  // A null buffer makes the call return the size needed, terminator included.
  DWORD n = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (n == 0) return text;
  std::wstring out(n, L'\0');
  n = ExpandEnvironmentStringsW(text.c_str(), out.data(), n);
  if (n == 0) return text;
  // The count returned includes the terminator, which is dropped here.
  out.resize(n - 1);
  return out;
}

namespace {

std::wstring EnvironmentValue(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(name, v.data(), n);
  // The second call returns the length without the terminator; 0 (the variable gone meanwhile)
  // leaves an empty string.
  v.resize(n);
  return v;
}

// Replaces the first occurrence, ignoring letter case.
std::wstring ReplaceFirstNoCase(const std::wstring& s, const std::wstring& from, const std::wstring& to) {
  if (from.empty()) return s;
  std::wstring us = str::Upper(s), uf = str::Upper(from);
  size_t p = us.find(uf);
  // Matching runs on upper-cased copies; if upper-casing changed the length, positions would not
  // map back to s, so s is returned unchanged.
  if (p == std::wstring::npos || us.size() != s.size()) return s;
  return s.substr(0, p) + to + s.substr(p + from.size());
}

}  // namespace

TKnownFolderPrefixes TKnownFolderPrefixes::FromSystem() {
  TKnownFolderPrefixes f;
  f.SystemFolder = AppContext().SystemFolder;
  f.WindowsFolder = AppContext().WindowsFolder;
  f.CommonProgramFilesX86 = EnvironmentValue(L"COMMONPROGRAMFILES(x86)");
  f.CommonProgramFiles = EnvironmentValue(L"COMMONPROGRAMFILES");
  f.ProgramFilesX86 = EnvironmentValue(L"PROGRAMFILES(X86)");
  f.ProgramW6432 = EnvironmentValue(L"ProgramW6432");
  return f;
}

std::wstring NormalizeAppPath(const std::wstring& uppedFullPath, const TKnownFolderPrefixes& f) {
  // Order matters: the system folder lies inside the Windows folder, the common program-files
  // folders inside the program-files folders.
  std::wstring s = uppedFullPath;
  // Each step searches the text the previous one produced: "C:\WINDOWS\SYSTEM32\X.EXE" with
  // SystemFolder "C:\Windows\System32" becomes "{1AC1…}\X.EXE", and the Windows folder then no
  // longer matches.
  s = ReplaceFirstNoCase(s, f.SystemFolder, L"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}");
  s = ReplaceFirstNoCase(s, f.WindowsFolder, L"{F38BF404-1D43-42F2-9305-67DE0B28FC23}");
  s = ReplaceFirstNoCase(s, f.CommonProgramFilesX86, L"{DE974D24-D9C6-4D3E-BF91-F4455120B917}");
  s = ReplaceFirstNoCase(s, f.CommonProgramFiles, L"{6365D5A7-0F0D-45E5-87F6-0DA56B6A4F7D}");
  s = ReplaceFirstNoCase(s, f.ProgramFilesX86, L"{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}");
  s = ReplaceFirstNoCase(s, f.ProgramW6432, L"{6D809377-6AF0-444B-8957-A3773F02200E}");
  return s;
}

// ---------------------------------------------------------------------------------------------
// the fixed table

bool FixedAppIdName(const std::wstring& appId, std::wstring& name) {
  // Looked up with the AppID lower-cased, so the ids are written in lower case; the scan is linear
  // and the first match wins.
  static const struct { const wchar_t* id; const wchar_t* name; } kTable[] = {
      {L"5f7b5f1e01b83767", L"Quick Access"},
      {L"f18460fded109990", L"Windows Settings"},
      {L"9d1f905ce5044aee", L"Edge Browser"},
      {L"9a165f62edbfa161", L"Microsoft Store"},
      {L"7e4dca80246863e3", L"Control Panel"},
      {L"573770283dc3d854", L"Windows Defender"},
      {L"6824f4a902c78fbd", L"Mozilla FireFox"},
      {L"5d696d521de238c3", L"Google Chrome"},
      {L"4cb9c5750d51c07f", L"Microsoft Movies & TV"},
      {L"ae6df75df512bd06", L"Microsoft Groove Music"},
      {L"a52b0784bd667468", L"Microsoft Photos"},
      {L"12dc1ea8e34b5a6", L"Microsoft Paint"},
      {L"012dc1ea8e34b5a6", L"Microsoft Paint"},
      {L"642ee0996c83de4d", L"Microsoft Visual Studio"},
      {L"ccba5a5986c77e43", L"Microsoft Egde Chromium"},
      {L"f01b4d95cf55d32a", L"Windows Explorer"},
      {L"918e0ecb43d17e23", L"Notepad (32-bit)"},
      {L"9b9cdc69c1c24e2b", L"Notepad (64-bit)"},
      {L"0a61657a5e5dfbdc", L"Notepad"},
      {L"baacb5294867b833", L"Notepad++"},
  };
  std::wstring lower = str::Lower(appId);
  for (const auto& row : kTable) {
    if (lower == row.id) {
      name = row.name;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// program paths from command lines

std::vector<std::wstring> BuildPathList(const std::wstring& pathValue) {
  std::vector<std::wstring> list;
  // Example: "C:\A;;C:\B\;C:\C" becomes "C:\A;C:\B\;C:\C", giving "C:\A" and "C:\B"; "C:\C"
  // follows the last ';' and is not taken.
  std::wstring s = str::Trim(str::ReplaceAll(ExpandEnvironmentText(pathValue), L";;", L";"));
  size_t p = s.find(L';');
  while (p != std::wstring::npos) {
    std::wstring piece = str::ExcludeTrailingBackslash(s.substr(0, p));
    // An empty piece, such as one left by a leading ';', ends the whole list, not just that piece.
    if (piece.empty()) break;
    list.push_back(piece);
    s.erase(0, p + 1);
    if (s.size() <= 2) break;
    p = s.find(L';');
  }
  return list;
}

const std::vector<std::wstring>& ProcessPathList() {
  // Read once per process, so later changes to PATH are not seen.
  static const std::vector<std::wstring> list = BuildPathList(EnvironmentValue(L"PATH"));
  return list;
}

TExePathContext TExePathContext::FromSystem() {
  TExePathContext c;
  c.SystemFolder = AppContext().SystemFolder;
  c.WindowsFolder = AppContext().WindowsFolder;
  c.IsWow64 = AppContext().IsWow64;
  c.PathList = ProcessPathList();
  return c;
}

std::wstring Expand_ShortPath(const std::wstring& path) {
  std::vector<std::wstring> parts = str::Split(path, L'\\');
  if (parts.size() < 2) return path;
  std::wstring out;
  size_t first = 1;
  // "\\server\share\a" splits into "", "", "server", "share" and "a"; the share root is kept as
  // written and lookups begin at part 4.
  if (path.rfind(L"\\\\", 0) == 0) {
    // \\server\share stays as it is.
    if (parts.size() < 5) return path;
    out = L"\\\\" + parts[2] + L"\\" + parts[3];
    first = 4;
  } else {
    out = parts[0];
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::wstring& part = parts[i];
    std::wstring next = out + L"\\" + part;
    // Wildcards would make FindFirstFileW match some other entry, and "." and ".." have no long
    // name, so these parts are copied as they are.
    bool canLook = !part.empty() && part != L"." && part != L".." && part.find_first_of(L"*?") == std::wstring::npos;
    if (canLook) {
      WIN32_FIND_DATAW fd;
      UniqueFindHandle h(FindFirstFileW(str::LongPath(next).c_str(), &fd));
      // Because out is built component by component, each lookup runs under the already expanded
      // parent, and the found name replaces only the last component.
      if (h && fd.cFileName[0]) next = out + L"\\" + fd.cFileName;
    }
    out = next;
  }
  return out;
}

namespace {

bool StartsWithAt(const std::wstring& s, const wchar_t* prefix) { return str::StartsWithNoCase(s, prefix); }

size_t FindNoCase(const std::wstring& s, const std::wstring& part, size_t from = 0) {
  std::wstring us = str::Upper(s), up = str::Upper(part);
  // A length change from upper-casing would make positions meaningless, so it counts as not found.
  if (us.size() != s.size()) return std::wstring::npos;
  return us.find(up, from);
}

// The earliest ".EXE", ".DLL" or ".COM" that is not followed by a backslash (a folder name).
size_t FindProgramExtension(const std::wstring& s) {
  size_t best = std::wstring::npos;
  for (const wchar_t* ext : {L".EXE", L".DLL", L".COM"}) {
    size_t p = FindNoCase(s, ext);
    while (p != std::wstring::npos && p + 4 < s.size() && s[p + 4] == L'\\') p = FindNoCase(s, ext, p + 1);
    if (p != std::wstring::npos && (best == std::wstring::npos || p < best)) best = p;
  }
  return best;
}

bool FileThere(const std::wstring& path) {
  DWORD a = GetFileAttributesW(str::LongPath(path).c_str());
  // Folders with a program-like name do not count as found.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Example: "\"C:\Program Files\App\app.exe\" \"%1\"" loses its quotes and becomes "C:\Program
// Files\App\app.exe"; "rundll32.exe shell32.dll,Control_RunDLL" loses its prefix and is cut to
// "shell32.dll", which is then searched for in the folders.
std::wstring Extract_ExePath(const std::wstring& commandLine, const TExePathContext& ctx) {
  if (commandLine.empty()) return {};
  std::wstring s = str::Trim(ExpandEnvironmentText(commandLine));
  // The prefixes compare without regard to case and include their trailing space, so "RUNDLL32X"
  // is left alone.
  if (StartsWithAt(s, L"RUNDLL32.EXE ")) s.erase(0, 13);
  if (StartsWithAt(s, L"RUNDLL32 ")) s.erase(0, 9);
  if (StartsWithAt(s, L"RUNDLL ")) s.erase(0, 7);
  if (!s.empty() && s[0] == L'"') {
    s.erase(0, 1);
    size_t q = s.find(L'"');
    // With q at 0 (an empty quoted text) nothing is cut.
    if (q != std::wstring::npos && q >= 1) s.resize(q);
  }
  // Keeps ".EXE" and drops dash-style switches after it.
  size_t p = FindNoCase(s, L".EXE -");
  if (p != std::wstring::npos && p >= 1) s.resize(p + 4);
  p = s.find(L" /");
  if (p != std::wstring::npos && p >= 1) s.resize(p);
  if (!s.empty() && s[0] == L'"') {
    s.erase(0, 1);
    size_t q = s.find(L'"');
    if (q != std::wstring::npos) s.resize(q);
  }
  // A "~1" marks an 8.3 short name, which holds no spaces, so the text is cut at the first space
  // before expansion.
  if (s.find(L"~1") != std::wstring::npos) {
    size_t sp = s.find(L' ');
    if (sp != std::wstring::npos) s.resize(sp);
    s = Expand_ShortPath(s);
  }
  p = FindProgramExtension(s);
  // Cuts just after the four extension characters, dropping any arguments left.
  if (p != std::wstring::npos) s.resize(p + 4);

  if (!s.empty() && s.find(L":\\") == std::wstring::npos) {
    auto tryIn = [&](const std::wstring& folder, std::wstring& hit) {
      if (folder.empty()) return false;
      std::wstring candidate = folder + L"\\" + s;
      if (!FileThere(candidate)) return false;
      hit = candidate;
      return true;
    };
    std::wstring hit;
    // First hit wins: system folder, Windows folder, the unredirected system folder, then PATH
    // with and without redirection; with no hit, s stays as it is.
    bool found = tryIn(ctx.SystemFolder, hit) || tryIn(ctx.WindowsFolder, hit);
    if (!found && ctx.IsWow64) {
      // The real system folder of 64-bit Windows, not its 32-bit stand-in.
      FsRedirectionOff off;
      found = tryIn(ctx.SystemFolder, hit);
    }
    if (!found) {
      // Held only on WOW64 and only for the first PATH loop; the loop after it searches with
      // redirection in effect.
      std::unique_ptr<FsRedirectionOff> off;
      if (ctx.IsWow64) off = std::make_unique<FsRedirectionOff>();
      for (const auto& folder : ctx.PathList) {
        if ((found = tryIn(folder, hit))) break;
      }
    }
    if (!found && ctx.IsWow64) {
      for (const auto& folder : ctx.PathList) {
        if ((found = tryIn(folder, hit))) break;
      }
    }
    if (found) s = hit;
  }
  return s;
}

std::wstring Extract_ExePath(const std::wstring& commandLine) {
  static std::once_flag once;
  static TExePathContext ctx;
  // call_once builds the shared context once, even with concurrent first calls.
  std::call_once(once, [] { ctx = TExePathContext::FromSystem(); });
  return Extract_ExePath(commandLine, ctx);
}

// ---------------------------------------------------------------------------------------------
// shell texts, version resources, manifests

std::wstring Load_IndirectString(const std::wstring& text) {
  std::vector<wchar_t> buf(2048, L'\0');
  // A failure yields an empty text, which callers treat as not resolved.
  if (FAILED(SHLoadIndirectString(text.c_str(), buf.data(), (UINT)buf.size(), nullptr))) return {};
  // Forces a terminator, since a longer result may fill the 2048-unit buffer.
  buf.back() = L'\0';
  return str::Trim(buf.data());
}

std::wstring Get_VersionString(const std::wstring& file, const std::wstring& key) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return {};
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
  void* trans = nullptr;
  UINT transLen = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &trans, &transLen) || !trans || transLen < 4) return {};
  DWORD pair = *static_cast<const DWORD*>(trans);
  wchar_t sub[64];
  // Only the first translation is used: 0x04B00409 splits into 0x0409 and 0x04B0, giving
  // "\StringFileInfo\040904B0\".
  swprintf(sub, 64, L"\\StringFileInfo\\%04X%04X\\", (unsigned)(pair & 0xFFFF), (unsigned)(pair >> 16));
  void* value = nullptr;
  UINT valueLen = 0;
  if (!VerQueryValueW(data.data(), (sub + key).c_str(), &value, &valueLen) || !value || valueLen == 0) return {};
  const wchar_t* v = static_cast<const wchar_t*>(value);
  // The length counts characters and may include the terminator; never read past it.
  return str::Trim(std::wstring(v, wcsnlen(v, valueLen)));
}

std::wstring ReadManifestExecutable(const std::wstring& manifestFile) {
  // XmlLite is reached through a dynamically loaded entry point; without it every manifest reads
  // as empty.
  auto create = dyn::XmlLite().CreateXmlReader;
  if (!create) return {};
  ComPtr<IStream> stream;
  if (FAILED(SHCreateStreamOnFileW(manifestFile.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, stream.put()))) return {};
  ComPtr<IXmlReader> reader;
  if (FAILED(create(__uuidof(IXmlReader), reader.put_void(), nullptr))) return {};
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  if (FAILED(reader->SetInput(stream.get()))) return {};

  std::wstring executable;
  bool inPackage = false, inApplications = false, applicationsSeen = false, found = false;
  XmlNodeType type;
  HRESULT hr;
  while ((hr = reader->Read(&type)) == S_OK) {
    if (type != XmlNodeType_Element) continue;
    UINT depth = 0;
    const wchar_t* name = nullptr;
    if (FAILED(reader->GetDepth(&depth)) || FAILED(reader->GetLocalName(&name, nullptr)) || !name) return {};
    // Only a root named Package counts, then only its first Applications child; inApplications is
    // reset at every depth-1 element, so Application elements under later siblings are ignored.
    if (depth == 0) {
      inPackage = wcscmp(name, L"Package") == 0;
    } else if (depth == 1) {
      inApplications = inPackage && !applicationsSeen && wcscmp(name, L"Applications") == 0;
      if (inApplications) applicationsSeen = true;
    } else if (depth == 2 && inApplications && !found && wcscmp(name, L"Application") == 0) {
      found = true;
      // An Application without Executable still sets found, so later Application elements are not
      // consulted and the result stays empty.
      if (reader->MoveToAttributeByName(L"Executable", nullptr) == S_OK) {
        const wchar_t* value = nullptr;
        if (SUCCEEDED(reader->GetValue(&value, nullptr)) && value) executable = value;
      }
      // Returns the reader from the attribute to the element so that Read continues from there.
      reader->MoveToElement();
    }
  }
  // A document that does not parse to its end counts as empty.
  if (FAILED(hr)) return {};
  return executable;
}

// ---------------------------------------------------------------------------------------------
// the table of TJumpList

THashListEntry* TJumpList::App_Hashes_Find_FullPath(const std::wstring& uppedFullPath) {
  // Exact comparison: callers pass upper-cased paths and entries store them upper-cased, so this
  // doubles as the duplicate check.
  if (!HashList) return nullptr;
  for (auto& e : *HashList) {
    if (uppedFullPath == e.exePath) return &e;
  }
  return nullptr;
}

std::wstring TJumpList::App_Hashes_NormalizePath(const std::wstring& uppedFullPath) {
  return NormalizeAppPath(uppedFullPath, folders_);
}

bool TJumpList::AddHashEntry(const std::wstring& path, const std::wstring& description, bool descriptionRead) {
  THashListEntry e;
  e.DescriptionRead = descriptionRead;
  std::wstring normalized = App_Hashes_NormalizePath(path);
  // Too long for the record: left out rather than cut, since a cut path hashes to another AppID.
  if (!SetHashListField(e.exePath, path) || !SetHashListField(e.NormalizedPath, normalized)) return false;
  SetHashListFieldTruncated(e.Description, description);
  // The hash of the normalised path is what Get_AppName compares with the parsed AppID.
  e.CRC64 = AppIdHashOfPath(normalized);
  HashList->push_back(e);
  return true;
}

void TJumpList::App_Hashes_Init() {
  if (!HashList) HashList = std::make_unique<std::vector<THashListEntry>>();
  // Cleared so that a second initialisation does not duplicate entries.
  HashList->clear();
  folders_ = TKnownFolderPrefixes::FromSystem();
  exeContext_ = TExePathContext::FromSystem();
  // Packaged applications go in first, so a class command pointing to the same path is skipped by
  // the lookup below.
  App_Hashes_Init_Apps();

  std::vector<std::wstring> keys;
  Reg_EnumSubKeys(ClassesRoot, ClassesKey, keys);
  // An empty ClassesKey enumerates the root itself, so the prefix must stay empty.
  std::wstring base = ClassesKey.empty() ? std::wstring() : ClassesKey + L"\\";
  for (const auto& k : keys) {
    std::wstring command = Reg_ReadString(ClassesRoot, base + k + L"\\shell\\open\\command", L"");
    if (command.empty()) continue;
    std::wstring path = Extract_ExePath(ExpandEnvironmentText(command), exeContext_);
    // Quotes removed and upper-cased to match the stored form of the packaged entries.
    path = str::Upper(str::ReplaceAll(path, L"\"", L""));
    if (App_Hashes_Find_FullPath(path)) continue;
    // The class key name stands in as the description; DescriptionRead false lets Get_AppName try
    // the version resource later. Paths too long for a field are dropped silently.
    AddHashEntry(path, k, false);
  }
}

void TJumpList::App_Hashes_Init_Apps() {
  if (!HashList) HashList = std::make_unique<std::vector<THashListEntry>>();
  std::vector<std::wstring> families;
  Reg_EnumSubKeys(AppModelRoot, SystemAppDataKey, families);
  for (const auto& family : families) {
    std::wstring pfn = Reg_ReadString(AppModelRoot, SystemAppDataKey + L"\\" + family + L"\\Schemas", L"PackageFullName");
    if (pfn.empty()) continue;
    std::wstring pkg = PackagesKey + L"\\" + pfn;
    // A nonzero Framework value marks a framework package, which has no application to name.
    if (Reg_ReadInt(AppModelRoot, pkg, L"Framework") != 0) continue;  // frameworks are no applications
    std::wstring displayName = Reg_ReadString(AppModelRoot, pkg, L"DisplayName");
    std::wstring rootFolder = Reg_ReadString(AppModelRoot, pkg, L"PackageRootFolder");
    if (displayName.empty() || rootFolder.empty()) continue;
    std::wstring manifest = rootFolder + L"\\AppxManifest.xml";
    if (!FileExistsW(manifest)) continue;
    std::wstring executable = ReadManifestExecutable(manifest);

    if (displayName[0] == L'@') {
      std::wstring r = Load_IndirectString(displayName);
      if (!r.empty()) displayName = r;
    }
    if (str::StartsWithNoCase(displayName, L"ms-resource:")) {
      displayName.erase(0, 12);
      size_t u = pfn.find(L'_');
      if (u != std::wstring::npos) {
        displayName = L"@{" + pfn + L"? ms-resource://" + pfn.substr(0, u) + L"/resources/" + displayName + L"}";
      }
    }
    // If this resolution fails, the name becomes empty and the package is skipped.
    if (!displayName.empty() && displayName[0] == L'@') displayName = Load_IndirectString(displayName);
    if (displayName.empty()) continue;

    std::wstring path = str::Upper(rootFolder + L"\\" + executable);
    if (App_Hashes_Find_FullPath(path)) continue;
    AddHashEntry(path, displayName, true);
  }
}

std::wstring TJumpList::Get_AppName(const std::wstring& AppID) {
  std::wstring result = MESSAGE_UNKNOWN;
  // The fixed table wins over the computed hashes and matches without regard to case.
  if (FixedAppIdName(AppID, result)) return result;
  uint64_t hash;
  // Without HashList, or with an AppID that is not 16 hex digits, only the unknown text comes
  // back.
  if (!HashList || !AppIdFromText(AppID, hash)) return result;
  for (auto& e : *HashList) {
    if (e.CRC64 != hash) continue;
    // The version description is read on first lookup and written back into the entry; if none is
    // found, the class key name is kept and the read is tried again next time.
    if (!e.DescriptionRead) {
      std::wstring d = Get_VersionString(e.exePath, L"FileDescription");
      if (!d.empty()) {
        e.DescriptionRead = true;
        SetHashListFieldTruncated(e.Description, d);
      }
    }
    return e.Description;
  }
  return result;
}
