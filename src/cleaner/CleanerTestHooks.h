#pragma once
// Observation points for tests; production code never sets them.
struct sqlite3;

namespace CleanerTestHooks {
// Called right after a deletion opened a cookie database and began its transaction.
extern void (*OnDatabaseOpened)(sqlite3* db);
// Sees the attributes of every folder entry the cleaner lists or checks before a deletion and may
// change them: Wine cannot make a folder link that resolves, so tests mark plain folders as links.
extern unsigned long (*FolderEntryAttributes)(const wchar_t* path, unsigned long attributes);
}  // namespace CleanerTestHooks
