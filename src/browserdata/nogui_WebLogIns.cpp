#include "browserdata/nogui_WebLogIns.h"

#include <array>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "app/Files.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "browserdata/SQLiteDb.h"
#include "browserdata/nogui_JsonTokenizer.h"
#include "browserdata/nogui_WebCommon.h"
#include "browserdata/nogui_WebDownloads.h"
#include "browserdata/nogui_WebPrune.h"
#include "i18n/Messages.h"

namespace {

// Every table that holds a part of an address profile by its GUID, over the years: the split
// tables (2011-2023), the one-row table of the first builds and of the address lines, and the
// typed-token tables of newer builds (local, account and current layouts).
const wchar_t* const kProfileTables[] = {
    L"autofill_profile_names", L"autofill_profile_emails", L"autofill_profile_addresses", L"autofill_profile_phones",
    L"autofill_profiles",      L"local_addresses",         L"local_addresses_type_tokens", L"contact_info",
    L"contact_info_type_tokens", L"addresses",             L"address_type_tokens"};

// Field types of the typed-token tables that the list shows.
enum : int64_t {
  kTokenFirstName = 3, kTokenMiddleName = 4, kTokenLastName = 5, kTokenFullName = 7, kTokenEmail = 9,
  kTokenPhone = 14, kTokenCity = 33, kTokenZip = 35, kTokenStreet = 77
};

// The "logins" array of a parsed file, or nullptr.
const TJsonValue* LoginsArray(const TJsonValue& doc) {
  if (doc.Type != TJsonValue::Kind::Object) return nullptr;
  const TJsonValue* a = doc.Member("logins");
  return a && a->Type == TJsonValue::Kind::Array ? a : nullptr;
}

std::wstring ValueText(const TJsonValue* v) {
  if (!v) return {};
  return str::Utf8ToWide(v->Text);
}

}  // namespace

bool ParseFireFoxLogins(const std::string& bytes, std::vector<TFireFoxLogin>& out, std::string& error) {
  out.clear();
  TJsonValue doc;
  if (!ParseJson(bytes, doc, error)) return false;
  const TJsonValue* arr = LoginsArray(doc);
  if (!arr) {
    error = "no \"logins\" array";
    return false;
  }
  for (const TJsonValue& e : arr->Items) {
    if (e.Type != TJsonValue::Kind::Object || e.Members.empty()) continue;
    TFireFoxLogin l;
    // Keys are matched without regard to case, the first of a name wins.
    const TJsonValue *id = nullptr, *host = nullptr, *used = nullptr, *last = nullptr;
    for (auto& m : e.Members) {
      std::wstring k = str::Upper(str::Utf8ToWide(m.Key));
      if (k == L"ID" && !id) id = &m.Value;
      else if (k == L"HOSTNAME" && !host) host = &m.Value;
      else if (k == L"TIMESUSED" && !used) used = &m.Value;
      else if (k == L"TIMELASTUSED" && !last) last = &m.Value;
    }
    l.Id = id ? webdata::ToInt32Def0(ValueText(id)) : 0;
    l.HostName = ValueText(host);
    l.TimesUsed = used ? webdata::ToInt32Def0(ValueText(used)) : 0;
    if (last) {
      std::wstring v = ValueText(last);
      if (v.size() == 13) v += L"000";
      l.TimeLastUsed = webdata::ToInt64Def0(v);
    }
    // The entry's own text, from its first member to the end of its last value.
    size_t from = e.Begin + 1;
    while (from < e.End && (bytes[from] == ' ' || bytes[from] == '\t' || bytes[from] == '\n' || bytes[from] == '\r'))
      ++from;
    size_t to = e.Members.back().Value.End;
    l.DataSize = (int64_t)str::Utf8ToWide(std::string_view(bytes).substr(from, to - from)).size();
    out.push_back(std::move(l));
  }
  return true;
}

