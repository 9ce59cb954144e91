#pragma once
// The deleted-files view: the list of deleted files found on a drive or in a disk image, the
// search, stop and restore buttons, a folder filter, the counters and the status text on the
// right, and the drive dialog (FormUNDELETE_Drive.h). The view is made and kept in
// FormUNDELETE.cpp; its search is in FormUNDELETE_Search.cpp, its restore command in
// FormUNDELETE_Restore.cpp. Searches and restores run on a worker
// (undelete/UndeleteJob.h) while the view pumps its messages, shows progress and offers Stop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ThreadTimer.h"
#include "ui/DrawTree.h"
#include "undelete/UndeleteJob.h"
#include "undelete/UndeleterDialogs.h"

class TForm_UNDELETE;
struct TUndeleteDrive;

// Everything the view asks of the user and the system. The program's version shows the
// program's dialogs, the drive dialog and the system's folder and file choosers; tests answer
// through their own. The view calls it on the GUI thread only: what the wrapper asks from its
// worker is carried over first.
class TUndeleteViewUi : public TUndeleterDialogUi {
 public:
  // The drive dialog: "X:\" for a drive, a file path for a disk image, "" when cancelled.
  virtual std::wstring ChooseSource(TForm_UNDELETE& view);
  // The view's own boxes (the program's message dialogs).
  virtual void ShowViewMessage(const std::wstring& text, TIcon icon);
  virtual bool AskViewYesNo(const std::wstring& text, TIcon icon);
  // The folder browser of the filter, starting at `start`; "" when cancelled.
  virtual std::wstring AskFilterFolder(const std::wstring& start);
  // Bytes free to the caller below `path`, and whether that volume can hold encrypted files.
  virtual bool FreeBytes(const std::wstring& path, uint64_t& freeBytes);
  virtual bool SupportsEncryption(const std::wstring& path);
  // The main window's parts the view uses.
  virtual void ShowMainmenu();
  virtual void OpenOptions();
  virtual void EnableModuleSwitch(bool enable);
  // The option check boxes of the Options dialog (the program's dialog when it exists).
  virtual bool OptionChecked(const std::wstring& name, bool fallback);
  // The drives the view offers (ListUndeleteDrives).
  virtual std::vector<TUndeleteDrive> ListDrives();
  // The wrapper's own boxes (errors while restoring, the overwrite question) as the program's
  // dialogs over the main window, like every other question of the view. Their texts are plain.
  void ShowMessage(const std::wstring& text, TIcon icon, const std::wstring& caption) override;
  bool AskYesNo(const std::wstring& text, TIcon icon, const std::wstring& caption) override;
  // Pending messages run (also about every 20 ms while a worker searches or restores).
  void ProcessMessages() override;
};

// A drive the view offers: its root ("C:\") and the text shown for it.
struct TUndeleteDrive {
  std::wstring Root;
  std::wstring Text;
};
// The drives a search may read (pure): removable, fixed and unknown ones, never network, CD-ROM
// or RAM drives, nor letters without a root. `types` holds a drive type per letter (A-Z).
std::vector<wchar_t> UndeleteDriveLetters(const std::vector<std::pair<wchar_t, unsigned>>& types);
// The drives of this system the view offers (their roots as text).
std::vector<TUndeleteDrive> ListUndeleteDrives();
// Gives each drive its volume's name and file system as text ("C:\ System (NTFS)").
void NameUndeleteDrives(std::vector<TUndeleteDrive>& drives);
// The size text of the counters (pure): KB with one decimal below 1 MiB, MB with two decimals
// below 1000 MiB, else GB with two; thousands separated, in the user's number format.
std::wstring UndeleteCounterSizeText(int64_t bytes);
// A drive letter for a disk image's files: the last letter no drive of this system has.
wchar_t FreeImageSlot();

// The status texts of the view, the designed German ones while the catalogue has none.
namespace undelete_view {
std::wstring StatusStarted();
std::wstring StatusSearching();
std::wstring StatusSelect();
std::wstring StatusUndeleting();
}  // namespace undelete_view

class TForm_UNDELETE : public TForm {
 public:
  // `ui` answers the questions (null: the program's); `engine` is the engine's path (empty:
  // ProgramFolder\undelete.dll). Nothing is loaded, started or timed until the view is shown.
  explicit TForm_UNDELETE(TComponent* owner, TUndeleteViewUi* ui = nullptr, std::wstring engine = L"");
  ~TForm_UNDELETE() override;

