/*
 * Implements the view every flat browser-data form shares: it builds the controls and menus, reads
 * every account through the view's virtual reader, filters the rows by browser, account and search
 * text, and deletes in a loop that closes the browsers which refuse. A read or a delete sets
 * busy_, disables the controls, holds a TBusyPass and a TSwitchLock, and pumps messages. The
 * shared alive_ flag, cleared by the destructor, is checked after each pump or pass, so a form
 * freed meanwhile is not touched again. The first read runs from a starter timer once the form is
 * shown, and AfterFirstRead follows it once.
 */
#include "browserdata/FormWebView.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Options.h"
#include "app/Str.h"
#include "app/SystemFunctions.h"
#include "app/UserAccounts.h"
#include "app/shell/BrowserIcons.h"
#include "app/shell/BrowsersOpen.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ThreadTimer.h"
#include "app/shell/UserChoice.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/SizeGrip.h"
#include "ui/Skin.h"

namespace {

constexpr int kW = 852, kH = 600, kTopH = 40, kBottomH = 58;
constexpr int kBrowserGroup = 1, kUserGroup = 2;

// The catalogue text when present and not empty, else the fallback; a null fallback gives an empty
// string.
std::wstring Msg(const std::wstring* text, const wchar_t* fallback) {
  return text && !text->empty() ? *text : std::wstring(fallback ? fallback : L"");
}

TPicture StripePicture(int index, int size) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

// Set by SetWebViewUiForTests; while it is null, WebViewUi returns the program's dialogs.
TWebViewUi* g_testUi = nullptr;

}  // namespace

