// stats: the usage counters of this machine.
#include "app/AppContext.h"
#include "app/Registry.h"
#include "cli/Cli.h"

namespace {

// The counters in the order they are documented; values of other names are listed after them.
const wchar_t* const kCounters[] = {
    L"KV_Starts",          L"Files_scanned",        L"Folders_scanned",        L"Registry_ValuesScanned",
    L"DBEntries_scanned",  L"Files_deleted",        L"Deleted_Bytes",          L"Registry_ValuesDeleted",
    L"DBEntries_deleted",  L"IC_TotalObjectsDeleted", L"Backups_SavedKeys",    L"Backups_SavedValues",
    L"Backups_Created",    L"Files_undeleted"};

// Prints the fourteen documented counters first, in a fixed order and whether or not they are
// stored. It then prints every other value name found under the stats key, so the output always
// opens with the same names.
int RunStats(const std::vector<std::wstring>& argv) {
  cli::Args args;
  std::wstring error;
  if (!args.Parse(argv, {}, {}, error)) return cli::UsageError(L"stats", error);
  if (!args.Positional().empty()) return cli::UsageError(L"stats", L"unexpected argument " + args.Positional()[0]);
  std::vector<std::wstring> present;
  Reg_EnumValueNames(HKEY_LOCAL_MACHINE, kStatsRegKey, present);
  auto print = [](const std::wstring& name) {
    // A counter that was never written is still listed, and "present" is what tells it apart from
    // a stored value.
    bool exists = Reg_ValueExists(HKEY_LOCAL_MACHINE, kStatsRegKey, name);
    cli::JsonLine()
        .Add("counter", name)
        .Add("value", (uint64_t)Reg_ReadInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, name))
        .Add("present", exists)
        .Print();
  };
  for (const wchar_t* name : kCounters) print(name);
  for (const auto& name : present) {
    bool known = false;
    // Plain scan over the fourteen names. A name already printed from kCounters is skipped here,
    // so it is not listed twice.
    for (const wchar_t* k : kCounters) known = known || name == k;
    if (!known) print(name);
  }
  return cli::kSuccess;
}

cli::Register reg({L"stats", L"print the usage counters",
                   L"Usage: lumentra-cli stats\n  One line per counter: {\"counter\",\"value\",\"present\"}.", RunStats});

}  // namespace
