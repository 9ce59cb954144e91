/*
 * Restores the checked files of the deleted-files list into a folder the user picks. It first asks
 * for the target, then warns about restoring onto a source drive, about too little free space and
 * about encrypted files. After that it locks the view, shows progress and runs
 * `RunUndeleteRestore`, which pumps messages through `Wait`. When the restore returns, it unlocks
 * the view, records the count and reports the result. Any call that can pump messages can destroy
 * the form, so a local copy of `alive_` is checked after each one before members are touched.
 */
#include "undelete/FormUNDELETE.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Stats.h"
#include "app/Str.h"
#include "i18n/Messages.h"

using namespace undelete_view;

// ---- restoring ------------------------------------------------------------------------------------------

void TForm_UNDELETE::AdvToolBarButton_UndeleteClick() {
  if (busy_ || !undeleter_) return;
  TUndeleter& u = *undeleter_;
  int64_t items = 0, bytes = 0;
  u.GetCurrent_Checked_Values(items, bytes);
  // With nothing checked, it returns before `busy_` or the module switch change.
  if (items == 0) return;
  // The copy keeps the flag readable even after the destructor has run during a dialog.
  auto alive = alive_;
  busy_ = true;
  ui_->EnableModuleSwitch(false);
  if (!*alive) return;
  // Undoes the busy state and the module lock; each cancel path ends here.
  auto giveUp = [&] {
    busy_ = false;
    ui_->EnableModuleSwitch(true);
  };
  std::wstring target = u.Ask_Folder(MESSAGE_UNDELETER_ASKFOLDER_TITLE);
  if (!*alive) return;
  if (target.empty()) return giveUp();

  // Writing onto a drive being restored from can take the clusters of the files still to come.
  if (!showsImage_) {
    bool same = false;
    for (wchar_t letter : u.GetDrivesUndeleterWillUndeleteFrom())
      same = same || towupper(target[0]) == letter || IsOnDriveVolume(target, letter);
    const bool go = !same || ui_->AskViewYesNo(MESSAGE_UNDELETER_SURE_SAMEDRIVE, TUndeleterUi::icWarning);
    if (!*alive) return;
    if (!go) return giveUp();
  }
  const bool encryption = ui_->SupportsEncryption(target);
  uint64_t freeBytes = 0;
  // The space check is skipped when the free space can't be read.
  if (ui_->FreeBytes(target, freeBytes) && freeBytes < (uint64_t)bytes) {
    ui_->ShowViewMessage(MESSAGE_UNDELETER_NOTENOUGHSPACE, TUndeleterUi::icWarning);
    if (!*alive) return;
    return giveUp();
  }
  int encrypted = 0;
  // Counts the checked entries whose record carries the encrypted attribute.
  Tree().ForEach([&](TVirtualNode* n) {
    auto* d = Tree().GetNodeData<TUndeleteNodeData>(n);
    if (d && Tree().IsChecked(n) && d->Record && (d->Record->Attr & UNDEL_ATTR_ENCRYPTED)) ++encrypted;
  });
  if (encrypted > 0 && !encryption) {
    bool go = ui_->AskViewYesNo(MESSAGE_UNDELETER_CANT_RESTORE_ENCRYPTEDHERE, TUndeleterUi::icWarning);
    if (!*alive) return;
    if (!go) return giveUp();
  }
  ApplyOptions();

  const bool filterWasOn = AdvDirectoryEdit_Filter->Enabled();
  AdvDirectoryEdit_Filter->SetEnabled(false);
  SetWorking(true, false);
  SetStatus(StatusUndeleting(), 105);
  // Gives 100 steps per item, plus one; for example, 3 items give a maximum of 301.
  progress_.Max = (int)(items * 100) + 1;
  progress_.Position = 0;
  progress_.Visible = true;
  Wait();
  if (!*alive) return;
  RunUndeleteRestore(u, target, encryption, [this, alive] {
    if (*alive) Wait();
  });
  if (!*alive) return;
  ui_->EnableModuleSwitch(true);
  if (!*alive) return;
  AppContext().StopRequested = 0;
  progress_.Visible = false;
  ProgressBar1->SetVisible(false);
  AdvDirectoryEdit_Filter->SetEnabled(filterWasOn);
  SetWorking(false, false);
  Update_Labels(0, 0);
  VirtualDrawTree_Undeleter->Invalidate();
  // Shows the select hint while the list still has entries, else the start text.
  SetStatus(Tree().RootNodeCount() > 0 ? StatusSelect() : StatusStarted(), 2);
  if (u.Result_Files_Restored > 0) AddToStat(L"Files_undeleted", (uint64_t)u.Result_Files_Restored);

  const std::wstring restored = str::IntToStr(u.Result_Files_Restored), failed = str::IntToStr(u.Result_Files_Failed);
  const std::wstring folder = str::Trim(target);
  auto fill = [&](std::wstring text, bool withFolder, bool withFailed) {
    text = str::ReplaceAll(text, L"%1", restored);
    if (withFolder) text = str::ReplaceAll(text, L"%2", folder);
    if (withFailed) text = str::ReplaceAll(text, L"%3", failed);
    return text;
  };
  std::wstring text;
  TUndeleterUi::TIcon icon;
  // No failures gives an information box with the count and folder; all failed gives an error box
  // with no placeholders; a mix gives a warning with all three values.
  if (u.Result_Files_Failed == 0) {
    text = fill(MESSAGE_UNDELETER_DONE_NOERRORS, true, false), icon = TUndeleterUi::icInformation;
  } else if (u.Result_Files_Restored == 0) {
    text = MESSAGE_UNDELETER_DONE_ALLERRORS, icon = TUndeleterUi::icError;
  } else {
    text = fill(MESSAGE_UNDELETER_DONE_SOMEERRORS, true, true), icon = TUndeleterUi::icWarning;
  }
  // Files cut short are said apart: what could be read of them is in the target folder.
  if (u.Result_Files_Partial > 0)
    text += L"<br><br>" + str::ReplaceAll(str::ReplaceAll(MESSAGE_UNDELETER_DONE_PARTIAL, L"%1",
                                                          str::IntToStr(u.Result_Files_Partial)),
                                          L"%2", folder);
  // `busy_` is cleared before the final box, while the module switch was already re-enabled after
  // the restore.
  busy_ = false;
  ui_->ShowViewMessage(text, icon);
}