// ---- the program's dialogs -------------------------------------------------------------------
int TWebViewUi::AskYesOrNo(const std::wstring& text, int defaultAnswer) { return ::AskYesOrNo(text, defaultAnswer); }
void TWebViewUi::Show_Info(const std::wstring& text) { ::Show_Info(text); }
void TWebViewUi::Show_Error(const std::wstring& text) { ::Show_Error(text); }
bool TWebViewUi::AskCloseBrowsers(const TBrowserSet& refused) { return AskCloseBrowsersAndRetry(refused.Bits); }
bool TWebViewUi::ShowInfoWindow(const std::wstring& caption, const std::wstring& html, const std::wstring& box) {
  return ShowBrowsersOpenInfo(caption, html, box);
}
void TWebViewUi::TerminateBrowser(TBrowser b) {
  const std::wstring exe = BrowserProcessName(b);
  // A browser without a process name ends nothing and logs nothing; the log records how many
  // processes were ended.
  if (!exe.empty()) Log(L"terminated " + std::to_wstring(TerminateProcessesByName(exe)) + L" x " + exe);
}
void TWebViewUi::OpenUrl(const std::wstring& url) {
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
void TWebViewUi::ShowFolder(const std::wstring& folder, const std::wstring& selectFile) {
  // Explorer shows the folder (with the file selected); nothing taken from the data is started.
  std::wstring explorer = AppContext().WindowsFolder.empty() ? L"explorer.exe" : AppContext().WindowsFolder + L"\\explorer.exe";
  // With a file, Explorer opens its folder with that file selected; the path is quoted so that
  // spaces survive.
  std::wstring args = selectFile.empty() ? QuoteArgument(folder) : L"/select," + QuoteArgument(selectFile);
  ShellExecuteW(nullptr, L"open", explorer.c_str(), args.c_str(), nullptr, SW_SHOWNORMAL);
}
void TWebViewUi::Wait(unsigned ms) { Sleep(ms); }

void SetWebViewUiForTests(TWebViewUi* ui) { g_testUi = ui; }

bool WebViewOption(const std::wstring& name) {
  // The open Options dialog's check box wins; without the dialog, the saved options are loaded
  // over the defaults.
  if (TForm_Options* o = OptionsDialog()) return o->IsChecked(name);
  TOptionValues v = DefaultOptionValues();
  LoadOptionValues(v);
  return v.Get(name);
}

std::vector<TVirtualNode*> ChosenRows(TVirtualDrawTree& tree) {
  std::vector<TVirtualNode*> out;
  // Walks every node in tree order; a selected row that the filter hides is not chosen.
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
    if (n->Selected && tree.IsEffectivelyVisible(n)) out.push_back(n);
  return out;
}

// ---- the module switch ------------------------------------------------------------------------
TForm_WebView::TSwitchLock::TSwitchLock() {
  TForm_KV7* main = MainForm();
  // Taken only when the switch was enabled, so the destructor re-enables only what this object
  // disabled; an inner lock inside an outer one leaves the switch to the outer.
  if (main && main->ModuleSwitchEnabled()) {
    main->EnableDisable_Modulwechsel(false);
    locked_ = true;
  }
}
TForm_WebView::TSwitchLock::~TSwitchLock() {
  if (!locked_) return;
  if (TForm_KV7* main = MainForm()) main->EnableDisable_Modulwechsel(true);
}

// ---- the form ---------------------------------------------------------------------------------
TForm_WebView::TForm_WebView(TComponent* owner, const TWebViewKind& kind)
    : TForm(owner, kind.FormClass, std::wstring(kind.FormClass).substr(1), kW, kH), kind_(kind) {
  BorderStyle = TBorderStyle::bsNone;
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Tahoma", 8};
  BuildControls();
}

// Handlers and pumps holding a copy of alive_ see false and return without touching the freed
// form.
TForm_WebView::~TForm_WebView() { *alive_ = false; }

TWebViewUi& WebViewUi() {
  static TWebViewUi program;
  // g_testUi is read on every call, so a test can swap the dialogs at any time.
  return g_testUi ? *g_testUi : program;
}

TWebViewUi& TForm_WebView::Ui() { return WebViewUi(); }

void TForm_WebView::BuildControls() {
  // Positions use the designed size kW by kH; FormResize at the end lays everything out again for
  // the real client size.
  Panel_Oben = new TPanel(this, this, L"Panel_Oben", 0, 0, kW, kTopH);
  Panel_Oben->Color = RGB(243, 243, 243);
  Panel_Oben->Anchors = akLeft | akTop | akRight;
  // The label leaves 360 pixels on the right for the filter button and the search box.
  Label_Total = new TLabel(this, Panel_Oben, L"Label_Total", 8, 10, kW - 8 - 360, 20, L"");
  Label_Total->Font = TFontSpec{L"Tahoma", 10, 0, RGB(30, 40, 55)};
  Label_Total->Anchors = akLeft | akTop | akRight;
  // At the designed width the button sits at x = 852 - 238 - 96 = 518, left of the 238-pixel
  // search area.
  TavoButton_Filter = new TTavoButton2(this, Panel_Oben, L"TavoButton_Filter", kW - 238 - 96, 6, 88, 28, L"Filter");
  TavoButton_Filter->Tag = 1;
  TavoButton_Filter->DropDownArrow = true;
  TavoButton_Filter->Anchors = akTop | akRight;
  CurvyEdit_Filter = new TEdit(this, Panel_Oben, L"CurvyEdit_Filter", kW - 238, 8, 230, 23);
  CurvyEdit_Filter->Anchors = akTop | akRight;

  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Color = RGB(241, 243, 246);
  Panel_Unten->BorderColor = RGB(220, 224, 230);
  Panel_Unten->Anchors = akLeft | akBottom | akRight;
  TavoButton_Refresh = new TTavoButton2(this, Panel_Unten, L"TavoButton_Refresh", 16, 12, 120, 33, L"Neu einlesen");
  TavoButton_Refresh->Tag = 1;
  // Refresh and delete stay disabled until a read has finished.
  TavoButton_Refresh->SetEnabled(false);
  TavoButton_Delete =
      new TTavoButton2(this, Panel_Unten, L"TavoButton_Delete", kW - 16 - 300, 12, 300, 33, kind_.DeleteCaption);
  TavoButton_Delete->Tag = 1;
  TavoButton_Delete->ActionButton = true;
  TavoButton_Delete->AutoWidth = false;
  TavoButton_Delete->SetEnabled(false);
  TavoButton_Delete->Anchors = akTop | akRight;

  // The list fills the space between the bars: 600 - 40 - 58 - 12 = 490 pixels high at the
  // designed size.
  TreeControl = new TDrawTreeControl(this, this, kind_.TreeName, 4, kTopH + 4, kW - 8, kH - kTopH - kBottomH - 12);
  TreeControl->Tag = 1;
  TreeControl->ShowCheckBoxes = kind_.CheckBoxes;
  TreeControl->SetTabStop(true);
  for (const TWebViewKind::Column& c : kind_.Columns) Tree().Header.AddColumn(c.Caption, c.Width);
  Tree().Header.Height = 24;
  Tree().DefaultNodeHeight = 20;

  Panel_NothingFound = new TPanel(this, this, L"Panel_NothingFound", (kW - 520) / 2, 120, 520, 224);
  Panel_NothingFound->Color = RGB(255, 255, 255);
  Panel_NothingFound->BorderColor = RGB(200, 200, 200);
  Image_NothingFound = new TImage(this, Panel_NothingFound, L"Image_NothingFound", (520 - 64) / 2, 24, 64, 64);
  HTMLabel_NothingFound = new THTMLabel(this, Panel_NothingFound, L"HTMLabel_NothingFound", 16, 100, 488, 110);
  HTMLabel_NothingFound->Font = TFontSpec{L"Segoe UI", 13};
  Panel_NothingFound->SetVisible(false);

  AdvPopupMenu_Filter = new TAdvPopupMenu(this, L"AdvPopupMenu_Filter");
  // Each browser item joins radio group kBrowserGroup; a click reads again for kinds with
  // BrowserItemsReread, else it only filters the rows already read.
  auto browserItem = [this](const wchar_t* name, const wchar_t* caption) {
    TMenuEntry* e = AdvPopupMenu_Filter->Add(name, caption);
    e->RadioItem = true;
    e->AutoCheck = true;
    e->GroupIndex = kBrowserGroup;
    e->OnClick = [this](TMenuEntry&) {
      if (kind_.BrowserItemsReread) MenuItem_RefreshClick();
      else Apply_Filter();
    };
    return e;
  };
  MenuItem_Filter_Browser_All = browserItem(L"MenuItem_Filter_Browser_All", L"Alle Browser");
  MenuItem_Filter_Browser_All->Tag = 1;
  MenuItem_Filter_Browser_All->Checked = true;
  MenuItem_Filter_Browser_Chrome = browserItem(L"MenuItem_Filter_Browser_Chrome", L"Chrome");
  MenuItem_Filter_Browser_Firefox = browserItem(L"MenuItem_Filter_Browser_Firefox", L"Firefox");
  MenuItem_Filter_Browser_EdgeChrome = browserItem(L"MenuItem_Filter_Browser_EdgeChrome", L"Edge");
  AdvPopupMenu_Filter->AddSeparator();
  // The all-accounts item opens group kUserGroup, to which AddUsersToMenu later appends the names;
  // it stays hidden unless SetUpAccounts finds multi-user mode.
  MenuItem_Filter_AllUsers = AdvPopupMenu_Filter->Add(L"MenuItem_Filter_AllUsers", L"Alle Benutzer");
  MenuItem_Filter_AllUsers->Tag = 1;
  MenuItem_Filter_AllUsers->RadioItem = true;
  MenuItem_Filter_AllUsers->AutoCheck = true;
  MenuItem_Filter_AllUsers->Checked = true;
  MenuItem_Filter_AllUsers->GroupIndex = kUserGroup;
  MenuItem_Filter_AllUsers->Visible = false;
  MenuItem_Filter_AllUsers->OnClick = [this](TMenuEntry&) { Apply_Filter(); };

  AdvPopupMenu_List = new TAdvPopupMenu(this, L"AdvPopupMenu_List");
  // Only kinds that offer choosing get this item; otherwise MenuItem_DeleteChosen stays null,
  // which OnListMouseUp checks.
  if (kind_.ChooseEntries) {
    MenuItem_DeleteChosen = AdvPopupMenu_List->Add(L"MenuItem_DeleteChosen", L"Ausgewählte Einträge löschen");
    MenuItem_DeleteChosen->Tag = 1;
    MenuItem_DeleteChosen->OnClick = [this](TMenuEntry&) { MenuItem_DeleteChosenClick(); };
  }
  MenuItem_Refresh = AdvPopupMenu_List->Add(L"MenuItem_Refresh", L"Neu einlesen");
  MenuItem_Refresh->Tag = 1;
  MenuItem_Refresh->OnClick = [this](TMenuEntry&) { MenuItem_RefreshClick(); };

  TavoButton_Filter->OnClick = [this](TComponent*) { AdvPopupMenu_Filter->PopupBelow(*TavoButton_Filter); };
  TavoButton_Refresh->OnClick = [this](TComponent*) { MenuItem_RefreshClick(); };
  TavoButton_Delete->OnClick = [this](TComponent*) { TavoButton_DeleteClick(); };
  // Every change of the search text filters again.
  CurvyEdit_Filter->OnChange = [this](TComponent*) { Apply_Filter(); };
  TreeControl->OnMouseUp = [this](TComponent*, TMouseButton b, int x, int y) { OnListMouseUp(b, x, y); };

  // Creation steps: translation, texts, colours, nothing-found panel, icons, search box, accounts.
  LOAD_TRANSLATION_TO_FORM(*this);
  // The status line shows the wait text until the first read replaces it.
  Label_Total->SetCaption(Msg(&MESSAGE_TOOLBARS_PLEASE_WAIT_SHORT, L"Bitte warten …"));
  MenuItem_Filter_Browser_Chrome->Caption = Msg(&MESSAGE_TOOLBARS_FILTER_CHROME, L"Chrome");
  MenuItem_Filter_Browser_Firefox->Caption = Msg(&MESSAGE_TOOLBARS_FILTER_FIREFOX, L"Firefox");
  MenuItem_Filter_Browser_EdgeChrome->Caption = Msg(&MESSAGE_IC_FILTER_BROWSER7, L"Edge");
  SkinButtonsOnPanel(*Panel_Unten);
  SkinButtonsOnPanel(*Panel_Oben);
  // The size grip is added only when the main window has its image.
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);
  HTMLabel_NothingFound->SetHTMLText(L"<P align=\"center\">" + Msg(kind_.NothingFound, kind_.NothingFoundDefault) +
                                     L"</P>");
  Image_NothingFound->SetPicture(StripePicture(3, 64));
  Panel_NothingFound->BringToFront();
  CreateBrowserIcons();
  TPicture searchIcon;
  // The icon is set only when the file loads; without it the box has no icon.
  if (searchIcon.LoadFromFile(AppContext().ProgramFolder + L"\\skins\\searchbar_icon.png"))
    CurvyEdit_Filter->Icon = searchIcon;
  CurvyEdit_Filter->SetWidth(CurvyEdit_Filter->Width() - 1);  // the text field moves right of the icon
  // Growing back by one pixel restores the designed width after the layout pass.
  CurvyEdit_Filter->SetWidth(CurvyEdit_Filter->Width() + 1);
  CurvyEdit_Filter->EmptyText = Msg(&MESSAGE_SEARCHBOXES_EMPTYTEXT, L"Suchen …");
  SetUpAccounts();

  OnResize = [this] { FormResize(); };
  // Shift+F10 opens the list's menu for the keyboard, at the first chosen row.
  OnKeyDown = [this](WORD key, bool) {
    // Only Shift+F10 with the list focused and no read or delete running; GetKeyState is negative
    // while Shift is down. Returning false leaves the key to others.
    if (key != VK_F10 || GetKeyState(VK_SHIFT) >= 0 || busy_ || GetFocus() != TreeControl->Handle()) return false;
    // The row is counted from the top visible row and clamped to 0, so a selection above the
    // visible part opens the menu at the top.
    int row = std::max(0, TreeControl->RowOfNode(Tree().GetFirstSelected()) - TreeControl->TopRow());
    // Simulates a right click 24 pixels in, in the middle of that row: row 2 with a 24-pixel
    // header and 20-pixel rows gives y = 24 + 40 + 10 = 74.
    OnListMouseUp(TMouseButton::mbRight, 24, Tree().Header.Height + row * Tree().DefaultNodeHeight + 10);
    return true;
  };
  // The first read starts from a timer once the form is shown, so that it is painted first; a
  // form that is only made and freed (the translation dump) starts nothing.
  OnShow = [this] { FormShow(); };
  // Lays the controls out once for the current client size.
  FormResize();
}

