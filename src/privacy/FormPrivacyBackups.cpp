/*
 * Shows the privacy backups of a folder in a list, lets the user pick one and restores it after a
 * yes/no question. FillList reads the folder into backups_ and adds one row per entry, so row i
 * always describes backups_[i]. BackupRowTexts supplies the five cells for both the list and the
 * column fitting. A restore passes the page's key ownership test to Backup_Restore, then reloads
 * the list, refreshes the page's states and selects the same file again. All questions and
 * messages go through TPrivacyUi, so tests can answer them.
 */
#include "privacy/FormPrivacyBackups.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Str.h"
#include "app/shell/SkinButtons.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "privacy/FormASWin10.h"
#include "privacy/nogui_ASWin10.h"

namespace {

// The dialog's fixed size; the list's height below is derived from it: 440 − 110 − 86 = 244,
// ending at 354, above the status line at 360 and the bottom bar at 384.
constexpr int kW = 720, kH = 440;

// An untranslated message is empty, so the German text is shown instead.
std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// The %1, %2 … placeholders of the message or its fallback are filled from values in order.
std::wstring Fill(const std::wstring& text, const wchar_t* fallback, const std::vector<std::wstring>& values) {
  return FormatMessageText(Msg(text, fallback), values);
}

}  // namespace

// Maps the action codes stored with a backup to display text; an unknown code is shown unchanged.
std::wstring BackupActionText(const std::wstring& action) {
  if (action == L"MANUELL") return Msg(MESSAGE_PRIVACY_ACTION_MANUELL, L"Übernommen");
  if (action == L"RESET") return Msg(MESSAGE_PRIVACY_ACTION_RESET, L"Auf Standard gesetzt");
  if (action == L"AS_SECURE") return Msg(MESSAGE_PRIVACY_ACTION_SECURE, L"Sichere Einstellungen");
  if (action == L"RESTORE") return Msg(MESSAGE_PRIVACY_ACTION_RESTORE, L"Wiederherstellung");
  return action;
}

// The five cells are in column order (date, action, entries, user, file); the columns added in the
// constructor and FitColumns depend on this order.
std::vector<std::wstring> BackupRowTexts(const TBackupListEntry& e) {
  // The index's date is in the user's format; without an index the name's stamp tells the time.
  std::wstring date = !e.DateTime.empty() ? e.DateTime : Backup_StampText(e.Stamp);
  // A negative count is shown as "?".
  std::wstring entries = e.Entries() >= 0 ? str::IntToStr(e.Entries()) : L"?";
  std::wstring file = str::ExtractFileName(e.BackupFile);
  if (!e.FilePresent) file += L" " + Msg(MESSAGE_PRIVACY_BACKUP_FILEMISSING, L"(fehlt)");
  return {date, BackupActionText(e.Action), entries, e.User, file};
}

