#pragma once
// The privacy settings page: a navigation column of 13 entries, one page per group of settings
// (check boxes and radio buttons bound to the catalogue's controls), the hosts-file section on the
// telemetry page, and the bottom bar with refresh, the three writing actions and the backups.
#include <memory>
#include <string>
#include <vector>

#include "privacy/nogui_ASWin10.h"
#include "ui/Controls.h"

class TForm_ASWin10;

// What the page asks and tells the user, and what it asks of the main window. The program's
// implementation shows the shell's dialogs; tests answer and record through their own.
class TPrivacyUi {
 public:
  virtual ~TPrivacyUi() = default;
  virtual int AskYesOrNo(const std::wstring& text, int defaultAnswer);  // 6 yes, 7 no
  virtual void Show_Info(const std::wstring& text);
  virtual void Show_Error(const std::wstring& text);
  // The system-modal error box of a backup file that could not be named.
  virtual void ShowSystemError(const std::wstring& text);
  virtual void Show_Reboot_Hinweis();
  virtual void ShowMainmenu();
  // Opens the list of backups (modal) for the page.
  virtual void ShowBackups(TForm_ASWin10& page);
  virtual void ProcessMessages();
};

// Page indices of the catalogue (PrivacyPageName) and their navigation entries.
inline constexpr int kPrivacyPageCount = 13;

// One line of a page below its title and description: a section heading, a catalogue control, a
// paragraph, or the hosts-file buttons.
struct TPrivacyPageItem {
  enum Kind { Heading, Control, Paragraph, HostsButtons };
  Kind What;
  const wchar_t* Name;     // component name (Control: the catalogue's control name)
  const wchar_t* Caption;  // designed German text (headings and paragraphs)
  int Icon = -1;           // a heading's picture (stripe index), -1 none
  bool Win10Only = false;  // hidden without IsWindows10
};
const std::vector<TPrivacyPageItem>& PrivacyPageItems(int page);

// Vertical places of a page's items (pure): every visible item gets its top, in order; hidden
// items (visible[i] false) keep -1 and take no room.
std::vector<int> LayoutPrivacyPage(const std::vector<TPrivacyPageItem>& items, const std::vector<bool>& visible,
                                   const std::vector<int>& heights, int firstTop);

// Lefts of the bottom bar's buttons (pure): `left` buttons from the left edge, `right` buttons
// flush right before the grip, `gap` pixels apart.
std::vector<int> LayoutBottomBar(int barWidth, const std::vector<int>& leftWidths, const std::vector<int>& rightWidths,
                                 int margin, int gap, int gripRoom);

class TForm_ASWin10 : public TForm {
 public:
  // Tests pass scratch locations and their own dialogs; the program uses the defaults.
  explicit TForm_ASWin10(TComponent* owner, TPrivacyEnvironment env = {}, TPrivacyUi* ui = nullptr);
  ~TForm_ASWin10() override;

  // Designed controls.
  TPanel* Panel_Navi;
  TImage* Image_Navi_Back;
  std::vector<TPellamMouseImage3State*> NaviEntries;  // navigation order: 1, 2, …, 8, 10, 11, 12, 14, 13
  TPageControl* PageControl1;
  std::vector<TTabSheet*> Pages;  // by page index
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_Refresh;
  TTavoButton2* TavoButton_Backups;
  TTavoButton2* TavoButton_SetToDefaults;
  TTavoButton2* TavoButton_SetToSecureSettings;
  TTavoButton2* TavoButton_Apply;
  TTavoButton2* TavoButton_MainMenu;
  TTavoButton2* Button_Telemetry_Hostsfile_Set;
  TTavoButton2* Button_Telemetry_Hostsfile_Remove;
  TTavoButton2* Button_Telemetry_Hostsfile_Backup;
  TLabel* Label_Status;  // the result of the last read or action

  // The logic behind the page (the controls' states live there between reads and writes).
  TPrivacySettings& Settings() { return *settings_; }
  TPrivacyUi& Ui() { return *ui_; }
  std::wstring BackupFolder() const;

  // The check box or radio button of a catalogue control.
  TCheckBox* Box(const std::wstring& name) const;
  // The navigation entry of a page (PellamMouseImage3State1 … 14), or null.
  TPellamMouseImage3State* NaviEntry(int page) const;
  int ActivePage() const { return PageControl1->ActivePageIndex(); }

  // Handlers.
  void PellamMouseImage3State1Click(TComponent* sender);
  void AdvToolBarButton_RefreshClick();
  void AdvGlowButton_ApplyClick();
  void AdvToolBarButton_SetToDefaultsClick();
  void AdvToolBarButton_SetToSecureSettingsClick();
  void AdvGlowButton_MainmenuClick();
  void Button_Telemetry_Hostsfile_SetClick();
  void Button_Telemetry_Hostsfile_RemoveClick();
  void Button_Telemetry_Hostsfile_BackupClick();
  void TavoButton_BackupsClick();

  // Shows the states the logic holds (after a read, reset or preset).
  void ShowStates();
  // Takes the states the user set into the logic (before a write).
  void TakeStates();

 private:
  void BuildNavigation();
  void BuildPages();
  void BuildBottomBar();
  void ArrangeBottomBar();
  void ArrangePages();
  void EnableButtons(bool enable);
  void ReportPass(const TPrivacyActionResult& r, bool rebootPath);
  void SetStatus(const std::wstring& text);

  std::unique_ptr<TPrivacySettings> settings_;
  std::unique_ptr<TPrivacyUi> ownUi_;
  TPrivacyUi* ui_;
  TPrivacyEnvironment env_;
  std::vector<std::vector<TControl*>> pageItems_;  // per page, per item of PrivacyPageItems
  std::vector<TPicture> naviPictures_;             // three per entry
};
