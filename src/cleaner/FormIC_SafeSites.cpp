/*
 * The safe-cookie dialog. The left list shows cookie hosts found for the running account; a timer
 * fills it once, shortly after the modal dialog opens. The right list shows the safe entries held
 * in safe_, which are edited by adding from the left list or the edit box, removing, importing and
 * exporting. Every change to safe_ goes through ShowSafeList, which redraws the right list and
 * recomputes which buttons are enabled. EditSafeCookies seeds safe_, runs the dialog and copies
 * safe_ back only when Ok closed it. The host search, file prompt, question and info message are
 * std::function members, so they can be replaced before Run.
 */
#include "cleaner/FormIC_SafeSites.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Str.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/SkinButtons.h"
#include "cleaner/CleanerView.h"
#include "cleaner/SafeCookies.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Skin.h"
#include "ui/SizeGrip.h"

namespace {

// The default client size and spacing, also used by Arrange while the window has no client size
// yet.
constexpr int kW = 800, kH = 600, kBottomH = 58, kMargin = 16;

// Translated messages may be empty; the built-in text is used then.
std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// Case-insensitive membership through str::SameText; it keeps duplicates of found hosts out of the
// safe list.
bool HoldsNoCase(const std::vector<std::wstring>& list, const std::wstring& s) {
  return std::any_of(list.begin(), list.end(), [&](const std::wstring& e) { return str::SameText(e, s); });
}

// Shows the common open or save dialog for .txt files and returns the chosen path, or an empty
// string when it is cancelled. Saving asks before overwriting, opening requires an existing file,
// and neither changes the working directory.
std::wstring FileDialog(HWND owner, bool save) {
  wchar_t file[MAX_PATH * 4] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The filter is pairs of description and pattern ended by a double null; the explicit \0 plus
  // the literal's own terminator make that end.
  ofn.lpstrFilter = L"txt-file\0*.txt\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(std::size(file));
  ofn.lpstrDefExt = L"txt";
  ofn.Flags = save ? (OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR)
                   : (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
  const BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  return ok ? std::wstring(file) : std::wstring();
}

}  // namespace

// ---- the list ----------------------------------------------------------------------------------------
TMultiSelectList::TMultiSelectList(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t,
                                   int w, int h)
    : TListView(owner, parent, name, l, t, w, h) {
  // Clearing LVS_SINGLESEL allows several rows to be selected; the column header is hidden because
  // there is only one column.
  if (hwnd_) {
    SetWindowLongW(hwnd_, GWL_STYLE, (GetWindowLongW(hwnd_, GWL_STYLE) & ~LVS_SINGLESEL) | LVS_NOCOLUMNHEADER);
  }
  // The single column is 24 pixels narrower than the list, but at least 50; a 376-wide list gets
  // 352.
  AddColumn(L"", std::max(50, w - 24));
  SetBorder(true);  // the list's extent shows on the white dialog
}

void TMultiSelectList::SetTexts(const std::vector<std::wstring>& texts) {
  // Redrawing is suspended while the items are rebuilt, then switched back on and the list
  // repainted once.
  if (hwnd_) SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  ClearItems();
  for (const auto& t : texts) AddItem({t});
  if (hwnd_) {
    SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

// Collects the selected rows in ascending order by walking ListView_GetNextItem from -1; empty
// when there is no window.
std::vector<int> TMultiSelectList::SelectedIndexes() const {
  std::vector<int> out;
  if (!hwnd_) return out;
  for (int i = ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(hwnd_, i, LVNI_SELECTED))
    out.push_back(i);
  return out;
}

void TMultiSelectList::SelectIndex(int index, bool selected) {
  if (hwnd_) ListView_SetItemState(hwnd_, index, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Only a change of the LVIS_SELECTED bit raises OnSelectionChange, so focus-only changes do not;
// the base class still handles every message.
LRESULT TMultiSelectList::Notify(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      if ((nm->uChanged & LVIF_STATE) && ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED) && OnSelectionChange)
        OnSelectionChange(this);
    } else if (hdr->code == NM_DBLCLK && OnItemDblClick) {
      OnItemDblClick(this);
    }
  }
  return TListView::Notify(msg, wp, lp);
}

// ---- the dialog --------------------------------------------------------------------------------------
TForm_IC_SafeSites::TForm_IC_SafeSites(TComponent* owner)
    : TSkinnedDialog(owner, L"TForm_IC_SafeSites", L"Form_IC_SafeSites", kW, kH) {
  Place = TDialogPlace::ModuleArea;
  Sizeable = true;
  Color = RGB(255, 255, 255);
  SetMinMax(600, 400, 0, 0);
  SetCaption(L"Sichere Cookies verwalten");
  Tag = 1;  // the caption is translated like the controls'
  OK = false;
  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Align = TAlign::alBottom;
  Panel_Unten->Color = RGB(241, 243, 246);
  // The width of each list column: (800 - 48) / 2 = 376.
  const int half = (kW - 3 * kMargin) / 2;
  Label_Desc1 = new TLabel(this, this, L"Label_Desc1", kMargin, 12, half, 22, L"Vorhandene Cookies:");
  Label_Desc2 = new TLabel(this, this, L"Label_Desc2", 2 * kMargin + half, 12, half, 22,
                           L"Sichere Cookies (werden nicht gelöscht):");
  for (TLabel* l : {Label_Desc1, Label_Desc2}) {
    l->Tag = 1;
    l->Font = TFontSpec{L"Segoe UI", 10, 0, RGB(30, 40, 55)};
  }
  ListBox_Sites = new TMultiSelectList(this, this, L"ListBox_Sites", kMargin, 38, half, kH - 38 - kBottomH - 12);
  // The safe list ends 40 pixels higher than the found list to leave room for the edit box and the
  // + button below it.
  ListBox_SafeCookies =
      new TMultiSelectList(this, this, L"ListBox_SafeCookies", 2 * kMargin + half, 38, half, kH - 38 - kBottomH - 52);
  Edit1 = new TEdit(this, this, L"Edit1", 2 * kMargin + half, kH - kBottomH - 44, half - 48, 30);
  Edit1->SetTabStop(true);
  TavoButton_AddFromEdit = new TTavoButton2(this, this, L"TavoButton_AddFromEdit", kW - kMargin - 40,
                                            kH - kBottomH - 44, 40, 30, L"+");
  TavoButton_AddFromEdit->AutoWidth = false;
  Image_Wait = new TImage(this, this, L"Image_Wait", 0, 0, 64, 64);
  Image_Wait->SetVisible(false);
  Label_Wait = new TLabel(this, this, L"Label_Wait", 0, 0, half, 24, L"");
  Label_Wait->Alignment = 2;
  Label_Wait->SetVisible(false);

  // Bottom-bar buttons get translated captions and a fixed width; their positions are set in
  // Arrange.
  auto button = [this](const wchar_t* name, const wchar_t* caption) {
    auto* b = new TTavoButton2(this, Panel_Unten, name, 0, 12, 120, 33, caption);
    b->Tag = 1;
    b->AutoWidth = false;
    return b;
  };
  TavoButton_Export = button(L"TavoButton_Export", L"Exportieren");
  TavoButton_Import = button(L"TavoButton_Import", L"Importieren");
  TavoButton_Remove = button(L"TavoButton_Remove", L"Aus Liste entfernen");
  TavoButton_AddFromList = button(L"TavoButton_AddFromList", L"Auswahl hinzufügen");
  TavoButton_Ok = button(L"TavoButton_Ok", L"Ok");
  TavoButton_Ok->ActionButton = true;
  TavoButton_AddFromEdit->OnClick = [this](TComponent*) { TavoButton_AddFromEditClick(); };
  TavoButton_AddFromList->OnClick = [this](TComponent*) { TavoButton_AddFromListClick(); };
  TavoButton_Remove->OnClick = [this](TComponent*) { TavoButton_RemoveClick(); };
  TavoButton_Export->OnClick = [this](TComponent*) { TavoButton_ExportClick(); };
  TavoButton_Import->OnClick = [this](TComponent*) { TavoButton_ImportClick(); };
  TavoButton_Ok->OnClick = [this](TComponent*) { TavoButton_OkClick(); };
  // Selection and edit changes recompute the buttons' enabled states; a double click on a found
  // host adds it like the button does.
  ListBox_Sites->OnSelectionChange = [this](TComponent*) { UpdateButtons(); };
  ListBox_SafeCookies->OnSelectionChange = [this](TComponent*) { UpdateButtons(); };
  ListBox_Sites->OnItemDblClick = [this](TComponent*) { TavoButton_AddFromListClick(); };
  Edit1->OnChange = [this](TComponent*) { UpdateButtons(); };

  // The default collaborators are the shell's search, file dialog, question and info box.
  SearchHosts = [] { return SearchCookieHosts(CleanerShellFoldersOfRunningUser()); };
  AskFileName = [this](bool save) { return FileDialog(hwnd_, save); };
  Ask = [](const std::wstring& text, int def) { return AskYesOrNo(text, def); };
  Info = [](const std::wstring& text) { Show_Info(text); };

  LOAD_TRANSLATION_TO_FORM(*this);
  // The translated caption is kept so FillFoundHosts can append the count to it without the counts
  // piling up.
  desc1_ = Label_Desc1->Caption();
  SkinButtonsOnPanel(*Panel_Unten);
  SkinButtonsOnForm(*this);
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);
  {
    TPicture wait;
    wait.TakeBitmap(StripeSkinner().GetOnePngImage(64, 71, false, 1.0));
    Image_Wait->SetPicture(wait);
  }
  Label_Wait->SetCaption(Or(MESSAGE_PLEASEWAIT, L"Bitte warten …"));
  OnResize = [this] { Arrange(); };
  ActiveControl = Edit1;
  DefaultButton = TavoButton_Ok;
  CancelButton = TavoButton_Ok;
  Arrange();
  UpdateButtons();
  DoCreate();
}

// Lays the controls out for the current client size. At 800×600 the lists are 600 - 38 - 58 - 12 =
// 492 high; the edit box and the + button sit 32 above the found list's bottom, where the safe
// list has already ended 40 higher.
void TForm_IC_SafeSites::Arrange() {
  const int w = ClientWidth() > 0 ? ClientWidth() : kW, h = ClientHeight() > 0 ? ClientHeight() : kH;
  const int half = (w - 3 * kMargin) / 2;
  const int right = 2 * kMargin + half;
  const int listH = h - 38 - kBottomH - 12;
  Label_Desc1->SetBounds(kMargin, 12, half, 22);
  Label_Desc2->SetBounds(right, 12, half, 22);
  ListBox_Sites->SetBounds(kMargin, 38, half, listH);
  ListBox_SafeCookies->SetBounds(right, 38, half, listH - 40);
  Edit1->SetBounds(right, 38 + listH - 32, half - 48, 30);
  TavoButton_AddFromEdit->SetBounds(right + half - 40, 38 + listH - 32, 40, 30);
  Image_Wait->SetBounds(kMargin + (half - 64) / 2, 38 + listH / 2 - 48, 64, 64);
  Label_Wait->SetBounds(kMargin, 38 + listH / 2 + 24, half, 24);
  // Button width is the caption's text width in the button font plus 32, with a minimum of 80.
  auto width = [](TTavoButton2* b) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetUiFont(b->Font));
    SIZE s{};
    const std::wstring c = b->Caption();
    GetTextExtentPoint32W(dc, c.c_str(), (int)c.size(), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max(80, (int)s.cx + 32);
  };
  // Export and Import run left to right from the left margin, 8 apart.
  int x = kMargin;
  for (TTavoButton2* b : {TavoButton_Export, TavoButton_Import}) {
    const int bw = width(b);
    b->SetBounds(x, 12, bw, 33);
    x += bw + 8;
  }
  // Ok, then Add selection, then Remove are placed right to left, starting 24 pixels inside the
  // right margin.
  int r = w - kMargin - 24;
  for (TTavoButton2* b : {TavoButton_Ok, TavoButton_AddFromList, TavoButton_Remove}) {
    const int bw = width(b);
    r -= bw;
    b->SetBounds(r, 12, bw, 33);
    r -= 8;
  }
}

