// undelete: lists the deleted files of a drive or a disk image through the undelete engine, and
// restores them into a folder.
#include <shlwapi.h>

#include <vector>

#include "app/AppContext.h"
#include "app/Stats.h"
#include "app/Str.h"
#include "cli/Cli.h"
#include "undelete/nogui_Undeleter.h"

namespace {

const wchar_t kUsage[] =
    L"Usage: lumentra-cli undelete --scan X:|IMAGE [--show-zero] [--hide-lost] [--recycle-only]\n"
    L"       lumentra-cli undelete --restore X:|IMAGE --to DIR [--match PATTERN] [--flat] [--show-zero] [--hide-lost]\n"
    L"                             [--recycle-only] [--same-volume] --yes\n"
    L"  --scan: one line per deleted file: {\"volume\",\"partition\",\"path\",\"name\",\"size\",\"condition\",\"lost\",\"encrypted\",\n"
    L"          \"streams\"} (path relative to the root of its file system; condition good, fair, poor, lost or unknown;\n"
    L"          partition only on whole-disk images, e.g. \"Partition 2 (NTFS)\").\n"
    L"  --restore: restores the listed files (those matching PATTERN, a wildcard on the name or the path) below DIR,\n"
    L"          with their folders (below a folder per partition on disk images) unless --flat; existing files are\n"
    L"          never overwritten. One line per file {\"partition\",\"path\",\"restored\"} (true, false, or \"partial\" when\n"
    L"          the restore stopped part way: the part written stays), then {\"restored\",\"failed\",\"partial\",\"to\"}.\n"
    L"          DIR must not lie on the drive being restored from (writing there can overwrite the deleted data)\n"
    L"          unless --same-volume is given, and must have room for the files.\n"
    L"  Filters as in the Options dialog: files of 0 bytes are hidden unless --show-zero; --hide-lost hides files\n"
    L"  whose data is lost; --recycle-only lists only files from recycle-bin folders.\n"
    L"  X: reads the drive's raw volume (administrator rights); IMAGE is the path of a raw disk image: of one file\n"
    L"  system, or of a whole disk with an MBR or GPT partition table, whose partitions are scanned one by one.";

// The console answers no question: an existing file is never overwritten, and messages go to stderr.
class ConsoleUi : public TUndeleterUi {
 public:
  // Engine messages can hold CR LF, and flattening them keeps each message on a single stderr
  // line.
  void ShowMessage(const std::wstring& text, TIcon, const std::wstring&) override { cli::Err(str::ReplaceAll(text, L"\r\n", L" ")); }
  // Every question is answered no, which is how overwrite prompts get refused. The question text
  // is kept on stderr with a "not overwritten:" prefix.
  bool AskYesNo(const std::wstring& text, TIcon, const std::wstring&) override {
    cli::Err(L"not overwritten: " + str::ReplaceAll(text, L"\r\n", L" "));
    return false;
  }
  void ProcessMessages() override {}
  // Ends the whole process with kFailure, without returning to RunUndelete, so no summary line is
  // printed.
  void Terminate(const std::wstring& text) override {
    cli::Err(text);
    ExitProcess(cli::kFailure);
  }
};

// Maps the engine's condition 0..4 to a word. For example, 3 gives "poor", and any value out of
// range reads as "unknown", the same as 0.
const wchar_t* ConditionText(int c) {
  static const wchar_t* const kTexts[] = {L"unknown", L"good", L"fair", L"poor", L"lost"};
  return c >= 0 && c <= 4 ? kTexts[c] : L"unknown";
}

bool IsDriveArgument(const std::wstring& v) {
  // Accepts only "X:" or "X:\" with a letter. "C:\dir" has more than three characters and is
  // therefore treated as an image path.
  return (v.size() == 2 || (v.size() == 3 && v[2] == L'\\')) && v[1] == L':' && iswalpha(v[0]);
}

// Images are opened into this drive slot; their paths are shown relative to the volume root.
constexpr wchar_t kImageSlot = L'Z';

bool Scan(TUndeleter& u, const std::wstring& volume) {
  // Only the first two characters are passed, so "d:\" is searched as "d:".
  if (IsDriveArgument(volume)) return u.SearchDriveLetters(volume.substr(0, 2));
  return u.SearchImage(volume, kImageSlot);
}

// The engine's own words for why the volume could not be read.
std::wstring EngineError(TUndeleter& u) {
  // With no engine object there is nothing to ask. The empty result makes the caller print just
  // "cannot read X".
  if (!u.Undeleter) return L"";
  uint32_t code = 0;
  const wchar_t* text = nullptr;
  u.Undeleter()->GetError(&code, &text);
  // A reason counts only when the code is nonzero and the text is non-empty.
  return code && text && *text ? text : L"";
}

// On a whole-disk image the engine lists each partition's files below a folder of its own
// ("Partition 2 (NTFS)"); the console names the partition in a field instead. The partitions it
// could not read are said on stderr, with what was found wrong in the table.
std::vector<std::wstring> PartitionFolders(TUndeleter& u, UNDEL_HANDLE volume) {
  std::vector<std::wstring> folders;
  // The entry is looked up by name in the loaded library. When it is absent, or there is no volume
  // handle, the list stays empty, and the caller then leaves out the partition field.
  auto entry = u.DLLHandle ? reinterpret_cast<TUndeleteDLLPartitionsW>(
                                 reinterpret_cast<void*>(GetProcAddress(u.DLLHandle, "UndeleteDLLPartitionsW")))
                           : nullptr;
  if (!entry || !volume) return folders;
  TUNDELETE_PARTITION_TABLE* t = entry();
  // Partitions whose details cannot be read are skipped without a word. Only scanned partitions
  // give folders, and the others are reported on stderr.
  for (int32_t i = 0, n = t->GetPartitionCount(volume); i < n; ++i) {
    TPARTITION_DETAILS d{};
    if (!t->GetPartitionDetails(volume, i, &d)) continue;
    if (d.Scanned) folders.push_back(d.FolderName);
    else cli::Err(L"partition " + std::to_wstring(d.Number) + L" (" + d.TypeName + L") holds no file system that can be read");
  }
  const wchar_t* notes = t->GetPartitionTableNotes(volume);
  if (notes && *notes) cli::Err(std::wstring(L"partition table: ") + notes);
  return folders;
}

// Splits a listed path (without the drive root) into its partition's folder and the rest.
std::pair<std::wstring, std::wstring> SplitPartition(const std::vector<std::wstring>& folders, const std::wstring& rel) {
  // A backslash must follow the folder name. For example, with folders {"Partition 2 (NTFS)"},
  // "Partition 2 (NTFS)\docs\a.txt" splits into {"Partition 2 (NTFS)", "docs\a.txt"}, while
  // "Partition 2 (NTFS)" alone does not match.
  for (const std::wstring& f : folders)
    if (rel.size() > f.size() && rel.compare(0, f.size(), f) == 0 && rel[f.size()] == L'\\') return {f, rel.substr(f.size() + 1)};
  // A path outside every partition folder keeps its whole relative path and gets an empty
  // partition. This covers every path when folders is empty.
  return {L"", rel};
}

int RunUndelete(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv, {L"--show-zero", L"--hide-lost", L"--recycle-only", L"--flat", L"--same-volume", L"--yes"},
                  {L"--scan", L"--restore", L"--to", L"--match"}, error))
    return cli::UsageError(L"undelete", error);
  if (!args.Positional().empty()) return cli::UsageError(L"undelete", L"unexpected argument " + args.Positional()[0]);
  bool scan = args.HasValue(L"--scan"), restore = args.HasValue(L"--restore");
  // Exactly one mode is allowed, so giving both or neither is a usage error.
  if (scan == restore) return cli::UsageError(L"undelete", L"give either --scan or --restore");
  if (restore && !args.HasValue(L"--to")) return cli::UsageError(L"undelete", L"--restore needs --to DIR");
  // A restore needs an explicit --yes; without it the exit code is the usage code.
  if (restore && !cli::RequireYes(args, L"undelete")) return cli::kUsage;
  const std::wstring volume = args.Value(scan ? L"--scan" : L"--restore");
  if (volume.empty()) return cli::UsageError(L"undelete", L"no drive or image given");

  ConsoleUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui);
  if (!u.EngineLoaded()) return cli::kFailure;
  // The engine flags mirror the Options dialog. Zero-byte files are hidden unless --show-zero,
  // hence the negation. The flags have to be set before Scan fills the tree.
  u.FLAG_DontShowZeroBytes = !args.Has(L"--show-zero");
  u.FLAG_DontShowLost = args.Has(L"--hide-lost");
  u.FLAG_RECYCLERFILES_ONLY = args.Has(L"--recycle-only");
  u.FLAG_IgnoreFolderStructures = args.Has(L"--flat");
  if (!Scan(u, volume)) {
    const std::wstring why = EngineError(u);
    cli::Err(L"cannot read " + volume + (why.empty() ? L"" : L": " + why));
    return cli::kFailure;
  }
  // An image lives in slot Z, so its handle is VOLUMES['Z' - 'A'], which is VOLUMES[25]. A drive
  // "d:" gives 'D' and index 3.
  const wchar_t slot = IsDriveArgument(volume) ? (wchar_t)towupper(volume[0]) : kImageSlot;
  const std::vector<std::wstring> folders = PartitionFolders(u, u.VOLUMES[slot - L'A']);

  if (scan) {
    tree.ForEach([&](TVirtualNode* n) {
      auto* d = tree.GetNodeData<TUndeleteNodeData>(n);
      if (!d) return;
      std::vector<std::string> streams;
      // Caps the walk at 4096 streams, so the loop ends even if the Next links never reach null.
      int guard = 0;
      for (const TDATA_STREAM* s = d->Record ? d->Record->Streams : nullptr; s && guard < 4096; s = s->Next, ++guard)
        streams.push_back(cli::JsonLine().Add("name", s->Name ? s->Name : L"").Add("size", (uint64_t)s->ValidSize).Str());
      // The stream objects are joined by hand into a JSON array and added raw, so they appear as
      // an array and not as a quoted string.
      std::string list = "[";
      for (size_t i = 0; i < streams.size(); ++i) list += (i ? "," : "") + streams[i];
      list += "]";
      // substr(3) drops the "X:\" root of FullPath ("Z:\" for images), which leaves the path
      // relative to the volume root.
      const auto [partition, path] = SplitPartition(folders, d->FullPath.substr(3));
      cli::JsonLine line;
      line.Add("volume", volume);
      // The partition field appears only for whole-disk images that have readable partitions.
      if (!folders.empty()) line.Add("partition", partition);
      line.Add("path", path)
          .Add("name", str::ExtractFileName(d->FullPath))
          .Add("size", d->FileSize)
          .Add("condition", ConditionText(d->Condition))
          .Add("lost", d->Condition == 4)
          .Add("encrypted", d->Record && (d->Record->Attr & UNDEL_ATTR_ENCRYPTED) != 0)
          .AddRaw("streams", list)
          .Print();
    });
    return cli::kSuccess;
  }

  const std::wstring pattern = args.Value(L"--match");
  std::vector<std::wstring> chosen;
  // Each matching node is checked to select it, and its full path is kept in chosen for the
  // per-file report after the restore.
  tree.ForEach([&](TVirtualNode* n) {
    auto* d = tree.GetNodeData<TUndeleteNodeData>(n);
    if (!d) return;
    std::wstring rel = d->FullPath.substr(3);
    const std::wstring inside = SplitPartition(folders, rel).second;
    // The pattern is tried on the relative path, the path inside the partition and the name. For
    // example, "*.doc" matches by name and "docs\*" matches inside "Partition 2 (NTFS)\docs\x". An
    // empty pattern selects every file.
    if (!pattern.empty() && !PathMatchSpecW(rel.c_str(), pattern.c_str()) && !PathMatchSpecW(inside.c_str(), pattern.c_str()) &&
        !PathMatchSpecW(str::ExtractFileName(rel).c_str(), pattern.c_str()))
      return;
    tree.SetCheckState(n, TCheckState::csCheckedNormal, false);
    chosen.push_back(d->FullPath);
  });
  std::wstring to = args.Value(L"--to");
  wchar_t full[MAX_PATH * 4];
  // Resolves a relative --to against the current folder, so the drive and space checks see a full
  // path. If the call fails or the buffer is too small, the value stays as given.
  DWORD len = GetFullPathNameW(to.c_str(), MAX_PATH * 4, full, nullptr);
  if (len && len < MAX_PATH * 4) to = full;
  // Every file written onto the drive being read can take the clusters of the deleted files
  // still to be restored. The view asks; the console refuses unless told.
  if (IsDriveArgument(volume) && !args.Has(L"--same-volume") && IsOnDriveVolume(to, volume[0])) {
    cli::Err(L"refused: " + to + L" lies on the drive being restored from (" + std::wstring(1, (wchar_t)towupper(volume[0])) +
             L":); restoring there can overwrite the deleted files. Choose a folder on another drive, or give --same-volume.");
    return cli::kFailure;
  }
  int64_t checkedItems = 0, checkedBytes = 0;
  // checkedBytes is the size of the selected files, which is compared next with the space free to
  // this caller.
  u.GetCurrent_Checked_Values(checkedItems, checkedBytes);
  uint64_t freeBytes = 0;
  // When the free space cannot be found out, the check is skipped and the restore goes ahead.
  if (FreeBytesForCaller(to, freeBytes) && freeBytes < (uint64_t)checkedBytes) {
    cli::Err(L"refused: not enough free space below " + to + L": " + str::IntToStr(checkedBytes) + L" bytes needed, " +
             str::UIntToStr(freeBytes) + L" free");
    return cli::kFailure;
  }
  DWORD fsFlags = 0;
  std::wstring root = VolumeRootOf(to);
  // Falls back to the first three characters, so "E:\out" gives "E:\".
  if (root.empty()) root = to.size() >= 3 ? to.substr(0, 3) : to;
  // False when the volume information cannot be read; this is passed as is to UndeleteFiles.
  bool encryption = GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &fsFlags, nullptr, 0) &&
                    (fsFlags & FILE_SUPPORTS_ENCRYPTION);
  u.UndeleteFiles(to, encryption);
  std::vector<std::wstring> left, partial;
  // After the restore, the nodes still in the tree are taken as not restored. A chosen path
  // missing from left counts as restored, unless it is marked partial.
  tree.ForEach([&](TVirtualNode* n) {
    auto* d = tree.GetNodeData<TUndeleteNodeData>(n);
    if (!d) return;
    left.push_back(d->FullPath);
    if (d->Partial) partial.push_back(d->FullPath);
  });
  for (const std::wstring& p : chosen) {
    bool restored = std::find(left.begin(), left.end(), p) == left.end();
    const auto [partition, path] = SplitPartition(folders, p.substr(3));
    cli::JsonLine line;
    if (!folders.empty()) line.Add("partition", partition);
    line.Add("path", path);
    if (std::find(partial.begin(), partial.end(), p) != partial.end()) line.Add("restored", L"partial");
    else line.Add("restored", restored);
    line.Print();
  }
  // Only a positive count adds to the machine-wide Files_undeleted counter that stats lists.
  if (u.Result_Files_Restored > 0) AddToStat(L"Files_undeleted", (uint64_t)u.Result_Files_Restored);
  cli::JsonLine()
      .Add("restored", u.Result_Files_Restored)
      .Add("failed", u.Result_Files_Failed)
      .Add("partial", u.Result_Files_Partial)
      .Add("to", to)
      .Print();
  // Any failed file makes the exit code 1, even when others were restored. Partial files alone do
  // not.
  return u.Result_Files_Failed ? cli::kFailure : cli::kSuccess;
}

cli::Register reg({L"undelete", L"list and restore deleted files of a drive or a disk image", kUsage, RunUndelete});

}  // namespace