void TForm_WebView::FormShow() {
  // At most one starter timer; a form that has read, or is reading, starts nothing.
  if (firstReadDone_ || busy_ || TavoThreadTimer_Starter) return;
  TavoThreadTimer_Starter = new TTavoThreadTimer(this, L"TavoThreadTimer_Starter", 200);
  TavoThreadTimer_Starter->OnTimer = [this](TComponent*) { TavoThreadTimer_StarterTimer(); };
  TavoThreadTimer_Starter->SetEnabled(true);
}

void TForm_WebView::ShowInfoAfterShow(bool& notShownYet, const wchar_t* option, const wchar_t* naviLabel,
                                      const std::wstring* html, const wchar_t* htmlDefault) {
  // Nothing when the explanation was shown or its timer exists. The timer keeps a reference to
  // notShownYet, so that flag must outlive the timer, as a static flag does.
  if (!notShownYet || TavoThreadTimer_ShowInfo) return;
  TavoThreadTimer_ShowInfo = new TTavoThreadTimer(this, L"TavoThreadTimer_ShowInfo", 150);
  TavoThreadTimer_ShowInfo->OnTimer = [this, &notShownYet, option, naviLabel, html, htmlDefault](TComponent*) {
    if (busy_) return;  // not in the middle of a read: the next tick looks again
    // Disabled before the dialog opens, so the timer's later ticks do not open it again.
    TavoThreadTimer_ShowInfo->SetEnabled(false);
    ShowFirstRunInfo(notShownYet, option, naviLabel, Msg(html, htmlDefault), Ui());
  };
  TavoThreadTimer_ShowInfo->SetEnabled(true);
}

