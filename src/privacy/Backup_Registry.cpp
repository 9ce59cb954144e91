/*
 * Records registry state before the program changes it, as text in the registry editor's import
 * format, so that importing the file puts the old state back. Single values are turned into text
 * here, while whole keys are exported by running the registry tool into a temporary file. Each new
 * record goes in front of the earlier ones beneath one byte-order mark and header, and the whole
 * file is replaced atomically. On import, later lines win, so the first record of a value is
 * applied last. The Reg*_Backup wrappers skip writes that change nothing, record the old state
 * first and only then touch the registry. SavedKeys and SavedValues count records until
 * Backup_NewFileName, Backup_WriteIndex or Backup_DropEmptyIndex resets them; the last two store
 * the counts in the index file.
 */
#include "privacy/Backup_Registry.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Stats.h"
#include "app/Str.h"
#include "app/SystemFunctions.h"

// Records since the last reset; both counters are raised only after the record has reached the
// backup file.
int32_t SavedKeys = 0;
int32_t SavedValues = 0;

namespace {


// Byte-order mark plus header: the 41 characters every backup file starts with.
std::wstring FileHead() { return std::wstring(1, L'\xFEFF') + kBackupHeader; }

// Little-endian UTF-16, low byte first: L'A' (0x41) becomes the bytes 41 00, and a character of
// 0x20AC becomes AC 20.
std::string Utf16Bytes(const std::wstring& s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = (char)(s[i] & 0xFF);
    out[2 * i + 1] = (char)(s[i] >> 8);
  }
  return out;
}

// Earlier content without its mark and header, so that one header heads the whole file.
std::string EarlierEntries(const std::string& old) {
  // The earlier content is stripped only when it starts with exactly these bytes and holds more
  // than them; any other content is kept whole.
  const std::string head = Utf16Bytes(FileHead());
  if (old.size() > head.size() && old.compare(0, head.size(), head) == 0) return old.substr(head.size());
  return old;
}

// Callers may pass "\Software\X" or "Software\X"; the record and the command lines always use the
// second form.
std::wstring StripLeadingBackslash(const std::wstring& key) {
  return !key.empty() && key[0] == L'\\' ? key.substr(1) : key;
}

// Only backslash and double quote are escaped, each with a backslash: C:\a"b becomes C:\\a\"b.
std::wstring Escape(const std::wstring& s) {
  std::wstring out;
  out.reserve(s.size() + 8);
  for (wchar_t c : s) {
    if (c == L'\\' || c == L'"') out += L'\\';
    out += c;
  }
  return out;
}

// Upper-case digits: 11 gives 'B', 9 gives '9'.
wchar_t HexDigit(unsigned v) { return (wchar_t)(v < 10 ? L'0' + v : L'A' + v - 10); }

// "hex(N):" data broken into lines the way the registry editor does, so long values import.
std::wstring HexData(const std::wstring& prefix, const std::vector<uint8_t>& data) {
  // lineLen counts the prefix, and each byte that is followed by a comma adds 3. With "hex:" the
  // count after n bytes is 4 + 3n, which first exceeds 76 at n = 25, so the first line holds 25
  // bytes. Each continuation line starts at 2 for its indent and also holds 25. The last byte has
  // no comma, so it never ends with a break.
  std::wstring out = prefix;
  size_t lineLen = out.size();
  for (size_t i = 0; i < data.size(); ++i) {
    out += HexDigit(data[i] >> 4);
    out += HexDigit(data[i] & 15);
    lineLen += 2;
    if (i + 1 < data.size()) {
      out += L',';
      ++lineLen;
      if (lineLen > 76) {
        out += L"\\\r\n  ";
        lineLen = 2;
      }
    }
  }
  return out;
}