void TForm_IC_SafeSites::SetSafeList(const std::vector<std::wstring>& list) {
  safe_ = list;
  ShowSafeList();
}

void TForm_IC_SafeSites::ShowSafeList() {
  ListBox_SafeCookies->SetTexts(safe_);
  UpdateButtons();
}

// + needs non-blank text, Remove needs a selected safe entry, and Add selection needs a selected
// found host.
void TForm_IC_SafeSites::UpdateButtons() {
  TavoButton_AddFromEdit->SetEnabled(!str::Trim(Edit1->Text()).empty());
  TavoButton_Remove->SetEnabled(!ListBox_SafeCookies->SelectedIndexes().empty());
  TavoButton_AddFromList->SetEnabled(!ListBox_Sites->SelectedIndexes().empty());
}

// The search runs at most once per dialog. The wait image replaces the list, and one pass of
// message processing lets it paint before the search blocks. With no SearchHosts the list stays
// empty; with 12 hosts the caption becomes "<desc> (12)".
void TForm_IC_SafeSites::FillFoundHosts() {
  if (searched_) return;
  searched_ = true;
  ListBox_Sites->SetVisible(false);
  Image_Wait->SetVisible(true);
  Label_Wait->SetVisible(true);
  ProcessMessagesOnce();
  sites_ = SearchHosts ? SearchHosts() : std::vector<std::wstring>{};
  ListBox_Sites->SetTexts(sites_);
  Image_Wait->SetVisible(false);
  Label_Wait->SetVisible(false);
  ListBox_Sites->SetVisible(true);
  Label_Desc1->SetCaption(desc1_ + L" (" + str::IntToStr((int64_t)sites_.size()) + L")");
  UpdateButtons();
}