void ShowFirstRunInfo(bool& notShownYet, const wchar_t* option, const wchar_t* naviLabel, const std::wstring& html,
                      TWebViewUi& ui) {
  if (!notShownYet) return;
  // Cleared before the option is checked, so a switched-off option also counts as shown for this
  // run.
  notShownYet = false;
  if (!WebViewOption(option)) return;
  std::wstring caption;
  // The caption is the text of the main window's navigation label named naviLabel; it stays empty
  // when none matches.
  if (TForm_KV7* main = MainForm())
    for (TLabel* l : main->NaviLabels)
      if (l->Name == naviLabel) caption = l->Caption();
  const bool dontShowAgain =
      ui.ShowInfoWindow(caption, html, Msg(&MESSAGE_TUTORIALS_CHECKBOX, L"Diesen Hinweis nicht mehr anzeigen"));
  // Only a box still checked when the window closes switches the option off.
  if (!dontShowAgain) return;
  // With the Options dialog open, its box is unchecked and the dialog saves; otherwise the saved
  // values are loaded, changed and written.
  if (TForm_Options* o = OptionsDialog()) {
    if (TCheckBox* box = o->Box(option)) box->SetChecked(false);
    o->SAVE_OPTIONS();
  } else {
    TOptionValues v = DefaultOptionValues();
    LoadOptionValues(v);
    v.Set(option, false);
    SaveOptionValues(v);
  }
}

