#pragma once
// Selective deletion in the browsers' databases: the chosen entries of a list leave their
// database together with every row that refers to them, in one transaction per file, while every
// other row stays as it was. The history of chosen sites (Chromium "urls", Firefox "moz_places")
// goes with its visits and whatever hangs on them; downloads, search terms and form entries go
// row by row. Table and column names come only from the fixed lists here and are used only when
// the file has them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_CommonWebStuff.h"

namespace webdata {

// Which URLs of a history leave, and which of their visits.
struct TUrlChoice {
  // Called once per URL row of the file.
  std::function<bool(int64_t id, const std::wstring& url)> Chosen;
  // Only visits before this moment (UTC, 100 ns since 1601) leave, and a chosen URL leaves only
  // when none of its visits is left and it was last visited before then. 0: every visit of a
  // chosen URL and the URL itself.
  uint64_t BeforeUtc = 0;
};

struct TPruneCount {
  int64_t Urls = 0;    // URL rows removed
  int64_t Visits = 0;  // visit rows removed
  int64_t Rows = 0;    // rows removed by a row-by-row deletion
};

// Opens `file` for writing, asks its layout, and runs `change` inside one transaction with
// secure deletion on (removed content is overwritten, not left in free pages). Commits when
// `change` returns true; rolls back on false or on any database error. False when the file is
// missing, locked (checkLock: a running Chromium holds it), or the change failed; the reason is
// logged. The schema version and everything `change` does not touch stay as they were.
bool ChangeDatabase(const std::wstring& file, bool checkLock, const wchar_t* reader,
                    const std::function<bool(TSQLiteDatabase&, const TDbSchema&)>& change);

// The history of the chosen URLs of a Chromium "History" file: visits with their sources,
// annotations, cluster entries and visited links, keyword search terms, segments and their
// usage, and the URL rows; references of other visits to removed ones are cleared; a URL that
// keeps visits has its counts lowered by the visits it lost. Runs inside ChangeDatabase's
// transaction. False on a database error.
bool PruneChromiumHistory(TSQLiteDatabase& db, const TDbSchema& schema, const TUrlChoice& choice, TPruneCount& count);

// The same for a Firefox "places.sqlite": visits, input history, and the places that no bookmark
// or keyword needs, with their annotations and metadata (and the search terms only that metadata
// names); a place that stays (bookmarked, or with visits after the moment) has its visit count,
// last visit and frecency brought up to date, and origins (hosts in older files) without places
// go, the others being marked for recalculation.
bool PruneFireFoxPlaces(TSQLiteDatabase& db, const TDbSchema& schema, const TUrlChoice& choice, TPruneCount& count);

// Runs one statement of our own with bound whole numbers; false (with a log line) on error.
bool ExecBound(TSQLiteDatabase& db, const std::wstring& sql, std::initializer_list<int64_t> values = {});
// Moments of a choice in the browsers' own units.
int64_t ChromiumTimeOfUtc(uint64_t utcTicks);
int64_t FireFoxTimeOfUtc(uint64_t utcTicks);

}  // namespace webdata