// A REG_SZ can be written as quoted text only when reading it back gives the same bytes: one
// terminating NUL, none inside, and no line breaks (the format has no escape for them).
bool IsPlainString(const std::vector<uint8_t>& data, std::wstring& text) {
  // Fewer than 2 bytes or an odd count is refused. "ab" with its NUL (6 bytes) gives the text
  // "ab", and 2 zero bytes give an empty text; both return true.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  size_t chars = data.size() / 2;
  text.clear();
  for (size_t i = 0; i < chars; ++i) {
    wchar_t c = (wchar_t)(data[2 * i] | (data[2 * i + 1] << 8));
    if (i + 1 == chars) return c == 0;
    if (c == 0 || c == L'\r' || c == L'\n') return false;
    text += c;
  }
  return false;
}

// REG_SZ becomes quoted text when IsPlainString allows it, otherwise hex(1). A 4-byte REG_DWORD is
// read little-endian: 2A 00 00 00 gives dword:0000002A. Any other size keeps its bytes as hex(4).
std::wstring ValueData(DWORD type, const std::vector<uint8_t>& data, size_t nameLen) {
  std::wstring text;
  switch (type) {
    case REG_SZ:
      if (IsPlainString(data, text)) return L"\"" + Escape(text) + L"\"";
      return HexData(L"hex(1):", data);
    case REG_DWORD:
      if (data.size() == 4) {
        wchar_t buf[16];
        swprintf(buf, 16, L"dword:%08X", (unsigned)(data[0] | (data[1] << 8) | (data[2] << 16) | ((uint32_t)data[3] << 24)));
        return buf;
      }
      return HexData(L"hex(4):", data);
    case REG_BINARY:
      return HexData(L"hex:", data);
    case REG_NONE:
      return HexData(L"hex(0):", data);
    default: {
      // REG_EXPAND_SZ hex(2), REG_MULTI_SZ hex(7), REG_QWORD hex(b) and every rarer type keep
      // their exact type and bytes.
      wchar_t buf[24];
      swprintf(buf, 24, L"hex(%x):", (unsigned)type);
      (void)nameLen;
      return HexData(buf, data);
    }
  }
}

// Reg_RootName supplies the root's text, e.g. "[HKEY_CURRENT_USER\Software\X]" followed by CRLF.
std::wstring KeyLine(HKEY root, const std::wstring& key) { return L"[" + Reg_RootName(root) + L"\\" + key + L"]\r\n"; }

// The redirection stays off only while `off` is in scope, that is, for the one RunAndWait call.
int RealExportRunner(const std::wstring& commandLine, const std::wstring& workFolder) {
  if (AppContext().IsWow64) {
    // The 64-bit registry tool exports the 64-bit view; the 32-bit one would see WOW6432Node.
    FsRedirectionOff off;
    return RunAndWait(commandLine, workFolder, SW_HIDE);
  }
  return RunAndWait(commandLine, workFolder, SW_HIDE);
}

// A function-local static, built on first use, so Backup_SetExportRunnerForTests can swap it.
// Every export and import goes through it.
TRegExportRunner& ExportRunner() {
  static TRegExportRunner runner = RealExportRunner;
  return runner;
}

// A string value with the same text counts as unchanged whichever of these three types it has.
bool IsStringType(DWORD t) { return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_MULTI_SZ; }

void LogBackupFailure(HKEY root, const std::wstring& key, const std::wstring& name) {
  Log(L"** Backup: could not record " + Reg_RootName(root) + L"\\" + key + L" [" + name +
      L"]; the registry was left unchanged");
}

}  // namespace

// Resets the counters, because a new file starts a new count. Returns empty when the folder cannot
// be created or all 50 names are taken. The stamp runs from year down to milliseconds, and each
// field is zero-padded.
std::wstring Backup_NewFileName(const std::wstring& folder, const std::wstring& tag) {
  SavedKeys = 0;
  SavedValues = 0;
  std::wstring dir = str::ExcludeTrailingBackslash(folder);
  if (!ForceFolders(dir)) return {};
  for (int attempt = 0; attempt < 50; ++attempt) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t stamp[64];
    swprintf(stamp, 64, L"%04u_%02u_%02u_%02u_%02u_%02u_%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
             t.wMilliseconds);
    std::wstring path = dir + L"\\" + tag + L"_" + stamp + L".reg";
    // Two passes within one millisecond must not share (and merge) one backup.
    if (!FileExistsW(path) && !FileExistsW(Backup_IndexFileName(path))) return path;
    // Waits for the clock to move on so that the next attempt gets a different stamp.
    Sleep(1);
  }
  return {};
}

