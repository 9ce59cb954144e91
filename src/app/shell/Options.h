#pragma once
#include "app/Options.h"
// The Options dialog: created once at start and kept hidden; its check boxes hold the live option
// values that the modules read. Values come from the Options registry key when the dialog is
// created or shown and go back only when the user confirms it.
#include <string>
#include <vector>

#include <memory>

#include "app/shell/DialogFrame.h"
#include "ui/Controls.h"

// One option check box of the dialog (the table of option values).
struct TOptionBox {
  const wchar_t* Name;
  bool Default;
  int Page;            // index into the dialog's pages
  bool Hidden;         // exists and is stored, but not visible
  bool Stored;         // loaded and saved under its own name
  const wchar_t* InverseValue;   // warning boxes: stored inverted under this value name
  const wchar_t* Caption;
};
const std::vector<TOptionBox>& OptionBoxes();

enum TOptionsPage {
  pgSkin, pgLanguage, pgUserAccounts, pgOther, pgIE, pgFireFox, pgChrome, pgOpera, pgEdge, pgEdgeChrome,
  pgSafeCookies, pgUndeleter, pgCount
};
enum TOptionsGroup { grpGeneral, grpInternetCleaner, grpDeletedFiles };
// The stripe icon of a group's button in the navigation column: the navigation's own icons of
// these modules, drawn in the column's text colour of each skin so that they read on it.
int OptionsGroupIcon(TOptionsGroup g);

// The safe-cookie dialog that "Verwalten" opens: a module's form, made through the form table
// (TForm_IC_SafeSites), that edits a copy of the list and returns true (list replaced) on Ok.
class ISafeCookieEditor {
 public:
  virtual ~ISafeCookieEditor() = default;
  virtual bool EditSafeCookies(std::vector<std::wstring>& list) = 0;
};

// Borderless over the main window's module area, with the skin's edge and shadow (TSkinnedDialog).
class TForm_Options : public TSkinnedDialog {
 public:
  explicit TForm_Options(TComponent* owner);
  ~TForm_Options() override;
  TPanel* Panel_Navi;
  TPellamMouseImage3State* NaviButtons[3];
  TAdvOfficeTabSet* AdvOfficeTabSet1;
  TPageControl* PageControl1;
  std::vector<TTabSheet*> Pages;
  TPanel* Panel_Bottom;
  TTavoButton2* Button_Ok;
  TTavoButton2* Button_Cancel;
  TTavoButton2* Button_Reset;
  TTavoButton2* Button_SafeCookies_KV20;
  TTavoButton2* Button_ConfigChannels;
  TListView* ListView_Options_Language;
  TListView* ListView_Skins;
  TListView* ListBox_Cookies;
  THTMLabel* HTMLabel_Options_GUI_TranslationLinkTarget;
  std::vector<THTMLabel*> BrowserDescriptions;

  TControl* Current_Sender = nullptr;
  unsigned char SIGNAL_RECREATE_FORM = 0;
  std::vector<std::wstring> CookieItems;   // the items of ListBox_Cookies, sorted

  TCheckBox* Box(const std::wstring& name) const;
  bool IsChecked(const std::wstring& name) const;
  void LOAD_OPTIONS(bool for_DC_only = false);
  void SAVE_OPTIONS();
  TOptionValues CurrentValues();
  TPicture NaviPics[3][3];  // per group: normal, highlight, pressed
  void SelectGroup(TOptionsGroup g);
  void ActivatePage(int page);
  int ActivePage() const { return activePage_; }
  TOptionsGroup Group() const { return group_; }
  // The tab captions the strip offers now.
  std::vector<std::wstring> OfferedTabs() const { return AdvOfficeTabSet1->Tabs; }
  void Button_ResetClick();
  // Opens the safe-cookie dialog over the list; on Ok the list is replaced and the options saved.
  void Button_SafeCookies_KV20Click();
  void BrowserBoxClick(TCheckBox* box);
  // Skin folder names offered by the skin list.
  std::vector<std::wstring> SkinNames;
  // Base names of the translations behind the rows of the language list (filled with the list).
  std::vector<std::wstring> LanguageBaseNames;

 private:
  void FillCookieList();
  void FillSkinList();
  std::vector<int> tabPages_;
  int activePage_ = 0;
  TOptionsGroup group_ = grpGeneral;
};

// The process-wide dialog (created by the start sequence).
TForm_Options* OptionsDialog();
void RecreateOptionsDialog();
void DestroyOptionsDialog();
