/*
 * Builds the dialog that lists the jump lists and recent-items shortcuts that TJumpList reads into
 * the tree. The user can narrow the rows by text, by type, by smart filters and by account, and
 * can delete every entry. The constructor lays out the top bar, the bottom bar and the tree, and
 * decides once whether several accounts are read. A read runs through MenuItem_RefreshClick, which
 * sets TJumpList's flags from the filter menu, fills the tree one account at a time, sorts it, and
 * then calls Apply_Filter to hide rows and update the header count. A deletion calls Delete_all
 * for each account and ends with a new read. Every step that pumps messages or shows a dialog
 * keeps a copy of alive_ and stops once the form has been freed or the program is ending, and
 * busy_ keeps a read and a deletion from overlapping.
 */
#include "jumplists/FormJumpLists.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Options.h"
#include "app/Str.h"
#include "app/UserAccounts.h"
#include "app/shell/BrowsersOpen.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ThreadTimer.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/CellPainter.h"
#include "ui/SizeGrip.h"
#include "ui/Skin.h"

namespace {

// With these sizes the tree starts 600 - 40 - 58 = 502 pixels high, between the 40-pixel top bar
// and the 58-pixel bottom bar.
constexpr int kW = 852, kH = 600, kTopH = 40, kBottomH = 58, kMargin = 16;
// The size of the "nothing found" panel. It starts horizontally centred at (852 - 520) / 2 = 166,
// and PlaceNothingFound keeps it centred over the tree after that.
constexpr int kNothingW = 520, kNothingH = 224;
// Indices into the six header columns added in the constructor: 4 is "Benutzer" and 5 is "Quelle".
constexpr int kColumnUser = 4, kColumnSource = 5;
constexpr COLORREF kPanelColor = RGB(241, 243, 246), kPanelBorder = RGB(220, 224, 230);

// A translated text is used when it is not empty; otherwise the German fallback is used, so a
// missing translation never leaves a caption blank.
std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// One image of the given size and index from the stripe skinner, handed to a picture through
// TakeBitmap.
TPicture Stripe(int size, int index) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

// Used at creation, and again each time Apply_Filter finds no visible row.
std::wstring NothingFoundHtml() {
  return L"<P align=\"center\">" +
         Or(MESSAGEHTML_NOTHINGFOUND_JUMPLISTS, L"<B>Keine zuletzt verwendeten Objekte gefunden.</B>") + L"</P>";
}

// A menu shows "&" as the mark of a hot key; an account name keeps its own.
std::wstring MenuCaption(const std::wstring& text) { return str::ReplaceAll(text, L"&", L"&&"); }

// The progress bar as the reader's deletion drives it.
class TBarProgress : public TJumpListProgress {
 public:
  explicit TBarProgress(TProgressBar& bar) : bar_(bar) {}
  void SetPosition(int position) override { bar_.SetPosition(position); }
  void SetMax(int max) override {
    // A maximum of 0, for example when nothing was found to delete, becomes 1, so the bar always
    // has a non-empty range.
    bar_.Max = std::max(1, max);
    bar_.Invalidate();
  }
  int Position() const override { return bar_.Position; }

 private:
  TProgressBar& bar_;
};

// Locks the module switch for a scan or a deletion unless someone (the start page's first reads,
// an outer deletion) holds it already; only the one who locked it unlocks it, so that a navigation
// click made meanwhile waits for the outermost holder instead of opening a view twice.
class TModuleSwitchLock {
 public:
  // The lock is taken only when the switch is enabled now. If another holder has already disabled
  // it, locked_ stays false and this lock does nothing on release.
  TModuleSwitchLock() {
    TForm_KV7* m = MainForm();
    if (m && m->ModuleSwitchEnabled()) {
      locked_ = true;
      m->EnableDisable_Modulwechsel(false);
    }
  }
  // Unlocking may run a waiting navigation click that frees the view: the caller's last step.
  void Release() {
    // Release can run twice, once explicitly and once from the destructor; locked_ makes the
    // second run a no-op.
    if (!locked_) return;
    locked_ = false;
    // The main form is looked up again here because it may be gone by the time the lock is
    // released.
    if (TForm_KV7* m = MainForm()) m->EnableDisable_Modulwechsel(true);
  }
  ~TModuleSwitchLock() { Release(); }

 private:
  bool locked_ = false;
};

}  // namespace

// ---- the program's dialogs ---------------------------------------------------------------

int TJumpListsUi::AskYesOrNo(const std::wstring& text, int defaultAnswer) { return ::AskYesOrNo(text, defaultAnswer); }

