#pragma once
// Form data: Chromium "autofill" (and Edge's "autofill_edge_extended") of "Web Data", Firefox
// "moz_formhistory" without the search-bar entries.
#include <cstdint>
#include <functional>
#include <string>

#include "browserdata/nogui_CommonWebStuff.h"
#include "browserdata/nogui_WebReader.h"
#include "ui/VirtualTree.h"

struct TWebFormDataRecord {
  uint8_t Browser = 0;
  uint8_t Kind = 0;  // 0 Firefox form history, 1 Chromium autofill
  int64_t Id = 0;
  std::wstring Domain;
  std::wstring FieldName;
  std::wstring Value;
  int32_t Entries = 0;
  std::wstring UserName;
  double LastUsed = 0;
  int64_t TimesUsed = 0;
  uint8_t Table = 0;    // Chromium: 0 "autofill", 1 Edge's "autofill_edge_extended"
  int64_t PairId = 0;   // Chromium files before 2014: the entry's pair id
  std::wstring DbFile;  // the Firefox file it came from
};

// Text of the first column (templates from the message catalogue).
std::wstring WebFormData_Text(const TWebFormDataRecord& r);

class TWebFormData : public webdata::TWebReader<TWebFormData, TWebFormDataRecord> {
 public:
  using TWebReader::TWebReader;

  void Search_FireFox(const std::wstring& userName);
  void Delete_all(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName);
  bool Delete_FireFox_FormHistory(const std::wstring& dbFile);
  // Deletes only the chosen rows of this account, each from its own file (a Chromium entry with
  // its dates in older files, a Firefox entry with its source links). Backups and refusing
  // browsers as in Delete_all.
  void Delete_Chosen(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName,
                     const std::function<bool(TVirtualNode*)>& chosen);

  // One "Web Data" file: autofill (and for Edge the extended table).
  void Search_ChromiumFile(const std::wstring& dbFile, TBrowser browser, const std::wstring& userName);
  void Search_FireFoxFile(const std::wstring& dbFile, const std::wstring& userName);

  bool DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& k) const;
  void DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) const;
  static std::wstring CellText(const TWebFormDataRecord& r, int column);

 private:
  friend TWebReader;
  void Search_Chromium(const std::wstring& userName, TBrowser b);
  void ReadChromiumTable(webdata::TReadDb& db, TBrowser b, const std::wstring& table, const std::wstring& userName);
};
