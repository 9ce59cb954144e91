#pragma once
// The five flat browser-data views: web sites, downloads, search terms, form data, log-ins and
// profiles. Each owns its reader (bound to its list) and adds its own filter and context-menu
// items to the shared shape of FormWebView.h.
#include <string>

#include "browserdata/FormWebView.h"
#include "browserdata/nogui_WebDownloads.h"
#include "browserdata/nogui_WebFormData.h"
#include "browserdata/nogui_WebLogIns.h"
#include "browserdata/nogui_WebSearch.h"
#include "browserdata/nogui_WebSites.h"

// A view over one reader whose records carry Browser and UserName.
template <typename Reader, typename Record>
class TForm_WebReaderView : public TForm_WebView {
 public:
  Reader& TheReader() { return reader_; }

 protected:
  TForm_WebReaderView(TComponent* owner, const TWebViewKind& kind) : TForm_WebView(owner, kind), reader_(&Tree()) {}
  bool RowOf(TVirtualNode* n, uint8_t& browser, const std::wstring*& userName) override {
    const Record* r = Tree().template GetNodeData<Record>(n);
    if (!r) return false;
    browser = r->Browser;
    userName = &r->UserName;
    return true;
  }
  const Record* RecordOf(TVirtualNode* n) { return Tree().template GetNodeData<Record>(n); }
  void ReadAccount(const std::wstring& userName) override {
    if constexpr (requires { reader_.Search_all(userName); }) reader_.Search_all(userName);
  }
  void DeleteAccount(TBrowserSet& refused, const std::wstring& userName) override {
    reader_.Delete_all(refused, userName);
  }
  Reader reader_;
};

// Web address for "Search online": the search engine's query with the text percent-encoded as
// UTF-8, so that no character of the text can change the address.
std::wstring WebSearchQueryUrl(const std::wstring& text);

class TForm_Websites : public TForm_WebReaderView<TWebSites, TWebSiteRecord> {
 public:
  explicit TForm_Websites(TComponent* owner);
  TWebSites& WebSites;
  TMenuEntry* MenuItem_Filter_CompactView;
  TMenuEntry* MenuItem_Filter_CompactView_WWW;
  TMenuEntry* MenuItem_Filter_HideLocalFiles;
  TMenuEntry* MenuItem_SearchOnline;
  void MenuItem_SearchOnlineClick();

 protected:
  void ReadAccount(const std::wstring& userName) override;
  void HandOptions() override;
  bool MayDelete() override;
  bool RowMatches(TVirtualNode* n, const std::wstring& upperText) override;
  void DeleteChosen(TBrowserSet& refused, const std::wstring& userName,
                    const std::function<bool(TVirtualNode*)>& chosen) override {
    reader_.Delete_Chosen(refused, userName, chosen);
  }
  void AfterDelete() override;
};

class TForm_WebDownloads : public TForm_WebReaderView<TWebDownloads, TWebDownloadRecord> {
 public:
  explicit TForm_WebDownloads(TComponent* owner);
  TWebDownloads& WebDownloads;
  TMenuEntry* MenuItem_Filter_HideLocalFiles;
  TMenuEntry* MenuItem_Filter_ShowOpenedInBrowser;
  TMenuEntry* MenuItem_OpenDir;
  void MenuItem_OpenDirClick();
  void MenuItem_Filter_ShowOpenedInBrowserClick();

 protected:
  void HandOptions() override { reader_.FLAG_HIDE_LOCAL_URLS = MenuItem_Filter_HideLocalFiles->Checked; }
  bool RowMatches(TVirtualNode* n, const std::wstring& upperText) override;
  void DeleteChosen(TBrowserSet& refused, const std::wstring& userName,
                    const std::function<bool(TVirtualNode*)>& chosen) override {
    reader_.Delete_Chosen(refused, userName, chosen);
  }
};

// Where "Open target folder" may look for a download: the folder of its target path, found the
// way the list shows it, and only when it is an existing folder on a local drive. The target
// path comes from the browser's database and is never started itself.
struct TDownloadFolder {
  bool Open = false;
  std::wstring Folder;      // the folder to show
  std::wstring SelectFile;  // the file to select in it, when it exists
  std::wstring Why;         // why nothing is opened
};
TDownloadFolder DownloadTargetFolder(const std::wstring& targetPath);

class TForm_WebSearch : public TForm_WebReaderView<TWebSearch, TWebSearchRecord> {
 public:
  explicit TForm_WebSearch(TComponent* owner);
  TWebSearch& WebSearch;
  TMenuEntry* MenuItem_Filter_ShowFull;

 protected:
  void HandOptions() override { reader_.FLAG_SHOW_ALL_PARAMS = MenuItem_Filter_ShowFull->Checked; }
  bool RowMatches(TVirtualNode* n, const std::wstring& upperText) override;
  void DeleteChosen(TBrowserSet& refused, const std::wstring& userName,
                    const std::function<bool(TVirtualNode*)>& chosen) override {
    reader_.Delete_Chosen(refused, userName, chosen);
  }
};

class TForm_WebFormData : public TForm_WebReaderView<TWebFormData, TWebFormDataRecord> {
 public:
  explicit TForm_WebFormData(TComponent* owner);
  TWebFormData& WebFormData;

 protected:
  bool RowMatches(TVirtualNode* n, const std::wstring& upperText) override;
  void DeleteChosen(TBrowserSet& refused, const std::wstring& userName,
                    const std::function<bool(TVirtualNode*)>& chosen) override {
    reader_.Delete_Chosen(refused, userName, chosen);
  }
  void FormShow() override;
};

class TForm_WebLogIns : public TForm_WebReaderView<TWebLogIns, TWebLogInRecord> {
 public:
  explicit TForm_WebLogIns(TComponent* owner);
  TWebLogIns& WebLogIns;
  TTavoButton2* TavoButton_MoreFunctions;
  TProgressBar* ProgressBar1;
  TMenuEntry* MenuItem_CheckAll;
  TMenuEntry* MenuItem_UnCheckAll;
  void VirtualDrawTree_WebLogInsChecked();

 protected:
  bool RowMatches(TVirtualNode* n, const std::wstring& upperText) override;
  void UpdateDeleteButton() override;
  bool MayDelete() override { return CountChecked(Tree()) > 0; }
  void FormShow() override;
};