// Fails, without writing, when the name is empty or an existing backup cannot be read. A backup
// that is there but unreadable is therefore never replaced by one that has lost its earlier
// entries.
bool Backup_AddText(const std::wstring& text, const std::wstring& backupFile) {
  if (backupFile.empty()) return false;
  std::string old;
  if (FileExistsW(backupFile) && !ReadWholeFile(backupFile, old, kMaxBackupFileBytes)) return false;
  std::string bytes = Utf16Bytes(FileHead() + text);
  if (!old.empty()) bytes += EarlierEntries(old);
  if (!ReplaceFileAtomically(backupFile, bytes)) return false;
  return FileSizeOf(backupFile) > 0;
}

// The default value is named "@". A value that did not exist is written as "=-", which deletes it
// on import.
std::wstring Backup_ValueEntry(HKEY root, const std::wstring& keyIn, const std::wstring& name, bool exists, DWORD type,
                               const std::vector<uint8_t>& data) {
  std::wstring key = StripLeadingBackslash(keyIn);
  std::wstring nameText = name.empty() ? L"@" : L"\"" + Escape(name) + L"\"";
  if (!exists) return KeyLine(root, key) + nameText + L"=-\r\n\r\n";
  return KeyLine(root, key) + nameText + L"=" + ValueData(type, data, nameText.size()) + L"\r\n\r\n";
}

// A missing value is still recorded, as a deletion, so that restoring removes what the program
// creates.
bool Backup_SaveValue(HKEY root, const std::wstring& keyIn, const std::wstring& name, const std::wstring& backupFile) {
  if (Reg_RootName(root).empty()) return false;  // an entry nobody could import
  std::wstring key = StripLeadingBackslash(keyIn);
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  bool exists = Reg_ReadRaw(root, key, name, type, data);
  if (!Backup_AddText(Backup_ValueEntry(root, key, name, exists, type, data), backupFile)) return false;
  ++SavedValues;
  return true;
}

namespace {

// Every argument of the registry tool goes in double quotes; a quote or control character inside
// one would let the text change what the command does, so such a path is refused rather than
// escaped. A trailing backslash would escape the closing quote.
bool SafeQuotedArgument(const std::wstring& s) {
  // Empty text is refused, as well as quotes, control characters below 0x20 and DEL.
  for (wchar_t c : s)
    if (c == L'"' || c < 0x20 || c == 0x7F) return false;
  return !s.empty() && s.back() != L'\\';
}

// The 64-bit tool on 64-bit Windows (the runner switches the file-system redirection off for it),
// so that it works on the same registry view as the program.
std::wstring RegistryTool(bool wow64, const std::wstring& systemFolder) {
  // Without WOW64 the bare tool name is left for the process search path to resolve.
  return wow64 ? str::ExcludeTrailingBackslash(systemFolder) + L"\\reg.exe" : L"reg.exe";
}

}  // namespace

// Empty means refused: an unknown root, an empty export file or an unsafe argument. Backup_SaveKey
// logs that case and records nothing.
std::wstring Backup_ExportCommandLine(HKEY root, const std::wstring& keyIn, const std::wstring& exportFile, bool wow64,
                                      const std::wstring& systemFolder) {
  std::wstring key = StripLeadingBackslash(keyIn);
  std::wstring rootName = Reg_RootName(root);
  if (rootName.empty() || exportFile.empty()) return {};
  std::wstring tool = RegistryTool(wow64, systemFolder);
  if (!SafeQuotedArgument(key) || !SafeQuotedArgument(exportFile) || !SafeQuotedArgument(tool)) return {};
  // /y: an export file left behind must never make the tool wait for an answer that never comes.
  return L"\"" + tool + L"\" export \"" + rootName + L"\\" + key + L"\" \"" + exportFile + L"\" /y";
}