TFirstRunFlags& FirstRunFlags() {
  static TFirstRunFlags flags;
  return flags;
}

// Arms all three explanations; until this runs, every flag is false and none is shown.
void ArmFirstRunInfo() { FirstRunFlags() = TFirstRunFlags{true, true, true}; }

void TForm_WebView::SetUpAccounts() {
  const int accountColumn = kind_.AccountColumn;
  auto& cols = Tree().Header.Columns;
  // In multi-user mode the all-accounts item and the account column appear and one item per
  // account is added; otherwise both are hidden. An account column index outside the header is
  // ignored.
  if (MultiUserMode()) {
    MenuItem_Filter_AllUsers->Visible = true;
    if (accountColumn >= 0 && accountColumn < (int)cols.size()) {
      cols[(size_t)accountColumn].Text = Msg(&MESSAGE_MULTIUSER_USER, L"Benutzer");
      cols[(size_t)accountColumn].Visible = true;
    }
    AddUsersToMenu(UserAccounts(), AdvPopupMenu_Filter, MenuItem_Filter_AllUsers);
  } else {
    MenuItem_Filter_AllUsers->Visible = false;
    if (accountColumn >= 0 && accountColumn < (int)cols.size()) cols[(size_t)accountColumn].Visible = false;
  }
}

// Needs the module's option and at least two accounts; a single account counts as single-user.
bool TForm_WebView::MultiUserMode() const { return WebViewOption(kind_.MultiUserOption) && UserAccounts().size() > 1; }

std::vector<std::wstring> TForm_WebView::Accounts() const {
  if (MultiUserMode()) return UserAccounts();
  // One entry, the empty name, so a pass runs once for the running user.
  return {L""};
}