// Both dialog hooks forward to the program's shared report and info dialogs; a caller can swap
// them by passing its own TJumpListsUi.
void TJumpListsUi::ShowDeleteErrors(const std::wstring& title, const std::wstring& html) {
  ShowBrowsersOpenReport(title, html);
}

bool TJumpListsUi::ShowTutorial(const std::wstring& title, const std::wstring& html, const std::wstring& checkBoxText) {
  return ShowBrowsersOpenInfo(title, html, checkBoxText);
}

// ---- pure rules ----------------------------------------------------------------------------------

std::wstring JumpListsHeaderText(uint32_t total, uint32_t visible) {
  // With the fallback texts, total 12 and visible 5 give "12 zuletzt verwendete Objekte (5
  // angezeigt)". When both numbers are equal, only the first part is shown.
  std::wstring text = FormatMessageText(Or(MESSAGE_JUMPLISTS_HEADER, L"%1 zuletzt verwendete Objekte"),
                                        {str::UIntToStr(total)});
  if (visible != total)
    text += L" (" + FormatMessageText(Or(MESSAGE_JUMPLISTS_HEADER_FILTERED, L"%1 angezeigt"), {str::UIntToStr(visible)}) +
            L")";
  return text;
}

// upperFilter must already be upper case, as Apply_Filter makes it. A null user accepts every
// account. An empty filter passes any row that passed the account test. Otherwise a substring
// match in any of the three texts is enough.
bool JumpListsRowPasses(const TJumpListNode& row, const std::wstring& upperFilter, const std::wstring* user) {
  if (user && row.UserName != *user) return false;
  if (upperFilter.empty()) return true;
  // The application as stored and as shown (the recent-items folder's name is translated).
  return str::Upper(row.OpenedWith).find(upperFilter) != std::wstring::npos ||
         str::Upper(JumpList_OpenedWithText(row)).find(upperFilter) != std::wstring::npos ||
         str::Upper(row.OpenedObject).find(upperFilter) != std::wstring::npos;
}

// ---- the form --------------------------------------------------------------------------------