bool RemoveFireFoxLogin(const std::string& bytes, int64_t id, std::string& out, std::string& error) {
  TJsonValue doc;
  if (!ParseJson(bytes, doc, error)) return false;
  const TJsonValue* arr = LoginsArray(doc);
  if (!arr) {
    error = "no \"logins\" array";
    return false;
  }
  std::string want = std::to_string(id);
  for (size_t i = 0; i < arr->Items.size(); ++i) {
    const TJsonValue* v = arr->Items[i].Type == TJsonValue::Kind::Object ? arr->Items[i].Member("id") : nullptr;
    if (v && v->Type == TJsonValue::Kind::Number && v->Text == want) {
      out = RemoveJsonArrayItem(bytes, *arr, i);
      return true;
    }
  }
  error = "no entry with id " + want;
  return false;
}

std::wstring WebLogIns_DetailsText(const TWebLogInRecord& r) {
  std::wstring s;
  if (!r.LoginName.empty()) s = webdata::ReplaceFirst(MESSAGE_WEBFORMDATA_TYP_LOGIN_DATA, L"%1", r.LoginName);
  if (r.Kind == 1) {
    if (!r.FullName.empty()) s = r.FullName;
    for (const std::wstring* part : {&r.Street, &r.Email, &r.Phone, &r.City, &r.Zip})
      if (!part->empty()) s += L" ; " + *part;
    if (s.rfind(L" ; ", 0) == 0) s = s.substr(3);
  }
  if (s.empty()) s = FormatSizeWithUnit(MESSAGE_BYTES, r.DataSize);
  return s;
}

void TWebLogIns::Search_Chromium(const std::wstring& userName, TBrowser b) {
  if (GetLocalAppDataPath(userName).empty()) return;
  Search_ChromiumLoginFile(webdata::ChromiumFile(userName, b, L"login data"), b, userName);
  Search_ChromiumProfileFile(webdata::ChromiumFile(userName, b, L"web data"), b, userName);
}

static TVirtualNode* AddChecked(TVirtualDrawTree& tree, TWebLogInRecord r) {
  TVirtualNode* n = tree.AddChild(nullptr, std::move(r));
  n->CheckType = TCheckType::ctCheckBox;
  n->CheckState = TCheckState::csUncheckedNormal;
  return n;
}

void TWebLogIns::Search_ChromiumLoginFile(const std::wstring& dbFile, TBrowser b, const std::wstring& userName) {
  webdata::TChromiumReadDb rdb;
  if (!rdb.Open(dbFile, L"LogIns") || !rdb.RequireTable(L"logins")) return;
  ReadChromiumLogins(rdb, b, kFromLoginData, userName);
}

// The log-ins of an open database. Files before the id column (2018) are keyed by the row id;
// counters, form data and the last use that older files lack read as none.
void TWebLogIns::ReadChromiumLogins(webdata::TReadDb& rdb, TBrowser b, uint8_t source, const std::wstring& userName) {
  const TDbSchema& s = rdb.Schema();
  const wchar_t* t = L"logins";
  TSQLiteStatement st(rdb.Db(), L"SELECT " + s.ColumnOr(t, L"origin_url", L"''") + L", " +
                                    s.ColumnOr(t, L"username_value", L"''") + L", " +
                                    s.ColumnOr(t, L"password_value", L"NULL") + L", " +
                                    s.ColumnOr(t, L"times_used", L"0") + L", " + s.ColumnOr(t, L"form_data", L"NULL") +
                                    L", " + (s.HasColumn(t, L"id") ? L"id" : L"rowid") + L", " +
                                    s.ColumnOr(t, L"date_last_used", L"0") + L" FROM logins");
  std::vector<TWebLogInRecord> rows;
  while (st.Ok() && st.Step()) {
    TWebLogInRecord r;
    r.Browser = (uint8_t)b;
    r.Kind = 0;
    r.Source = source;
    r.UserName = userName;
    r.Id = st.ColumnInt64(5);
    r.Url = st.ColumnTextW(0);
    r.LoginName = st.ColumnTextW(1);
    r.LastUsed = ChromiumTimeToDateTime(st.ColumnInt64(6));
    r.TimesUsed = st.ColumnInt64(3);
    // Only the sizes of the stored secrets are used; the bytes are never read.
    r.DataSize = (int64_t)st.ColumnBytes(2) + (int64_t)st.ColumnBytes(4);
    rows.push_back(std::move(r));
  }
  AddRowsOfQuery(rdb, st, rows, t, L"*** ERROR: LogIns: Chromium: error accessing logins",
                 [this](TWebLogInRecord&& r) { AddChecked(*fTree, std::move(r)); });
}

