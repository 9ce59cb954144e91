#pragma once
// The main window: title bar with image buttons, the navigation column with eleven entries and
// the module area into which one module form at a time is embedded. The navigation entries are
// the module-form table's (app/shell/ModuleForms.h), read when the window is created.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ModuleForms.h"
#include "app/shell/ThreadTimer.h"
#include "ui/Controls.h"

struct TKeepForm {
  std::wstring FormClass;
  TForm* Form = nullptr;
};

// Navigation layout: label top and icon top of each entry (pure, for tests).
struct TNaviSlot {
  int LabelTop, IconTop;
};
std::vector<TNaviSlot> CalcNaviLayout(int entryCount, int firstIconHeight);

// Window size limits after a module change (pure): maximum height from the work area and desktop.
int CalcMaxWindowHeight(int workAreaHeight, int desktopHeight);

class TForm_KV7;

class TMainMenuSwitcherThread {
 public:
  explicit TMainMenuSwitcherThread(TForm_KV7* mainForm);
  ~TMainMenuSwitcherThread();
  TForm_KV7* MainForm = nullptr;
  std::atomic<bool> flag_ShowMainMenuNow{false};
  std::atomic<bool> flag_ChangeModuleNow{false};
  std::wstring ChangeTo_FormClass;
  bool ChangeTo_Resizeable = false;
  bool ChangeTo_isStartPage = false;
  TForm* ChangeTo_DontCreate_use_thisForm = nullptr;

 private:
  std::atomic<bool> terminate_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

class TForm_KV7 : public TForm {
 public:
  TForm_KV7();
  ~TForm_KV7() override;

  // Designed controls.
  TShape* Shape_Header = nullptr;
  TShape* Shape_AntiFlicker1 = nullptr;
  TShape* Shape_AntiFlicker2 = nullptr;
  TPanel* Panel_BreadNavi = nullptr;
  TImage* Image_BreadNavi_Stretch = nullptr;
  TImage* Image_BreadNavi_Logo = nullptr;
  TImage* Image_Navi_Unten = nullptr;
  TImage* Image_BreadNavi_Down = nullptr;
  std::vector<TImage*> NaviIcons;     // Image_BreadNavi1 …
  std::vector<TLabel*> NaviLabels;    // Label_BreadNavi_Big1_LM …
  std::vector<TModuleForm> Navi;      // the entry behind each label, top to bottom
  TPanel* Panel1 = nullptr;
  TImage* Image_SizeGrip = nullptr;
  TImage* Image_Schnellzugriff = nullptr;
  TPellamMouseImage3State* Image_Close = nullptr;
  TPellamMouseImage3State* Image_Maximize = nullptr;
  TPellamMouseImage3State* Image_Minimize = nullptr;
  TPellamMouseImage3State* Image_Help = nullptr;
  TPellamMouseImage3State* Image_Options = nullptr;
  TPellamMouseImage3State* Image_Internet = nullptr;
  TPellamMouseImage3State* Image_Feedback = nullptr;
  TPopupMenu* AdvPopupMenu_Help = nullptr;
  TPopupMenu* AdvPopupMenu_IM = nullptr;
  std::vector<TPicture> ImageList_IM;   // the internet menu's pictures, as the library gave them
  TTavoThreadTimer* TavoThreadTimer_Redraw = nullptr;

  // Fields.
  bool fFirstOnShowDone = false;
  int FSysShadowHandle = 0;
  TLabel* BreadNavi_Current_BigLabel = nullptr;
  std::wstring LastHelpKeyword;
  TForm* CurrentModuleForm = nullptr;
  bool CurrentModuleForm_isStartPage = false;
  // A navigation click made while the module switch was locked (the start page's first read, the
  // sessions read): carried out once the switch is free again, the last click winning.
  int PendingNaviEntry = -1;
  std::vector<TKeepForm> KeepFormsLoaded;
  TMainMenuSwitcherThread* Switcher = nullptr;
  COLORREF FontColorNormal = RGB(255, 255, 255), FontColorDown = RGB(255, 255, 255);

  // Operations.
  void Perform_EveryThingAfterOnCreate();
  void APPLY_Translation_and_Skin();
  void ShowMainmenu();
  void ShowMainmenu_Real();
  void ChangeModule_Real(const std::wstring& formClass, bool isStartPage);
  void EnableDisable_Modulwechsel(bool enable);
  bool ModuleSwitchEnabled() const;
  void KeepFormLoaded_Add(const std::wstring& formClass, TForm* form);
  int KeepFormLoaded_isKeepForm(TForm* form) const;
  int KeepFormLoaded_isKeepFormClass(const std::wstring& formClass) const;
  void KeepFormLoaded_ClearAll();
  void Show_Reboot_Hinweis();
  void INIT_INTERNETMENU();
  // An internet-menu entry was chosen: the library handles it; it may order the window closed.
  void InternetMenuItemClick(int id);
  void Update_MaximizeButtons_and_Sizegrip();
  void LayoutStep();
  void BreadNavi_SetBig(TLabel* label);
  void NaviLabelClick(int entry);
  void OpenOptionsDialog();
  void OpenHelp();
  void ShowAbout(const std::wstring& caption);
  bool FormCloseQuery();

  // The help topic opener (tests may replace it; by default the online help of i18n/Languages.h).
  std::function<void(const std::wstring& keyword)> OpenHelpTopic;

  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void LoadTitleButton(TPellamMouseImage3State* b, const std::wstring& normal, const std::wstring& hover,
                       const std::wstring& pressed);
  void StartWindowDrag();
  // Shows stripe icon `icon` in NaviIcons[i]; an entry that already shows it is left alone (the
  // same icon of the same skin is the same picture).
  void SetNaviIcon(size_t i, int icon);
  bool maximized_ = false;
  std::vector<int> naviIconShown_;  // the stripe icon each navigation icon shows (-1: none yet)
};

TForm_KV7* MainForm();
// Command-line switch of this run (upper-cased first argument), read by the navigation lock.
std::wstring FirstArgumentUpper();
void SetFirstArgumentForTests(const std::wstring& arg);
