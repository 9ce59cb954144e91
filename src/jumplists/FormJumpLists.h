#pragma once
// The jump lists view: what the jump list reader finds for one or all accounts, narrowed by
// object type (a new read), text and account (visibility only), and the deletion of every jump
// list and recent-items shortcut of the listed accounts to the Recycle Bin. All its work runs on
// the GUI thread; the reader pumps messages while the view's buttons are disabled.
#include <memory>
#include <string>
#include <vector>

#include "jumplists/nogui_JumpLists.h"
#include "ui/Controls.h"
#include "ui/DrawTree.h"

class TTavoThreadTimer;

// What the view asks and tells the user. The program's implementation shows the shell's dialogs;
// tests answer and record through their own.
class TJumpListsUi {
 public:
  virtual ~TJumpListsUi() = default;
  virtual int AskYesOrNo(const std::wstring& text, int defaultAnswer);  // 6 yes, 7 no
  // The browsers-open dialog as the report of failed deletions (its retry button hidden), titled
  // with the module's name: no browser is involved.
  virtual void ShowDeleteErrors(const std::wstring& title, const std::wstring& html);
  // The first-show tutorial; true when its "do not show again" box was left checked.
  virtual bool ShowTutorial(const std::wstring& title, const std::wstring& html, const std::wstring& checkBoxText);
};

// The header line: the total, and the shown rows in parentheses when they differ (pure).
std::wstring JumpListsHeaderText(uint32_t total, uint32_t visible);
// Whether a row passes the text and account filters (pure): `upperFilter` is the filter text in
// upper case, `user` null for all accounts.
bool JumpListsRowPasses(const TJumpListNode& row, const std::wstring& upperFilter, const std::wstring* user);

class TForm_JumpLists : public TForm {
 public:
  // `ui` answers the questions (null: the program's dialogs). `multiUser` -1 decides multi-user
  // mode from the option and the accounts, 0 and 1 force it (tests).
  explicit TForm_JumpLists(TComponent* owner, TJumpListsUi* ui = nullptr, int multiUser = -1);
  ~TForm_JumpLists() override;

  // Designed controls.
  TPanel* Panel_Oben;
  TLabel* Label_Total;
  TTavoButton2* TavoButton_Filter;
  TEdit* CurvyEdit_Filter;
  TProgressBar* ProgressBar1;
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_Refresh;
  TTavoButton2* TavoButton_Delete;
  TDrawTreeControl* VirtualDrawTree_Jumplists;
  TPanel* Panel_NothingFound;
  TImage* Image_NothingFound;
  THTMLabel* HTMLabel_NothingFound;
  TPopupMenu* AdvPopupMenu_Filter;
  TTavoThreadTimer* TavoThreadTimer_Starter;
  TTavoThreadTimer* TavoThreadTimer_ShowInfo;

  // The filter menu's items by position (the account items follow the last one in multi-user
  // mode only).
  enum TFilterItem {
    MenuItem_Filter_Files_and_Folders,
    MenuItem_Filter_FilesOnly,
    MenuItem_Filter_FoldersOnly,
    MenuItem_Filter_OtherOnly,
    MenuItem_Filter_All,
    MenuItem_Filter_Unknown,
    MenuItem_Separator1,
    MenuItem_Filter_QuickAccess,
    MenuItem_Filter_RecentFolder,
    MenuItem_Filter_HideOpenWith,
    MenuItem_Separator2,
    MenuItem_Filter_AllUsers,
  };
  TMenuItem& FilterItem(int index) { return AdvPopupMenu_Filter->Items[static_cast<size_t>(index)]; }
  int FilterItemCount() const { return static_cast<int>(AdvPopupMenu_Filter->Items.size()); }
  // Chooses an item as the menu does (it checks itself, then its handler runs).
  void ChooseFilterItem(int index);

  TJumpList& JumpList() { return *jumpList_; }
  TVirtualDrawTree& Tree() { return VirtualDrawTree_Jumplists->Tree(); }
  bool MultiUser() const { return multiUser_; }
  // The accounts a multi-user scan reads, in the order of the account list.
  const std::vector<std::wstring>& Accounts() const { return accounts_; }
  // True while a scan or a deletion runs.
  bool Busy() const { return busy_; }
  bool FirstScanDone() const { return firstScanDone_; }
  uint32_t VisibleRowCount() const;

  // Handlers.
  void FormShow();
  void FormResize();
  void TavoButton_FilterClick();
  void CurvyEdit_FilterChange();
  void MenuItem_Filter_CompactViewClick();
  void MenuItem_Filter_HideOpenWithClick();
  void MenuItem_RefreshClick();
  void TavoButton_DeleteClick();
  void TavoThreadTimer_StarterTimer();
  void TavoThreadTimer_ShowInfoTimer();
  void Apply_Filter();

 private:
  void BuildFilterMenu();
  void CheckFilterItem(int index);
  void PlaceNothingFound();
  // The module's name as the navigation shows it (the dialogs' title).
  std::wstring ModuleTitle() const;
  bool Gone(const std::shared_ptr<bool>& alive) const;

  TJumpListsUi* ui_;
  std::unique_ptr<TJumpListsUi> ownUi_;
  std::unique_ptr<TJumpList> jumpList_;
  std::vector<std::wstring> accounts_;
  bool multiUser_ = false;
  bool busy_ = false;
  bool firstScanDone_ = false;
  // False once the form is freed: a message pumped during a scan or a deletion (the program
  // closing) may free it while its handler still runs.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