void TForm_WebView::FormResize() {
  const int w = ClientWidth(), h = ClientHeight();
  Panel_Oben->SetBounds(0, 0, w, kTopH);
  Panel_Unten->SetBounds(0, h - kBottomH, w, kBottomH);
  // The delete button keeps the right edge whatever its (translated) caption's width.
  const int deleteW = std::max(120, (int)MeasureText(TavoButton_Delete->Font, TavoButton_Delete->Caption()).cx + 40);
  TavoButton_Delete->SetBounds(w - 24 - deleteW, 12, deleteW, 33);
  // Clamped at zero when the window is smaller than the two bars.
  TreeControl->SetBounds(4, kTopH + 4, std::max(0, w - 8), std::max(0, h - kTopH - kBottomH - 12));
  // The tree's width follows the control before stretching, so the Stretched columns share the
  // current free width.
  Tree().ClientWidth = TreeControl->ClientWidth();
  StretchColumns(Tree(), kind_.Stretched);
  // Centred across the window and within the list's height; a list lower than 224 pixels puts the
  // panel just below the top bar.
  Panel_NothingFound->SetBounds((w - 520) / 2, kTopH + 4 + std::max(0, (TreeControl->Height() - 224) / 2), 520, 224);
  TreeControl->Invalidate();
}

void TForm_WebView::SetStatus(const std::wstring& text) { Label_Total->SetCaption(text); }

void TForm_WebView::TavoThreadTimer_StarterTimer() {
  if (TavoThreadTimer_Starter) TavoThreadTimer_Starter->SetEnabled(false);
  // Also reached directly from the start page, so the guard is repeated here.
  if (firstReadDone_ || busy_) return;
  MenuItem_RefreshClick();
}

void TForm_WebView::MenuItem_RefreshClick() {
  // Refuses a second read while a read or delete runs.
  if (busy_) return;
  busy_ = true;
  // This copy keeps the flag readable after the form is freed during a pump.
  std::shared_ptr<bool> alive = alive_;
  {
    TBusyPass pass;
    TSwitchLock lock;
    Tree().Clear();
    SetStatus(L"");
    TavoButton_Refresh->SetEnabled(false);
    TavoButton_Delete->SetEnabled(false);
    TavoButton_Filter->SetEnabled(false);  // no choice or text reaches a list that is being filled
    CurvyEdit_Filter->SetEnabled(false);
    SetStatus(Msg(&MESSAGE_TOOLBARS_PLEASE_WAIT_SHORT, L"Bitte warten …"));
    // The pump paints the wait text; the form may be closed meanwhile, and an early return still
    // ends the pass and the lock.
    Application_ProcessMessages();
    if (!*alive) return;
    HandOptions();
    TReadFailures failures;
    // One ReadAccount call per account; each adds its rows to the same tree.
    for (const std::wstring& account : Accounts()) {
      ReadAccount(account);
      if (!*alive) return;
    }
    readFailure_.clear();
    if (!failures.Empty()) {
      // Only the first failure message is kept for the status line.
      readFailure_ = failures.Messages().front();
      Log(L"*** ERROR: " + std::wstring(kind_.FormClass) + L": read failed: " + readFailure_);
    }
    const TVTHeader& h = Tree().Header;
    // Re-sorts by the header's current column and direction, so a chosen sort survives a reread.
    if (h.SortColumn >= 0) Tree().SortTree(h.SortColumn, h.SortDirection);
    TavoButton_Refresh->SetEnabled(true);
    TavoButton_Filter->SetEnabled(true);
    CurvyEdit_Filter->SetEnabled(true);
    // Cleared before UpdateDeleteButton, which enables the button only when not busy and rows
    // exist.
    busy_ = false;
    UpdateDeleteButton();
    Apply_Filter();
  }
  busy_ = false;
  // Runs AfterFirstRead once, after the first read that completes; early returns skip it.
  const bool first = !firstReadDone_;
  firstReadDone_ = true;
  if (first) AfterFirstRead();
}

void TForm_WebView::UpdateDeleteButton() {
  TavoButton_Delete->SetEnabled(!busy_ && Tree().GetFirst() != nullptr);
}

