#pragma once
// The telemetry block in the system's hosts file: detection, adding, removing, and putting back
// the copy of the hosts file taken before the first addition.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr wchar_t kHostsBeginMarker[] = L"# added by Kavrello (begin)";
inline constexpr wchar_t kHostsEndMarker[] = L"# added by Kavrello (end)";
// Block lists make hosts files of many megabytes; anything larger than this is not one.
inline constexpr uint64_t kMaxHostsFileBytes = 256ull << 20;

// The host names the block sends to 127.0.0.1, alphabetical.
const std::vector<std::wstring>& Hosts_TelemetryHostNames();

// Where the hosts file and the program folder are. Empty fields mean the system's hosts file
// (path rule below) and AppContext().ProgramFolder; tests point both at scratch folders.
struct THostsEnvironment {
  std::wstring HostsFile;
  std::wstring ProgramFolder;
};

// DataBasePath (Tcpip parameters) + "\hosts", else SystemFolder\drivers\etc\hosts, environment
// variables expanded; empty when no file exists there.
std::wstring Hosts_FilePath(const THostsEnvironment& env = {});
std::wstring Hosts_BackupPath(const THostsEnvironment& env = {});  // ProgramFolder\data\hostsfile-backup

// The three buttons of the hosts-file section.
struct THostsButtons {
  bool SetEnabled = true;
  bool RemoveEnabled = false;
  bool BackupEnabled = false;
};

// Detection after every read: a missing hosts file leaves the buttons as they were.
void Hosts_Detect(THostsButtons& buttons, const THostsEnvironment& env = {});

enum class THostsOutcome {
  Done,         // the operation ran (for removal: also when there was no block to remove)
  NoHostsFile,  // no hosts file: nothing was done
  NoBackup,     // restore without a backup copy: nothing was done
  CopyFailed,   // "Error creating copy of current hosts-file!" / "Error copying backup!"
  ReadFailed,
  WriteFailed,
};

THostsOutcome Hosts_AddBlock(const THostsEnvironment& env = {});
THostsOutcome Hosts_RemoveBlock(const THostsEnvironment& env = {});
THostsOutcome Hosts_RestoreBackup(const THostsEnvironment& env = {});

// The pure text work, for tests and the above: the hosts file as lines in its own encoding.
struct THostsText {
  enum Encoding { Ansi, Utf8Bom, Utf16LE, Utf16BE };
  Encoding Enc = Ansi;
  unsigned CodePage = 0;           // for Ansi: CP_ACP
  std::vector<std::string> Lines;  // raw bytes of each line, without its line end
  static THostsText Parse(const std::string& bytes, unsigned codePage = 0);
  std::string Serialize() const;   // every line ends in CR LF
  std::wstring LineText(size_t i) const;
  void AppendLine(const std::wstring& text);
  bool HasBlock() const;
  void AppendBlock();
  bool RemoveLastBlock();          // true when lines were removed
};