std::wstring Backup_ImportCommandLine(const std::wstring& regFile, bool wow64, const std::wstring& systemFolder) {
  std::wstring tool = RegistryTool(wow64, systemFolder);
  if (!SafeQuotedArgument(regFile) || !SafeQuotedArgument(tool)) return {};
  return L"\"" + tool + L"\" import \"" + regFile + L"\"";
}

int Backup_RunRegistryTool(const std::wstring& commandLine, const std::wstring& workFolder) {
  return ExportRunner()(commandLine, workFolder);
}

// An empty runner puts the real one back. The previous runner is returned so that a test can
// restore it when done.
TRegExportRunner Backup_SetExportRunnerForTests(TRegExportRunner runner) {
  TRegExportRunner previous = ExportRunner();
  ExportRunner() = runner ? std::move(runner) : TRegExportRunner(RealExportRunner);
  return previous;
}

// A key that does not exist is recorded as "[-ROOT\key]", which deletes the key on import. An
// empty key (the root itself) always goes to the export.
bool Backup_SaveKey(HKEY root, const std::wstring& keyIn, const std::wstring& backupFile) {
  if (Reg_RootName(root).empty() || backupFile.empty()) return false;
  std::wstring key = StripLeadingBackslash(keyIn);
  if (!key.empty() && !Reg_KeyExists(root, key)) {
    if (!Backup_AddText(L"[-" + Reg_RootName(root) + L"\\" + key + L"]\r\n", backupFile)) return false;
    ++SavedKeys;
    return true;
  }
  const std::wstring& programFolder = AppContext().ProgramFolder;
  std::wstring exportFile = programFolder + L"\\tempreg.reg";
  // The read-only attribute is cleared so that a leftover export can be deleted. If it still
  // exists, a name with a random suffix from 0 to 999 is tried instead.
  SetFileAttributesW(exportFile.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(exportFile.c_str());
  if (FileExistsW(exportFile)) {
    std::random_device rd;
    exportFile = programFolder + L"\\tempreg" + str::IntToStr(rd() % 1000) + L".reg";
    DeleteFileW(exportFile.c_str());
  }
  Sleep(20);
  std::wstring cmd = Backup_ExportCommandLine(root, key, exportFile, AppContext().IsWow64, AppContext().SystemFolder);
  if (cmd.empty()) {
    Log(L"** Backup: key path refused for export: " + key);
    return false;
  }
  // The runner's return code must be 0; any other code leaves no record and removes the temporary
  // file.
  int code = ExportRunner()(cmd, programFolder);
  if (code != 0) {
    Log(L"** Backup: registry export failed (" + str::IntToStr(code) + L"): " + Reg_RootName(root) + L"\\" + key);
    DeleteFileW(exportFile.c_str());
    return false;
  }
  Sleep(25);
  std::string exported;
  bool haveExport = false;
  // At most two reads, 25 ms apart.
  for (int attempt = 0; attempt < 2 && !haveExport; ++attempt) {
    if (attempt > 0) Sleep(25);
    haveExport = ReadWholeFile(exportFile, exported, kMaxBackupFileBytes);
  }
  DeleteFileW(exportFile.c_str());
  // An export without the UTF-16 mark is not what the tool writes: never build a backup on it.
  if (!haveExport || exported.size() < 2 || (uint8_t)exported[0] != 0xFF || (uint8_t)exported[1] != 0xFE) {
    Log(L"** Backup: export file missing or unreadable for " + Reg_RootName(root) + L"\\" + key);
    return false;
  }
  // The old backup stays in place until the combined file is complete beside it.
  std::string old;
  if (FileExistsW(backupFile) && !ReadWholeFile(backupFile, old, kMaxBackupFileBytes)) return false;
  // The export brings its own mark and header, so it heads the combined file, and the earlier
  // entries follow without theirs.
  std::string bytes = exported;
  if (!old.empty()) bytes += EarlierEntries(old);
  if (!ReplaceFileAtomically(backupFile, bytes)) return false;
  ++SavedKeys;
  return true;
}

// Unchanged only for a 4-byte REG_DWORD holding n. The same number stored under another type or
// size is recorded and rewritten as REG_DWORD.
TBackupWrite RegWriteDWORD_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key, uint32_t n,
                                  const std::wstring& name) {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  if (Reg_ReadRaw(root, key, name, type, data) && type == REG_DWORD && data.size() == 4) {
    uint32_t v;
    std::memcpy(&v, data.data(), 4);
    if (v == n) return TBackupWrite::Unchanged;
  }
  if (!Backup_SaveValue(root, key, name, backupFile)) {
    LogBackupFailure(root, key, name);
    return TBackupWrite::BackupFailed;
  }
  return Reg_WriteInt(root, key, name, (int32_t)n) ? TBackupWrite::Written : TBackupWrite::WriteFailed;
}