// The trimmed text is appended and the box cleared.
void TForm_IC_SafeSites::TavoButton_AddFromEditClick() {
  const std::wstring s = str::Trim(Edit1->Text());
  if (s.empty()) return;
  safe_.push_back(s);
  Edit1->SetText(L"");
  ShowSafeList();
}

// Adds each selected found host that is not yet safe, ignoring case; indexes outside sites_ are
// skipped, and the list is redrawn only if something was added.
void TForm_IC_SafeSites::TavoButton_AddFromListClick() {
  bool added = false;
  for (int i : ListBox_Sites->SelectedIndexes()) {
    if (i < 0 || i >= (int)sites_.size() || HoldsNoCase(safe_, sites_[(size_t)i])) continue;
    safe_.push_back(sites_[(size_t)i]);
    added = true;
  }
  if (added) ShowSafeList();
}

void TForm_IC_SafeSites::TavoButton_RemoveClick() {
  std::vector<int> chosen = ListBox_SafeCookies->SelectedIndexes();
  // Erasing from the highest index down keeps the remaining indexes valid: with rows 1 and 3
  // selected, 3 goes first, then 1.
  std::sort(chosen.rbegin(), chosen.rend());
  for (int i : chosen)
    if (i >= 0 && i < (int)safe_.size()) safe_.erase(safe_.begin() + i);
  ShowSafeList();
}