TForm_JumpLists::TForm_JumpLists(TComponent* owner, TJumpListsUi* ui, int multiUser)
    : TForm(owner, L"TForm_JumpLists", L"Form_JumpLists", kW, kH) {
  // Without a ui, the form makes and owns a default one, so ui_ is never null.
  if (!ui) {
    ownUi_ = std::make_unique<TJumpListsUi>();
    ui = ownUi_.get();
  }
  ui_ = ui;
  BorderStyle = TBorderStyle::bsDialog;
  Color = RGB(255, 255, 255);
  SetCaption(L"Verwendete Objekte");
  Tag = 1;  // the window's caption is translated like its controls

  // Top and bottom bar first (also the order of the Tab key: filter text, Filter, Neu einlesen,
  // Liste löschen), the list fills what they leave.
  Panel_Oben = new TPanel(this, this, L"Panel_Oben", 0, 0, kW, kTopH);
  Panel_Oben->Align = TAlign::alTop;
  Panel_Oben->Color = kPanelColor;
  Panel_Oben->BorderColor = kPanelBorder;
  Label_Total = new TLabel(this, Panel_Oben, L"Label_Total", kMargin, 10, 360, 20, L"");
  Label_Total->Font = TFontSpec{L"Segoe UI", 11, 0, RGB(30, 40, 55)};
  Label_Total->VCenter = true;
  // The filter box's left edge is 852 - 16 - 90 - 8 - 230 = 508, which leaves an 8-pixel gap
  // before the Filter button at 746.
  CurvyEdit_Filter = new TEdit(this, Panel_Oben, L"CurvyEdit_Filter", kW - kMargin - 90 - 8 - 230, 7, 230, 26);
  CurvyEdit_Filter->Anchors = akRight | akTop;
  TavoButton_Filter = new TTavoButton2(this, Panel_Oben, L"TavoButton_Filter", kW - kMargin - 90, 5, 90, 30, L"Filter");
  TavoButton_Filter->Tag = 1;
  TavoButton_Filter->AutoWidth = false;
  TavoButton_Filter->DropDownArrow = true;
  TavoButton_Filter->Anchors = akRight | akTop;
  // The bar starts at x = 0. FormResize moves it to 8 pixels left of the Filter button: 746 - 8 -
  // 150 = 588.
  ProgressBar1 = new TProgressBar(this, Panel_Oben, L"ProgressBar1", 0, 12, 150, 16);
  ProgressBar1->Anchors = akRight | akTop;
  ProgressBar1->SetVisible(false);

  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Align = TAlign::alBottom;
  Panel_Unten->Color = kPanelColor;
  Panel_Unten->BorderColor = kPanelBorder;
  TavoButton_Refresh = new TTavoButton2(this, Panel_Unten, L"TavoButton_Refresh", 0, 12, 130, 33, L"Neu einlesen");
  TavoButton_Delete = new TTavoButton2(this, Panel_Unten, L"TavoButton_Delete", 0, 12, 140, 33, L"Liste löschen");
  TavoButton_Delete->ActionButton = true;
  // Both bottom buttons stay disabled until the first read has ended.
  for (TTavoButton2* b : {TavoButton_Refresh, TavoButton_Delete}) {
    b->Tag = 1;
    b->AutoWidth = false;
    b->Anchors = akRight | akTop;
    b->SetEnabled(false);
  }

  VirtualDrawTree_Jumplists =
      new TDrawTreeControl(this, this, L"VirtualDrawTree_Jumplists", 0, kTopH, kW, kH - kTopH - kBottomH);
  VirtualDrawTree_Jumplists->Align = TAlign::alClient;
  VirtualDrawTree_Jumplists->Tag = 1;
  VirtualDrawTree_Jumplists->ShowCheckBoxes = false;
  VirtualDrawTree_Jumplists->GridLines = true;
  TVirtualDrawTree& tree = VirtualDrawTree_Jumplists->Tree();
  tree.DefaultNodeHeight = 20;
  tree.Header.Height = 24;
  tree.Header.AddColumn(L"Geöffnet mit", 180);
  tree.Header.AddColumn(L"Geöffnetes Objekt", 400);
  tree.Header.AddColumn(L"Aufrufe", 88);
  tree.Header.AddColumn(L"zuletzt", ResultDateColumnWidth(150));
  tree.Header.AddColumn(L"Benutzer", 100);
  tree.Header.AddColumn(L"Quelle", 160);
  // The list is sorted by the "zuletzt" column, descending. MenuItem_RefreshClick sorts again by
  // the header's current column after each read.
  tree.Header.SortColumn = 3;
  tree.Header.SortDirection = TSortDirection::sdDescending;

  Panel_NothingFound = new TPanel(this, this, L"Panel_NothingFound", (kW - kNothingW) / 2, 0, kNothingW, kNothingH);
  Panel_NothingFound->Color = RGB(255, 255, 255);
  Panel_NothingFound->BorderColor = RGB(200, 200, 200);
  Image_NothingFound = new TImage(this, Panel_NothingFound, L"Image_NothingFound", (kNothingW - 64) / 2, 24, 64, 64);
  HTMLabel_NothingFound = new THTMLabel(this, Panel_NothingFound, L"HTMLabel_NothingFound", 16, 100, kNothingW - 32, 110);
  Panel_NothingFound->SetVisible(false);

  AdvPopupMenu_Filter = new TPopupMenu(this, L"AdvPopupMenu_Filter");
  TavoThreadTimer_Starter = new TTavoThreadTimer(this, L"TavoThreadTimer_Starter", 200);
  TavoThreadTimer_ShowInfo = new TTavoThreadTimer(this, L"TavoThreadTimer_ShowInfo", 150);

  // Creation handler.
  LOAD_TRANSLATION_TO_FORM(*this);
  // Shown until the first read replaces it with the count.
  Label_Total->SetCaption(Or(MESSAGE_TOOLBARS_PLEASE_WAIT_SHORT, L"Bitte warten …"));
  SkinButtonsOnPanel(*Panel_Unten);
  SkinButtonsOnPanel(*Panel_Oben);
  // A size grip is added only when the main form exists and has its grip image.
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);

  HTMLabel_NothingFound->SetHTMLText(NothingFoundHtml());
  Image_NothingFound->SetPicture(Stripe(64, 3));

  // The reader fills this tree. The destructor frees the reader before the controls are destroyed.
  jumpList_ = std::make_unique<TJumpList>(tree);

  TPicture searchIcon;
  // The filter box gets its icon only when the file loads.
  if (searchIcon.LoadFromFile(AppContext().ProgramFolder + L"\\skins\\searchbar_icon.png")) CurvyEdit_Filter->Icon = searchIcon;
  CurvyEdit_Filter->EmptyText = Or(MESSAGE_SEARCHBOXES_EMPTYTEXT, L"Suchen …");

  // Multi-user mode is decided once: the option, and more than one account to choose from.
  if (multiUser < 0) {
    // The Options dialog holds the current choice; before it exists, the stored one counts.
    bool wanted = false;
    // Once the Options dialog exists, its unsaved current choice wins over the stored value.
    if (TForm_Options* options = OptionsDialog()) {
      wanted = options->IsChecked(L"CheckBox_MultiUser_JumpLists");
    } else {
      TOptionValues stored = DefaultOptionValues();
      LoadOptionValues(stored);
      wanted = stored.Get(L"CheckBox_MultiUser_JumpLists");
    }
    // With a single account, the form stays in single-user mode even when the option is set.
    multiUser_ = wanted && UserAccounts().size() > 1;
  } else {
    // A value given by the caller is taken as it is: any non-zero value means multi-user, without
    // checking the number of accounts.
    multiUser_ = multiUser != 0;
  }
  // The account menu items and Apply_Filter's index arithmetic both depend on this list and its
  // order.
  if (multiUser_) accounts_ = UserAccounts();
  // Must run after multiUser_ and accounts_ are set, because the account items are added only in
  // multi-user mode.
  BuildFilterMenu();
  tree.Header.Columns[kColumnUser].Visible = multiUser_;
  if (multiUser_) tree.Header.Columns[kColumnUser].Text = Or(MESSAGE_MULTIUSER_USER, L"Benutzer");

  TavoButton_Filter->OnClick = [this](TComponent*) { TavoButton_FilterClick(); };
  TavoButton_Refresh->OnClick = [this](TComponent*) { MenuItem_RefreshClick(); };
  TavoButton_Delete->OnClick = [this](TComponent*) { TavoButton_DeleteClick(); };
  CurvyEdit_Filter->OnChange = [this](TComponent*) { CurvyEdit_FilterChange(); };
  TavoThreadTimer_Starter->OnTimer = [this](TComponent*) { TavoThreadTimer_StarterTimer(); };
  TavoThreadTimer_ShowInfo->OnTimer = [this](TComponent*) { TavoThreadTimer_ShowInfoTimer(); };
  OnShow = [this] { FormShow(); };
  OnResize = [this] { FormResize(); };

  ActiveControl = VirtualDrawTree_Jumplists;
  // Places the buttons, the progress bar and the panel for the initial size before the form is
  // shown.
  FormResize();
  // The first read starts when the form is shown (or when the start page asks for it), never in a
  // form that is only made and freed again.
  DoCreate();
}

