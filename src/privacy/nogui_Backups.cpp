/*
 * Checks, restores and lists the registry backups of the privacy settings. A restore runs in a
 * fixed order: the path is made absolute, the file is decoded from UTF-16LE and parsed by
 * Reg_ParseFile, and every key it names is tested against the caller's filter. The present state
 * of each key and value it will touch is then saved into a new undo backup, its index is written,
 * and only then is the registry tool run. The saved count comes from the shared counters SavedKeys
 * and SavedValues, which are zeroed when the undo backup is thrown away. Backup_List pairs .reg
 * files with their .ini index files and sorts them newest first.
 */
#include "privacy/nogui_Backups.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "privacy/Backup_Registry.h"

namespace {

// Compared exactly, after the line's carriage return is stripped, so it must match in case and
// spacing.
constexpr wchar_t kHeaderLine[] = L"Windows Registry Editor Version 5.00";

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Only full root names are known, and they are compared case-sensitively; any other name gives
// nullptr, which makes Reg_ParseFile reject the key line.
HKEY RootFromName(const std::wstring& name) {
  static const std::pair<const wchar_t*, HKEY> kRoots[] = {
      {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"HKEY_USERS", HKEY_USERS},
      {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}};
  for (const auto& [text, root] : kRoots)
    if (name == text) return root;
  return nullptr;
}

// A quoted text with the registry editor's escapes, starting at s[i] == '"'. On success i is
// just past the closing quote.
bool ReadQuoted(const std::wstring& s, size_t& i, std::wstring* out) {
  if (i >= s.size() || s[i] != L'"') return false;
  for (++i; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (c == L'"') {
      ++i;
      return true;
    }
    // A backslash takes the next character as it is, so "a\"b" yields a"b. A backslash or opening
    // quote with nothing closing it before the line ends returns false.
    if (c == L'\\') {
      if (++i >= s.size()) return false;
      c = s[i];
    }
    if (out) *out += c;
  }
  return false;
}

// True also when i is at or past the end, so data ending the line passes.
bool OnlyBlanksFrom(const std::wstring& s, size_t i) {
  for (; i < s.size(); ++i)
    if (!IsBlank(s[i])) return false;
  return true;
}

// Hex data ("01,02,\" and its continuation lines); `continued` tells whether a line follows.
bool ReadHexList(const std::wstring& s, size_t i, bool& continued) {
  continued = false;
  size_t end = s.size();
  while (end > i && IsBlank(s[end - 1])) --end;
  if (end > i && s[end - 1] == L'\\') {
    continued = true;
    --end;
  }
  // Characters are checked one by one, not as byte pairs.
  for (; i < end; ++i)
    if (!IsHex(s[i]) && s[i] != L',' && !IsBlank(s[i])) return false;
  return true;
}

// The data after "name=": a string, dword, hex list or "-" (delete).
bool ReadData(const std::wstring& s, size_t i, bool& continued) {
  continued = false;
  if (i >= s.size()) return false;
  // "-" deletes the value, and only blanks may follow it.
  if (s[i] == L'-') return OnlyBlanksFrom(s, i + 1);
  if (s[i] == L'"') return ReadQuoted(s, i, nullptr) && OnlyBlanksFrom(s, i);
  // Between 1 and 8 hex digits: "dword:" alone or nine digits fails.
  if (s.compare(i, 6, L"dword:") == 0) {
    size_t j = i + 6, digits = 0;
    while (j < s.size() && IsHex(s[j])) ++j, ++digits;
    return digits >= 1 && digits <= 8 && OnlyBlanksFrom(s, j);
  }
  if (s.compare(i, 4, L"hex:") == 0) return ReadHexList(s, i + 4, continued);
  // Typed hex data such as hex(7): the type must be 1 to 8 hex digits followed by "):".
  if (s.compare(i, 4, L"hex(") == 0) {
    size_t j = i + 4, digits = 0;
    while (j < s.size() && IsHex(s[j])) ++j, ++digits;
    if (digits == 0 || digits > 8 || s.compare(j, 2, L"):") != 0) return false;
    return ReadHexList(s, j + 2, continued);
  }
  return false;
}

// Upper-casing the key gives two spellings of one key the same id.
std::wstring KeyId(HKEY root, const std::wstring& key) { return Reg_RootName(root) + L"\\" + str::Upper(key); }

}  // namespace

