#pragma once
// The dialog "Sichere Cookies verwalten": the hosts found in the browsers' cookies and site data on
// the left, the safe list on the right, with add, remove, import and export. The caller hands in
// the safe list and takes it back when the dialog was closed with Ok.
#include <functional>
#include <string>
#include <vector>

#include "app/shell/Options.h"
#include "app/shell/ThreadTimer.h"
#include "ui/Controls.h"

// A list view in which several rows can be chosen.
class TMultiSelectList : public TListView {
 public:
  TMultiSelectList(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  void SetTexts(const std::vector<std::wstring>& texts);
  std::vector<int> SelectedIndexes() const;
  void SelectIndex(int index, bool selected);
  TNotifyEvent OnSelectionChange;  // any change of the chosen rows
  TNotifyEvent OnItemDblClick;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;
};

// Borderless and resizable by its size grip, centred over the main window's module area, with the
// skin's edge and shadow (TSkinnedDialog).
class TForm_IC_SafeSites : public TSkinnedDialog, public ISafeCookieEditor {
 public:
  explicit TForm_IC_SafeSites(TComponent* owner);

  TLabel* Label_Desc1;
  TMultiSelectList* ListBox_Sites;
  TLabel* Label_Desc2;
  TMultiSelectList* ListBox_SafeCookies;
  TEdit* Edit1;
  TTavoButton2* TavoButton_AddFromEdit;
  TImage* Image_Wait;
  TLabel* Label_Wait;
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_Export;
  TTavoButton2* TavoButton_Import;
  TTavoButton2* TavoButton_Remove;
  TTavoButton2* TavoButton_AddFromList;
  TTavoButton2* TavoButton_Ok;
  TTavoThreadTimer* TavoThreadTimer_Start = nullptr;  // made when the dialog runs

  bool OK = false;

  void SetSafeList(const std::vector<std::wstring>& list);
  const std::vector<std::wstring>& SafeList() const { return safe_; }
  const std::vector<std::wstring>& FoundHosts() const { return sites_; }
  // Builds the found list once per dialog (the first call searches, later calls do nothing).
  void FillFoundHosts();
  bool FoundHostsFilled() const { return searched_; }
  int Run();

  // Handlers.
  void TavoButton_AddFromEditClick();
  void TavoButton_AddFromListClick();
  void TavoButton_RemoveClick();
  void TavoButton_ExportClick();
  void TavoButton_ImportClick();
  void TavoButton_OkClick();
  void UpdateButtons();

  // Seams (tests replace them): the search for found hosts, the file dialogs (empty: cancelled),
  // the question and the information box.
  std::function<std::vector<std::wstring>()> SearchHosts;
  std::function<std::wstring(bool save)> AskFileName;
  std::function<int(const std::wstring& text, int defaultAnswer)> Ask;
  std::function<void(const std::wstring& text)> Info;

  // ISafeCookieEditor: the Options dialog's "Verwalten".
  bool EditSafeCookies(std::vector<std::wstring>& list) override;

 private:
  void Arrange();
  void ShowSafeList();
  std::vector<std::wstring> sites_, safe_;
  std::wstring desc1_;
  bool searched_ = false;
};