// alive_ is cleared first, so every pending caller's Gone check sees that the form is gone. The
// timers are stopped so that no later tick reaches a freed form.
TForm_JumpLists::~TForm_JumpLists() {
  *alive_ = false;
  TavoThreadTimer_Starter->SetEnabled(false);
  TavoThreadTimer_ShowInfo->SetEnabled(false);
  // The reader lets go of the tree's callbacks before the tree goes with the controls.
  jumpList_.reset();
}

// alive is a copy that the caller took before pumping messages, so it can still be read after the
// form itself has been destroyed.
bool TForm_JumpLists::Gone(const std::shared_ptr<bool>& alive) const { return !*alive || AppContext().TerminateNow; }

// Each item's index is its position here: the type radios at 0 to 5, a separator at 6, the check
// items at 7 to 9, and in multi-user mode a separator at 10, "all accounts" at 11 and the accounts
// from 12 on. The MenuItem_Filter_* indices used by the other methods refer to these positions.
void TForm_JumpLists::BuildFilterMenu() {
  auto add = [this](const std::wstring& caption, bool radio, bool checked) {
    TMenuItem item;
    item.Caption = caption;
    item.RadioItem = radio;
    item.Checked = checked;
    AdvPopupMenu_Filter->Items.push_back(item);
  };
  add(Or(MESSAGE_JUMPLISTS_FILTER_FILESANDFOLDERS, L"Dateien und Ordner"), true, true);
  add(Or(MESSAGE_JUMPLISTS_FILTER_FILESONLY, L"Nur Dateien"), true, false);
  add(Or(MESSAGE_JUMPLISTS_FILTER_FOLDERSONLY, L"Nur Ordner"), true, false);
  add(Or(MESSAGE_JUMPLISTS_FILTER_OTHERONLY, L"Nur andere Objekte"), true, false);
  add(Or(MESSAGE_JUMPLISTS_FILTER_ALL, L"Alle"), true, false);
  add(Or(MESSAGE_JUMPLISTS_FILTER_UNKNOWN, L"Nur unbekannte Typen"), true, false);
  // A "-" caption is a separator; it gets no click handler, and ChooseFilterItem ignores it.
  add(L"-", false, false);
  add(Or(MESSAGE_JUMPLISTS_FILTER_QUICKACCESS, L"Schnellzugriffe intelligent filtern"), false, true);
  add(Or(MESSAGE_JUMPLISTS_FILTER_RECENTFOLDER, L"Recent-Ordner intelligent filtern"), false, true);
  add(Or(MESSAGE_JUMPLISTS_FILTER_HIDEOPENWITH, L"Spalte \"geöffnet mit\" ausblenden"), false, false);
  if (multiUser_) {
    add(L"-", false, false);
    add(MenuCaption(Or(MESSAGE_MULTIUSER_ALLUSERS, L"Alle Benutzerkonten")), true, true);
    for (const std::wstring& account : accounts_) add(MenuCaption(account), true, false);
  }
  for (int i = 0; i < FilterItemCount(); ++i) {
    TMenuItem& item = FilterItem(i);
    // The tag carries the item's position, so one shared handler knows which item was chosen.
    item.Tag = i;
    if (item.Caption == L"-") continue;
    item.OnClick = [this](TMenuItem& chosen) { ChooseFilterItem(chosen.Tag); };
  }
}