bool Reg_ParseFile(const std::wstring& text, std::vector<TRegFileEntry>& entries, size_t* badLine) {
  entries.clear();
  // Splitting on LF and then dropping a trailing CR accepts both CRLF and LF files.
  std::vector<std::wstring> lines = str::Split(text, L'\n');
  for (auto& l : lines)
    if (!l.empty() && l.back() == L'\r') l.pop_back();
  // Turns the 0-based index into the 1-based line number and clears entries, so a caller never
  // receives a partial list.
  auto fail = [&](size_t index) {
    if (badLine) *badLine = index + 1;
    entries.clear();
    return false;
  };
  if (lines.empty() || lines[0] != kHeaderLine) return fail(0);
  bool haveKey = false, keyDeleted = false, continued = false;
  HKEY root = nullptr;
  std::wstring key;
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::wstring& line = lines[n];
    // A continuation line holds hex data only and adds no entry of its own.
    if (continued) {
      if (!ReadHexList(line, 0, continued)) return fail(n);
      continue;
    }
    size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size() || line[i] == L';') continue;
    if (line[i] == L'[') {
      // The last ']' on the line closes the key, so a key name may itself contain ']'. Only blanks
      // may follow it.
      size_t close = line.rfind(L']');
      if (close == std::wstring::npos || close < i || !OnlyBlanksFrom(line, close + 1)) return fail(n);
      std::wstring inner = line.substr(i + 1, close - i - 1);
      // After a "[-ROOT\key]" line, any value line fails until the next key line.
      keyDeleted = !inner.empty() && inner[0] == L'-';
      if (keyDeleted) inner.erase(0, 1);
      size_t slash = inner.find(L'\\');
      // "[HKEY_USERS]" and "[HKEY_USERS\]" both fail, since a non-empty path after the root is
      // required.
      if (slash == std::wstring::npos || slash + 1 >= inner.size()) return fail(n);
      root = RootFromName(inner.substr(0, slash));
      key = inner.substr(slash + 1);
      if (!root || key.back() == L'\\') return fail(n);
      haveKey = true;
      entries.push_back({keyDeleted ? TRegFileEntry::DeleteKey : TRegFileEntry::OpenKey, root, key, L""});
      continue;
    }
    // A value line needs a key to belong to, and one that is not being deleted.
    if (!haveKey || keyDeleted) return fail(n);
    std::wstring name;
    // "@" names the default value, so Name stays empty.
    if (line[i] == L'@') {
      ++i;
    } else if (line[i] != L'"' || !ReadQuoted(line, i, &name)) {
      return fail(n);
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size() || line[i] != L'=') return fail(n);
    ++i;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (!ReadData(line, i, continued)) return fail(n);
    // Only the location and the name are kept; the data itself is checked but dropped.
    entries.push_back({TRegFileEntry::Value, root, key, name});
  }
  // A file that ends while a hex list is still continued fails at its last line.
  if (continued) return fail(lines.size() - 1);
  return true;
}

TRestoreOutcome Backup_CheckRestoreFile(const std::wstring& file, std::vector<TRegFileEntry>& entries,
                                        std::wstring* detail) {
  entries.clear();
  // Checks run in order: missing, zero size, unreadable, then format. An unreadable file is
  // counted as NotRegistryFile.
  if (file.empty() || !FileExistsW(file)) return TRestoreOutcome::Missing;
  if (FileSizeOf(file) == 0) return TRestoreOutcome::Empty;
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) {
    if (detail) *detail = L"the file cannot be read";
    return TRestoreOutcome::NotRegistryFile;
  }
  // The registry editor's format 5.00 is UTF-16LE with its byte-order mark.
  if (bytes.size() < 2 || (uint8_t)bytes[0] != 0xFF || (uint8_t)bytes[1] != 0xFE || bytes.size() % 2 != 0) {
    if (detail) *detail = L"not a UTF-16 registry file";
    return TRestoreOutcome::NotRegistryFile;
  }
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  // Little-endian pairs after the mark: the bytes 41 00 give L'A'.
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = (wchar_t)((uint8_t)bytes[2 + 2 * i] | ((uint8_t)bytes[3 + 2 * i] << 8));
  size_t bad = 0;
  if (!Reg_ParseFile(text, entries, &bad)) {
    if (detail) *detail = bad == 1 ? L"no registry editor header" : L"line " + str::IntToStr((int64_t)bad) + L" cannot be read";
    return TRestoreOutcome::NotRegistryFile;
  }
  // A file holding only the header and comment lines parses, but is reported Empty.
  if (entries.empty()) return TRestoreOutcome::Empty;
  return TRestoreOutcome::Done;
}