// A REG_EXPAND_SZ or REG_MULTI_SZ whose text equals `text` is left as it is.
TBackupWrite RegWriteString_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key,
                                   const std::wstring& text, const std::wstring& name) {
  TRegValueInfo info = Reg_ValueInfo(root, key, name);
  if (info.Exists && IsStringType(info.Type) && Reg_ReadString(root, key, name) == text) return TBackupWrite::Unchanged;
  if (!Backup_SaveValue(root, key, name, backupFile)) {
    LogBackupFailure(root, key, name);
    return TBackupWrite::BackupFailed;
  }
  return Reg_WriteString(root, key, name, text) ? TBackupWrite::Written : TBackupWrite::WriteFailed;
}

// The wanted bytes are the first `length` bytes of the shared buffer. A length over its size
// returns WriteFailed before anything is read or recorded.
TBackupWrite RegWriteBinary_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key, DWORD length,
                                   const std::wstring& name) {
  if (length > kRegSharedBufferSize) return TBackupWrite::WriteFailed;
  // Keep the wanted bytes apart: recording the old value must not overwrite them.
  std::vector<uint8_t> wanted(Reg_SharedBuffer(), Reg_SharedBuffer() + length);
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  if (Reg_ReadRaw(root, key, name, type, data) && type == REG_BINARY && data == wanted) return TBackupWrite::Unchanged;
  if (!Backup_SaveValue(root, key, name, backupFile)) {
    LogBackupFailure(root, key, name);
    return TBackupWrite::BackupFailed;
  }
  return Reg_WriteValue(root, key, name, wanted.data(), length, REG_BINARY) ? TBackupWrite::Written
                                                                            : TBackupWrite::WriteFailed;
}

// Nothing is recorded for a value that is absent, and the backup file is not touched.
TBackupWrite RegDeleteValue_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key,
                                   const std::wstring& name) {
  if (!Reg_ValueExists(root, key, name)) return TBackupWrite::Unchanged;
  if (!Backup_SaveValue(root, key, name, backupFile)) {
    LogBackupFailure(root, key, name);
    return TBackupWrite::BackupFailed;
  }
  return Reg_DeleteValue(root, key, name) ? TBackupWrite::Written : TBackupWrite::WriteFailed;
}

// Backup_SaveKey records the whole key by export, so restoring brings back its subkeys and values.
TBackupWrite RegDeleteKey_Backup(const std::wstring& backupFile, HKEY root, const std::wstring& key) {
  if (!Reg_KeyExists(root, key)) return TBackupWrite::Unchanged;
  if (!Backup_SaveKey(root, key, backupFile)) {
    LogBackupFailure(root, key, L"");
    return TBackupWrite::BackupFailed;
  }
  return Reg_DeleteKey(root, StripLeadingBackslash(key)) ? TBackupWrite::Written : TBackupWrite::WriteFailed;
}

// The first ".reg" of the file name becomes ".ini". Only the name: a folder whose name holds
// ".reg" would otherwise send the index into a folder that does not exist.
std::wstring Backup_IndexFileName(const std::wstring& backupFile) {
  // Matching ignores case. "D:\B\Tag_1.Reg" gives "D:\B\Tag_1.ini", and "D:\x.reg\a.reg" changes
  // only the name part.
  size_t slash = backupFile.find_last_of(L"\\/");
  size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  std::wstring upper = str::Upper(backupFile.substr(nameStart));
  size_t pos = upper.find(L".REG");
  // Never let the index take the backup's own name.
  if (pos == std::wstring::npos) return backupFile + L".ini";
  pos += nameStart;
  return backupFile.substr(0, pos) + L".ini" + backupFile.substr(pos + 4);
}

