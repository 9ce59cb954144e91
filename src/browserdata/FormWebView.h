#pragma once
// The shape every flat browser-data view shares: a top bar with the count header, the filter
// button and the search box; the result list of one reader; the nothing-found panel; a bottom
// bar with refresh and delete; a filter menu with the browser choice and, in multi-user mode,
// the accounts. A view reads when it is first shown (or when the start page asks), filters by
// browser, account and text, counts what it shows, and deletes with the browsers-open loop.
// Each view (FormWebViews.h) names its reader, columns, texts and the few steps that differ.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browserdata/nogui_CommonWebStuff.h"
#include "ui/Controls.h"
#include "ui/DrawTree.h"
#include "ui/PopupMenus.h"

class TTavoThreadTimer;

// What differs between the flat views, besides the reader.
struct TWebViewKind {
  const wchar_t* FormClass;
  const wchar_t* TreeName;
  const wchar_t* DeleteCaption;      // designed caption of the delete button
  const wchar_t* MultiUserOption;    // the module's multi-user switch of the Options dialog
  int AccountColumn;                 // index of the account column
  std::vector<int> Stretched;        // columns that share the free width
  struct Column {
    const wchar_t* Caption;
    int Width;
  };
  std::vector<Column> Columns;
  // Texts (catalogue identifier and its German text for a catalogue that is not filled).
  const std::wstring* NothingFound;
  const wchar_t* NothingFoundDefault;
  const std::wstring* Header;
  const wchar_t* HeaderDefault;
  const std::wstring* Filtered;
  const std::wstring* AskDelete;
  const wchar_t* AskDeleteDefault;
  bool BrowserItemsReread = true;    // the browser choice reads again (else it only filters)
  bool ChooseEntries = false;        // the list offers "Delete selected entries"
  bool CheckBoxes = false;           // rows with check boxes (the log-ins)
};

// Answers the questions a view asks and reports what it must tell; the program's dialogs by
// default, a recording one in tests.
class TWebViewUi {
 public:
  virtual ~TWebViewUi() = default;
  virtual int AskYesOrNo(const std::wstring& text, int defaultAnswer);
  virtual void Show_Info(const std::wstring& text);
  virtual void Show_Error(const std::wstring& text);
  // The browsers-open dialog for the refused set: true for close-and-retry.
  virtual bool AskCloseBrowsers(const TBrowserSet& refused);
  // The first-run explanation; returns the final state of its "don't show again" box.
  virtual bool ShowInfoWindow(const std::wstring& caption, const std::wstring& html, const std::wstring& box);
  // Ends the processes of a browser (the close-and-retry answer).
  virtual void TerminateBrowser(TBrowser b);
  // Opens a web address or a folder for the user (shell "open"); the view has checked it.
  virtual void OpenUrl(const std::wstring& url);
  virtual void ShowFolder(const std::wstring& folder, const std::wstring& selectFile);
  virtual void Wait(unsigned ms);
};

// The view's interface to the program: options, accounts, the main window's lock.
bool WebViewOption(const std::wstring& name);
void SetWebViewUiForTests(TWebViewUi* ui);  // null: the program's dialogs
TWebViewUi& WebViewUi();

class TForm_WebView : public TForm {
 public:
  TForm_WebView(TComponent* owner, const TWebViewKind& kind);
  ~TForm_WebView() override;

  TPanel* Panel_Oben;
  TLabel* Label_Total;
  TTavoButton2* TavoButton_Filter;
  TEdit* CurvyEdit_Filter;
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_Refresh;
  TTavoButton2* TavoButton_Delete;
  TDrawTreeControl* TreeControl;
  TPanel* Panel_NothingFound;
  TImage* Image_NothingFound;
  THTMLabel* HTMLabel_NothingFound;
  TAdvPopupMenu* AdvPopupMenu_Filter;
  TMenuEntry* MenuItem_Filter_Browser_All;
  TMenuEntry* MenuItem_Filter_Browser_Chrome;
  TMenuEntry* MenuItem_Filter_Browser_Firefox;
  TMenuEntry* MenuItem_Filter_Browser_EdgeChrome;
  TMenuEntry* MenuItem_Filter_AllUsers;
  // The list's context menu (refresh, and per view more); opened by a right click.
  TAdvPopupMenu* AdvPopupMenu_List;
  TMenuEntry* MenuItem_DeleteChosen = nullptr;  // "Delete selected entries", where offered
  TMenuEntry* MenuItem_Refresh;
  TTavoThreadTimer* TavoThreadTimer_Starter = nullptr;  // made when the form is first shown

