#pragma once
// The list of the registry backups of the privacy settings, opened from the privacy page: one
// row per backup (date, action, entries, user, file), newest first, and "Wiederherstellen", which
// asks, puts the chosen backup back and reads the page again.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/DialogFrame.h"
#include "privacy/nogui_Backups.h"
#include "ui/Controls.h"

class TForm_ASWin10;
class TPrivacyUi;

// The texts of one row (pure): date, action, entries, user, file.
std::vector<std::wstring> BackupRowTexts(const TBackupListEntry& e);
// The action of an index ("MANUELL", "RESET", "AS_SECURE", "RESTORE") in the user's language.
std::wstring BackupActionText(const std::wstring& action);

// A dialog of the main window like the others: borderless, centred over it, with the skin's edge
// and shadow; its title is the window's caption.
class TForm_PrivacyBackups : public TSkinnedDialog {
 public:
  // `page` (may be null) is read again after a restore; `ui` answers the questions (null: the
  // program's dialogs).
  TForm_PrivacyBackups(TComponent* owner, TForm_ASWin10* page = nullptr, std::wstring folder = L"",
                       TPrivacyUi* ui = nullptr);
  ~TForm_PrivacyBackups() override;

  TLabel* Label_Title;  // the window's caption, as the dialog shows no caption bar
  TLabel* Label_Count;  // the count header
  TListView* ListView_Backups;
  TLabel* Label_Status;  // the status line
  TTavoButton2* Button_Restore;
  TTavoButton2* Button_Close;

  const std::vector<TBackupListEntry>& Backups() const { return backups_; }
  void FillList();
  // Selects the row of a backup file; false when it is not listed.
  bool SelectFile(const std::wstring& backupFile);
  void Button_RestoreClick();

 private:
  void SetStatus(const std::wstring& text);
  void UpdateButtons();
  // Each column as wide as its header and its texts need; the file column takes the rest of the
  // list's width (and is cut only when the others leave it too little).
  void FitColumns();

  TForm_ASWin10* page_;
  std::wstring folder_;
  TPrivacyUi* ui_;
  std::unique_ptr<TPrivacyUi> ownUi_;
  std::vector<TBackupListEntry> backups_;
};
