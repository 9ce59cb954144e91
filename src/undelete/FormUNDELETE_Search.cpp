#include "undelete/FormUNDELETE.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Str.h"
#include "i18n/Messages.h"

using namespace undelete_view;

namespace {
std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }
}  // namespace

// ---- searching ----------------------------------------------------------------------------------------

void TForm_UNDELETE::ApplyOptions() {
  TUndeleter& u = Undeleter();
  u.FLAG_DontShowZeroBytes = ui_->OptionChecked(L"CheckBox_Undeleter_DontShowZeroBytes", true);
  u.FLAG_DontShowLost = ui_->OptionChecked(L"CheckBox_Undeleter_DontShowLost", true);
  u.FLAG_DontShowIcon = ui_->OptionChecked(L"CheckBox_Undeleter_DontShowIcon", false);
  u.FLAG_IgnoreFolderStructures = ui_->OptionChecked(L"CheckBox_Undeleter_IgnoreFolderStructures", false);
}

void TForm_UNDELETE::Wait() {
  ui_->ProcessMessages();
  const bool show = progress_.Visible;
  if (ProgressBar1->Visible() != show) ProgressBar1->SetVisible(show);
  if (show) {
    ProgressBar1->Max = std::max(1, progress_.Max.load());
    ProgressBar1->SetPosition(progress_.Position);
  }
}

void TForm_UNDELETE::SetWorking(bool working, bool searching) {
  busy_ = working;
  TavoButton_Stop->SetEnabled(working);
  TavoButton_Search->SetEnabled(!working);
  DriveComboBoxEx1->SetEnabled(!working);
  if (working) TavoButton_Undelete->SetEnabled(false);
  VirtualDrawTree_Undeleter->SetEnabled(!working || searching);
  AdvDirectoryEdit_Filter_Browse->SetEnabled(!working && AdvDirectoryEdit_Filter->Enabled());
}

void TForm_UNDELETE::AdvToolBarButton_RefreshClick() {
  if (busy_) return;
  auto alive = alive_;
  busy_ = true;
  // No module change while the dialog is open: its answer comes back to this view.
  ui_->EnableModuleSwitch(false);
  if (!*alive) return;
  std::wstring choice = str::Trim(ui_->ChooseSource(*this));
  if (!*alive) return;
  busy_ = false;
  if (choice.empty()) {
    // A cancelled dialog leaves everything as it was.
    SPECIAL_RECYCLER_MODE = false;
    ui_->EnableModuleSwitch(true);
    return;
  }
  SearchSource(choice);
}

void TForm_UNDELETE::SearchSource(const std::wstring& choice) {
  if (busy_) return;
  auto alive = alive_;
  searchedOnce_ = true;
  const bool image = !(choice.size() <= 3 && choice.size() >= 2 && choice[1] == L':');
  CurrentDrive = image ? choice : std::wstring(1, (wchar_t)towupper(choice[0])) + L":\\";
  for (size_t i = 0; i < Drives.size(); ++i)
    if (str::SameText(Drives[i].Root, CurrentDrive)) DriveComboBoxEx1->SetItemIndex((int)i);
  AppContext().StopRequested = 0;
  TUndeleter& u = Undeleter();

  for (TLabel* l : {Label_Status_Total, Label_Status_Visible, Label_Status_Selected, Label_Status_SelectedMB})
    l->SetCaption(L"");
  // The filter waits while the list changes; without a result it is as it was before.
  const bool filterWasOn = AdvDirectoryEdit_Filter->Enabled();
  AdvDirectoryEdit_Filter->SetEnabled(false);
  SetWorking(true, true);
  SetStatus(StatusSearching(), 15);
  Panel_NothingDoneYet->SetVisible(false);
  ApplyOptions();
  ui_->EnableModuleSwitch(false);
  if (!*alive) return;

  TUndeleteSource source;
  std::wstring shown = CurrentDrive;
  const bool recycleOnly = SPECIAL_RECYCLER_MODE;
  if (SPECIAL_RECYCLER_MODE) {
    SPECIAL_RECYCLER_MODE = false;
    for (const TUndeleteDrive& d : Drives) source.Drives += (wchar_t)towupper(d.Root[0]);
    shown = source.Drives;
    for (size_t i = 1; i < shown.size(); i += 2) shown.insert(i, L" ");
  } else if (image) {
    source.ImagePath = choice;
    source.ImageSlot = FreeImageSlot();
  } else {
    source.Drives = CurrentDrive;
  }
  showsImage_ = image && source.Drives.empty();
  Label_Source->SetCaption(showsImage_ ? str::ExtractFileName(choice) : shown);
  Label_Source->Hint = choice;
  Log(L"Undeleter: searching " + (source.IsImage() ? source.ImagePath : source.Drives));
  u.FLAG_RECYCLERFILES_ONLY = recycleOnly;
  if (!source.Drives.empty() || source.IsImage()) RunUndeleteSearch(u, source, [this, alive] {
      if (*alive) Wait();
    });
  u.FLAG_RECYCLERFILES_ONLY = false;
  if (!*alive) return;
  AppContext().StopRequested = 0;
  progress_.Visible = false;
  ProgressBar1->SetVisible(false);
  if (AppContext().TerminateNow) return;  // the program is closing

  ui_->EnableModuleSwitch(true);
  if (!*alive) return;
  SetWorking(false, false);
  Update_Labels(0, 0);
  VirtualDrawTree_Undeleter->Invalidate();
  if (Tree().RootNodeCount() > 0) {
    SetStatus(StatusSelect(), 2);
    AdvDirectoryEdit_Filter->EmptyText = Msg(MESSAGE_UNDELETER_FILTERBOX_EMPTY_STARTED_KV15, L"");
    AdvDirectoryEdit_Filter->SetEnabled(false);  // no filtering while the text is cleared
    AdvDirectoryEdit_Filter->SetText(L"");
    AdvDirectoryEdit_Filter->SetEnabled(true);
    AdvDirectoryEdit_Filter_Browse->SetEnabled(true);
  } else {
    AdvDirectoryEdit_Filter->SetEnabled(filterWasOn);
    AdvDirectoryEdit_Filter_Browse->SetEnabled(filterWasOn);
    SetStatus(StatusStarted(), 2);
    ui_->ShowViewMessage(MESSAGE_UNDELETER_NOTHINGFOUND, TUndeleterUi::icInformation);
  }
}

void TForm_UNDELETE::AdvToolBarButton_StopClick() {
  AppContext().StopRequested = 1;
  TavoButton_Stop->SetEnabled(false);
}
