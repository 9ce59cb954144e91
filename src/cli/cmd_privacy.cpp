// privacy: the Windows privacy settings (list, apply a preset or a list of states), their
// registry backups (list, restore) and the telemetry block in the hosts file.
#include <windows.h>

#include "app/AppContext.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "cli/Cli.h"
#include "privacy/Backup_Registry.h"
#include "privacy/HostsFile.h"
#include "app/Files.h"
#include "privacy/nogui_Backups.h"
#include "privacy/nogui_ASWin10.h"

namespace {

// Help text for cli::Register; RunPrivacy enforces its rule that exactly one mode is given.
const wchar_t kUsage[] =
    L"Usage: lumentra-cli privacy --list\n"
    L"       lumentra-cli privacy --apply defaults|secure|FILE --yes\n"
    L"       lumentra-cli privacy --hosts add|remove|restore --yes\n"
    L"       lumentra-cli privacy --backups\n"
    L"       lumentra-cli privacy --restore FILE --yes\n"
    L"  --list    one line per control: {\"control\",\"page\",\"caption\",\"present\",\"enabled\",\"checked\",\n"
    L"            \"registry_key\",\"registry_value\"} (\"task\" for the scheduled-task row)\n"
    L"  --apply   defaults: the Windows defaults; secure: the privacy-friendly preset; FILE: a JSON list\n"
    L"            [{\"name\":\"CheckBox_NTP\",\"checked\":false}, ...] of controls and wanted states (a radio\n"
    L"            button of the error-reporting group only with true). Every registry change is first\n"
    L"            recorded in a .reg backup under the program's Backups folder. Prints one line per\n"
    L"            change, then {\"backup_file\",\"index_file\",\"saved_entries\",\"moves\",\"result\"}.\n"
    L"  --hosts   add, remove or restore (from the copy taken before the first add) the telemetry\n"
    L"            block in the hosts file; prints {\"hosts_file\",\"action\",\"outcome\",\"block_present\",\n"
    L"            \"backup_present\"}.\n"
    L"  --backups one line per registry backup in the program's Backups folder, newest first:\n"
    L"            {\"backup_file\",\"index_file\",\"module\",\"action\",\"date\",\"created\",\"user\",\n"
    L"            \"saved_keys\",\"saved_values\",\"entries\",\"file_present\",\"size\"} (unknown: null).\n"
    L"  --restore imports a backup file with the registry tool. The state it replaces is backed up\n"
    L"            first (action RESTORE). A file that is missing, empty, not a registry editor file\n"
    L"            or that changes keys other than the privacy settings is refused and nothing changes. Prints {\"restored_file\",\"undo_file\",\n"
    L"            \"undo_index_file\",\"saved_entries\",\"result\"}.\n"
    L"  --yes     required by --apply, --hosts and --restore, which change the machine.";

// ---- a small JSON reader for the list of wanted states ------------------------------

class JsonReader {
 public:
  // Takes the text by value and moves it in; the cursor i_ starts at the first character.
  explicit JsonReader(std::wstring text) : s_(std::move(text)) {}

  // [{"name": "...", "checked": true|false}, ...]
  bool ReadStates(std::vector<std::pair<std::wstring, bool>>& out, std::wstring& error) {
    // Every Expect skips whitespace first, so leading blanks and line breaks are allowed.
    if (!Expect(L'[')) return Fail(error, L"a JSON list is expected");
    Skip();
    // An empty list [] is accepted and leaves out unchanged.
    if (Peek() == L']') {
      ++i_;
      return End(error);
    }
    for (;;) {
      std::wstring name;
      // The flags record which keys appeared; a repeated key is read again and its last value
      // kept.
      bool checked = false, haveName = false, haveChecked = false;
      if (!Expect(L'{')) return Fail(error, L"each entry must be an object");
      for (;;) {
        std::wstring key;
        if (!ReadString(key)) return Fail(error, L"a quoted key is expected");
        if (!Expect(L':')) return Fail(error, L"':' is expected");
        if (key == L"name") {
          if (!ReadString(name)) return Fail(error, L"\"name\" must be a string");
          haveName = true;
        } else if (key == L"checked") {
          if (!ReadBool(checked)) return Fail(error, L"\"checked\" must be true or false");
          haveChecked = true;
        } else {
          // Only name and checked are allowed, so a misspelled key fails instead of being ignored.
          return Fail(error, L"unknown key \"" + key + L"\"");
        }
        Skip();
        // After a comma another key must follow; a trailing comma before } fails in ReadString.
        if (Peek() == L',') {
          ++i_;
          continue;
        }
        if (!Expect(L'}')) return Fail(error, L"'}' is expected");
        break;
      }
      if (!haveName || !haveChecked) return Fail(error, L"each entry needs \"name\" and \"checked\"");
      // Entries keep the file's order, and repeated names stay separate entries.
      out.emplace_back(name, checked);
      Skip();
      if (Peek() == L',') {
        ++i_;
        continue;
      }
      // Example: [{"name":"A","checked":true}] yields one pair, then End checks that only
      // whitespace is left.
      if (!Expect(L']')) return Fail(error, L"']' is expected");
      return End(error);
    }
  }