namespace {

// Records the present state of everything the file will change, so that importing the new
// backup undoes the restore. A key the file creates is recorded as missing (its import deletes
// it with all that the restore put into it); a key the file deletes is exported whole.
bool BackupWhatTheFileTouches(const std::vector<TRegFileEntry>& entries, const std::wstring& undoFile) {
  // A key the import will create is restored by deleting it, so entries below it need no backup of
  // their own.
  std::vector<std::wstring> goneKeys;  // recorded as missing: everything below is covered
  std::set<std::wstring> exported, values;
  auto covered = [&](HKEY root, const std::wstring& key) {
    std::wstring id = KeyId(root, key);
    for (const auto& g : goneKeys)
      if (id == g || (id.size() > g.size() && id.compare(0, g.size(), g) == 0 && id[g.size()] == L'\\')) return true;
    return false;
  };
  for (const TRegFileEntry& e : entries) {
    if (covered(e.Root, e.Key)) continue;
    // Existence is read now, before the import, which is the state the undo file must bring back.
    const bool exists = Reg_KeyExists(e.Root, e.Key);
    switch (e.What) {
      case TRegFileEntry::DeleteKey:
        // A key that does not exist needs nothing. The exported set stops a key that the file
        // deletes twice from being exported twice.
        if (!exists || exported.count(KeyId(e.Root, e.Key))) break;
        if (!Backup_SaveKey(e.Root, e.Key, undoFile)) return false;
        exported.insert(KeyId(e.Root, e.Key));
        break;
      case TRegFileEntry::OpenKey:
      case TRegFileEntry::Value:
        if (!exists) {
          if (!Backup_SaveKey(e.Root, e.Key, undoFile)) return false;
          goneKeys.push_back(KeyId(e.Root, e.Key));
          break;
        }
        // Each value is saved once per key, with names compared upper-cased. An OpenKey entry on
        // an existing key changes nothing, so it saves nothing.
        if (e.What == TRegFileEntry::Value && values.insert(KeyId(e.Root, e.Key) + L"\n" + str::Upper(e.Name)).second &&
            !Backup_SaveValue(e.Root, e.Key, e.Name, undoFile))
          return false;
        break;
    }
  }
  return true;
}

void RemoveFile(const std::wstring& path) {
  // Clears read-only and other attributes first so that DeleteFileW can remove the file; both
  // results are ignored.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

}  // namespace

const wchar_t* Backup_RestoreOutcomeName(TRestoreOutcome o) {
  switch (o) {
    case TRestoreOutcome::Done: return L"restored";
    case TRestoreOutcome::Missing: return L"the backup file does not exist";
    case TRestoreOutcome::Empty: return L"the backup file is empty";
    case TRestoreOutcome::NotRegistryFile: return L"the file is not a registry editor file";
    case TRestoreOutcome::PathRefused: return L"the path cannot be passed to the registry tool";
    case TRestoreOutcome::ForeignKey: return L"the file changes registry keys that are not privacy settings";
    case TRestoreOutcome::BackupNameFailed: return L"no backup of the present state could be created";
    case TRestoreOutcome::BackupFailed: return L"the present state could not be backed up";
    case TRestoreOutcome::ImportFailed: return L"the registry tool failed";
  }
  // Reached only for a value outside the enumerators.
  return L"";
}

namespace {

// The registry tool runs in the program folder: a relative path must not be read from there.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return path;
  // The first call returns the size including the terminator, and the second returns the length
  // without it. got >= need means the result did not fit, so the path is used as given.
  DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring out(need, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), need, out.data(), nullptr);
  if (got == 0 || got >= need) return path;
  out.resize(got);
  return out;
}

}  // namespace

