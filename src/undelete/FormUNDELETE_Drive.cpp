/*
 * Builds the drive dialog and the system's file chooser for disk images. The constructor places
 * the controls at fixed spots, loads the translation and the skin, and fills in the default
 * `AskImageFile`. `SetDrives` fills the combo box and `roots_` side by side, so an item's index is
 * also its root's index; the last item is the image entry, whose root is "". On Ok,
 * `TavoButton_OkClick` either takes the root of the chosen item or asks for an image file. It sets
 * `OK` and `choice_` only on success, so `Choice()` is meant to be read after the dialog closes
 * with `OK` true.
 */
#include "undelete/FormUNDELETE_Drive.h"

#include <commdlg.h>

#include "app/AppContext.h"
#include "app/Str.h"
#include "app/shell/SkinButtons.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Skin.h"
#include "undelete/FormUNDELETE.h"

namespace {

// The client size; the buttons are placed from the right edge using `kW`.
constexpr int kW = 460, kH = 180;

// Uses the catalogue text, or the German fallback while the catalogue entry is empty.
std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

}  // namespace

std::wstring AskUndeleteImageFile(HWND owner, const std::wstring& start) {
  // Two filter entries, each a name and a pattern ending in NUL, the list in a second NUL.
  std::wstring filter;
  // Each part ends in its own NUL; the extra NUL pushed after the last entry ends the whole list,
  // as `lpstrFilter` requires.
  auto add = [&filter](const std::wstring& part) {
    filter += part;
    filter.push_back(L'\0');
  };
  add(Msg(MESSAGE_UNDELETER_IMAGEFILE_TYPES, L"Abbild-Dateien") + L" (*.img; *.dd; *.raw; *.bin; *.vhd)");
  add(L"*.img;*.ima;*.dd;*.raw;*.bin;*.vhd;*.001");
  add(Msg(MESSAGE_UNDELETER_IMAGEFILE_ALL, L"Alle Dateien") + L" (*.*)");
  add(L"*.*");
  filter.push_back(L'\0');
  wchar_t file[32768] = {};
  // The start path is copied only when it fits with its terminating NUL, so the chooser opens on
  // the last image; otherwise the buffer stays empty.
  if (!start.empty() && start.size() < 32767) wcscpy(file, start.c_str());
  const std::wstring title = Msg(MESSAGE_UNDELETER_IMAGEFILE_TITLE, L"Abbild-Datei wählen");
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  // Must match the size of `file`, counted in characters.
  ofn.nMaxFile = 32768;
  ofn.lpstrTitle = title.c_str();
  // `OFN_NOCHANGEDIR` keeps the process's current directory as it was after browsing.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  return GetOpenFileNameW(&ofn) ? std::wstring(file) : std::wstring();
}

