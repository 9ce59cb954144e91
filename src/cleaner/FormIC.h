#pragma once
// The internet cleaner view: the traces of every browser in two levels of group headers
// (browser, then kind), found and deleted on a worker thread with progress and Stop, the status
// line with the checked counts, the filter, the safe-cookie commands, the report and the
// running-browser warning. The header painter (TCleanerKV20) draws the group rows.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ThreadTimer.h"
#include "cleaner/CleanerOptions.h"
#include "cleaner/CleanerView.h"
#include "cleaner/nogui_IC2.h"
#include "browserdata/nogui_CommonWebStuff.h"
#include "ui/Controls.h"
#include "ui/DrawTree.h"

// What the view asks of the rest of the program and of the user. The program's implementation
// reads the Options dialog and shows the shell's dialogs; tests answer through their own.
class TCleanerUi {
 public:
  virtual ~TCleanerUi() = default;
  // The option values of a search (the Options dialog's boxes and its safe list).
  virtual TCleanerOptions Options();
  // The Options dialog's safe list, and its replacement followed by a save of the options.
  virtual std::vector<std::wstring> StoredSafeList();
  virtual void StoreSafeList(const std::vector<std::wstring>& list);
  virtual int AskYesOrNo(const std::wstring& text, int defaultAnswer);  // 6 yes, 7 no
  // The browsers to warn about before a search (forSearch) or a deletion.
  virtual TBrowserSet BrowsersToWarn(TInternetCleaner2& ic, const TCleanerOptions& options, bool forSearch);
  // Shows the browsers-open dialog; true when the user chose to end them and try again.
  virtual bool WarnRunningBrowsers(const TBrowserSet& browsers);
  virtual void TerminateBrowsers(const TBrowserSet& browsers);
  // The first-show tutorial: whether it is switched on, showing it (returns whether its "do not
  // show again" box was left checked) and switching it off.
  virtual bool TutorialSwitchOn();
  virtual bool ShowTutorial(const std::wstring& caption, const std::wstring& html);
  virtual void SwitchTutorialOff();
  // The safe-cookie dialog over `list`; true (and `list` replaced) when it was closed with Ok.
  virtual bool RunSafeSitesDialog(std::vector<std::wstring>& list);
  virtual void OpenFile(const std::wstring& file);
  virtual void OpenOptions();
  virtual void ShowMainmenu();
  virtual void LockModuleSwitch(bool locked);
  virtual bool ShowAnimations();
  virtual void ProcessMessages();
};

// The header painter: draws the group rows of the cleaner's tree and opens and closes them when
// their expand button is clicked.
class TCleanerKV20 {
 public:
  explicit TCleanerKV20(TDrawTreeControl* tree);
  TDrawTreeControl* fTree;
  int fLastHeaderButton_X = 0, fLastHeaderButton_Y = 0, fLastHeaderButton_Width = 0, fLastHeaderButton_height = 0;
  bool FLAG_RC_MODE = false;

  void CleanerTree_PaintHeader(HDC canvas, TVirtualNode* node, const RECT& itemRect, int stripeIndex,
                               const std::wstring& headerText1, const std::wstring& headerText2,
                               const std::wstring& unitText, int checkedCount, int64_t checkedMB, int totalCount);
  void CleanerTree_OnMouseMove(int x, int y);
  // True when the release toggled a header.
  bool CleanerTree_OnMouseUp(TMouseButton button, int x, int y);
  void CleanerTree_Remove_empty_Headers(int level);
  void CleanerTree_Collapse_if_all_Childs_invisible(int level);
  void CleanerTree_MakeInvisible_if_all_Childs_invisible(int level);
  void CleanerTree_Collapse_if_all_Childs_are_collapsed(int level);

 private:
  TPicture expand_, collapse_;
  bool loaded_ = false;
};

class TForm_IC : public TForm {
 public:
  // `folders` points the engine at an account's folders (tests); null: the running account's.
  // `ui` answers the questions (null: the program's dialogs).
  TForm_IC(TComponent* owner, const TCleanerShellFolders* folders = nullptr, TCleanerUi* ui = nullptr);
  ~TForm_IC() override;