  // Designed controls.
  TDrawTreeControl* VirtualDrawTree_Undeleter;
  TPanel* Panel_NothingDoneYet;
  TImage* Image_NothingDoneYet;
  THTMLabel* HTMLabel_NothingDoneYet_KV15;
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_MainMenu;
  TTavoButton2* TavoButton_Options;
  TTavoButton2* TavoButton_Search;
  TTavoButton2* TavoButton_Stop;
  TTavoButton2* TavoButton_Undelete;
  TComboBox* DriveComboBoxEx1;  // hidden: the drives and the current one
  TTavoButton2* ButtonTest;     // hidden: starts the recycle-bin search
  TPanel* Panel_Rechts;
  TLabel* Label_Small1;
  THTMLabel* HTMLabel_Status;
  TImage* Image_InfoBar;
  TLabel* Label_Small2;
  TProgressBar* ProgressBar1;
  TLabel* Label_Filter;
  TEdit* AdvDirectoryEdit_Filter;
  TTavoButton2* AdvDirectoryEdit_Filter_Browse;
  TLabel* Label_Status_Total;
  TLabel* Label_Status_Visible;
  TLabel* Label_Status_Selected;
  TLabel* Label_Status_SelectedMB;
  TLabel* Label_Source;  // what the list shows: the drive or the image file
  TPopupMenu* AdvPopupMenu_Undelete;
  TTavoThreadTimer* TavoThreadTimer_ContextCheck;
  TTavoThreadTimer* TavoThreadTimer1;

  // Fields.
  bool ONSHOW_DONE = false;
  bool SPECIAL_RECYCLER_MODE = false;
  std::vector<TUndeleteDrive> Drives;  // the drive items (DriveComboBoxEx1)
  std::wstring CurrentDrive;           // root of the current drive, or the image file's path

  // The wrapper behind the list; made on first use (the engine loads then).
  TUndeleter& Undeleter();
  bool HasUndeleter() const { return undeleter_ != nullptr; }
  TVirtualDrawTree& Tree() { return VirtualDrawTree_Undeleter->Tree(); }
  bool Busy() const { return busy_; }
  // The progress the worker reports (shown by ProgressBar1 while the view waits).
  TUndeleteSharedProgress& Progress() { return progress_; }
  // What the view shows the list from: a drive or an image file (the last search's).
  bool ShowsImage() const { return showsImage_; }

  // Handlers.
  void FormShow();
  void FormResize();
  void AdvToolBarButton_RefreshClick();
  void AdvToolBarButton_StopClick();
  void AdvToolBarButton_UndeleteClick();
  void AdvGlowButton_OptionsClick();
  void AdvGlowButton_MainmenuClick();
  bool VirtualDrawTree_UndeleterChecking(TVirtualNode* node, TCheckState newState);
  void AdvDirectoryEdit_FilterChange();
  void AdvDirectoryEdit_FilterShowDirectoryDialog();
  void AdvPopupMenu_UndeletePopup();
  void PopUp_MarkSelectedClick();
  void PopUp_UnmarkSelectedClick();
  void PopUp_MarkAllClick();
  void PopUp_MarkNoneClick();
  void PopUp_SetAsFilterClick();
  void TavoThreadTimer_ContextCheckTimer();
  void TavoThreadTimer1Timer();
  void ButtonTestClick();

  // Methods.
  void Update_Labels(int Offset_Selected, int64_t Offset_SelectedMB);
  void Apply_Filter();
  // Fills the drive items (the first showing does it; tests may call it).
  void FillDrives();
  // Searches `source` ("X:\" or an image file) as the search button does after the dialog.
  void SearchSource(const std::wstring& source);

  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  class TGuiThreadUi;
  void BuildControls();
  void ArrangeControls();
  void SetStatus(const std::wstring& html, int infoPicture);
  void SetWorking(bool working, bool searching);
  void ApplyOptions();
  void Wait();
  void ShowPopupAt(int x, int y);
  void CenterNothingDoneYet();
  void MakeStatusPictures();

  std::unique_ptr<TUndeleteViewUi> ownUi_;
  TUndeleteViewUi* ui_;
  std::unique_ptr<TGuiThreadUi> guiUi_;
  std::wstring engine_;
  std::unique_ptr<TUndeleter> undeleter_;
  TUndeleteSharedProgress progress_;
  HIMAGELIST statusPictures_ = nullptr;
  bool busy_ = false;
  bool searchedOnce_ = false;
  bool searchArmed_ = false, contextArmed_ = false;  // the first showing's timers ticked once
  bool showsImage_ = false;
  // Cleared by the destructor: a handler that pumped messages looks here before going on.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