// Radio items uncheck the others of their group (types: the first six; accounts: the rest);
// check items toggle.
void TForm_JumpLists::CheckFilterItem(int index) {
  TMenuItem& item = FilterItem(index);
  if (!item.RadioItem) {
    item.Checked = !item.Checked;
    return;
  }
  // Radios at or below MenuItem_Filter_Unknown form the type group, and radios above it form the
  // account group. For example, choosing index 12 unchecks 11 and 13 onward but leaves the checked
  // type radio alone.
  const bool typeGroup = index <= MenuItem_Filter_Unknown;
  for (int i = 0; i < FilterItemCount(); ++i) {
    TMenuItem& other = FilterItem(i);
    if (!other.RadioItem) continue;
    if ((i <= MenuItem_Filter_Unknown) == typeGroup) other.Checked = i == index;
  }
}

void TForm_JumpLists::ChooseFilterItem(int index) {
  // Out-of-range indices and separators are ignored.
  if (index < 0 || index >= FilterItemCount() || FilterItem(index).Caption == L"-") return;
  CheckFilterItem(index);
  // Type and smart-filter choices need a new read, and the open-with item toggles a column.
  // Account choices only refilter, because a multi-user read already loads every account.
  if (index <= MenuItem_Filter_Unknown || index == MenuItem_Filter_QuickAccess || index == MenuItem_Filter_RecentFolder)
    MenuItem_Filter_CompactViewClick();
  else if (index == MenuItem_Filter_HideOpenWith)
    MenuItem_Filter_HideOpenWithClick();
  else
    CurvyEdit_FilterChange();  // "all accounts" and the accounts
}

uint32_t TForm_JumpLists::VisibleRowCount() const {
  uint32_t n = 0;
  VirtualDrawTree_Jumplists->Tree().ForEach([&n](TVirtualNode* node) { n += node->Visible ? 1 : 0; });
  return n;
}

void TForm_JumpLists::FormShow() {
  // The first read, once; later showings keep the list as it is.
  if (!firstScanDone_ && !busy_) TavoThreadTimer_Starter->SetEnabled(true);
  // Static, so the tutorial is offered at most once per run, across every instance of this form.
  static bool tutorialOffered = false;
  if (tutorialOffered) return;
  TForm_Options* options = OptionsDialog();
  // The tutorial is offered only when the Options dialog exists and its info box is ticked.
  if (!options || !options->IsChecked(L"CheckBox_Other_Info_JumpLists")) return;
  tutorialOffered = true;
  TavoThreadTimer_ShowInfo->SetEnabled(true);
}

// Centred horizontally in the client area and vertically over the tree, but never left of 0 or
// above the tree's top. For a tree at 40 with a height of 502: top = 40 + (502 - 224) / 2 = 179.
void TForm_JumpLists::PlaceNothingFound() {
  const int left = (ClientWidth() - kNothingW) / 2;
  const int top = VirtualDrawTree_Jumplists->Top() + (VirtualDrawTree_Jumplists->Height() - kNothingH) / 2;
  Panel_NothingFound->SetBounds(std::max(0, left), std::max(VirtualDrawTree_Jumplists->Top(), top), kNothingW, kNothingH);
}