bool TForm_WebView::FieldMatches(const std::wstring& field, const std::wstring& upperText) {
  // A shorter field cannot contain the text, so it is not upper-cased.
  if (field.size() < upperText.size()) return false;
  return str::Upper(field).find(upperText) != std::wstring::npos;
}

uint32_t TForm_WebView::VisibleCount() {
  uint32_t v = 0;
  for (TVirtualNode* n = Tree().GetFirst(); n; n = Tree().GetNext(n))
    if (Tree().IsEffectivelyVisible(n)) ++v;
  return v;
}

void TForm_WebView::Apply_Filter() {
  const std::wstring f = str::Upper(CurvyEdit_Filter->Text());
  // An empty account means no account filter: when all-accounts is checked or hidden in
  // single-user mode.
  std::wstring account =
      MenuItem_Filter_AllUsers->Checked || !MenuItem_Filter_AllUsers->Visible ? L"" : GetSelectedUser(AdvPopupMenu_Filter, kUserGroup);
  Log(L"SelectedUser=" + account);
  // Stays -1, meaning every browser, while the all-browsers item is checked.
  int wanted = -1;
  if (MenuItem_Filter_Browser_Chrome->Checked) wanted = browser_Chrome;
  else if (MenuItem_Filter_Browser_Firefox->Checked) wanted = browser_FireFox;
  else if (MenuItem_Filter_Browser_EdgeChrome->Checked) wanted = browser_EdgeChrome;
  uint32_t counted = 0;
  TVirtualDrawTree& t = Tree();
  t.BeginUpdate();
  for (TVirtualNode* n = t.GetFirst(); n; n = t.GetNext(n)) {
    uint8_t browser = 0;
    const std::wstring* user = nullptr;
    bool visible = true;
    // Rows that RowOf declines stay visible and are not counted.
    if (RowOf(n, browser, user)) {
      if (wanted >= 0) visible = browser == wanted;
      // Counted after the browser filter only, so with 120 Chrome rows of which 8 match the text,
      // the header gives 120 and the parenthesis 8.
      if (visible) ++counted;
      // With an account chosen, a row without an account is hidden.
      if (visible && !account.empty()) visible = user && *user == account;
      if (visible && !f.empty()) visible = RowMatches(n, f);
    }
    t.SetVisible(n, visible);
  }
  t.EndUpdate();
  const uint32_t shown = VisibleCount();
  // Every "%1" in the header text is replaced, in any case.
  std::wstring header = str::ReplaceAllNoCase(Msg(kind_.Header, kind_.HeaderDefault), L"%1", str::UIntToStr(counted));
  if (counted != shown)
    header += L" (" + str::ReplaceAllNoCase(Msg(kind_.Filtered, L"%1 angezeigt"), L"%1", str::UIntToStr(shown)) + L")";
  if (!readFailure_.empty()) header += L" – " + readFailure_;
  SetStatus(header);
  // An empty result shows the nothing-found panel in place of the list.
  ShowNothingFound(shown == 0);
}

void TForm_WebView::ShowNothingFound(bool show) {
  if (show) {
    HTMLabel_NothingFound->SetHTMLText(L"<P align=\"center\">" + Msg(kind_.NothingFound, kind_.NothingFoundDefault) +
                                       L"</P>");
    Panel_NothingFound->SetVisible(true);
    Panel_NothingFound->BringToFront();
    TreeControl->SetVisible(false);
  } else {
    Panel_NothingFound->SetVisible(false);
    TreeControl->SetVisible(true);
  }
}

// Each round runs the pass for every account and collects the browsers that refused. A failure
// shows an error and returns false; nothing refused, or the user declining to close, returns true;
// otherwise each refused browser is ended and, after 500 ms, the round repeats.
bool TForm_WebView::RunDeleteLoop(const std::function<void(TBrowserSet&, const std::wstring&)>& pass) {
  std::shared_ptr<bool> alive = alive_;
  for (;;) {
    TBrowserSet refused;
    TReadFailures failures;
    for (const std::wstring& account : Accounts()) {
      pass(refused, account);
      // A form freed during the pass returns false at once.
      if (!*alive) return false;
    }
    if (!failures.Empty()) {
      // A damaged database is no browser that holds its file: it is reported as what it is, and
      // no browser is asked to close.
      std::wstring text = Msg(&MESSAGE_WEBVIEW_DELETE_FAILED, L"Das Löschen ist fehlgeschlagen:");
      for (const std::wstring& m : failures.Messages()) text += L"<BR>" + m;
      Ui().Show_Error(text);
      return false;
    }
    if (refused.Empty()) return true;
    if (!Ui().AskCloseBrowsers(refused)) return true;
    // Ends the refused browsers in this fixed order.
    for (TBrowser b : {browser_FireFox, browser_Opera, browser_Chrome, browser_Edge, browser_EdgeChrome})
      if (refused.Contains(b)) Ui().TerminateBrowser(b);
    Ui().Wait(500);
  }
}