void TWebLogIns::Search_ChromiumProfileFile(const std::wstring& dbFile, TBrowser b, const std::wstring& userName) {
  webdata::TChromiumReadDb rdb;
  if (!rdb.Open(dbFile, L"LogIns")) return;
  const TDbSchema& s = rdb.Schema();
  // Builds before 2011 kept the log-ins in this file.
  if (rdb.TableExists(L"logins")) ReadChromiumLogins(rdb, b, kFromWebData, userName);
  // Profiles of this browser and account by GUID: the first record in tree order.
  std::unordered_map<std::wstring, TVirtualNode*> byGuid;
  fTree->ForEach([&](TVirtualNode* n) {
    auto* r = fTree->GetNodeData<TWebLogInRecord>(n);
    if (r && r->Browser == b && r->UserName == userName && r->Kind == 1) byGuid.emplace(r->Guid, n);
  });
  auto recordFor = [&](const std::wstring& guid) {
    auto it = byGuid.find(guid);
    if (it != byGuid.end()) return fTree->GetNodeData<TWebLogInRecord>(it->second);
    TWebLogInRecord r;
    r.Browser = (uint8_t)b;
    r.Kind = 1;
    r.UserName = userName;
    r.Guid = guid;
    TVirtualNode* n = AddChecked(*fTree, std::move(r));
    byGuid.emplace(guid, n);
    return fTree->GetNodeData<TWebLogInRecord>(n);
  };
  // One row of a pass: the profile's GUID and the parts it gives (empty parts are left alone).
  struct Row {
    std::wstring guid, name, email, street, city, zip, phone;
  };
  auto joinName = [](const std::wstring& a, const std::wstring& b2, const std::wstring& c) {
    std::wstring name;
    for (const std::wstring* part : {&a, &b2, &c}) {
      if (part->empty()) continue;
      if (!name.empty()) name += L" ";
      name += *part;
    }
    return str::Trim(name);
  };
  struct Pass {
    const wchar_t* table;
    std::wstring sql;
    int kind;  // 0 names, 1 e-mails, 2 address table, 3 phones, 4 one-row profiles, 5 typed tokens
  };
  std::vector<Pass> passes;
  auto col = [&](const wchar_t* t, const wchar_t* c) { return s.ColumnOr(t, c, L"''"); };
  passes.push_back({L"autofill_profile_names",
                    L"SELECT guid, " + col(L"autofill_profile_names", L"first_name") + L", " +
                        col(L"autofill_profile_names", L"middle_name") + L", " +
                        col(L"autofill_profile_names", L"last_name") + L", " +
                        col(L"autofill_profile_names", L"full_name") + L" FROM autofill_profile_names",
                    0});
  passes.push_back({L"autofill_profile_emails", L"SELECT guid, " + col(L"autofill_profile_emails", L"email") +
                                                    L" FROM autofill_profile_emails", 1});
  passes.push_back({L"autofill_profile_addresses",
                    L"SELECT guid, " + col(L"autofill_profile_addresses", L"street_address") + L", " +
                        col(L"autofill_profile_addresses", L"city") + L", " +
                        col(L"autofill_profile_addresses", L"zip_code") + L" FROM autofill_profile_addresses",
                    2});
  passes.push_back({L"autofill_profile_phones", L"SELECT guid, " + col(L"autofill_profile_phones", L"number") +
                                                    L" FROM autofill_profile_phones", 3});
  {
    // The one-row table: street in one column since 2014, in two address lines before; the first
    // builds kept name, e-mail and phone in it too.
    const wchar_t* t = L"autofill_profiles";
    std::wstring street = s.HasColumn(t, L"street_address")
                              ? std::wstring(L"street_address")
                              : L"trim(coalesce(" + col(t, L"address_line_1") + L", '') || ' ' || coalesce(" +
                                    col(t, L"address_line_2") + L", ''))";
    passes.push_back({t,
                      L"SELECT guid, " + street + L", " + col(t, L"city") + L", " +
                          (s.HasColumn(t, L"zipcode") ? L"zipcode" : col(t, L"zip_code")) + L", " +
                          col(t, L"first_name") + L", " + col(t, L"middle_name") + L", " + col(t, L"last_name") +
                          L", " + col(t, L"email") + L", " + col(t, L"phone") + L" FROM autofill_profiles",
                      4});
  }
  for (const wchar_t* t : {L"local_addresses_type_tokens", L"contact_info_type_tokens", L"address_type_tokens"})
    passes.push_back({t, std::wstring(L"SELECT guid, type, value FROM ") + t + L" ORDER BY guid", 5});
  for (const Pass& pass : passes) {
    if (!rdb.TableExists(pass.table)) {
      if (rdb.Broken()) return;
      continue;
    }
    std::vector<Row> rows;
    TSQLiteStatement st(rdb.Db(), pass.sql);
    while (st.Ok() && st.Step()) {
      Row row;
      row.guid = str::Lower(st.ColumnTextW(0));
      switch (pass.kind) {
        case 0:
          row.name = joinName(st.ColumnTextW(1), st.ColumnTextW(2), st.ColumnTextW(3));
          if (row.name.empty()) row.name = str::Trim(st.ColumnTextW(4));
          break;
        case 1: row.email = str::Trim(st.ColumnTextW(1)); break;
        case 2:
          row.street = str::Trim(st.ColumnTextW(1));
          row.city = str::Trim(st.ColumnTextW(2));
          row.zip = str::Trim(st.ColumnTextW(3));
          break;
        case 3: row.phone = str::Trim(st.ColumnTextW(1)); break;
        case 4:
          row.street = str::Trim(st.ColumnTextW(1));
          row.city = str::Trim(st.ColumnTextW(2));
          row.zip = str::Trim(st.ColumnTextW(3));
          row.name = joinName(st.ColumnTextW(4), st.ColumnTextW(5), st.ColumnTextW(6));
          row.email = str::Trim(st.ColumnTextW(7));
          row.phone = str::Trim(st.ColumnTextW(8));
          break;
        case 5: {
          // One token per row: the parts of one GUID are joined below, first, middle and last name
          // into the name when the full name is missing.
          std::wstring v = str::Trim(st.ColumnTextW(2));
          switch (st.ColumnInt64(1)) {
            case kTokenFullName: row.name = v; break;
            case kTokenFirstName: row.street = L"\x01" + v; break;
            case kTokenMiddleName: row.street = L"\x02" + v; break;
            case kTokenLastName: row.street = L"\x03" + v; break;
            case kTokenEmail: row.email = v; break;
            case kTokenPhone: row.phone = v; break;
            case kTokenCity: row.city = v; break;
            case kTokenZip: row.zip = v; break;
            case kTokenStreet: row.street = v; break;
            default: continue;
          }
          break;
        }
      }
      rows.push_back(std::move(row));
    }
    if (!st.Ok()) {
      rdb.QueryFailed(pass.table, std::wstring(L"*** ERROR: Logins: Chromium: error accessing ") + pass.table);
      continue;
    }
    // Name parts of the token tables, per GUID, for profiles without a full name.
    std::unordered_map<std::wstring, std::array<std::wstring, 3>> parts;
    for (auto& row : rows) {
      if (pass.kind == 5 && !row.street.empty() && row.street[0] >= L'\x01' && row.street[0] <= L'\x03') {
        parts[row.guid][row.street[0] - 1] = row.street.substr(1);
        row.street.clear();
      }
    }
    for (auto& row : rows) {
      if (row.guid.empty() || (row.name.empty() && row.email.empty() && row.street.empty() && row.city.empty() &&
                               row.zip.empty() && row.phone.empty()))
        continue;
      TWebLogInRecord* r = recordFor(row.guid);
      if (!row.name.empty()) r->FullName = row.name;
      if (!row.email.empty()) r->Email = row.email;
      if (!row.street.empty()) r->Street = row.street;
      if (!row.city.empty()) r->City = row.city;
      if (!row.zip.empty()) r->Zip = row.zip;
      if (!row.phone.empty()) r->Phone = row.phone;
    }
    for (auto& [guid, p] : parts) {
      std::wstring name = joinName(p[0], p[1], p[2]);
      if (guid.empty() || name.empty()) continue;
      TWebLogInRecord* r = recordFor(guid);
      if (r->FullName.empty()) r->FullName = name;
    }
  }
}