 private:
  // Skips only the four JSON whitespace characters.
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == L' ' || s_[i_] == L'\t' || s_[i_] == L'\r' || s_[i_] == L'\n')) ++i_;
  }
  // Returns 0 at the end of the text, a character no caller expects, so running out of input fails
  // the next Expect.
  wchar_t Peek() { return i_ < s_.size() ? s_[i_] : 0; }
  bool Expect(wchar_t c) {
    Skip();
    if (Peek() != c) return false;
    ++i_;
    return true;
  }
  bool ReadBool(bool& v) {
    Skip();
    // compare stops at the end of the text, so a short tail such as "tr" fails both tests.
    if (s_.compare(i_, 4, L"true") == 0) {
      i_ += 4;
      v = true;
      return true;
    }
    if (s_.compare(i_, 5, L"false") == 0) {
      i_ += 5;
      v = false;
      return true;
    }
    return false;
  }
  // Decodes one quoted string: raw control characters below 0x20 are refused, and a missing
  // closing quote fails at the end of the text.
  bool ReadString(std::wstring& out) {
    if (!Expect(L'"')) return false;
    out.clear();
    while (i_ < s_.size()) {
      wchar_t c = s_[i_++];
      if (c == L'"') return true;
      if (c < 0x20) return false;
      if (c != L'\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return false;
      wchar_t e = s_[i_++];
      switch (e) {
        case L'"': case L'\\': case L'/': out += e; break;
        case L'b': out += L'\b'; break;
        case L'f': out += L'\f'; break;
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L'u': {
          if (i_ + 4 > s_.size()) return false;
          unsigned v = 0;
          for (int k = 0; k < 4; ++k) {
            wchar_t h = s_[i_++];
            v <<= 4;
            if (h >= L'0' && h <= L'9') v |= h - L'0';
            else if (h >= L'a' && h <= L'f') v |= h - L'a' + 10;
            else if (h >= L'A' && h <= L'F') v |= h - L'A' + 10;
            else return false;
          }
          out += (wchar_t)v;
          break;
        }
        // Any other escape letter is refused.
        default: return false;
      }
    }
    return false;
  }
  bool End(std::wstring& error) {
    Skip();
    // Fail always returns false, so this returns true only when nothing but whitespace follows the
    // list.
    return i_ == s_.size() || Fail(error, L"unexpected text after the list");
  }
  bool Fail(std::wstring& error, const std::wstring& what) {
    // The position is the cursor after the failed step, e.g. "':' is expected (at character 12)".
    error = what + L" (at character " + str::IntToStr((int64_t)i_) + L")";
    return false;
  }
  std::wstring s_;
  // Read position in s_; it only moves forward and never passes s_.size().
  size_t i_ = 0;
};

// ---- output ----------------------------------------------------------------------------