  // Designed controls.
  TPanel* Panel_Oben;
  THTMLabel* HTMLabel_Marked;  // the status line
  TProgressBar* ProgressBar_IC;
  TEdit* CurvyEdit_Filter;
  TImage* Image_Search;
  TDrawTreeControl* VirtualDrawTree_IC;
  TImage* Image_Animation;
  THTMLabel* Label_Animation;
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_MainMenu;
  TTavoButton2* TavoButton_Options;
  TTavoButton2* TavoButton_Options_SafeWebSites;
  TTavoButton2* TavoButton_MoreFunctions;
  TTavoButton2* TavoButton_Stop;
  TTavoButton2* TavoButton_Search;
  TTavoButton2* TavoButton_Delete;
  TPopupMenu* AdvPopupMenu_IC;
  // Made when the view is first shown (a view made and freed unshown starts no threads).
  TTavoThreadTimer* TavoThreadTimer_AutoStartSearch = nullptr;
  TTavoThreadTimer* TavoThreadTimer_ShowInfo = nullptr;

  // Fields.
  std::unique_ptr<TCleanerKV20> CleanerKV20;
  bool DO_NOT_UPDATE_ONCHECKED_UNTIL_HEADER = false;
  bool SEARCH_COMPLETE = false;
  bool AutoStartSearch = true;
  int32_t DISPLAY_TOTALCOUNT = 0;
  int32_t DISPLAY_CHECKEDCOUNT = 0;
  int64_t DISPLAY_TOTALMB = 0;
  int64_t DISPLAY_CHECKEDMB = 0;
  int64_t TotalFoundBytes = 0;
  int32_t TotalSelected_for_SystemScan = 0;

  TInternetCleaner2& IC() { return *ic_; }
  TVirtualDrawTree& Tree() { return VirtualDrawTree_IC->Tree(); }
  TCleanerUi& Ui() { return *ui_; }
  // Whether a search or deletion runs now.
  bool Busy() const { return busy_; }
  // Called on the GUI thread about every 20 ms while a worker runs (tests press Stop here).
  std::function<void()> OnWorkerWait;

  // Handlers.
  void FormShow();
  void FormResize();
  void AdvToolBarButton_IC_SearchClick();
  void AdvToolBarButton_IC_DeleteClick();
  void AdvToolBarButton_IC_StopClick();
  void AdvGlowButton_MainmenuClick();
  void AdvGlowButton_OptionsClick();
  void TavoButton_Options_SafeWebSitesClick();
  void TavoButton_MoreFunctionsClick();
  void AdvPopupMenu_ICPopup();
  void MenuItem_IC_MarkSelectedClick();
  void MenuItem_IC_UnmarkSelectedClick();
  void MenuItem_IC_MakeSafeCookies_KV20Click();
  void MenuItem_ExpandAllClick();
  void MenuItem_CollapseAllClick();
  void MenuItem_CheckAllClick();
  void MenuItem_UncheckAllClick();
  void AdvGlowButton_ReportClick();
  void CurvyEdit_FilterKeyUp();
  void TavoThreadTimer_AutoStartSearchTimer();
  void TavoThreadTimer_ShowInfoTimer();

  void Refresh_Status_IC(int Offset_Selected = 0, int64_t Offset_SelectedMB = 0);
  void ComboBox_IC_Filter_BrowserChange();
  bool IC_Auswahl_Contains_FilterableCookies();
  // The menu's items by name (for tests and the menu's own states).
  TMenuItem* MenuItem(const std::wstring& name);
  // What the deletions of this run of the program removed (objects, bytes), for the start page.
  static inline int64_t DeletedObjectsThisRun = 0, DeletedBytesThisRun = 0;
  // The browsers of the list with their row, checked and checked-byte counts, in tree order.
  struct TBrowserFigure {
    int groupImage = -1;
    std::wstring caption;
    int64_t count = 0, checked = 0, checkedBytes = 0;
  };
  std::vector<TBrowserFigure> BrowserFigures();
  // Whether the first-show tutorial was shown in this run of the program.
  static bool TutorialShownThisRun();
  static void ResetTutorialForTests();

 private:
  void BuildControls();
  void BuildMenu();
  void ArrangeBottomBar();
  void SetWorking(bool working, bool deleting);
  void ShowAnimation(const std::wstring& file, const std::wstring& text);
  void HideAnimation();
  void Warn_Running_Browsers(const TCleanerOptions& options, bool search);
  void PaintRow(TVirtualDrawTree& tree, const TVTPaintInfo& info);
  void Checking(TVirtualNode* node, TCheckState state);
  void Checked(TVirtualNode* node);
  void WaitTick();

  std::shared_ptr<TInternetCleaner2> ic_;
  std::unique_ptr<TCleanerUi> ownUi_;
  TCleanerUi* ui_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<TCleanerProgress> progress_ = std::make_shared<TCleanerProgress>();
  bool busy_ = false;
  bool shownOnce_ = false;
  std::vector<TPicture> menuPictures_;
  std::vector<std::wstring> menuNames_;
};