void TWebLogIns::Search_FireFox(const std::wstring& userName) {
  webdata::ForEachFireFoxProfile(userName, [&](const std::wstring& folder) {
    Search_FireFoxFile(folder + L"logins.json", userName);
    // Firefox before 2014 kept log-ins in a database, which stays in the profile afterwards.
    Search_FireFoxSignonsFile(folder + L"signons.sqlite", userName);
  });
}

void TWebLogIns::Search_FireFoxFile(const std::wstring& loginsJson, const std::wstring& userName) {
  if (str::EndsWithNoCase(loginsJson, L".sqlite")) {
    Search_FireFoxSignonsFile(loginsJson, userName);
    return;
  }
  if (!FileExistsW(loginsJson)) return;
  std::string bytes;
  if (!ReadWholeFile(loginsJson, bytes)) {
    ReportReadFailure(L"LogIns: FireFox: cannot read " + loginsJson);
    return;
  }
  std::vector<TFireFoxLogin> entries;
  std::string error;
  if (!ParseFireFoxLogins(bytes, entries, error)) {
    ReportReadFailure(L"LogIns: FireFox: " + loginsJson + L" is not a valid log-in file: " + str::Utf8ToWide(error));
    return;
  }
  for (auto& e : entries) {
    if (e.HostName.empty()) continue;
    TWebLogInRecord r;
    r.Browser = browser_FireFox;
    r.Kind = 0;
    r.Source = kFromLoginsJson;
    r.FileName = loginsJson;
    r.UserName = userName;
    r.Id = e.Id;
    r.Url = e.HostName;
    r.LastUsed = e.TimeLastUsed != 0 ? FireFoxTimeToDateTime(e.TimeLastUsed) : 0;
    r.TimesUsed = e.TimesUsed;
    r.DataSize = e.DataSize;
    AddChecked(*fTree, std::move(r));
  }
}