void PrintControl(TPrivacySettings& s, const TPrivacyControl& c) {
  // Requires a catalogue row for c.Name; callers pass controls taken from s.Controls().
  const TCatalogueRow* row = s.Row(c.Name);
  cli::JsonLine line;
  line.Add("control", c.Name)
      .Add("page", PrivacyPageName(row->Page))
      .Add("caption", row->Caption)
      .Add("present", c.Present)
      .Add("enabled", c.Enabled)
      .Add("checked", c.Checked);
  // The scheduled-task row has no registry location, so it prints the task name instead of
  // registry fields.
  if (c.Name == kTelemetryTaskRow) {
    line.Add("task", kTelemetryTaskName);
  } else {
    HKEY root;
    std::wstring key;
    // Locate fills root and key, and the output joins the root's name and the key with a
    // backslash.
    s.Locate(*row, root, key);
    line.Add("registry_key", Reg_RootName(root) + L"\\" + key);
    // A row whose Value is null prints registry_value as null.
    if (row->Value) line.Add("registry_value", row->Value);
    else line.AddNull("registry_value");
  }
  line.Print();
}

// Texts for the result field; messages not listed give an empty string.
const wchar_t* ResultName(TPrivacyMessage m) {
  switch (m) {
    case TPrivacyMessage::RebootHint: return L"changed, restart recommended";
    case TPrivacyMessage::NothingChanged: return L"nothing to change";
    case TPrivacyMessage::PresetDone: return L"preset applied";
    case TPrivacyMessage::PresetNothing: return L"already secure, nothing to change";
    case TPrivacyMessage::BackupNameError: return L"no backup file could be created; nothing was changed";
    case TPrivacyMessage::SomeFailed: return L"some changes were not made";
    default: return L"";
  }
}

// The state list is read and checked in full before --yes is required and before any settings
// object reads the machine, so a bad file is a usage error and changes nothing.
int RunApply(const std::wstring& what, const cli::Args& args) {
  std::vector<std::pair<std::wstring, bool>> states;
  if (what != L"defaults" && what != L"secure") {
    std::string bytes;
    // what is a file name whenever it is neither defaults nor secure.
    if (!ReadWholeFile(what, bytes))
      return cli::UsageError(L"privacy", L"cannot read the state list " + what);
    // A UTF-8 byte-order mark is removed so the reader starts at '['.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::wstring error;
    if (!JsonReader(str::Utf8ToWide(bytes)).ReadStates(states, error))
      return cli::UsageError(L"privacy", what + L": " + error);
    // probe is not filled with GET_INFOS; it only looks names up in the catalogue.
    TPrivacySettings probe;
    for (const auto& [name, checked] : states) {
      if (!probe.Row(name)) return cli::UsageError(L"privacy", L"unknown control " + name);
      if (str::StartsWithNoCase(name, L"RadioButton_Report") && !checked)
        return cli::UsageError(L"privacy", name + L": a radio button can only be selected (true)");
    }
  }
  if (!cli::RequireYes(args, L"privacy")) return cli::kUsage;

  TPrivacySettings s;
  // The current state is read before the chosen action runs.
  s.GET_INFOS(false);
  TPrivacyActionResult r;
  if (what == L"defaults") {
    r = s.ResetToDefaults();
  } else if (what == L"secure") {
    r = s.SecurePreset();
  } else {
    // First pass only checks: one absent or disabled control ends the command before any control
    // is changed.
    for (const auto& [name, checked] : states) {
      TPrivacyControl* c = s.Control(name);
      if (!c->Present || !c->Enabled) {
        cli::Err(L"lumentra-cli privacy: " + name + L" cannot be changed on this system; nothing was changed");
        return cli::kFailure;
      }
    }
    for (const auto& [name, checked] : states) {
      // The last character picks the button: RadioButton_Report2 selects report 2.
      if (str::StartsWithNoCase(name, L"RadioButton_Report")) s.SelectReport(name.back() - L'0');
      else s.Control(name)->Checked = checked;
    }
    r = s.Apply();
  }
  // Each change and then each failure gets its own line before the closing summary line.
  for (const auto& c : r.Pass.Changes)
    cli::JsonLine().Add("control", c.Control).Add("location", c.Location).Add("change", c.Action).Print();
  for (const auto& c : r.Pass.Failures)
    cli::JsonLine()
        .Add("control", c.Control)
        .Add("location", c.Location)
        .Add("change", c.Action)
        .Add("failed", c.Problem)
        .Print();
  // The backup and index files remain only when the pass wrote entries (or for the preset).
  std::wstring file = r.Pass.BackupFile;
  // A backup name can be set while the file is gone; then backup_file is null.
  bool haveFile = !file.empty() && FileExistsW(file);
  // The index name is derived from the backup name and printed only if that file exists.
  std::wstring index = file.empty() ? L"" : Backup_IndexFileName(file);
  cli::JsonLine line;
  if (haveFile) line.Add("backup_file", file);
  else line.AddNull("backup_file");
  if (!index.empty() && FileExistsW(index)) line.Add("index_file", index);
  else line.AddNull("index_file");
  line.Add("saved_entries", r.Saved).Add("moves", r.Moves).Add("result", ResultName(r.Message)).Print();
  // This result also writes the fixed error text to stderr and fails, even with no failure lines.
  if (r.Message == TPrivacyMessage::BackupNameError) {
    cli::Err(kBackupNameErrorText);
    return cli::kFailure;
  }
  // Otherwise any failed change makes the exit code a failure.
  return r.Pass.Failures.empty() ? cli::kSuccess : cli::kFailure;
}

