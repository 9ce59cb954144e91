#include "privacy/HostsFile.h"

#include <windows.h>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"


const std::vector<std::wstring>& Hosts_TelemetryHostNames() {
  static const std::vector<std::wstring> names = {
      L"choice.microsoft.com",
      L"choice.microsoft.com.nsatc.net",
      L"compatexchange.cloudapp.net",
      L"df.telemetry.microsoft.com",
      L"diagnostics.support.microsoft.com",
      L"feedback.windows.com",
      L"oca.telemetry.microsoft.com",
      L"oca.telemetry.microsoft.com.nsatc.net",
      L"redir.metaservices.microsoft.com",
      L"reports.wes.df.telemetry.microsoft.com",
      L"services.wes.df.telemetry.microsoft.com",
      L"settings-sandbox.data.microsoft.com",
      L"sqm.df.telemetry.microsoft.com",
      L"sqm.telemetry.microsoft.com",
      L"sqm.telemetry.microsoft.com.nsatc.net",
      L"statsfe1.ws.microsoft.com",
      L"statsfe2.ws.microsoft.com",
      L"telecommand.telemetry.microsoft.com",
      L"telecommand.telemetry.microsoft.com.nsatc.net",
      L"telemetry.microsoft.com",
      L"vortex-sandbox.data.microsoft.com",
      L"vortex-win.data.microsoft.com",
      L"vortex.data.microsoft.com",
      L"watson.microsoft.com",
      L"watson.telemetry.microsoft.com",
      L"watson.telemetry.microsoft.com.nsatc.net",
  };
  return names;
}

namespace {

// The first call asks for the needed size in characters, terminating null included, and the second
// fills a buffer of that size. On any failure, or when the result grew between the two calls, the
// input comes back unexpanded.
std::wstring ExpandVariables(const std::wstring& s) {
  DWORD n = ExpandEnvironmentStringsW(s.c_str(), nullptr, 0);
  if (n == 0) return s;
  std::wstring out(n, L'\0');
  DWORD got = ExpandEnvironmentStringsW(s.c_str(), out.data(), n);
  if (got == 0 || got > n) return s;
  // Drops the terminating null that got counts.
  out.resize(got - 1);
  return out;
}

// A non-empty env.ProgramFolder is used as given; an empty one falls back to the application's
// folder.
std::wstring ProgramFolderOf(const THostsEnvironment& env) {
  return env.ProgramFolder.empty() ? AppContext().ProgramFolder : env.ProgramFolder;
}

// The size limit is handed to ReadWholeFile. On failure the caller gets false and `text` is left
// untouched. Parse runs with code page 0, which the header gives as CP_ACP for Ansi files.
bool ReadHosts(const std::wstring& path, THostsText& text) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, kMaxHostsFileBytes)) {
    Log(L"** Hosts: cannot read " + path);
    return false;
  }
  text = THostsText::Parse(bytes);
  return true;
}

bool WriteHosts(const std::wstring& path, const THostsText& text) {
  if (ReplaceFileAtomically(path, text.Serialize(), true)) return true;
  Log(L"** Hosts: cannot write " + path);
  return false;
}

}  // namespace

// An explicit env.HostsFile is used as is and is not expanded. Otherwise the Tcpip DataBasePath
// value, which may hold environment variables, gives the folder. The system folder's drivers\etc
// path applies only when that value is missing or empty.
std::wstring Hosts_FilePath(const THostsEnvironment& env) {
  std::wstring path = env.HostsFile;
  if (path.empty()) {
    std::wstring base = Reg_ReadString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                       L"DataBasePath");
    if (!base.empty()) path = base + L"\\hosts";
    if (path.empty()) path = AppContext().SystemFolder + L"\\drivers\\etc\\hosts";
    path = ExpandVariables(path);
  }
  // Callers read an empty result as "no hosts file", so a path that names no existing file is
  // never returned.
  return FileExistsW(path) ? path : std::wstring();
}

std::wstring Hosts_BackupPath(const THostsEnvironment& env) { return ProgramFolderOf(env) + L"\\data\\hostsfile-backup"; }

// ---- text ------------------------------------------------------------------