void TWebLogIns::Search_FireFoxSignonsFile(const std::wstring& dbFile, const std::wstring& userName) {
  webdata::TFireFoxReadDb fdb;
  if (!fdb.Open(dbFile, L"LogIns") || !fdb.RequireTable(L"moz_logins")) return;
  const TDbSchema& s = fdb.Schema();
  const wchar_t* t = L"moz_logins";
  // Times are milliseconds since 1970; the size is that of the two encrypted fields' text.
  TSQLiteStatement st(fdb.Db(), L"SELECT id, " + s.ColumnOr(t, L"hostname", L"''") + L", " +
                                    s.ColumnOr(t, L"timesUsed", L"0") + L", " + s.ColumnOr(t, L"timeLastUsed", L"0") +
                                    L", length(" + s.ColumnOr(t, L"encryptedUsername", L"''") + L") + length(" +
                                    s.ColumnOr(t, L"encryptedPassword", L"''") + L") FROM moz_logins");
  std::vector<TWebLogInRecord> rows;
  while (st.Ok() && st.Step()) {
    TWebLogInRecord r;
    r.Url = st.ColumnTextW(1);
    if (r.Url.empty()) continue;
    r.Browser = browser_FireFox;
    r.Kind = 0;
    r.Source = kFromSignons;
    r.FileName = dbFile;
    r.UserName = userName;
    r.Id = st.ColumnInt64(0);
    r.TimesUsed = st.ColumnInt64(2);
    int64_t ms = st.ColumnInt64(3);
    r.LastUsed = ms > 0 ? FireFoxTimeToDateTime(ms * 1000) : 0;
    r.DataSize = st.ColumnInt64(4);
    rows.push_back(std::move(r));
  }
  AddRowsOfQuery(fdb, st, rows, t, L"*** ERROR: LogIns: FireFox: error accessing moz_logins",
                 [this](TWebLogInRecord&& r) { AddChecked(*fTree, std::move(r)); });
}

bool TWebLogIns::AnyChecked(TBrowser browser, uint8_t kind, uint8_t source, const std::wstring& userName) const {
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    auto* r = fTree->GetNodeData<TWebLogInRecord>(n);
    if (r && fTree->IsChecked(n) && r->Browser == browser && r->Kind == kind && (kind == 1 || r->Source == source) &&
        r->UserName == userName)
      return true;
  }
  return false;
}

