#pragma once
// Thin RAII layer over SQLite for the browser databases. Values always travel as bound
// parameters; only identifiers from our own constants are pasted into statement text.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class TSQLiteStatement;
class TSQLiteDatabase;

// The tables of a database file and their columns, asked once per file: the browsers added and
// dropped columns over the years, so a reader builds its statements from what is there. Names are
// compared without case. Column names in the statements still come from the reader's own
// constants: a name is only ever looked up here, never taken from the file.
class TDbSchema {
 public:
  // False (with the database's error in `error`) when the file cannot be read as a database.
  bool Load(TSQLiteDatabase& db, std::wstring& error);
  bool HasTable(const std::wstring& table) const;
  bool HasColumn(const std::wstring& table, const std::wstring& column) const;
  // `column` when the table has it, otherwise `neutral` (a literal such as 0 or '') under the
  // column's name, so that a statement keeps its shape on every version.
  std::wstring ColumnOr(const std::wstring& table, const wchar_t* column, const wchar_t* neutral) const;
  bool Empty() const { return tables_.empty(); }

 private:
  std::map<std::wstring, std::set<std::wstring>> tables_;  // lower-case names
};

class TSQLiteDatabase {
 public:
  enum class Mode { ReadOnly, ReadWrite };
  TSQLiteDatabase() = default;
  ~TSQLiteDatabase();
  TSQLiteDatabase(const TSQLiteDatabase&) = delete;
  TSQLiteDatabase& operator=(const TSQLiteDatabase&) = delete;

  // Opens an existing file (never creates one). False with LastError() on failure.
  bool Open(const std::wstring& fileName, Mode mode);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Handle() const { return db_; }

  // True when a table of that name exists (compared without case). A file that is not a
  // database fails here, which callers treat as "table missing".
  bool TableExists(const std::wstring& table);
  // The same, telling a failed look-up (not a database, damaged file) apart from "no such table".
  bool TableExists(const std::wstring& table, bool& error);
  // True when the table has a column of that name (compared without case).
  bool ColumnExists(const std::wstring& table, const std::wstring& column);
  // Runs statements without results; false with LastError() on failure.
  bool Exec(const std::wstring& sql);
  bool BeginTransaction() { return Exec(L"BEGIN IMMEDIATE"); }
  bool Commit() { return Exec(L"COMMIT"); }
  // Rolls back when a transaction is open; harmless otherwise.
  void Rollback();
  bool InTransaction() const;
  int64_t Changes() const;
  std::wstring LastError() const { return lastError_; }
  // Whether the last failure on the open database was another connection's lock (busy or locked):
  // a browser that keeps the file open, as opposed to a damaged file or a failing statement.
  bool LastErrorIsLock() const;

 private:
  friend class TSQLiteStatement;
  sqlite3* db_ = nullptr;
  std::wstring lastError_;
};

class TSQLiteStatement {
 public:
  TSQLiteStatement(TSQLiteDatabase& db, const std::wstring& sql);
  ~TSQLiteStatement();
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

  bool Ok() const { return stmt_ != nullptr && !failed_; }
  // 1-based parameter index.
  TSQLiteStatement& Bind(int index, int64_t value);
  TSQLiteStatement& Bind(int index, const std::wstring& value);
  TSQLiteStatement& BindBlob(int index, const void* data, int size);
  TSQLiteStatement& BindNull(int index);
  // Next row: true while there is one. After false, Failed() tells an error from the end.
  bool Step();
  bool Failed() const { return failed_; }
  // Runs a statement without rows to its end; false on error.
  bool Execute();
  void Reset();

  int ColumnCount() const;
  int ParameterCount() const;
  bool IsNull(int col) const;
  int64_t ColumnInt64(int col) const;      // NULL reads as 0
  double ColumnDouble(int col) const;
  std::wstring ColumnText(int col) const;  // NULL reads as empty
  // The same text; plain ASCII (nearly every URL) is widened directly without a conversion call.
  std::wstring ColumnTextW(int col) const;
  // The stored UTF-8 bytes of a text column, valid until the next Step (NULL reads as empty).
  // For readers that look at a text before (or instead of) converting it.
  std::string_view ColumnUtf8(int col) const;
  std::vector<uint8_t> ColumnBlob(int col) const;
  int ColumnBytes(int col) const;
  std::wstring ColumnName(int col) const;

 private:
  TSQLiteDatabase& db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};