TForm_PrivacyBackups::TForm_PrivacyBackups(TComponent* owner, TForm_ASWin10* page, std::wstring folder, TPrivacyUi* ui)
    : TSkinnedDialog(owner, L"TForm_PrivacyBackups", L"Form_PrivacyBackups", kW, kH),
      page_(page),
      folder_(std::move(folder)) {
  // Without a given UI the dialog creates and owns a default one, so ui_ is never null afterwards.
  if (!ui) {
    ownUi_ = std::make_unique<TPrivacyUi>();
    ui = ownUi_.get();
  }
  ui_ = ui;
  // An empty folder falls back to the Backups folder under the program folder.
  if (folder_.empty()) folder_ = AppContext().ProgramFolder + L"\\Backups";
  Place = TDialogPlace::MainWindow;
  Color = RGB(255, 255, 255);
  Tag = 1;  // the window's caption is translated like its controls
  SetCaption(L"Sicherungen der Privatsphäre-Einstellungen");
  Label_Title = new TLabel(this, this, L"Label_Title", 16, 10, kW - 32, 32, L"");
  Label_Title->Font = TFontSpec{L"Segoe UI", 0, 21, RGB(30, 40, 55)};
  // The title drags the caption-less dialog, as its background does.
  Label_Title->OnMouseDown = [this](TComponent*, TMouseButton b, int, int) {
    if (b != TMouseButton::mbLeft) return;
    // Releasing the mouse capture and then sending SC_MOVE | HTCAPTION lets the system move the
    // window as if its caption were dragged.
    ReleaseCapture();
    SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  };
  Label_Count = new TLabel(this, this, L"Label_Count", 16, 46, kW - 32, 22, L"");
  Label_Count->Font = TFontSpec{L"Segoe UI", 0, 15, RGB(30, 40, 55)};
  auto* hint = new THTMLabel(this, this, L"HTMLabel_Backups", 16, 72, kW - 32, 34);
  hint->Tag = 1;
  hint->SetHTMLText(
      L"Vor jeder Änderung sichert das Programm den bisherigen Zustand. Wählen Sie eine Sicherung und klicken Sie auf "
      L"<B>Wiederherstellen</B>, um diesen Zustand zurückzuholen; der jetzige Zustand wird vorher ebenfalls gesichert.");
  ListView_Backups = new TListView(this, this, L"ListView_Backups", 16, 110, kW - 32, kH - 110 - 86);
  ListView_Backups->Tag = 1;
  ListView_Backups->AddColumn(L"Datum", 150);
  ListView_Backups->AddColumn(L"Aktion", 135);
  ListView_Backups->AddColumn(L"Einträge", 65);
  ListView_Backups->AddColumn(L"Benutzer", 90);
  ListView_Backups->AddColumn(L"Datei", 230);
  Label_Status = new TLabel(this, this, L"Label_Status", 16, kH - 80, kW - 32, 20, L"");
  Label_Status->Font = TFontSpec{L"Tahoma", 8, 0, RGB(90, 90, 90)};
  auto* bottom = new TPanel(this, this, L"Panel_Unten", 0, kH - 56, kW, 56);
  bottom->Color = RGB(241, 243, 246);
  // Restore spans 436…586 and Close spans 594…704, leaving an 8-pixel gap between them and 16
  // pixels at the right edge.
  Button_Restore = new TTavoButton2(this, bottom, L"Button_Restore", kW - 16 - 150 - 8 - 110, 12, 150, 33,
                                    L"Wiederherstellen");
  Button_Restore->ActionButton = true;
  Button_Close = new TTavoButton2(this, bottom, L"Button_Close", kW - 16 - 110, 12, 110, 33, L"Schließen");
  for (TTavoButton2* b : {Button_Restore, Button_Close}) {
    b->Tag = 1;
    b->AutoWidth = false;
  }
  Button_Restore->OnClick = [this](TComponent*) { Button_RestoreClick(); };
  Button_Close->OnClick = [this](TComponent*) {
    ModalResult = 2;
    Close();
  };
  ListView_Backups->OnSelectItem = [this](TComponent*) { UpdateButtons(); };
  // The translation must be loaded before the title copies the caption, so the title shows the
  // translated text.
  LOAD_TRANSLATION_TO_FORM(*this);
  Label_Title->SetCaption(Caption());
  SkinButtonsOnPanel(*bottom);
  ActiveControl = ListView_Backups;
  DefaultButton = Button_Restore;  // asks before it changes anything
  CancelButton = Button_Close;
  // The list is filled only after every control exists, because FillList sets the count label and
  // the Restore button.
  FillList();
  SetStatus(Msg(MESSAGE_PRIVACY_BACKUPS_CHOOSE, L"Wählen Sie die Sicherung, deren Zustand Sie zurückholen möchten."));
  DoCreate();
}

TForm_PrivacyBackups::~TForm_PrivacyBackups() = default;

void TForm_PrivacyBackups::SetStatus(const std::wstring& text) { Label_Status->SetCaption(text); }