// The checked rows of one browser, kind (and, for log-ins, file) and account, deleted from one
// database in one transaction with bound values, with the rows that refer to a removed log-in.
// A database error rolls the whole pass back and counts as a refusal, so the file is either
// changed completely or not at all.
bool TWebLogIns::DeleteCheckedRows(TBrowser browser, uint8_t kind, uint8_t source, const std::wstring& dbFile,
                                   const std::wstring& userName) {
  if (!FileExistsW(dbFile)) {
    Log(L"**DBFile doesnt exist");
    return false;
  }
  if (IsFileLocked(dbFile)) return false;
  bool ok = webdata::ChangeDatabase(dbFile, false, L"LogIns", [&](TSQLiteDatabase& db, const TDbSchema& s) {
    std::vector<std::wstring> tables;
    if (kind == 1) {
      for (const wchar_t* t : kProfileTables)
        if (s.HasColumn(t, L"guid")) tables.push_back(t);
    } else if (s.HasTable(L"logins")) {
      tables.push_back(L"logins");
    }
    // Files before the id column are keyed by the row id, which the list holds instead.
    std::wstring key = s.HasColumn(L"logins", L"id") ? L"id" : L"rowid";
    for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
      auto* r = fTree->GetNodeData<TWebLogInRecord>(n);
      if (!r || !fTree->IsChecked(n) || r->Browser != browser || r->Kind != kind || r->UserName != userName ||
          (kind == 0 && r->Source != source))
        continue;
      for (const std::wstring& t : tables) {
        // Table names come from our own list; the row's key is bound. The list shows GUIDs
        // lower-cased and merges the tables' rows that way, so the delete matches them the same way.
        TSQLiteStatement del(db, kind == 1 ? L"DELETE FROM " + t + L" WHERE lower(guid) = ?1"
                                           : L"DELETE FROM logins WHERE " + key + L" = ?1");
        if (kind == 1) del.Bind(1, r->Guid);
        else del.Bind(1, r->Id);
        if (!del.Execute()) return false;
      }
      // Notes and breach marks of a removed log-in go with it.
      if (kind == 0 && key == L"id")
        for (const wchar_t* t : {L"insecure_credentials", L"password_notes"})
          if (s.HasColumn(t, L"parent_id") &&
              !webdata::ExecBound(db, std::wstring(L"DELETE FROM ") + t + L" WHERE parent_id = ?1", {r->Id}))
            return false;
    }
    return true;
  });
  if (!ok) return false;
  TSQLiteDatabase db;
  if (db.Open(dbFile, TSQLiteDatabase::Mode::ReadWrite) && !db.Exec(L"VACUUM"))
    Log(L"** LogIns: VACUUM failed: " + db.LastError());
  return true;
}

bool TWebLogIns::Delete_ChromiumProfiles(TBrowser browser, TVirtualNode*, const std::wstring& dbFile,
                                         const std::wstring& userName) {
  return DeleteCheckedRows(browser, 1, kFromLoginData, dbFile, userName);
}

bool TWebLogIns::Delete_ChromiumLogIns(TBrowser browser, TVirtualNode*, const std::wstring& dbFile,
                                       const std::wstring& userName) {
  return DeleteCheckedRows(browser, 0, kFromLoginData, dbFile, userName);
}

bool TWebLogIns::Delete_FireFoxLogIns(TBrowser browser, TVirtualNode*, const std::wstring& userName) {
  bool result = true;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    auto* r = fTree->GetNodeData<TWebLogInRecord>(n);
    if (!r || !fTree->IsChecked(n) || r->Browser != browser || r->Kind != 0 || r->UserName != userName ||
        r->FileName.empty())
      continue;
    if (r->Source == kFromSignons) {
      // The database of older Firefox builds: the row by its id, backed up as its other databases.
      CopyFileIfAbsent(r->FileName, webdata::BackupNameBeforeExt(r->FileName));
      if (!FileExistsW(r->FileName)) continue;
      int64_t id = r->Id;
      if (!webdata::ChangeDatabase(r->FileName, false, L"LogIns", [&](TSQLiteDatabase& db, const TDbSchema& s) {
            return !s.HasTable(L"moz_logins") || webdata::ExecBound(db, L"DELETE FROM moz_logins WHERE id = ?1", {id});
          }))
        result = false;
      continue;
    }
    CopyFileIfAbsent(r->FileName, webdata::BackupNameAppended(r->FileName));
    if (!FileExistsW(r->FileName)) continue;
    std::string bytes;
    if (!ReadWholeFile(r->FileName, bytes)) {
      Log(L"*** ERROR: LogIns: FireFox: cannot read " + r->FileName);
      return false;
    }
    std::string changed, error;
    if (!RemoveFireFoxLogin(bytes, r->Id, changed, error)) {
      // An entry already gone is no failure; a damaged file is left alone and reported.
      if (error.rfind("no entry", 0) == 0) continue;
      Log(L"*** ERROR: LogIns: FireFox: " + r->FileName + L" left unchanged: " + str::Utf8ToWide(error));
      result = false;
      continue;
    }
    if (!ReplaceFileAtomically(r->FileName, changed)) {
      Log(L"*** ERROR: LogIns: FireFox: cannot write " + r->FileName);
      result = false;
    }
  }
  return result;
}