  TVirtualDrawTree& Tree() { return TreeControl->Tree(); }
  const TWebViewKind& Kind() const { return kind_; }
  // The module's multi-user switch is on and there is more than one account.
  bool MultiUserMode() const;
  // The accounts a read or a delete pass goes through ("" is the running user).
  std::vector<std::wstring> Accounts() const;

  // Handlers.
  void MenuItem_RefreshClick();
  void Apply_Filter();
  void TavoButton_DeleteClick();
  void MenuItem_DeleteChosenClick();
  void FormResize();
  // The first read as the starter timer runs it (the start page calls it directly).
  void TavoThreadTimer_StarterTimer();
  bool Busy() const { return busy_; }
  // The nodes that pass the filter now (rows shown).
  uint32_t VisibleCount();

 protected:
  // Built by the view: the reader reads, deletes and describes its rows.
  virtual void ReadAccount(const std::wstring& userName) = 0;
  virtual void DeleteAccount(TBrowserSet& refused, const std::wstring& userName) = 0;
  virtual void DeleteChosen(TBrowserSet&, const std::wstring&, const std::function<bool(TVirtualNode*)>&) {}
  virtual bool RowOf(TVirtualNode* n, uint8_t& browser, const std::wstring*& userName) = 0;
  // Whether one of the row's searched texts is at least as long as the upper-cased search text
  // and contains it.
  virtual bool RowMatches(TVirtualNode* n, const std::wstring& upperText) = 0;
  virtual void HandOptions() {}
  // Before the delete question: false stops the delete (the sites view's bookmarks rule).
  virtual bool MayDelete() { return true; }
  // After the first read, the view's own step.
  virtual void AfterFirstRead() {}
  // The show handler: starts the first read from the starter timer (a view reads once it is
  // painted); views add their first-run explanation.
  virtual void FormShow();
  // Shows the module's first-run explanation 150 ms after the form is shown (once per run).
  void ShowInfoAfterShow(bool& notShownYet, const wchar_t* option, const wchar_t* naviLabel,
                         const std::wstring* html, const wchar_t* htmlDefault);
  TTavoThreadTimer* TavoThreadTimer_ShowInfo = nullptr;
  virtual void UpdateDeleteButton();
  // The refresh of other views after a delete (the sites view).
  virtual void AfterDelete() {}
  // For the views: the texts a row's cell shows are searched upper-cased.
  static bool FieldMatches(const std::wstring& field, const std::wstring& upperText);
  TWebViewUi& Ui();
  void SetStatus(const std::wstring& text);
  // Runs the delete pass with the browsers-open loop; true when it ran to its end without error.
  bool RunDeleteLoop(const std::function<void(TBrowserSet&, const std::wstring&)>& pass);
  // Locks the main window's module switch for the life of the object, unless it was locked.
  class TSwitchLock {
   public:
    TSwitchLock();
    ~TSwitchLock();

   private:
    bool locked_ = false;
  };
  TWebViewKind kind_;
  bool firstReadDone_ = false;
  bool busy_ = false;
  std::wstring readFailure_;  // the last read's failure, shown in the status line
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 private:
  void BuildControls();
  void SetUpAccounts();
  void ShowNothingFound(bool show);
  void OnListMouseUp(TMouseButton b, int x, int y);
};

// The nodes of a list that the user chose for "Delete selected entries": the selected visible
// rows, else none.
std::vector<TVirtualNode*> ChosenRows(TVirtualDrawTree& tree);

// The first-run explanation of a module: once per program run, and only while its option is on;
// a still-checked "don't show again" box switches the option off.
void ShowFirstRunInfo(bool& notShownYet, const wchar_t* option, const wchar_t* naviLabel, const std::wstring& html,
                      TWebViewUi& ui);
// The flags of this run: set by the program's start (ArmFirstRunInfo), so that forms made
// without it (the translation dump, tests of other parts) never stop for an explanation.
struct TFirstRunFlags {
  bool WebVisits = false, WebFormData = false, LogIns = false;
};
TFirstRunFlags& FirstRunFlags();
void ArmFirstRunInfo();