TRestoreResult Backup_Restore(const std::wstring& fileIn, const std::wstring& backupFolder,
                              const TRegKeyFilter& allowed) {
  TRestoreResult r;
  const std::wstring file = FullPath(fileIn);
  std::vector<TRegFileEntry> entries;
  // Every outcome is logged, with Detail when there is one.
  auto finish = [&](TRestoreOutcome o) {
    r.Outcome = o;
    Log((o == TRestoreOutcome::Done ? L"Privacy: restored " : L"** Privacy: restore refused or failed: ") + file +
        L" (" + Backup_RestoreOutcomeName(o) + (r.Detail.empty() ? L"" : L"; " + r.Detail) + L")");
    return r;
  };
  TRestoreOutcome check = Backup_CheckRestoreFile(file, entries, &r.Detail);
  if (check != TRestoreOutcome::Done) return finish(check);
  // An empty filter refuses every file with ForeignKey. Detail names the first key that fails.
  for (const TRegFileEntry& e : entries)
    if (!allowed || !allowed(e.Root, e.Key)) {
      r.Detail = Reg_RootName(e.Root) + L"\\" + e.Key;
      return finish(TRestoreOutcome::ForeignKey);
    }
  std::wstring cmd = Backup_ImportCommandLine(file, AppContext().IsWow64, AppContext().SystemFolder);
  if (cmd.empty()) return finish(TRestoreOutcome::PathRefused);

  // The undo backup is named before anything is written; without a name the restore stops
  // untouched.
  std::wstring undo = Backup_NewFileName(backupFolder, L"PRIVACY");
  if (undo.empty()) return finish(TRestoreOutcome::BackupNameFailed);
  if (!BackupWhatTheFileTouches(entries, undo)) {
    // Nothing has changed yet; a partial backup of it is of no use.
    RemoveFile(undo);
    // The shared counters would otherwise still include the discarded entries.
    SavedKeys = 0;
    SavedValues = 0;
    return finish(TRestoreOutcome::BackupFailed);
  }
  // When nothing was saved, no index is written and UndoFile stays empty, but the import still
  // runs.
  r.Saved = SavedKeys + SavedValues;
  if (r.Saved > 0) {
    // The index first: should the import break off, the backup of the state before is listed.
    Backup_WriteIndex(undo, L"PRIVACY", L"RESTORE", true, str::ExtractFileName(file));
    r.UndoFile = undo;
  }
  r.ExitCode = Backup_RunRegistryTool(cmd, AppContext().ProgramFolder);
  // The undo backup and its index stay in place, so the state before the failed import can still
  // be restored.
  if (r.ExitCode != 0) {
    r.Detail = L"exit code " + str::IntToStr(r.ExitCode);
    return finish(TRestoreOutcome::ImportFailed);
  }
  return finish(TRestoreOutcome::Done);
}

// ---- the list ----------------------------------------------------------------------------

std::wstring Backup_StampOf(const std::wstring& backupFile) {
  std::wstring name = str::ExtractFileName(backupFile);
  // For "TAG_0000_11_22_33_44_55_666.reg", the stamp is "0000_11_22_33_44_55_666". A name that is
  // only a stamp fails, because an underscore must come before it.
  if (name.size() < 4 || !str::EndsWithNoCase(name, L".reg")) return {};
  name.resize(name.size() - 4);
  const std::wstring pattern = L"dddd_dd_dd_dd_dd_dd_ddd";
  if (name.size() < pattern.size() + 1 || name[name.size() - pattern.size() - 1] != L'_') return {};
  std::wstring stamp = name.substr(name.size() - pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] == L'd' ? !(stamp[i] >= L'0' && stamp[i] <= L'9') : stamp[i] != L'_') return {};
  return stamp;
}

std::wstring Backup_StampText(const std::wstring& stamp) {
  // The positions skip the underscores and the milliseconds are dropped: the stamp above gives
  // "0000-11-22 33:44:55".
  if (stamp.size() < 19) return {};
  return stamp.substr(0, 4) + L"-" + stamp.substr(5, 2) + L"-" + stamp.substr(8, 2) + L" " + stamp.substr(11, 2) + L":" +
         stamp.substr(14, 2) + L":" + stamp.substr(17, 2);
}

namespace {

std::wstring IniText(const std::wstring& ini, const wchar_t* key) {
  wchar_t buf[1024] = {};
  // Reads section [Backup]. A missing key gives empty text, and longer values are cut to fit the
  // 1024-character buffer.
  GetPrivateProfileStringW(L"Backup", key, L"", buf, 1024, ini.c_str());
  return buf;
}

// Pairs an entry with its file's last write time, which is used only for sorting.
struct Listed {
  TBackupListEntry Entry;
  FILETIME Written{};
};

}  // namespace

