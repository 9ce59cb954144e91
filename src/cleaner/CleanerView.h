#pragma once
// The cleaner view's list logic without a window: the counts behind the status line and the
// group headers, the filter, the make-safe command on the selected cookie rows, and the found
// hosts the safe-cookie dialog offers.
#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/nogui_IC2.h"

struct TCleanerTreeCounts {
  int Total = 0, Checked = 0, Visible = 0, VisibleChecked = 0;
  int64_t TotalBytes = 0, CheckedBytes = 0, VisibleBytes = 0, VisibleCheckedBytes = 0;
  // Kind headers that are expanded below an expanded browser header (the column header shows
  // while there is one).
  int ExpandedKindHeaders = 0;
};
// Walks every row: headers are not counted; a row counts as visible by its own visibility.
TCleanerTreeCounts CountCleanerTree(TVirtualDrawTree& tree);

// The status text: how many rows with how many bytes are checked; with a filter, a second line
// with the shown share.
std::wstring CleanerStatusText(const TCleanerTreeCounts& counts, const std::wstring& filterText);

// The title of a group header: the caption and " (checked/total objects)", or " (total objects)"
// when all are checked; the caption alone when the header has no rows.
std::wstring CleanerHeaderTitle(const std::wstring& caption, int checkedCount, int totalCount,
                                const std::wstring& unitText);

// The filter of the search box. Empty: every row with a check box shows again and everything is
// collapsed. Otherwise a row stays only when the text occurs (letter case ignored) in its full
// path or its location, and its headers open; headers left without shown rows are hidden.
void ApplyCleanerFilter(TVirtualDrawTree& tree, const std::wstring& filterText);

// Whether the selection holds a cookie row (not a header, not site data).
bool SelectionHasCookieRow(TVirtualDrawTree& tree);

// The make-safe command after the user agreed: for every selected cookie row its host goes into
// the engine's working copy and into `storedList` (as the row spells it) unless the working copy
// has it already; the row is unchecked and so is every other listed cookie row of a safe host.
// Returns how many hosts were added to `storedList`.
int MakeSelectedCookiesSafe(TInternetCleaner2& ic, TVirtualDrawTree& tree, std::vector<std::wstring>& storedList);

// The hosts of the cookie and site-data rows of a tree: a leading "www." dropped, sorted, each
// once.
std::vector<std::wstring> CookieHostsOfTree(TVirtualDrawTree& tree);
// The safe-cookie dialog's own search: cookie rows and site-data folders of every browser of the
// given account (running browsers ignored), nothing trusted. Logs the time it took.
std::vector<std::wstring> SearchCookieHosts(const TCleanerShellFolders& folders);