void TForm_JumpLists::FormResize() {
  ProgressBar1->SetBounds(TavoButton_Filter->Left() - 8 - ProgressBar1->Width(), ProgressBar1->Top(),
                          ProgressBar1->Width(), ProgressBar1->Height());
  // Before the panel has a size, its client width is 0, so the design width 852 stands in.
  const int barW = Panel_Unten->ClientWidth() > 0 ? Panel_Unten->ClientWidth() : kW;
  const int gripRoom = 24;
  // Leaves 24 pixels for the size grip plus the margin: 852 - 24 - 16 - 140 = 672. Refresh then
  // sits 8 pixels to its left, at 672 - 8 - 130 = 534.
  TavoButton_Delete->SetBounds(barW - gripRoom - kMargin - TavoButton_Delete->Width(), 12, TavoButton_Delete->Width(), 33);
  TavoButton_Refresh->SetBounds(TavoButton_Delete->Left() - 8 - TavoButton_Refresh->Width(), 12,
                                TavoButton_Refresh->Width(), 33);
  TVirtualDrawTree& tree = VirtualDrawTree_Jumplists->Tree();
  // The tree's width is set only when positive, so StretchColumns never works from a zero width.
  if (VirtualDrawTree_Jumplists->ClientWidth() > 0) tree.ClientWidth = VirtualDrawTree_Jumplists->ClientWidth();
  // Only the first two columns stretch to take up the spare width.
  StretchColumns(tree, {0, 1});
  VirtualDrawTree_Jumplists->Invalidate();
  PlaceNothingFound();
}

void TForm_JumpLists::TavoButton_FilterClick() {
  // The menu opens below the button's bottom-left corner. The point is converted to screen
  // coordinates only when the button has a window.
  POINT p{0, TavoButton_Filter->Height()};
  if (TavoButton_Filter->Handle()) ClientToScreen(TavoButton_Filter->Handle(), &p);
  AdvPopupMenu_Filter->Popup(Handle(), p.x, p.y);
}

void TForm_JumpLists::CurvyEdit_FilterChange() { Apply_Filter(); }

// While busy, the new choice stays checked and takes effect with the next read.
void TForm_JumpLists::MenuItem_Filter_CompactViewClick() {
  // Type and smart-filter choices take effect through a new read.
  if (!busy_) MenuItem_RefreshClick();
}

void TForm_JumpLists::MenuItem_Filter_HideOpenWithClick() {
  TVirtualDrawTree& tree = VirtualDrawTree_Jumplists->Tree();
  // Column 0 ("Geöffnet mit") is hidden while its menu item is checked.
  tree.Header.Columns[0].Visible = !FilterItem(MenuItem_Filter_HideOpenWith).Checked;
  // One pixel wider and back, so the stretching columns take up the freed room.
  const std::shared_ptr<bool> alive = alive_;
  SetBounds(Left(), Top(), Width() + 1, Height());
  // The message pump may free the form, hence the Gone check before the form is touched again.
  ProcessMessagesOnce();
  if (Gone(alive)) return;
  SetBounds(Left(), Top(), Width() - 1, Height());
  FormResize();
}

void TForm_JumpLists::TavoThreadTimer_StarterTimer() {
  // Single shot: the timer switches itself off before it acts.
  TavoThreadTimer_Starter->SetEnabled(false);
  if (!firstScanDone_ && !busy_) MenuItem_RefreshClick();
}

// Prefers the main form's large navigation label as the dialog title, and falls back to this
// form's caption.
std::wstring TForm_JumpLists::ModuleTitle() const {
  if (TForm_KV7* m = MainForm())
    for (TLabel* l : m->NaviLabels)
      if (l->Name == L"Label_BreadNavi_Big8_LM" && !l->Caption().empty()) return l->Caption();
  return Caption();
}

void TForm_JumpLists::TavoThreadTimer_ShowInfoTimer() {
  TavoThreadTimer_ShowInfo->SetEnabled(false);
  const std::shared_ptr<bool> alive = alive_;
  const bool keepOff = ui_->ShowTutorial(
      ModuleTitle(), Or(MESSAGEHTML_JUMPLISTS_TUTORIAL, L"Windows merkt sich, welche Dateien, Ordner und Programme Sie zuletzt geöffnet haben."),
      Or(MESSAGE_TUTORIALS_CHECKBOX, L"Diesen Hinweis nicht mehr anzeigen"));
  // Only a true result unticks and saves the Options box, which stops FormShow from offering the
  // tutorial in later runs.
  if (Gone(alive) || !keepOff) return;
  if (TForm_Options* options = OptionsDialog()) {
    if (TCheckBox* box = options->Box(L"CheckBox_Other_Info_JumpLists")) box->SetChecked(false);
    options->SAVE_OPTIONS();
  }
}