TForm_UNDELETE_Drive::TForm_UNDELETE_Drive(TComponent* owner)
    : TSkinnedDialog(owner, L"TForm_UNDELETE_Drive", L"Form_UNDELETE_Drive", kW, kH) {
  TopMost = true;
  Color = RGB(255, 255, 255);
  Tag = 1;  // the window's caption is translated like its controls
  SetCaption(L"Bitte Laufwerk auswählen");
  Image_Background = new TImage(this, this, L"Image_Background", 0, 0, kW, kH);
  Image_Background->Stretch = true;
  Image_Background->Align = TAlign::alClient;
  Image_Background->SetVisible(false);  // painted as the form's background, under the controls
  Image1 = new TImage(this, this, L"Image1", 12, 16, 64, 64);
  Image1->Transparent = true;
  HTMLabel_SelectDrive = new THTMLabel(this, this, L"HTMLabel_SelectDrive", 88, 16, 360, 44);
  HTMLabel_SelectDrive->Tag = 1;
  HTMLabel_SelectDrive->Transparent = true;
  HTMLabel_SelectDrive->SetHTMLText(
      L"Bitte wählen Sie aus auf welchem Laufwerk nach gelöschten Dateien gesucht werden soll.");
  DriveComboBoxEx1 = new TComboBox(this, this, L"DriveComboBoxEx1", 88, 72, 360, 200);
  // Ok sits at x = 460-12-110-8-110 = 220 and Abort at 338: two 110-wide buttons, an 8-pixel gap
  // and a 12-pixel right margin.
  TavoButton_Ok = new TTavoButton2(this, this, L"TavoButton_Ok", kW - 12 - 110 - 8 - 110, 136, 110, 30, L"Ok");
  TavoButton_Abort = new TTavoButton2(this, this, L"TavoButton_Abort", kW - 12 - 110, 136, 110, 30, L"Abbrechen");
  TavoButton_Ok->ActionButton = true;
  for (TTavoButton2* b : {TavoButton_Ok, TavoButton_Abort}) b->AutoWidth = false;
  TavoButton_Ok->OnClick = [this](TComponent*) { TavoButton_OkClick(); };
  TavoButton_Abort->OnClick = [this](TComponent*) { TavoButton_AbortClick(); };

  OK = false;
  LOAD_TRANSLATION_TO_FORM(*this);
  // These captions are set after the translation is loaded, so the message texts (or their
  // fallbacks) replace whatever the translation gave the buttons.
  TavoButton_Ok->SetCaption(Msg(MESSAGE_OK, L"Ok"));
  TavoButton_Abort->SetCaption(Msg(MESSAGE_ABORT, L"Abbrechen"));
  SkinButtonsOnForm(*this);
  TPicture back;
  // The background picture is used only when a skin folder is set and the file loads; otherwise
  // the form stays plain white.
  if (!AppContext().SkinFolder.empty() && back.LoadFromFile(AppContext().SkinFolder + L"\\Background_Asker.bmp")) {
    Image_Background->SetPicture(back);
    BackgroundPicture = back;
  }
  TPicture icon;
  icon.TakeBitmap(StripeSkinner().GetOnePngImage(64, 47, false, 1.0));
  Image1->SetPicture(icon);
  // Captures `this`, so the chooser starts at whatever `lastImage_` holds when Ok is clicked.
  AskImageFile = [this](HWND o) { return AskUndeleteImageFile(o, lastImage_); };
  ActiveControl = DriveComboBoxEx1;
  DefaultButton = TavoButton_Ok;
  CancelButton = TavoButton_Abort;
  DoCreate();
}

void TForm_UNDELETE_Drive::SetDrives(const std::vector<TUndeleteDrive>& drives, const std::wstring& current) {
  DriveComboBoxEx1->ClearItems();
  roots_.clear();
  int selected = 0;
  for (const TUndeleteDrive& d : drives) {
    // The match ignores case; the index is taken before the push, so it equals this drive's
    // position in `roots_`.
    if (str::SameText(d.Root, current)) selected = (int)roots_.size();
    DriveComboBoxEx1->AddItem(d.Text);
    roots_.push_back(d.Root);
  }
  // The last item: a disk image file, the one searched last when that was an image.
  DriveComboBoxEx1->AddItem(Msg(MESSAGE_UNDELETER_IMAGEFILE_ITEM, L"Abbild-Datei…"));
  roots_.push_back(L"");
  // A current source longer than three characters (longer than "C:\") counts as an image path. For
  // example, "D:\disk.img" preselects the image item and becomes the chooser's start.
  if (!current.empty() && current.size() > 3) {
    lastImage_ = current;
    selected = (int)roots_.size() - 1;
  }
  DriveComboBoxEx1->SetItemIndex(selected);
}

void TForm_UNDELETE_Drive::TavoButton_AbortClick() {
  OK = false;
  Close();
}

void TForm_UNDELETE_Drive::TavoButton_OkClick() {
  int i = DriveComboBoxEx1->ItemIndex();
  // Guards against no selection (-1) or an index outside `roots_`.
  if (i < 0 || i >= (int)roots_.size()) return;
  if (roots_[(size_t)i].empty()) {
    // The image item: the dialog stays open when no file is chosen.
    std::wstring file = AskImageFile ? str::Trim(AskImageFile(Handle())) : L"";
    if (file.empty()) return;
    lastImage_ = choice_ = file;
  } else {
    choice_ = roots_[(size_t)i];
  }
  OK = true;
  Close();
}
