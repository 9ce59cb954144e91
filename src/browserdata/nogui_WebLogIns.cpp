#include "browserdata/nogui_WebLogIns.h"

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
#include "i18n/Messages.h"

namespace {

const wchar_t* const kProfileTables[] = {L"autofill_profile_names", L"autofill_profile_emails",
                                         L"autofill_profile_addresses", L"autofill_profile_phones"};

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
  if (!rdb.Open(dbFile, L"LogIns") || !rdb.TableExists(L"logins")) return;
  TSQLiteStatement st(rdb.Db(), L"SELECT ORIGIN_URL, USERNAME_VALUE, PASSWORD_VALUE, TIMES_USED, FORM_DATA, ID, "
                                L"DATE_LAST_USED FROM logins");
  std::vector<TWebLogInRecord> rows;
  while (st.Ok() && st.Step()) {
    TWebLogInRecord r;
    r.Browser = (uint8_t)b;
    r.Kind = 0;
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
  AddRowsOfQuery(st, rows, L"*** ERROR: LogIns: Chromium: error accessing logins",
                 [this](TWebLogInRecord&& r) { AddChecked(*fTree, std::move(r)); });
}

void TWebLogIns::Search_ChromiumProfileFile(const std::wstring& dbFile, TBrowser b, const std::wstring& userName) {
  webdata::TChromiumReadDb rdb;
  if (!rdb.Open(dbFile, L"LogIns")) return;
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
  for (int pass = 0; pass < 4; ++pass) {
    std::wstring table = kProfileTables[pass];
    if (!rdb.TableExists(table)) {
      if (rdb.Broken()) return;
      continue;
    }
    static const wchar_t* const kQueries[] = {
        L"SELECT GUID, FIRST_NAME, MIDDLE_NAME, LAST_NAME FROM autofill_profile_names",
        L"SELECT GUID, EMAIL FROM autofill_profile_emails",
        L"SELECT GUID, STREET_ADDRESS, CITY, ZIP_CODE FROM autofill_profile_addresses",
        L"SELECT GUID, NUMBER FROM autofill_profile_phones"};
    struct Row {
      std::wstring guid, a, b, c;
    };
    std::vector<Row> rows;
    TSQLiteStatement st(rdb.Db(), kQueries[pass]);
    while (st.Ok() && st.Step()) {
      Row row{str::Lower(st.ColumnTextW(0)), {}, {}, {}};
      if (pass == 0) {
        std::wstring name;
        for (int c = 1; c <= 3; ++c) {
          std::wstring part = st.ColumnTextW(c);
          if (part.empty()) continue;
          if (!name.empty()) name += L" ";
          name += part;
        }
        row.a = str::Trim(name);
      } else if (pass == 2) {
        row.a = str::Trim(st.ColumnTextW(1));
        row.b = str::Trim(st.ColumnTextW(2));
        row.c = str::Trim(st.ColumnTextW(3));
      } else {
        row.a = str::Trim(st.ColumnTextW(1));
      }
      rows.push_back(std::move(row));
    }
    if (!st.Ok()) {
      Log(L"*** ERROR: Logins: Chromium: error accessing " + table);
      continue;
    }
    for (auto& row : rows) {
      if (row.guid.empty() || (row.a.empty() && row.b.empty() && row.c.empty())) continue;
      TWebLogInRecord* r = recordFor(row.guid);
      switch (pass) {
        case 0: r->FullName = row.a; break;
        case 1: r->Email = row.a; break;
        case 2:
          if (!row.a.empty()) r->Street = row.a;
          if (!row.b.empty()) r->City = row.b;
          if (!row.c.empty()) r->Zip = row.c;
          break;
        case 3: r->Phone = row.a; break;
      }
    }
  }
}

void TWebLogIns::Search_FireFox(const std::wstring& userName) {
  webdata::ForEachFireFoxProfile(userName, [&](const std::wstring& folder) {
    Search_FireFoxFile(folder + L"logins.json", userName);
  });
}

void TWebLogIns::Search_FireFoxFile(const std::wstring& loginsJson, const std::wstring& userName) {
  if (!FileExistsW(loginsJson)) return;
  std::string bytes;
  if (!ReadWholeFile(loginsJson, bytes)) {
    Log(L"*** ERROR: LogIns: FireFox: cannot read " + loginsJson);
    return;
  }
  std::vector<TFireFoxLogin> entries;
  std::string error;
  if (!ParseFireFoxLogins(bytes, entries, error)) {
    Log(L"*** ERROR: LogIns: FireFox: " + loginsJson + L" is not a valid log-in file: " + str::Utf8ToWide(error));
    return;
  }
  for (auto& e : entries) {
    if (e.HostName.empty()) continue;
    TWebLogInRecord r;
    r.Browser = browser_FireFox;
    r.Kind = 0;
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

// The checked rows of one browser, kind and account, deleted from one database in one
// transaction with bound values. A database error rolls the whole pass back and counts as a
// refusal, so the file is either changed completely or not at all.
bool TWebLogIns::DeleteCheckedRows(TBrowser browser, uint8_t kind, const std::wstring& dbFile,
                                   const std::wstring& userName) {
  if (!FileExistsW(dbFile)) {
    Log(L"**DBFile doesnt exist");
    return false;
  }
  if (IsFileLocked(dbFile)) return false;
  TSQLiteDatabase db;
  if (!db.Open(dbFile, TSQLiteDatabase::Mode::ReadWrite)) {
    Log(L"*** ERROR: LogIns: cannot open " + dbFile + L": " + db.LastError());
    return false;
  }
  std::vector<std::wstring> tables;
  bool error = false;
  if (kind == 1) {
    for (const wchar_t* t : kProfileTables)
      if (db.TableExists(t, error)) tables.push_back(t);
  } else if (db.TableExists(L"logins", error)) {
    tables.push_back(L"logins");
  }
  if (error) {
    Log(L"*** ERROR: LogIns: not a readable database: " + dbFile + L": " + db.LastError());
    return false;
  }
  if (!db.BeginTransaction()) {
    Log(L"*** ERROR: LogIns: cannot begin a transaction: " + db.LastError());
    return false;
  }
  bool ok = true;
  for (TVirtualNode* n = fTree->GetFirst(); n && ok; n = fTree->GetNext(n)) {
    auto* r = fTree->GetNodeData<TWebLogInRecord>(n);
    if (!r || !fTree->IsChecked(n) || r->Browser != browser || r->Kind != kind || r->UserName != userName) continue;
    for (const std::wstring& t : tables) {
      // Table names come from our own list; the row's key is bound. The list shows GUIDs
      // lower-cased and merges the tables' rows that way, so the delete matches them the same way.
      TSQLiteStatement del(db, kind == 1 ? L"DELETE FROM " + t + L" WHERE lower(GUID) = ?1"
                                         : L"DELETE FROM logins WHERE ID = ?1");
      if (kind == 1) del.Bind(1, r->Guid);
      else del.Bind(1, r->Id);
      if (!del.Execute()) {
        ok = false;
        break;
      }
    }
  }
  if (ok) ok = db.Commit();
  if (!ok) {
    Log(L"*** ERROR: LogIns: delete in " + dbFile + L" failed, rolled back: " + db.LastError());
    db.Rollback();
    return false;
  }
  if (!db.Exec(L"VACUUM")) Log(L"** LogIns: VACUUM failed: " + db.LastError());
  return true;
}

bool TWebLogIns::Delete_ChromiumProfiles(TBrowser browser, TVirtualNode*, const std::wstring& dbFile,
                                         const std::wstring& userName) {
  return DeleteCheckedRows(browser, 1, dbFile, userName);
}

bool TWebLogIns::Delete_ChromiumLogIns(TBrowser browser, TVirtualNode*, const std::wstring& dbFile,
                                       const std::wstring& userName) {
  return DeleteCheckedRows(browser, 0, dbFile, userName);
}

bool TWebLogIns::Delete_FireFoxLogIns(TBrowser browser, TVirtualNode*, const std::wstring& userName) {
  bool result = true;
  for (TVirtualNode* n = fTree->GetFirst(); n; n = fTree->GetNext(n)) {
    auto* r = fTree->GetNodeData<TWebLogInRecord>(n);
    if (!r || !fTree->IsChecked(n) || r->Browser != browser || r->Kind != 0 || r->UserName != userName ||
        r->FileName.empty())
      continue;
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
      bool ok = s.profiles ? Delete_ChromiumProfiles(s.b, nullptr, d, userName)
                           : Delete_ChromiumLogIns(s.b, nullptr, d, userName);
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