void TForm_JumpLists::MenuItem_RefreshClick() {
  // A second click during a read, or a read during a deletion, does nothing.
  if (busy_) return;
  const std::shared_ptr<bool> alive = alive_;
  // The lock is taken before busy_ is set and released last, after busy_ is cleared.
  TModuleSwitchLock lock;
  busy_ = true;
  TavoThreadTimer_Starter->SetEnabled(false);
  TVirtualDrawTree& tree = VirtualDrawTree_Jumplists->Tree();
  tree.Clear();
  TavoButton_Refresh->SetEnabled(false);
  TavoButton_Delete->SetEnabled(false);
  Label_Total->SetCaption(Or(MESSAGE_TOOLBARS_PLEASE_WAIT_SHORT, L"Bitte warten …"));
  // Pumps messages so the wait text and the cleared list show. The pump may free the form.
  ProcessMessagesOnce();
  if (Gone(alive)) return;

  TJumpList& jl = *jumpList_;
  auto checked = [this](int i) { return FilterItem(i).Checked; };
  // For example, "Dateien und Ordner" turns on files and folders but not other objects; "Alle"
  // turns on all three. The unknown-only choice clears all three below.
  jl.FLAG_SHOW_FILES = checked(MenuItem_Filter_FilesOnly) || checked(MenuItem_Filter_All) ||
                       checked(MenuItem_Filter_Files_and_Folders);
  jl.FLAG_SHOW_FOLDERS = checked(MenuItem_Filter_FoldersOnly) || checked(MenuItem_Filter_All) ||
                         checked(MenuItem_Filter_Files_and_Folders);
  jl.FLAG_SHOW_OTHER = checked(MenuItem_Filter_OtherOnly) || checked(MenuItem_Filter_All);
  jl.FLAG_SHOW_UNKNOWN_ONLY = checked(MenuItem_Filter_Unknown);
  jl.FLAG_FILTER_QUICKACCESS = checked(MenuItem_Filter_QuickAccess);
  jl.FLAG_FILTER_RECENTFOLDER = checked(MenuItem_Filter_RecentFolder);
  if (jl.FLAG_SHOW_UNKNOWN_ONLY) jl.FLAG_SHOW_FILES = jl.FLAG_SHOW_FOLDERS = jl.FLAG_SHOW_OTHER = false;

  // Each account is read by its own Search_all call; the tree is cleared only once, before all of
  // them.
  if (multiUser_) {
    for (const std::wstring& account : accounts_) {
      jl.Search_all(account);
      if (Gone(alive)) return;
    }
  } else {
    jl.Search_all(L"");
    if (Gone(alive)) return;
  }
  if (tree.Header.SortColumn >= 0) tree.SortTree(tree.Header.SortColumn, tree.Header.SortDirection);
  VirtualDrawTree_Jumplists->RebuildRows();
  VirtualDrawTree_Jumplists->Invalidate();

  TavoButton_Refresh->SetEnabled(true);
  // Delete is enabled only when the read found rows.
  TavoButton_Delete->SetEnabled(tree.TotalCount() > 0);
  firstScanDone_ = true;
  // busy_ is cleared before Apply_Filter and before the unlock. The unlock may run a waiting
  // navigation that frees the view, so it comes last.
  busy_ = false;
  Apply_Filter();
  lock.Release();
}

void TForm_JumpLists::Apply_Filter() {
  // Upper-cased once here, because JumpListsRowPasses compares against upper-cased row texts.
  const std::wstring filter = str::Upper(CurvyEdit_Filter->Text());
  std::wstring selected;
  bool oneUser = false;
  // Account item i maps to accounts_[i - MenuItem_Filter_AllUsers - 1]. With "all accounts" at 11,
  // item 13 selects accounts_[1].
  if (multiUser_ && !FilterItem(MenuItem_Filter_AllUsers).Checked) {
    for (int i = MenuItem_Filter_AllUsers + 1; i < FilterItemCount(); ++i)
      if (FilterItem(i).Checked) {
        selected = accounts_[static_cast<size_t>(i - MenuItem_Filter_AllUsers - 1)];
        oneUser = true;
      }
  }
  Log(L"SelectedUser=" + selected);
  TVirtualDrawTree& tree = VirtualDrawTree_Jumplists->Tree();
  // Visibility changes are batched between BeginUpdate and EndUpdate.
  tree.BeginUpdate();
  uint32_t visible = 0;
  tree.ForEach([&](TVirtualNode* n) {
    const TJumpListNode* d = tree.GetNodeData<TJumpListNode>(n);
    // A node without jump-list data is always hidden.
    const bool show = d && JumpListsRowPasses(*d, filter, oneUser ? &selected : nullptr);
    tree.SetVisible(n, show);
    visible += show ? 1 : 0;
  });
  tree.EndUpdate();
  Label_Total->SetCaption(JumpListsHeaderText(tree.TotalCount(), visible));
  // When no row passes, the tree is hidden and the centred "nothing found" panel is shown on top
  // in its place.
  if (visible > 0) {
    Panel_NothingFound->SetVisible(false);
    VirtualDrawTree_Jumplists->SetVisible(true);
  } else {
    HTMLabel_NothingFound->SetHTMLText(NothingFoundHtml());
    PlaceNothingFound();
    Panel_NothingFound->SetVisible(true);
    Panel_NothingFound->BringToFront();
    VirtualDrawTree_Jumplists->SetVisible(false);
  }
}

