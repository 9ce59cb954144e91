#pragma once
// Visited web sites: Chromium "urls" and Firefox "moz_places", one row per URL or, compact, per
// host; Firefox bookmarks are their own rows and survive a delete.
#include <cstdint>
#include <functional>
#include <string>

#include "browserdata/nogui_CommonWebStuff.h"
#include "browserdata/nogui_WebReader.h"
#include "ui/VirtualTree.h"

struct TWebSiteRecord {
  uint8_t Browser = 0;
  int64_t Id = 0;
  std::wstring Url;
  std::wstring Host;
  std::wstring UserName;
  std::wstring Title;
  int32_t Visits = 0;
  bool IsFireFoxBookmark = false;
  double LastVisit = 0;
  std::wstring DbFile;  // the places.sqlite of a Firefox bookmark row (its Id is that file's place)
};

// Host part of a URL as the sites list shows it (scheme and path removed, port kept).
std::wstring WebSites_HostOfUrl(const std::wstring& url);

// Reads take the compact-view switch before the account (Search_all, Search_Chrome,
// Search_EdgeChrome: see TWebReader).
class TWebSites : public webdata::TWebReader<TWebSites, TWebSiteRecord, bool> {
 public:
  using TWebReader::TWebReader;
  bool FLAG_HIDE_LOCAL_URLS = true;
  bool FLAG_COMPACT_AUTO_WWW = true;

  void Search_FireFox(bool compactView, const std::wstring& userName);
  void Delete_all(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName);
  bool Delete_FireFox(const std::wstring& dbFile);
  bool is_OneElement_in_Tree_of_ThisBrowser(TBrowser browser, const std::wstring& userName) const {
    return IsPresent(browser, userName);
  }
  bool is_OneElement_in_Tree_NOT_FFBookmark() const;

  // Deletes only the chosen rows of the list (of this account) from the browsers' histories:
  // every URL that the last read put into a chosen row (in the compact view every URL of its
  // host, in every profile of the account), with its visits and every row referring to them;
  // a chosen bookmark row loses its visits and input history, the bookmark stays. With beforeUtc
  // (UTC, 100 ns since 1601) only visits before that moment go, and a URL only once none is left.
  // The backups and the refusing browsers as in Delete_all.
  void Delete_Chosen(TBrowserSet& ErrorsOnBrowser, const std::wstring& userName,
                     const std::function<bool(TVirtualNode*)>& chosen, uint64_t beforeUtc = 0);
  // The row a URL went into at the last read (its host or the URL itself).
  std::wstring RowKeyOfUrl(const std::wstring& url) const;

  bool DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* n, int column, TVTSortKey& k) const;
  void DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) const;
  // The text a column shows.
  static std::wstring CellText(const TWebSiteRecord& r, int column);

  // Reads one file directly (console companion, tests).
  void Search_ChromiumFile(bool compactView, const std::wstring& dbFile, TBrowser browser, const std::wstring& userName);
  void Search_FireFoxFile(bool compactView, const std::wstring& dbFile, const std::wstring& userName);

 private:
  class Index;
  struct RawRow;
  struct RawRows;
  void AddRow(Index& index, bool compactView, int64_t id, const std::wstring& url, const std::wstring& title,
              int64_t visits, double lastVisit, TBrowser b, const std::wstring& userName);
  void AddRawRow(Index& index, std::wstring& scratch, bool compactView, const RawRows& raw, const RawRow& row,
                 double lastVisit, TBrowser b, const std::wstring& userName);
  friend TWebReader;
  void Search_Chromium(bool compactView, const std::wstring& userName, TBrowser b);
  // Options of the last read: a deletion finds the URLs of a row the way the read made it.
  bool fReadCompact = true, fReadWww = true;
};