// Texts for the outcome field; a value outside the listed cases gives an empty string.
const wchar_t* OutcomeName(THostsOutcome o) {
  switch (o) {
    case THostsOutcome::Done: return L"done";
    case THostsOutcome::NoHostsFile: return L"no hosts file";
    case THostsOutcome::NoBackup: return L"no backup copy";
    case THostsOutcome::CopyFailed: return L"copy failed";
    case THostsOutcome::ReadFailed: return L"read failed";
    case THostsOutcome::WriteFailed: return L"write failed";
  }
  return L"";
}

// The action word is checked before --yes, so a wrong word is reported even without confirmation.
int RunHosts(const std::wstring& what, const cli::Args& args) {
  if (what != L"add" && what != L"remove" && what != L"restore")
    return cli::UsageError(L"privacy", L"--hosts takes add, remove or restore");
  if (!cli::RequireYes(args, L"privacy")) return cli::kUsage;
  THostsOutcome o = what == L"add" ? Hosts_AddBlock() : what == L"remove" ? Hosts_RemoveBlock() : Hosts_RestoreBackup();
  THostsButtons b;
  // The state is detected after the action, so block_present and backup_present describe the file
  // as it is now; RemoveEnabled being set counts as the block being present.
  Hosts_Detect(b);
  std::wstring path = Hosts_FilePath();
  cli::JsonLine line;
  // Without a hosts file path the field is null and block_present is false.
  if (path.empty()) line.AddNull("hosts_file");
  else line.Add("hosts_file", path);
  line.Add("action", what)
      .Add("outcome", OutcomeName(o))
      .Add("block_present", !path.empty() && b.RemoveEnabled)
      .Add("backup_present", FileExistsW(Hosts_BackupPath()))
      .Print();
  // A failed copy also gets a message on stderr, worded for add or for remove and restore.
  if (o == THostsOutcome::CopyFailed)
    cli::Err(what == L"add" ? L"Error creating copy of current hosts-file!" : L"Error copying backup!");
  // Every outcome but Done is a failure.
  return o == THostsOutcome::Done ? cli::kSuccess : cli::kFailure;
}

// The Backups folder below the program folder, used by both the backup list and the restore.
std::wstring BackupFolder() { return AppContext().ProgramFolder + L"\\Backups"; }

// A negative number stands for unknown and prints null; zero prints as 0.
void AddIntOrNull(cli::JsonLine& line, const char* key, int v) {
  if (v < 0) line.AddNull(key);
  else line.Add(key, v);
}

// An empty text prints null.
void AddTextOrNull(cli::JsonLine& line, const char* key, const std::wstring& v) {
  if (v.empty()) line.AddNull(key);
  else line.Add(key, v);
}