// An empty path means the dialog was cancelled. An existing file is set to normal attributes,
// clearing read-only, and deleted before it is written; a failed write is logged and shown.
void TForm_IC_SafeSites::TavoButton_ExportClick() {
  const std::wstring file = str::Trim(AskFileName ? AskFileName(true) : L"");
  if (file.empty()) return;
  if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file.c_str());
  }
  if (!safecookies::ExportList(file, safe_)) {
    Log(L"** SafeSites: could not write " + file);
    Show_Error(file);
  }
}

// Import needs an existing file and a yes (6) to the question, which defaults to yes; without Ask
// nothing is imported.
void TForm_IC_SafeSites::TavoButton_ImportClick() {
  const std::wstring file = str::Trim(AskFileName ? AskFileName(false) : L"");
  if (file.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (!Ask || Ask(Or(MESSAGE_SAFECOOKIES_IMPORT_ASK_SURE,
                     L"Sollen die Einträge dieser Datei zu den sicheren Cookies hinzugefügt werden?"),
                  6) != 6)
    return;
  // ImportList appends to safe_ and returns how many entries it added, negative when the file
  // could not be read.
  const int appended = safecookies::ImportList(file, safe_);
  if (appended < 0) {
    Log(L"** SafeSites: could not read " + file);
    return;
  }
  ShowSafeList();
  if (Info)
    Info(str::ReplaceAllNoCase(Or(MESSAGE_SAFECOOKIES_IMPORT_DONE, L"%1 Einträge wurden hinzugefügt."), L"%1",
                               str::IntToStr((int64_t)appended)));
}

// EditSafeCookies reads OK after the modal loop ends.
void TForm_IC_SafeSites::TavoButton_OkClick() {
  OK = true;
  ModalResult = 1;
  Close();
}

// OK is reset so that a closing without Ok reports false. The timer is made on the first Run and
// switches itself off before searching, so its tick searches once after the dialog is up. It is
// enabled only while no search has run, so later runs keep the found list.
int TForm_IC_SafeSites::Run() {
  OK = false;
  if (!TavoThreadTimer_Start) {
    TavoThreadTimer_Start = new TTavoThreadTimer(this, L"TavoThreadTimer_Start", 100);
    TavoThreadTimer_Start->OnTimer = [this](TComponent*) {
      TavoThreadTimer_Start->SetEnabled(false);
      FillFoundHosts();
    };
  }
  if (TForm_KV7* m = MainForm()) OwnerWindow = m->Handle();
  TavoThreadTimer_Start->SetEnabled(!searched_);
  return ShowModal();
}

// The caller's list is replaced only when the dialog was closed with Ok.
bool TForm_IC_SafeSites::EditSafeCookies(std::vector<std::wstring>& list) {
  SetSafeList(list);
  Run();
  if (!OK) return false;
  list = safe_;
  return true;
}