std::vector<TBackupListEntry> Backup_List(const std::wstring& folderIn) {
  const std::wstring folder = str::ExcludeTrailingBackslash(folderIn);
  auto written = [&folder](const std::wstring& name) {
    // If the attributes cannot be read, the time stays zero, so the entry sorts after others with
    // the same stamp.
    WIN32_FILE_ATTRIBUTE_DATA d{};
    GetFileAttributesExW(str::LongPath(folder + L"\\" + name).c_str(), GetFileExInfoStandard, &d);
    return d.ftLastWriteTime;
  };
  // The wildcard also matches by the short names ("x.regxyz" is "X~1.REG"): the long name decides.
  auto named = [&folder](const wchar_t* ext) {
    std::vector<std::wstring> out;
    for (auto& n : ListFiles(folder, std::wstring(L"*") + ext))
      if (str::EndsWithNoCase(n, ext)) out.push_back(std::move(n));
    return out;
  };
  std::vector<std::wstring> regs = named(L".reg"), inis = named(L".ini");
  std::vector<FILETIME> regTimes, iniTimes;
  for (const auto& n : regs) regTimes.push_back(written(n));
  for (const auto& n : inis) iniTimes.push_back(written(n));

  std::vector<Listed> out;
  std::set<std::wstring> indexed;  // upper-cased index names taken by a backup file
  // A missing .reg file gets size -1. Counts absent from the index stay -1.
  auto add = [&](const std::wstring& reg, bool present, const FILETIME& written) {
    Listed l;
    TBackupListEntry& e = l.Entry;
    e.BackupFile = folder + L"\\" + reg;
    e.FilePresent = present;
    e.FileSize = present ? FileSizeOf(e.BackupFile) : -1;
    e.Stamp = Backup_StampOf(e.BackupFile);
    std::wstring ini = Backup_IndexFileName(e.BackupFile);
    if (FileExistsW(ini)) {
      e.IndexFile = ini;
      // Records the claimed index name so that the second loop does not list it again.
      indexed.insert(str::Upper(str::ExtractFileName(ini)));
      e.DateTime = IniText(ini, L"DateTime");
      e.Module = IniText(ini, L"Modul");
      e.Action = IniText(ini, L"Action");
      e.User = IniText(ini, L"User");
      e.SavedKeys = (int)GetPrivateProfileIntW(L"Backup", L"SavedKeys", -1, ini.c_str());
      e.SavedValues = (int)GetPrivateProfileIntW(L"Backup", L"SavedValues", -1, ini.c_str());
    }
    l.Written = written;
    out.push_back(std::move(l));
  };
  for (size_t i = 0; i < regs.size(); ++i) add(regs[i], true, regTimes[i]);
  // Index files whose backup file is gone are listed too: the user sees what was lost, and a
  // restore of it is refused with its reason.
  for (size_t i = 0; i < inis.size(); ++i) {
    if (indexed.count(str::Upper(inis[i]))) continue;
    std::wstring upper = str::Upper(inis[i]);
    // The last ".INI", found case-insensitively, becomes ".reg": "A.ini" gives "A.reg".
    size_t pos = upper.rfind(L".INI");
    std::wstring reg = inis[i].substr(0, pos) + L".reg" + inis[i].substr(pos + 4);
    // Kept only if that backup name maps back to this index file, so unrelated .ini files are left
    // out.
    if (!str::SameText(str::ExtractFileName(Backup_IndexFileName(folder + L"\\" + reg)), inis[i])) continue;
    add(reg, false, iniTimes[i]);
  }
  // Fixed-width digit stamps compare correctly as strings, and empty stamps fall to the end. Ties
  // go to the newer write time, then to the higher path.
  std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
    if (a.Entry.Stamp != b.Entry.Stamp) return a.Entry.Stamp > b.Entry.Stamp;
    LONG t = CompareFileTime(&a.Written, &b.Written);
    if (t != 0) return t > 0;
    return a.Entry.BackupFile > b.Entry.BackupFile;
  });
  std::vector<TBackupListEntry> result;
  result.reserve(out.size());
  for (auto& l : out) result.push_back(std::move(l.Entry));
  return result;
}