void TForm_JumpLists::TavoButton_DeleteClick() {
  TVirtualDrawTree& tree = VirtualDrawTree_Jumplists->Tree();
  // Nothing happens while a read or deletion runs, or when the list is empty.
  if (busy_ || tree.TotalCount() == 0) return;
  const std::shared_ptr<bool> alive = alive_;
  const int answer = ui_->AskYesOrNo(
      Or(MESSAGE_JUMPLISTS_SURETODELETE,
         L"Sollen alle Sprunglisten und alle Verknüpfungen im Recent-Ordner gelöscht werden? Die Dateien selbst "
         L"bleiben erhalten."),
      7);
  // Only an answer of 6 goes on, and only if the form survived the question.
  if (Gone(alive) || answer != 6) return;

  TModuleSwitchLock lock;
  busy_ = true;
  TavoButton_Refresh->SetEnabled(false);
  TavoButton_Delete->SetEnabled(false);
  // Every input is disabled during the deletion so that no filter or read can start.
  CurvyEdit_Filter->SetEnabled(false);
  TavoButton_Filter->SetEnabled(false);
  VirtualDrawTree_Jumplists->SetVisible(false);
  Panel_NothingFound->SetVisible(false);
  ProgressBar1->Min = 0;
  // The bar's maximum is the last read's total, but at least 1.
  ProgressBar1->Max = std::max(1, static_cast<int>(jumpList_->LAST_SEARCH_TOTAL_FILES));
  ProgressBar1->SetPosition(0);
  ProgressBar1->SetVisible(true);
  Label_Total->SetCaption(Or(MESSAGE_KV20_CLEANER_STATUS_DELETE, L"Wird gelöscht …"));
  ProcessMessagesOnce();
  if (Gone(alive)) return;

  // Every jump list and recent-items shortcut of the listed accounts goes, whatever the filters show.
  int errors = 0;
  TBarProgress progress(*ProgressBar1);
  if (multiUser_) {
    for (const std::wstring& account : accounts_) {
      // errors adds up over all accounts.
      jumpList_->Delete_all(errors, &progress, account);
      if (Gone(alive)) return;
    }
  } else {
    jumpList_->Delete_all(errors, &progress, L"");
    if (Gone(alive)) return;
  }
  Log(L"JumpLists: delete errors=" + str::IntToStr(errors));
  if (errors > 0) {
    ui_->ShowDeleteErrors(ModuleTitle(), str::ReplaceAll(
        Or(MESSAGEHTML_JUMPLISTS_DELETE_ERRORS, L"<B>%1 Einträge</B> konnten nicht gelöscht werden."), L"%1",
        str::IntToStr(errors)));
    if (Gone(alive)) return;
  }
  TavoButton_Refresh->SetEnabled(true);
  CurvyEdit_Filter->SetEnabled(true);
  TavoButton_Filter->SetEnabled(true);
  // Delete stays disabled here; the new read below enables it again when rows remain.
  TavoButton_Delete->SetEnabled(false);
  VirtualDrawTree_Jumplists->SetVisible(true);
  ProgressBar1->SetVisible(false);
  Label_Total->SetCaption(L"");
  ProcessMessagesOnce();
  if (Gone(alive)) return;
  // Deleting always ends with a new read (it enables Delete again when rows remain).
  busy_ = false;
  MenuItem_RefreshClick();
  if (Gone(alive)) return;
  // Unlocking is the last step, because a waiting navigation may free this view.
  lock.Release();
}