// Replaces backups_ and the rows together and selects the newest-first row 0 when there is one;
// with no backups, Restore ends up disabled.
void TForm_PrivacyBackups::FillList() {
  backups_ = Backup_List(folder_);
  ListView_Backups->ClearItems();
  for (const TBackupListEntry& e : backups_) ListView_Backups->AddItem(BackupRowTexts(e));
  std::wstring count = Fill(MESSAGE_PRIVACY_BACKUPS_COUNT, L"Sicherungen: %1", {str::IntToStr((int64_t)backups_.size())});
  Label_Count->SetCaption(count);
  if (!backups_.empty()) ListView_Backups->SetSelected(0);
  FitColumns();
  UpdateButtons();
}

// Each column gets the width of its widest text, header or cell, plus 18 pixels. The last column
// takes whatever room is left, but never less than half of its own need.
void TForm_PrivacyBackups::FitColumns() {
  HWND list = ListView_Backups->Handle();
  // Before the list has a window nothing can be measured, so the widths are left as designed.
  if (!list) return;
  const int columns = ListView_Backups->ColumnCount();
  // Room for the cell's margins on both sides (and the first column's indent).
  constexpr int kPadding = 18;
  std::vector<int> need(static_cast<size_t>(columns), 0);
  for (int c = 0; c < columns; ++c) {
    const std::wstring header = ListView_Backups->ColumnText(c);
    need[c] = ListView_GetStringWidth(list, header.c_str()) + kPadding;
  }
  for (const TBackupListEntry& e : backups_) {
    const std::vector<std::wstring> texts = BackupRowTexts(e);
    for (int c = 0; c < columns && c < static_cast<int>(texts.size()); ++c)
      need[c] = std::max(need[c], ListView_GetStringWidth(list, texts[c].c_str()) + kPadding);
  }
  RECT client{};
  GetClientRect(list, &client);
  int width = client.right;
  // A list longer than its window gets its vertical scroll bar with the rows.
  const int rowsShown = ListView_GetCountPerPage(list);
  // When there are more rows than the window shows but the scroll bar has not appeared yet, its
  // width is reserved now, so the last column does not overflow once it appears.
  if (ListView_GetItemCount(list) > rowsShown && !(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL))
    width -= GetSystemMetrics(SM_CXVSCROLL);
  int others = 0;
  for (int c = 0; c + 1 < columns; ++c) {
    ListView_SetColumnWidth(list, c, need[c]);
    others += need[c];
  }
  // Example: client width 686 and the other columns needing 500 give the last column max(need / 2,
  // 186).
  if (columns > 0) ListView_SetColumnWidth(list, columns - 1, std::max(need[columns - 1] / 2, width - others));
}

// Compares file paths without regard to case and selects the first match; when nothing matches, it
// returns false and leaves the selection as it was.
bool TForm_PrivacyBackups::SelectFile(const std::wstring& backupFile) {
  for (size_t i = 0; i < backups_.size(); ++i)
    if (str::SameText(backups_[i].BackupFile, backupFile)) {
      ListView_Backups->SetSelected((int)i);
      UpdateButtons();
      return true;
    }
  return false;
}

void TForm_PrivacyBackups::UpdateButtons() {
  int sel = ListView_Backups->Selected();
  Button_Restore->SetEnabled(sel >= 0 && sel < (int)backups_.size());
}