THostsText THostsText::Parse(const std::string& bytes, unsigned codePage) {
  THostsText t;
  t.CodePage = codePage;
  size_t start = 0, unit = 1;
  // For UTF-16, a code unit is two bytes combined in the file's byte order, so a CR is found as
  // the unit 0x000D rather than as a single byte.
  auto at = [&](size_t i) -> unsigned {  // code unit i bytes from the start of the text
    if (unit == 1) return (uint8_t)bytes[i];
    if (t.Enc == Utf16LE) return (uint8_t)bytes[i] | ((uint8_t)bytes[i + 1] << 8);
    return ((uint8_t)bytes[i] << 8) | (uint8_t)bytes[i + 1];
  };
  // The encoding comes only from the byte-order mark. Without a mark the file counts as Ansi and
  // is scanned byte by byte.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    t.Enc = Utf8Bom;
    start = 3;
  } else if (bytes.size() >= 2 && (uint8_t)bytes[0] == 0xFF && (uint8_t)bytes[1] == 0xFE) {
    t.Enc = Utf16LE;
    start = 2;
    unit = 2;
  } else if (bytes.size() >= 2 && (uint8_t)bytes[0] == 0xFE && (uint8_t)bytes[1] == 0xFF) {
    t.Enc = Utf16BE;
    start = 2;
    unit = 2;
  }
  // A trailing odd byte of a UTF-16 file is kept in the last line rather than dropped.
  size_t end = bytes.size();
  size_t i = start, lineStart = start;
  while (i + unit <= end) {
    unsigned c = at(i);
    if (c == '\r' || c == '\n') {
      t.Lines.push_back(bytes.substr(lineStart, i - lineStart));
      i += unit;
      // CR LF counts as one line end, while a lone CR or LF each end a line. An empty line between
      // two line ends is therefore kept as an empty string.
      if (c == '\r' && i + unit <= end && at(i) == '\n') i += unit;
      lineStart = i;
    } else {
      i += unit;
    }
  }
  // A text that ends in a line end adds no empty last line; in the example, lineStart equals end.
  // Serialize puts CR LF after every line, so a last line without a line end gains one.
  if (lineStart < end) t.Lines.push_back(bytes.substr(lineStart));
  return t;
}

std::string THostsText::Serialize() const {
  std::string out;
  switch (Enc) {
    case Utf8Bom: out = "\xEF\xBB\xBF"; break;
    case Utf16LE: out = "\xFF\xFE"; break;
    case Utf16BE: out = "\xFE\xFF"; break;
    default: break;
  }
  // The explicit length 4 keeps the embedded null bytes, where the constructor taking only a
  // pointer would stop. Ansi and UTF-8 both use the two single bytes.
  std::string eol = Enc == Utf16LE ? std::string("\r\0\n\0", 4) : Enc == Utf16BE ? std::string("\0\r\0\n", 4) : "\r\n";
  for (const auto& l : Lines) out += l + eol;
  return out;
}

std::wstring THostsText::LineText(size_t i) const {
  const std::string& l = Lines[i];
  switch (Enc) {
    case Utf8Bom: return str::Utf8ToWide(l);
    case Utf16LE:
    case Utf16BE: {
      std::wstring w;
      // A trailing odd byte fails k + 1 < size and is left out of the decoded text, though Lines
      // still holds it.
      for (size_t k = 0; k + 1 < l.size(); k += 2)
        w += Enc == Utf16LE ? (wchar_t)((uint8_t)l[k] | ((uint8_t)l[k + 1] << 8))
                            : (wchar_t)(((uint8_t)l[k] << 8) | (uint8_t)l[k + 1]);
      return w;
    }
    default: return str::AnsiToWide(l, CodePage);
  }
}

void THostsText::AppendLine(const std::wstring& text) {
  std::string raw;
  switch (Enc) {
    case Utf8Bom: raw = str::WideToUtf8(text); break;
    case Utf16LE:
    case Utf16BE:
      for (wchar_t c : text) {
        // Splits each UTF-16 code unit into its low and high byte and writes them in the file's
        // byte order, so the new line matches the ones Parse read.
        char lo = (char)(c & 0xFF), hi = (char)(c >> 8);
        raw += Enc == Utf16LE ? std::string{lo, hi} : std::string{hi, lo};
      }
      break;
    default: raw = str::WideToAnsi(text, CodePage); break;
  }
  Lines.push_back(raw);
}

bool THostsText::HasBlock() const {
  // A marker matches only as a whole line, in any letter case; a line with extra spaces or text
  // does not count.
  const std::wstring marker = str::Upper(kHostsBeginMarker);
  for (size_t i = 0; i < Lines.size(); ++i)
    if (str::Upper(LineText(i)) == marker) return true;
  return false;
}

