#pragma once
// Observation points for tests; production code never sets them.
struct sqlite3;

namespace CleanerTestHooks {
// Called right after a deletion opened a cookie database and began its transaction.
extern void (*OnDatabaseOpened)(sqlite3* db);
}  // namespace CleanerTestHooks