void TForm_PrivacyBackups::Button_RestoreClick() {
  int sel = ListView_Backups->Selected();
  if (sel < 0 || sel >= (int)backups_.size()) return;
  // A copy, not a reference: FillList replaces backups_ further down, and chosen is still used
  // afterwards to select the file again.
  const TBackupListEntry chosen = backups_[(size_t)sel];
  const std::wstring name = str::ExtractFileName(chosen.BackupFile);
  std::wstring date = !chosen.DateTime.empty() ? chosen.DateTime : Backup_StampText(chosen.Stamp);
  // The question defaults to 7 (no); any answer other than 6 (yes) leaves everything unchanged.
  if (ui_->AskYesOrNo(Fill(MESSAGE_PRIVACY_SURETO_RESTORE,
                           L"Soll der Zustand vom %1 (%2) wiederhergestellt werden? Der jetzige Zustand wird vorher "
                           L"gesichert.",
                           {date, BackupActionText(chosen.Action)}),
                      7) != 6)
    return;
  // Both buttons are disabled and pending messages handled, so the disabled state shows before the
  // restore runs. Restore becomes enabled again only through UpdateButtons in FillList.
  Button_Restore->SetEnabled(false);
  Button_Close->SetEnabled(false);
  ui_->ProcessMessages();
  TPrivacySettings own;
  // Without a page, a default-constructed settings object decides which registry keys count as
  // owned.
  const TPrivacySettings& settings = page_ ? page_->Settings() : own;
  // For each root and key in the file, the callback answers whether the settings catalogue owns
  // it.
  TRestoreResult r = Backup_Restore(chosen.BackupFile, folder_, [&settings](HKEY root, const std::wstring& key) {
    return settings.OwnsKey(root, key);
  });
  Button_Close->SetEnabled(true);
  std::wstring text;
  switch (r.Outcome) {
    case TRestoreOutcome::Done:
      text = Fill(MESSAGE_PRIVACY_RESTORE_DONE, L"%1 wurde wiederhergestellt.", {name});
      break;
    case TRestoreOutcome::Missing:
      text = Fill(MESSAGE_PRIVACY_RESTORE_MISSING, L"Die Sicherungsdatei %1 fehlt. Es wurde nichts geändert.", {name});
      break;
    case TRestoreOutcome::Empty:
      text = Fill(MESSAGE_PRIVACY_RESTORE_EMPTY, L"Die Sicherungsdatei %1 ist leer. Es wurde nichts geändert.", {name});
      break;
    case TRestoreOutcome::NotRegistryFile:
    // Both outcomes share one message; when there is no detail, the outcome's name is shown in its
    // place.
    case TRestoreOutcome::PathRefused:
      text = Fill(MESSAGE_PRIVACY_RESTORE_NOTREG,
                  L"%1 ist keine Datei des Registrierungs-Editors (%2). Es wurde nichts geändert.",
                  {name, r.Detail.empty() ? std::wstring(Backup_RestoreOutcomeName(r.Outcome)) : r.Detail});
      break;
    case TRestoreOutcome::ForeignKey:
      text = Fill(MESSAGE_PRIVACY_RESTORE_FOREIGN,
                  L"%1 ändert auch andere Teile der Registrierung (%2) und wird deshalb nicht eingespielt. Es wurde "
                  L"nichts geändert.",
                  {name, r.Detail});
      break;
    case TRestoreOutcome::BackupNameFailed:
    case TRestoreOutcome::BackupFailed:
      text = Msg(MESSAGE_PRIVACY_RESTORE_NOBACKUP,
                 L"Der jetzige Zustand konnte nicht gesichert werden. Es wurde nichts geändert.");
      break;
    case TRestoreOutcome::ImportFailed:
      // The message names the exit code and the file holding the state from before the import.
      text = Fill(MESSAGE_PRIVACY_RESTORE_FAILED,
                  L"Der Registrierungs-Editor konnte %1 nicht einspielen (Fehler %2). Der Zustand davor ist in %3 "
                  L"gesichert.",
                  {name, str::IntToStr(r.ExitCode), str::ExtractFileName(r.UndoFile)});
      break;
  }
  // The list is reloaded so the backup made before the restore appears, and the page re-reads its
  // states to show the restored ones.
  FillList();
  SetStatus(text);
  if (page_) page_->AdvToolBarButton_RefreshClick();
  // Success shows the reboot hint; every other outcome shows the same text as an error box.
  if (r.Outcome == TRestoreOutcome::Done) {
    ui_->Show_Reboot_Hinweis();
  } else {
    ui_->Show_Error(text);
  }
  // The chosen row stays chosen (the new backup of the state before comes first).
  SelectFile(chosen.BackupFile);
}