void THostsText::AppendBlock() {
  AppendLine(L"");
  AppendLine(kHostsBeginMarker);
  for (const auto& host : Hosts_TelemetryHostNames()) AppendLine(L"127.0.0.1 " + host);
  AppendLine(kHostsEndMarker);
}

bool THostsText::RemoveLastBlock() {
  const std::wstring begin = str::Upper(kHostsBeginMarker), end = str::Upper(kHostsEndMarker);
  long long b = -1, e = -1;
  // After the loop, b and e hold the last begin marker and the last end marker. Example: begin at
  // 2, end at 5 and begin again at 8 give b = 8 and e = 5, so nothing is removed.
  for (size_t i = 0; i < Lines.size(); ++i) {
    std::wstring u = str::Upper(LineText(i));
    if (u == begin) b = (long long)i;
    if (u == end) e = (long long)i;
  }
  if (b < 0 || e < 0 || e < b) return false;
  // Erases from the begin marker through the end marker, both included. The empty line that
  // AppendBlock writes before the begin marker stays.
  Lines.erase(Lines.begin() + b, Lines.begin() + e + 1);
  return true;
}

// ---- operations --------------------------------------------------------------

void Hosts_Detect(THostsButtons& buttons, const THostsEnvironment& env) {
  std::wstring path = Hosts_FilePath(env);
  if (path.empty()) return;
  THostsText text;
  if (!ReadHosts(path, text)) return;
  // After a successful read, Set and Remove are always opposite. A failed path lookup or read
  // returns before any field changes.
  buttons.SetEnabled = !text.HasBlock();
  buttons.RemoveEnabled = !buttons.SetEnabled;
  buttons.BackupEnabled = FileExistsW(Hosts_BackupPath(env));
}

THostsOutcome Hosts_AddBlock(const THostsEnvironment& env) {
  std::wstring path = Hosts_FilePath(env);
  if (path.empty()) return THostsOutcome::NoHostsFile;
  THostsText text;
  if (!ReadHosts(path, text)) return THostsOutcome::ReadFailed;
  // An empty hosts file stays as it is: nothing to protect, nothing appended.
  if (text.Lines.empty()) return THostsOutcome::Done;
  std::wstring backup = Hosts_BackupPath(env);
  // The backup is taken only when none exists yet, so it keeps the file as it was before the first
  // addition. ForceFolders creates its folder first.
  if (!FileExistsW(backup)) {
    ForceFolders(str::ExtractFileDir(backup));
    if (!CopyFileW(path.c_str(), backup.c_str(), FALSE)) {
      Log(L"** Hosts: cannot copy " + path + L" to " + backup);
      return THostsOutcome::CopyFailed;
    }
  }
  // HasBlock is not checked here, so a second call appends a second block.
  text.AppendBlock();
  return WriteHosts(path, text) ? THostsOutcome::Done : THostsOutcome::WriteFailed;
}

THostsOutcome Hosts_RemoveBlock(const THostsEnvironment& env) {
  std::wstring path = Hosts_FilePath(env);
  if (path.empty()) return THostsOutcome::NoHostsFile;
  THostsText text;
  if (!ReadHosts(path, text)) return THostsOutcome::ReadFailed;
  // A file without a complete block is left byte for byte as it is.
  if (!text.RemoveLastBlock()) return THostsOutcome::Done;
  return WriteHosts(path, text) ? THostsOutcome::Done : THostsOutcome::WriteFailed;
}

THostsOutcome Hosts_RestoreBackup(const THostsEnvironment& env) {
  std::wstring path = Hosts_FilePath(env);
  std::wstring backup = Hosts_BackupPath(env);
  // A missing hosts file is reported before a missing backup.
  if (path.empty()) return THostsOutcome::NoHostsFile;
  if (!FileExistsW(backup)) return THostsOutcome::NoBackup;
  std::string bytes;
  if (!ReadWholeFile(backup, bytes, kMaxHostsFileBytes) || !ReplaceFileAtomically(path, bytes, true)) {
    Log(L"** Hosts: cannot put back " + backup);
    return THostsOutcome::CopyFailed;
  }
  // Clearing the attributes lets DeleteFileW remove a read-only copy. Done is returned whatever
  // these two calls report.
  SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(backup.c_str());
  return THostsOutcome::Done;
}