// Lines come in the order Backup_List returns them; with no backups nothing is printed and the
// result is still success.
int RunBackups() {
  for (const TBackupListEntry& e : Backup_List(BackupFolder())) {
    cli::JsonLine line;
    line.Add("backup_file", e.BackupFile);
    AddTextOrNull(line, "index_file", e.IndexFile);
    AddTextOrNull(line, "module", e.Module);
    AddTextOrNull(line, "action", e.Action);
    AddTextOrNull(line, "date", e.DateTime);
    // The time stamp of the name: local time, sortable, independent of the user's locale.
    std::wstring created =
        e.Stamp.empty() ? L"" : str::ReplaceAll(Backup_StampText(e.Stamp), L" ", L"T") + L"." + e.Stamp.substr(20, 3);
    AddTextOrNull(line, "created", created);
    AddTextOrNull(line, "user", e.User);
    AddIntOrNull(line, "saved_keys", e.SavedKeys);
    AddIntOrNull(line, "saved_values", e.SavedValues);
    AddIntOrNull(line, "entries", e.Entries());
    line.Add("file_present", e.FilePresent);
    // A negative size marks an unknown size and prints null.
    if (e.FileSize < 0) line.AddNull("size");
    else line.Add("size", (int64_t)e.FileSize);
    line.Print();
  }
  return cli::kSuccess;
}

int RunRestore(const std::wstring& file, const cli::Args& args) {
  // --yes is checked before anything is read or imported.
  if (!cli::RequireYes(args, L"privacy")) return cli::kUsage;
  TPrivacySettings settings;
  // Backup_Restore receives OwnsKey as its test of which registry keys belong to the privacy
  // settings.
  TRestoreResult r = Backup_Restore(file, BackupFolder(), [&settings](HKEY root, const std::wstring& key) {
    return settings.OwnsKey(root, key);
  });
  cli::JsonLine line;
  line.Add("restored_file", file);
  AddTextOrNull(line, "undo_file", r.UndoFile);
  std::wstring index = r.UndoFile.empty() ? L"" : Backup_IndexFileName(r.UndoFile);
  // The undo index is printed only if it exists; an empty name gives null.
  AddTextOrNull(line, "undo_index_file", FileExistsW(index) ? index : L"");
  line.Add("saved_entries", r.Saved).Add("result", Backup_RestoreOutcomeName(r.Outcome)).Print();
  if (r.Outcome == TRestoreOutcome::Done) return cli::kSuccess;
  // The stderr line adds the detail in parentheses when there is one, and says nothing was changed
  // for every outcome except ImportFailed.
  cli::Err(L"lumentra-cli privacy: " + file + L": " + Backup_RestoreOutcomeName(r.Outcome) +
           (r.Detail.empty() ? L"" : L" (" + r.Detail + L")") +
           (r.Outcome == TRestoreOutcome::ImportFailed ? L"" : L"; nothing was changed"));
  return cli::kFailure;
}

// Exactly one mode runs; the modes that change the machine do their own --yes check.
int RunPrivacy(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv, {L"--list", L"--yes", L"--backups"}, {L"--apply", L"--hosts", L"--restore"}, error))
    return cli::UsageError(L"privacy", error);
  if (!args.Positional().empty()) return cli::UsageError(L"privacy", L"unexpected argument " + args.Positional()[0]);
  // Flags are counted with Has and value options with HasValue, so a value option given twice
  // still counts once here.
  int modes = (int)args.Has(L"--list") + (int)args.HasValue(L"--apply") + (int)args.HasValue(L"--hosts") +
              (int)args.Has(L"--backups") + (int)args.HasValue(L"--restore");
  if (modes != 1)
    return cli::UsageError(L"privacy", L"give exactly one of --list, --apply, --hosts, --backups, --restore");
  // Repeated value options are therefore refused in a separate check.
  if (args.Values(L"--apply").size() > 1 || args.Values(L"--hosts").size() > 1 || args.Values(L"--restore").size() > 1)
    return cli::UsageError(L"privacy", L"give the option once");
  if (args.Has(L"--backups")) return RunBackups();
  if (args.HasValue(L"--restore")) return RunRestore(args.Value(L"--restore"), args);
  // Listing reads the current state and prints every control Controls returns.
  if (args.Has(L"--list")) {
    TPrivacySettings s;
    s.GET_INFOS(false);
    for (const auto& c : s.Controls()) PrintControl(s, c);
    return cli::kSuccess;
  }
  if (args.HasValue(L"--apply")) return RunApply(args.Value(L"--apply"), args);
  // Only --hosts can be left after the mode check, so it needs no test.
  return RunHosts(args.Value(L"--hosts"), args);
}

// Registered at namespace scope like the other commands.
cli::Register reg({L"privacy", L"Windows privacy settings, their registry backups and the hosts-file telemetry block",
                   kUsage, RunPrivacy});

}  // namespace
