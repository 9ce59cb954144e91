#pragma once
// Rows for fixture databases of any schema version: a row names the values it cares about, the
// columns that version lacks are left out, and the columns it requires without a default get a
// neutral value of their type. Also a dump of every table for before/after comparisons.
#include <map>
#include <string>
#include <vector>

#include "BrowserTestEnv.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"

namespace rows {

inline std::string U8(const std::wstring& w) { return str::WideToUtf8(w); }

// Values are SQL literals: "1", "'text'", "X'00'".
inline bool Insert(const std::wstring& db, const std::string& table, const std::map<std::string, std::string>& values) {
  TSQLiteDatabase d;
  if (!d.Open(db, TSQLiteDatabase::Mode::ReadWrite)) return false;
  std::string cols, vals;
  TSQLiteStatement info(d, str::Utf8ToWide("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('" + table + "')"));
  while (info.Step()) {
    std::string name = U8(info.ColumnText(0)), type = U8(str::Upper(info.ColumnText(1)));
    auto it = values.find(name);
    std::string v;
    if (it != values.end()) v = it->second;
    else if (info.ColumnInt64(2) && info.IsNull(3))
      v = type.find("INT") != std::string::npos || type.find("BOOL") != std::string::npos ? "0"
          : type.find("BLOB") != std::string::npos                                        ? "X''"
                                                                                          : "''";
    if (v.empty()) continue;
    cols += (cols.empty() ? "" : ",") + std::string("\"") + name + "\"";
    vals += (vals.empty() ? "" : ",") + v;
  }
  bool ok = !cols.empty() && d.Exec(str::Utf8ToWide("INSERT INTO " + table + "(" + cols + ") VALUES(" + vals + ")"));
  EXPECT_TRUE(ok) << table << ": " << U8(d.LastError());
  return ok;
}

inline bool HasColumn(const std::wstring& db, const std::string& table, const std::string& column) {
  return fixtures::QueryInt(db, "SELECT count(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'") > 0;
}

inline std::string Q(const std::string& s) { return "'" + s + "'"; }
inline std::string N(int64_t v) { return std::to_string(v); }

// Every row of every table, one line each, tables and rows in a fixed order; `skip` leaves out
// rows (a WHERE condition per table) and `hide` columns (per table) that a change may alter.
struct Dump {
  std::map<std::string, std::string> skip;
  std::map<std::string, std::vector<std::string>> hide;
  std::vector<std::string> Of(const std::wstring& db) const {
    std::vector<std::string> out;
    TSQLiteDatabase d;
    if (!d.Open(db, TSQLiteDatabase::Mode::ReadOnly)) return {"cannot open"};
    std::vector<std::string> tables;
    {
      TSQLiteStatement st(d, L"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      while (st.Step()) tables.push_back(U8(st.ColumnText(0)));
    }
    for (const auto& t : tables) {
      std::vector<std::string> cols;
      {
        TSQLiteStatement st(d, str::Utf8ToWide("SELECT name FROM pragma_table_info('" + t + "')"));
        while (st.Step()) cols.push_back(U8(st.ColumnText(0)));
      }
      std::string list;
      auto h = hide.find(t);
      for (const auto& c : cols) {
        if (h != hide.end() && std::find(h->second.begin(), h->second.end(), c) != h->second.end()) continue;
        list += (list.empty() ? "" : " || '|' || ") + std::string("quote(\"") + c + "\")";
      }
      if (list.empty()) continue;
      auto s = skip.find(t);
      std::string sql = "SELECT " + list + " FROM \"" + t + "\"" + (s != skip.end() ? " WHERE NOT (" + s->second + ")" : "") +
                        " ORDER BY 1";
      TSQLiteStatement st(d, str::Utf8ToWide(sql));
      while (st.Step()) out.push_back(t + ": " + U8(st.ColumnText(0)));
      if (!st.Ok()) out.push_back(t + ": query failed: " + U8(d.LastError()));
    }
    return out;
  }
};

}  // namespace rows
