#pragma once
// What the cleaner view does around the engine, without a window: the group headers, the
// per-browser and per-user search driver, the worker thread with its hand-over of the rows, the
// running-browser check, the usage counters and the plain-text report.
#include <functional>
#include <string>

#include "browserdata/nogui_CommonWebStuff.h"
#include "cleaner/CleanerOptions.h"
#include "cleaner/nogui_IC2.h"

// Routes the list's events to the engine: header clicks and double clicks to the shared sorter,
// sorting through the engine's keys, drawing to the engine.
void BindCleanerTree(TVirtualDrawTree& tree, TInternetCleaner2& ic);
// The two-level group headers (browsers, then kinds), tri-state and checked. Logs the time taken.
void Build_Group_Headers(TVirtualDrawTree& tree);
// Deletes the headers of that level (0 browsers, 1 kinds) that have no children.
void Remove_Empty_Headers(TVirtualDrawTree& tree, int level);

// Points the engine at the options before a search: the safe list (only when KeepCookies is on),
// the site-data trust and the five other-users flags.
void ApplyCleanerOptions(TInternetCleaner2& ic, const TCleanerOptions& options);

// The search driver (runs on the worker): every enabled browser, for the running account and,
// when the browser's other-users flag is set, every folder of FUserFolders; every enabled kind.
void Search_All_Browsers(TInternetCleaner2& ic, const TCleanerOptions& options, TCleanerProgress* progress);

// Called on the waiting thread about every 20 ms while the worker runs (the view pumps its
// messages and moves its progress bar here). May be empty.
using TCleanerWaitFn = std::function<void()>;

// A whole search as the view runs it: NewSearch, headers, the driver on one worker thread that
// fills a node store of its own, then, back on the calling thread, the file-type icons, the empty
// headers removed and every row handed over into `tree` (which is cleared first). Returns false
// when the program is ending (TerminateNow) and nothing was handed over.
bool RunCleanerSearch(TInternetCleaner2& ic, TVirtualDrawTree& tree, const TCleanerOptions& options,
                      TCleanerProgress* progress, const TCleanerWaitFn& wait);

// A whole deletion: the rows are copied into a node store of the worker's own, the worker runs
// DeleteChecked (all browsers, all kinds) there, and afterwards the calling thread removes the
// deleted rows and the empty headers and hands the rest back into `tree`. The deletion counters
// are zeroed first. Returns the rows the deletion removed.
int RunCleanerDeletion(TInternetCleaner2& ic, TVirtualDrawTree& tree, TCleanerProgress* progress,
                       const TCleanerWaitFn& wait);

// Moves (or copies) every node with its row data, check box, visibility, expansion and selection.
void CopyCleanerRows(TVirtualDrawTree& from, TVirtualDrawTree& to, bool move);

// The browsers a warning must name before a search (forSearch) or a deletion: those whose
// relevant switches are on, whose warning is not switched off in the registry
// (IC_Hide_Message_... = 1) and which run. Edge (Chromium) only before a deletion.
TBrowserSet BrowsersToWarnAbout(TInternetCleaner2& ic, const TCleanerOptions& options, bool forSearch);
// The "close and retry" answer: ends the processes of the browsers in the set, waits 500 ms.
void TerminateWarnedBrowsers(const TBrowserSet& set);

// Usage counters after a search and after a deletion.
void AddCleanerSearchStats(const TInternetCleaner2& ic);
void AddCleanerDeleteStats(const TInternetCleaner2& ic);

// Rows that are not headers (the view's total count).
int CountCleanerRows(TVirtualDrawTree& tree);

// The report: ProgramFolder + "\IC_export.txt".
std::wstring CleanerReportFileName();
// Writes the report of the tree into `file` (an existing file is deleted first). Nothing is
// written when the tree has no rows at all. `itemsFound` is the view's total count.
bool WriteCleanerReport(TVirtualDrawTree& tree, const std::wstring& file, int itemsFound);
// The report's lines for a given time stamp text (what WriteCleanerReport writes).
std::vector<std::wstring> CleanerReportLines(TVirtualDrawTree& tree, int itemsFound, const std::wstring& created);