void TForm_WebView::TavoButton_DeleteClick() {
  // Nothing to delete, or a read or delete is running.
  if (busy_ || !Tree().GetFirst()) return;
  // The view's rule runs before the question, so a refused delete asks nothing.
  if (!MayDelete()) return;
  if (Ui().AskYesOrNo(Msg(kind_.AskDelete, kind_.AskDeleteDefault), 7) != 6) return;
  std::shared_ptr<bool> alive = alive_;
  {
    TBusyPass pass;
    TSwitchLock lock;
    busy_ = true;
    TavoButton_Delete->SetEnabled(false);
    TavoButton_Refresh->SetEnabled(false);
    TavoButton_Filter->SetEnabled(false);
    CurvyEdit_Filter->SetEnabled(false);
    SetStatus(Msg(&MESSAGE_KV20_CLEANER_STATUS_DELETE, L"Wird gelöscht …"));
    // The pump paints the status; the form may be closed meanwhile.
    Application_ProcessMessages();
    if (!*alive) return;
    RunDeleteLoop([this](TBrowserSet& refused, const std::wstring& account) { DeleteAccount(refused, account); });
    if (!*alive) return;
    // Cleared here so that the following MenuItem_RefreshClick passes its busy guard.
    busy_ = false;
  }
  // The reread shows what is left; AfterDelete runs only while the form lives.
  MenuItem_RefreshClick();
  if (*alive) AfterDelete();
}

void TForm_WebView::MenuItem_DeleteChosenClick() {
  if (busy_) return;
  std::vector<TVirtualNode*> chosen = ChosenRows(Tree());
  // Without chosen rows nothing is asked.
  if (chosen.empty()) return;
  std::wstring ask = str::ReplaceAllNoCase(
      Msg(&MESSAGE_WEBVIEW_SURETODELETE_CHOSEN, L"Sollen die %1 ausgewählten Einträge gelöscht werden?"), L"%1",
      str::UIntToStr(chosen.size()));
  if (Ui().AskYesOrNo(ask, 7) != 6) return;
  std::shared_ptr<bool> alive = alive_;
  {
    TBusyPass pass;
    TSwitchLock lock;
    busy_ = true;
    TavoButton_Delete->SetEnabled(false);
    TavoButton_Refresh->SetEnabled(false);
    TavoButton_Filter->SetEnabled(false);
    CurvyEdit_Filter->SetEnabled(false);
    SetStatus(Msg(&MESSAGE_KV20_CLEANER_STATUS_DELETE, L"Wird gelöscht …"));
    // Compares node addresses in a copy of the list; the tree is not cleared before the refresh,
    // so those nodes exist for the whole pass.
    auto isChosen = [chosen](TVirtualNode* n) { return std::find(chosen.begin(), chosen.end(), n) != chosen.end(); };
    RunDeleteLoop([&](TBrowserSet& refused, const std::wstring& account) { DeleteChosen(refused, account, isChosen); });
    if (!*alive) return;
    // Cleared so that the following reread is not refused.
    busy_ = false;
  }
  MenuItem_RefreshClick();
  if (*alive) AfterDelete();
}

void TForm_WebView::OnListMouseUp(TMouseButton b, int x, int y) {
  // Only a right click, and never while a read or delete runs.
  if (b != TMouseButton::mbRight || busy_) return;
  // The delete-chosen item is enabled only while some visible row is selected.
  if (MenuItem_DeleteChosen) MenuItem_DeleteChosen->Enabled = !ChosenRows(Tree()).empty();
  POINT p{x, y};
  // The click came in list coordinates; the menu needs screen coordinates.
  ClientToScreen(TreeControl->Handle(), &p);
  AdvPopupMenu_List->Popup(TreeControl->Handle(), p.x, p.y);
}