namespace {

// The attributes are saved, cleared so that the write succeeds on a read-only file, and put back
// afterwards. Each key goes under [Backup].
void WriteIndexKey(const std::wstring& ini, const wchar_t* key, const std::wstring& value) {
  DWORD attributes = GetFileAttributesW(ini.c_str());
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  WritePrivateProfileStringW(L"Backup", key, value.c_str(), ini.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(ini.c_str(), attributes);
}

// The user's short date and the time, in their local formats, joined by a space.
std::wstring LocalDateTimeText() {
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

}  // namespace

// Creates the index file empty first when it is missing. The counts are stored and added to the
// statistics together with one created backup, then reset, so the next backup starts from zero.
void Backup_WriteIndex(const std::wstring& backupFile, const std::wstring& module, const std::wstring& action,
                       bool withDate, const std::wstring& display) {
  if (backupFile.empty()) return;
  std::wstring ini = Backup_IndexFileName(backupFile);
  if (!FileExistsW(ini)) {
    HANDLE h = CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (withDate) WriteIndexKey(ini, L"DateTime", LocalDateTimeText());
  WriteIndexKey(ini, L"Modul", module);
  if (!action.empty()) WriteIndexKey(ini, L"Action", action);
  WriteIndexKey(ini, L"Display", display);
  WriteIndexKey(ini, L"User", Backup_UserName());
  WriteIndexKey(ini, L"SavedKeys", str::IntToStr(SavedKeys));
  WriteIndexKey(ini, L"SavedValues", str::IntToStr(SavedValues));
  AddToStat(L"Backups_SavedKeys", (uint64_t)(int64_t)SavedKeys);
  AddToStat(L"Backups_SavedValues", (uint64_t)(int64_t)SavedValues);
  AddToStat(L"Backups_Created", 1);
  SavedKeys = 0;
  SavedValues = 0;
}

// Adds the counts since the last reset to the ones already in the index. The index is deleted when
// the backup file is absent and [Files] has no FileCount of 1 or more.
void Backup_DropEmptyIndex(const std::wstring& backupFile) {
  if (backupFile.empty()) return;
  std::wstring ini = Backup_IndexFileName(backupFile);
  if (!FileExistsW(ini)) return;
  int keys = (int)GetPrivateProfileIntW(L"Backup", L"SavedKeys", -1, ini.c_str());
  WriteIndexKey(ini, L"SavedKeys", str::IntToStr((int64_t)keys + SavedKeys));
  int values = (int)GetPrivateProfileIntW(L"Backup", L"SavedValues", -1, ini.c_str());
  WriteIndexKey(ini, L"SavedValues", str::IntToStr((int64_t)values + SavedValues));
  AddToStat(L"Backups_SavedKeys", (uint64_t)(int64_t)SavedKeys);
  AddToStat(L"Backups_SavedValues", (uint64_t)(int64_t)SavedValues);
  if (!FileExistsW(backupFile) && (int)GetPrivateProfileIntW(L"Files", L"FileCount", -1, ini.c_str()) < 1) {
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(ini.c_str());
  }
  SavedKeys = 0;
  SavedValues = 0;
}

// Names of 2 characters or fewer, and names whose first letter after upper-casing is not A to Z,
// give "Default": "ab" and "1user" both do.
std::wstring Backup_UserNameFrom(const std::wstring& accountName) {
  std::wstring name = accountName.size() <= 2 ? std::wstring(L"Default") : accountName;
  wchar_t first = str::Upper(name.substr(0, 1))[0];
  if (first < L'A' || first > L'Z') return L"Default";
  return name;
}

// A failed lookup leaves the buffer empty, which Backup_UserNameFrom turns into "Default".
std::wstring Backup_UserName() {
  wchar_t buf[1025] = {};
  DWORD len = 1025;
  if (!GetUserNameW(buf, &len)) buf[0] = 0;
  return Backup_UserNameFrom(buf);
}