void TWebLogIns::Delete_all(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName) {
  if (OnProgress) OnProgress(0, (int)CountChecked(*fTree), true);
  Application_ProcessMessages();
  std::wstring local = GetLocalAppDataPath(userName);
  if (!local.empty()) {
    struct Step {
      TBrowser b;
      const wchar_t* file;
      bool profiles;
    };
    for (const Step& s : {Step{browser_Chrome, L"web data", true}, Step{browser_EdgeChrome, L"web data", true},
                          Step{browser_Chrome, L"login data", false}, Step{browser_EdgeChrome, L"login data", false}}) {
      if (!IsPresent(s.b, userName)) continue;
      std::wstring d = local + webdata::ChromiumUserDataFolder(s.b) + s.file;
      CopyFileIfAbsent(d, webdata::BackupNameAppended(d));
      // A file the browser never made (no "login data" before 2011) is nothing to delete from.
      if (!FileExistsW(d)) continue;
      bool ok = s.profiles ? Delete_ChromiumProfiles(s.b, nullptr, d, userName)
                           : Delete_ChromiumLogIns(s.b, nullptr, d, userName);
      // Log-ins of builds before 2011 live in "web data".
      if (s.profiles && AnyChecked(s.b, 0, kFromWebData, userName))
        ok = DeleteCheckedRows(s.b, 0, kFromWebData, d, userName) && ok;
      if (!ok) ErrorsOnBrowser.Include(s.b);
    }
    if (IsPresent(browser_FireFox, userName) && !Delete_FireFoxLogIns(browser_FireFox, nullptr, userName))
      ErrorsOnBrowser.Include(browser_FireFox);
  }
  if (OnProgress) OnProgress(0, 0, false);
  Application_ProcessMessages();
}

std::wstring TWebLogIns::CellText(const TWebLogInRecord& r, int column) {
  switch (column) {
    case 0:
      return r.Kind == 0 ? MESSAGE_WEBFORMDATA_TYP_LOGIN : r.Kind == 1 ? MESSAGE_WEBFORMDATA_TYP_PROFILE : L"Unknown data";
    case 1: return r.Url;
    case 2: return WebLogIns_DetailsText(r);
    case 3: return r.TimesUsed > 0 ? str::IntToStr(r.TimesUsed) : L"";
    case 4: return r.LastUsed > 0 ? webdata::DateTimeText(r.LastUsed) : L"";
    case 5: return r.UserName;
  }
  return {};
}

bool TWebLogIns::DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& k) const {
  auto* x = tree.GetNodeData<TWebLogInRecord>(n);
  if (!x) return false;
  switch (column) {
    case 0: k = TVTSortKey::OfInt(x->Kind); return true;
    case 1: k = TVTSortKey::OfText(x->Url); return true;
    case 2: k = TVTSortKey::OfText(x->LoginName); return true;
    case 3: k = TVTSortKey::OfInt(x->TimesUsed); return true;
    case 4: k = TVTSortKey::OfFloat(x->LastUsed); return true;
    case 5: k = TVTSortKey::OfText(x->UserName); return true;
  }
  return false;
}

void TWebLogIns::DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) const {
  auto* r = tree.GetNodeData<TWebLogInRecord>(info.Node);
  if (!r) return;
  webdata::PaintReaderCell(info, r->Browser, CellText(*r, info.Column));
}
