/*
 * Shows every single page visit from the browsers' histories, either as a flat list over one or
 * all browsers or as a tree for one browser, in a form that builds all its controls in code. A
 * refresh hides both trees, starts a worker thread that fills the chosen tree through TWebVisit,
 * and pumps GUI messages until the worker sets done_; it then sorts, expands and filters. A shared
 * alive_ flag lets each pumping loop notice that the form was destroyed meanwhile. Apply_Filter
 * hides rows by browser and by the search text and writes the counts into the header label;
 * deleting clears the history for one or all accounts and refreshes the related views.
 */
#include "browserdata/FormWebVisits.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Options.h"
#include "app/Str.h"
#include "app/UserAccounts.h"
#include "app/shell/BrowserIcons.h"
#include "app/shell/MainForm.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ThreadTimer.h"
#include "app/shell/UserChoice.h"
#include "browserdata/FormWebViews.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/CellPainter.h"
#include "ui/SizeGrip.h"
#include "ui/Skin.h"

namespace {

// Design size of the form and heights of the top and bottom panels; FormResize lays out from the
// live client size using the same panel heights.
constexpr int kW = 852, kH = 600, kTopH = 40, kBottomH = 58;
// One group for all filter items, so checking one radio item unchecks the others and exactly one
// list or tree choice is active.
constexpr int kFilterGroup = 1;

std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// Takes one image of the given size from the stripe skin into a picture.
TPicture StripePicture(int index, int size) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

// Locks the main window's module switch while alive, unless someone else holds it already.
class TSwitchLock {
 public:
  // Locks only when the switch is currently enabled, so a nested lock leaves the unlocking to the
  // outer holder.
  TSwitchLock() {
    TForm_KV7* main = MainForm();
    if (main && main->ModuleSwitchEnabled()) {
      main->EnableDisable_Modulwechsel(false);
      locked_ = true;
    }
  }
  // Re-enables only if this instance disabled it; the main window is looked up again and skipped
  // when null.
  ~TSwitchLock() {
    if (locked_)
      if (TForm_KV7* main = MainForm()) main->EnableDisable_Modulwechsel(true);
  }

 private:
  bool locked_ = false;
};

}  // namespace

TForm_WebVisits::TForm_WebVisits(TComponent* owner) : TForm(owner, L"TForm_WebVisits", L"Form_WebVisits", kW, kH) {
  BorderStyle = TBorderStyle::bsNone;
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Tahoma", 8};
  BuildControls();
  DoCreate();
}

// Clearing the shared flag first tells any refresh or delete loop still pumping messages further
// up the stack that the form is gone; joining then waits for the worker, which uses the reader
// this form owns.
TForm_WebVisits::~TForm_WebVisits() {
  *alive_ = false;
  // The worker touches the reader and the lists only; it never waits for the GUI thread.
  if (worker_.joinable()) worker_.join();
}

// Needs the option and at least two accounts; with one account the combo box stays hidden and
// reads use the empty account name.
bool TForm_WebVisits::MultiUserMode() const {
  return WebViewOption(L"CheckBox_MultiUser_WebVisits") && UserAccounts().size() >= 2;
}

void TForm_WebVisits::BuildControls() {
  Panel_Oben = new TPanel(this, this, L"Panel_Oben", 0, 0, kW, kTopH);
  Panel_Oben->Color = RGB(243, 243, 243);
  Label_Total = new TLabel(this, Panel_Oben, L"Label_Total", 8, 10, 330, 20, L"");
  Label_Total->Font = TFontSpec{L"Tahoma", 10, 0, RGB(30, 40, 55)};
  ProgressBar1 = new TProgressBar(this, Panel_Oben, L"ProgressBar1", 340, 14, 120, 12);
  ProgressBar1->SetVisible(false);
  // Right-hand controls are placed from the 852 design width; FormResize recomputes the same
  // offsets from the actual width.
  ComboBox_MultiUser = new TComboBox(this, Panel_Oben, L"ComboBox_MultiUser", kW - 238 - 96 - 150, 8, 140, 200);
  ComboBox_MultiUser->SetVisible(false);
  TavoButton_Filter = new TTavoButton2(this, Panel_Oben, L"TavoButton_Filter", kW - 238 - 96, 6, 88, 28, L"Filter");
  TavoButton_Filter->Tag = 1;
  TavoButton_Filter->DropDownArrow = true;
  CurvyEdit_Filter = new TEdit(this, Panel_Oben, L"CurvyEdit_Filter", kW - 238, 8, 230, 23);

  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Color = RGB(241, 243, 246);
  Panel_Unten->BorderColor = RGB(220, 224, 230);
  TavoButton_Refresh = new TTavoButton2(this, Panel_Unten, L"TavoButton_Refresh", 16, 12, 120, 33, L"Neu einlesen");
  TavoButton_Refresh->Tag = 1;
  TavoButton_Refresh->SetEnabled(false);
  TavoButton_Delete = new TTavoButton2(this, Panel_Unten, L"TavoButton_Delete", kW - 16 - 200, 12, 200, 33, L"Chronik löschen");
  TavoButton_Delete->Tag = 1;
  TavoButton_Delete->ActionButton = true;
  TavoButton_Delete->AutoWidth = false;
  TavoButton_Delete->SetEnabled(false);

  // Both trees share one rectangle; only the one chosen by ListShown is made visible after a read.
  VirtualDrawTree_WebVisits_List = new TDrawTreeControl(this, this, L"VirtualDrawTree_WebVisits_List", 4, kTopH + 4, kW - 8, 400);
  VirtualDrawTree_WebVisits_Tree = new TDrawTreeControl(this, this, L"VirtualDrawTree_WebVisits_Tree", 4, kTopH + 4, kW - 8, 400);
  TVirtualDrawTree& list = VirtualDrawTree_WebVisits_List->Tree();
  // The time column's width comes from ResultDateColumnWidth, starting from 175.
  for (auto [c, w] : {std::pair{L"Zeit", ResultDateColumnWidth(175)}, {L"Übergang", 130}, {L"Adresse", 300}, {L"Titel", 220}})
    list.Header.AddColumn(c, w);
  // The transition column shows its texts whole in the user's language (up to a sensible width).
  for (const std::wstring* t :
       {&MESSAGE_WEBVISITS_TRANSITION_LINK, &MESSAGE_WEBVISITS_TRANSITION_TYPED, &MESSAGE_WEBVISITS_TRANSITION_BOOKMARK,
        &MESSAGE_WEBVISITS_TRANSITION_EMBED, &MESSAGE_WEBVISITS_TRANSITION_REDIRECT,
        &MESSAGE_WEBVISITS_TRANSITION_DOWNLOAD, &MESSAGE_WEBVISITS_TRANSITION_FRAMEDLINK,
        &MESSAGE_WEBVISITS_TRANSITION_RELOAD, &MESSAGE_WEBVISITS_TRANSITION_STARTPAGE,
        &MESSAGE_WEBVISITS_TRANSITION_GENERATED, &MESSAGE_WEBVISITS_TRANSITION_HOMEPAGE,
        &MESSAGE_WEBVISITS_TRANSITION_FORWARD_BACK, &MESSAGE_WEBVISITS_TRANSITION_FORMSUBMIT,
        &MESSAGE_WEBVISITS_TRANSITION_SUBFRAME, &MESSAGE_WEBVISITS_TRANSITION_KEYWORD})
    list.Header.Columns[1].Width = std::max(list.Header.Columns[1].Width, std::min(200, ResultCellWidthFor(*t)));
  VirtualDrawTree_WebVisits_Tree->Tree().Header.AddColumn(L"Seitenbesuche", 800);
  VirtualDrawTree_WebVisits_Tree->ShowExpandButtons = true;
  for (TDrawTreeControl* t : {VirtualDrawTree_WebVisits_List, VirtualDrawTree_WebVisits_Tree}) {
    t->Tag = 1;
    t->SetTabStop(true);
    t->Tree().Header.Height = 24;
    t->Tree().DefaultNodeHeight = 20;
    t->SetVisible(false);
  }
  // Set after the loop so the tree's two-line height overrides the shared 20.
  VirtualDrawTree_WebVisits_Tree->Tree().DefaultNodeHeight = 36;  // two lines per visit
  Image_Animation = new TImage(this, this, L"Image_Animation", (kW - 192) / 2, (kH - 192 - 30) / 2, 192, 192);
  Image_Animation->SetVisible(false);

  Panel_NothingFound = new TPanel(this, this, L"Panel_NothingFound", (kW - 520) / 2, 160, 520, 224);
  Panel_NothingFound->Color = RGB(255, 255, 255);
  Panel_NothingFound->BorderColor = RGB(200, 200, 200);
  Image_NothingFound = new TImage(this, Panel_NothingFound, L"Image_NothingFound", (520 - 64) / 2, 24, 64, 64);
  HTMLabel_NothingFound = new THTMLabel(this, Panel_NothingFound, L"HTMLabel_NothingFound", 16, 100, 488, 110);
  HTMLabel_NothingFound->Font = TFontSpec{L"Segoe UI", 13};
  Panel_NothingFound->SetVisible(false);

  AdvPopupMenu_Filter = new TAdvPopupMenu(this, L"AdvPopupMenu_Filter");
  // Every filter item is a radio item in one group and re-reads on click, because switching
  // between list and tree or between browsers changes what the worker loads.
  auto item = [this](const wchar_t* name, const wchar_t* caption) {
    TMenuEntry* e = AdvPopupMenu_Filter->Add(name, caption);
    e->Tag = 1;
    e->RadioItem = true;
    e->AutoCheck = true;
    e->GroupIndex = kFilterGroup;
    e->OnClick = [this](TMenuEntry&) { MenuItem_RefreshClick(); };
    return e;
  };
  MenuItem_Filter_Browser_List_All = item(L"MenuItem_Filter_Browser_List_All", L"Liste: alle Browser");
  // The list over all browsers is the starting choice, so the first read fills the flat list.
  MenuItem_Filter_Browser_List_All->Checked = true;
  MenuItem_Filter_Browser_List_Chrome = item(L"MenuItem_Filter_Browser_List_Chrome", L"Liste: Chrome");
  MenuItem_Filter_Browser_List_Firefox = item(L"MenuItem_Filter_Browser_List_Firefox", L"Liste: Firefox");
  MenuItem_Filter_Browser_List_EdgeChrome = item(L"MenuItem_Filter_Browser_List_EdgeChrome", L"Liste: Edge");
  AdvPopupMenu_Filter->AddSeparator();
  MenuItem_Filter_Browser_Tree_Chrome = item(L"MenuItem_Filter_Browser_Tree_Chrome", L"Baum: Chrome");
  MenuItem_Filter_Browser_Tree_Firefox = item(L"MenuItem_Filter_Browser_Tree_Firefox", L"Baum: Firefox");
  MenuItem_Filter_Browser_Tree_EdgeChrome = item(L"MenuItem_Filter_Browser_Tree_EdgeChrome", L"Baum: Edge");

  AdvPopupMenu_List = new TAdvPopupMenu(this, L"AdvPopupMenu_List");
  MenuItem_SearchOnline = AdvPopupMenu_List->Add(L"MenuItem_SearchOnline", L"Online suchen");
  MenuItem_SearchOnline->Tag = 1;
  MenuItem_SearchOnline->OnClick = [this](TMenuEntry&) { MenuItem_SearchOnlineClick(); };
  MenuItem_Refresh = AdvPopupMenu_List->Add(L"MenuItem_Refresh", L"Neu einlesen");
  MenuItem_Refresh->Tag = 1;
  MenuItem_Refresh->OnClick = [this](TMenuEntry&) { MenuItem_RefreshClick(); };

  TavoButton_Filter->OnClick = [this](TComponent*) { AdvPopupMenu_Filter->PopupBelow(*TavoButton_Filter); };
  TavoButton_Refresh->OnClick = [this](TComponent*) { MenuItem_RefreshClick(); };
  TavoButton_Delete->OnClick = [this](TComponent*) { TavoButton_DeleteClick(); };
  CurvyEdit_Filter->OnChange = [this](TComponent*) { Apply_Filter(); };
  ComboBox_MultiUser->OnChange = [this](TComponent*) { MenuItem_RefreshClick(); };
  for (TDrawTreeControl* t : {VirtualDrawTree_WebVisits_List, VirtualDrawTree_WebVisits_Tree})
    t->OnMouseUp = [this, t](TComponent*, TMouseButton b, int x, int y) {
      if (b != TMouseButton::mbRight || Reading()) return;
      POINT p{x, y};
      ClientToScreen(t->Handle(), &p);
      AdvPopupMenu_List->Popup(t->Handle(), p.x, p.y);
    };

  LOAD_TRANSLATION_TO_FORM(*this);
  Label_Total->SetCaption(Msg(MESSAGE_TOOLBARS_PLEASE_WAIT_SHORT, L"Bitte warten …"));
  SkinButtonsOnPanel(*Panel_Unten);
  SkinButtonsOnPanel(*Panel_Oben);
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);
  Image_NothingFound->SetPicture(StripePicture(3, 64));
  CreateBrowserIcons();
  // The reader gets both trees and is created after every control exists, before any refresh can
  // run.
  Visits = std::make_unique<TWebVisit>(&VirtualDrawTree_WebVisits_Tree->Tree(), &VirtualDrawTree_WebVisits_List->Tree());
  // The reader reports from the worker thread: its texts wait for the GUI thread's next round.
  Visits->GUI_ProgressBar = [this](int32_t maximum) { ProgressBar1->Max = std::max(1, maximum); };
  TPicture searchIcon;
  if (searchIcon.LoadFromFile(AppContext().ProgramFolder + L"\\skins\\searchbar_icon.png")) CurvyEdit_Filter->Icon = searchIcon;
  CurvyEdit_Filter->SetWidth(CurvyEdit_Filter->Width() - 1);  // the text field moves right of the icon
  CurvyEdit_Filter->SetWidth(CurvyEdit_Filter->Width() + 1);
  CurvyEdit_Filter->EmptyText = Msg(MESSAGE_SEARCHBOXES_EMPTYTEXT, L"Suchen …");
  if (MultiUserMode()) {
    AddUsersToComboBox(false, UserAccounts(), ComboBox_MultiUser);
    ComboBox_MultiUser->SetVisible(true);
    // The first account is selected only when the box holds more than one entry.
    if (ComboBox_MultiUser->ItemCount() > 1) ComboBox_MultiUser->SetItemIndex(0);
  }
  OnResize = [this] { FormResize(); };
  // The first read starts through a timer rather than inside OnShow, and only once: later
  // showings, a running read or an existing timer do nothing.
  OnShow = [this] {
    if (firstReadDone_ || Reading() || TavoThreadTimer_Starter) return;
    TavoThreadTimer_Starter = new TTavoThreadTimer(this, L"TavoThreadTimer_Starter", 200);
    TavoThreadTimer_Starter->OnTimer = [this](TComponent*) { TavoThreadTimer_StarterTimer(); };
    TavoThreadTimer_Starter->SetEnabled(true);
  };
  FormResize();
}

void TForm_WebVisits::FormResize() {
  // Panels span the width, the filter controls keep their right-edge offsets and the trees fill
  // the space between the panels.
  const int w = ClientWidth(), h = ClientHeight();
  Panel_Oben->SetBounds(0, 0, w, kTopH);
  Panel_Unten->SetBounds(0, h - kBottomH, w, kBottomH);
  CurvyEdit_Filter->SetLeft(w - 238);
  TavoButton_Filter->SetLeft(w - 238 - 96);
  ComboBox_MultiUser->SetLeft(w - 238 - 96 - 150);
  // The delete button is its caption width plus 40, at least 120; a 100-pixel caption gives 140,
  // so longer translations still fit.
  const int deleteW = std::max(120, (int)MeasureText(TavoButton_Delete->Font, TavoButton_Delete->Caption()).cx + 40);
  TavoButton_Delete->SetBounds(w - 24 - deleteW, 12, deleteW, 33);
  Image_Animation->SetBounds((w - 192) / 2, (h - 192 - 30) / 2, 192, 192);
  for (TDrawTreeControl* t : {VirtualDrawTree_WebVisits_List, VirtualDrawTree_WebVisits_Tree}) {
    // max(0, …) keeps sizes non-negative when the form is smaller than both panels together.
    t->SetBounds(4, kTopH + 4, std::max(0, w - 8), std::max(0, h - kTopH - kBottomH - 12));
    t->Tree().ClientWidth = t->ClientWidth();
  }
  // The tree stretches its single column; the list stretches address and title.
  StretchColumnsAll(VirtualDrawTree_WebVisits_Tree->Tree(), {0});
  StretchColumns(VirtualDrawTree_WebVisits_List->Tree(), {2, 3});
  Panel_NothingFound->SetBounds((w - 520) / 2, (h - 224) / 2, 520, 224);
}

// Any checked list item means the flat list; otherwise one of the tree items is checked and the
// tree is used.
bool TForm_WebVisits::ListShown() const {
  return MenuItem_Filter_Browser_List_All->Checked || MenuItem_Filter_Browser_List_Chrome->Checked ||
         MenuItem_Filter_Browser_List_Firefox->Checked || MenuItem_Filter_Browser_List_EdgeChrome->Checked;
}

void TForm_WebVisits::TavoThreadTimer_StarterTimer() {
  // The timer fires once: it disables itself first and skips the read if one already finished or
  // is running.
  if (TavoThreadTimer_Starter) TavoThreadTimer_Starter->SetEnabled(false);
  if (firstReadDone_ || Reading()) return;
  MenuItem_RefreshClick();
}

// Ignored while a read runs. TBusyPass and TSwitchLock cover exactly the block below, so both are
// released before the first-run tutorial is shown.
void TForm_WebVisits::MenuItem_RefreshClick() {
  if (Reading()) return;
  // This local copy of the shared flag outlives the form, so it can still be read after a pumped
  // message destroyed the form.
  std::shared_ptr<bool> alive = alive_;
  // The account is empty when the combo box is hidden or has no entries.
  const std::wstring account =
      ComboBox_MultiUser->Visible() && ComboBox_MultiUser->ItemCount() > 0 ? ComboBox_MultiUser->Text() : L"";
  Log(L"Selected UserName=" + account);
  {
    TBusyPass pass;
    TSwitchLock lock;
    for (TDrawTreeControl* t : {VirtualDrawTree_WebVisits_List, VirtualDrawTree_WebVisits_Tree}) {
      t->SetVisible(false);
      t->Tree().Clear();
    }
    const bool list = ListShown();
    TDrawTreeControl* target = list ? VirtualDrawTree_WebVisits_List : VirtualDrawTree_WebVisits_Tree;
    Panel_NothingFound->SetVisible(false);
    Label_Total->SetCaption(L"");
    filterEnabled_ = false;
    CurvyEdit_Filter->SetEnabled(false);
    TavoButton_Filter->SetEnabled(false);
    TavoButton_Delete->SetEnabled(false);
    ProgressBar1->SetPosition(0);
    ProgressBar1->SetVisible(true);
    const bool comboShown = ComboBox_MultiUser->Visible();
    ComboBox_MultiUser->SetVisible(false);
    if (Image_Animation->LoadFromFile(AppContext().ProgramFolder + L"\\skins\\Search_DC.gif", ReadShowAnimations()))
      Image_Animation->SetVisible(true);
    TavoButton_Refresh->SetEnabled(false);
    Label_Total->SetCaption(Msg(MESSAGE_TOOLBARS_PLEASE_WAIT_SHORT, L"Bitte warten …"));
    // Lets the hidden trees and disabled controls repaint before the read; the form may be closed
    // during this pump, so the flag is checked right after.
    ProcessMessagesOnce();
    if (!*alive) return;

    const DWORD t0 = GetTickCount();
    target->Tree().BeginUpdate();
    target->Tree().Clear();
    TWebVisit* reader = Visits.get();
    // Chrome is the default when no Firefox or Edge item is checked; that covers the Chrome items
    // and the all-browsers item, which uses the all flag instead.
    const bool all = MenuItem_Filter_Browser_List_All->Checked;
    TBrowser browser = browser_Chrome;
    if (MenuItem_Filter_Browser_List_Firefox->Checked || MenuItem_Filter_Browser_Tree_Firefox->Checked)
      browser = browser_FireFox;
    else if (MenuItem_Filter_Browser_List_EdgeChrome->Checked || MenuItem_Filter_Browser_Tree_EdgeChrome->Checked)
      browser = browser_EdgeChrome;
    const bool tree = !list;
    done_ = false;
    // The lambda copies every setting it needs, so the worker never reads menu items; it fills the
    // trees through reader while the GUI thread only pumps messages with BeginUpdate held on the
    // target.
    worker_ = std::thread([this, reader, all, browser, tree, account] {
      if (all) reader->Search_all(false, account);
      else if (browser == browser_Chrome) reader->Search_Chrome(tree, account);
      else if (browser == browser_FireFox) reader->Search_FireFox(tree, account);
      else reader->Search_EdgeChrome(tree, account);
      // Set last, after the reader returns, so the loop below never ends before the tree is
      // filled.
      done_ = true;
    });
    // The GUI keeps painting and answering while the worker reads; the buttons are off.
    for (int round = 1; !done_; ++round) {
      ProcessMessagesOnce();
      if (!*alive) return;  // freed meanwhile: its destructor waited for the worker
      Sleep(25);
      // The bar is updated every tenth round, roughly every 250 ms plus message time, from the
      // reader's atomic position.
      if (round % 10 == 0) ProgressBar1->SetPosition(reader->GUI_CurrentProgressPosition.load());
    }
    // The worker has finished its body by now; joining releases the thread so the next refresh can
    // assign a new one to worker_.
    worker_.join();
    target->Tree().EndUpdate();
    Log(L"WebVisits: Time for reload ms=" + std::to_wstring(GetTickCount() - t0));

    const TVTHeader& h = target->Tree().Header;
    // Keeps the user's sort: when the header has a sort column, the new rows are sorted the same
    // way.
    if (h.SortColumn >= 0) target->Tree().SortTree(h.SortColumn, h.SortDirection);
    target->Tree().FullExpand();
    ComboBox_MultiUser->SetVisible(comboShown);
    target->SetVisible(true);
    Image_Animation->SetVisible(false);
    filterEnabled_ = true;
    CurvyEdit_Filter->SetEnabled(true);
    TavoButton_Filter->SetEnabled(true);
    ProgressBar1->SetVisible(false);
    TavoButton_Refresh->SetEnabled(true);
    // Delete stays off when the read found no rows.
    TavoButton_Delete->SetEnabled(target->Tree().GetFirst() != nullptr);
    // Runs after filterEnabled_ is set again, reapplying the search text and updating the header
    // and the nothing-found panel.
    Apply_Filter();
    FormResize();
  }
  if (!*alive) return;
  // Marked only after a complete read, so the starter timer will not start another one.
  firstReadDone_ = true;
  ShowFirstRunInfo(FirstRunFlags().WebVisits, L"CheckBox_Other_Info_WebVisits", L"Label_BreadNavi_Big3_LM",
                   Msg(MESSAGEHTML_WEBVISITS_TUTORIAL, L"Hier sehen Sie jeden einzelnen Seitenbesuch."), WebViewUi());
}

// Walks every node in the tree, so the cost grows with the number of rows.
uint32_t TForm_WebVisits::VisibleCount(TVirtualDrawTree& t) const {
  uint32_t v = 0;
  for (TVirtualNode* n = t.GetFirst(); n; n = t.GetNext(n))
    if (t.IsEffectivelyVisible(n)) ++v;
  return v;
}

void TForm_WebVisits::Apply_Filter() {
  // While a read runs the trees are being filled, so filtering waits for the refresh to call it.
  if (!filterEnabled_) return;
  TVirtualDrawTree& t = Target();
  const std::wstring f = str::Upper(CurvyEdit_Filter->Text());
  // wanted stays -1 for all browsers; otherwise the checked item's browser decides, with Edge when
  // neither Chrome nor Firefox is checked.
  int wanted = -1;
  if (!MenuItem_Filter_Browser_List_All->Checked) {
    if (MenuItem_Filter_Browser_List_Chrome->Checked || MenuItem_Filter_Browser_Tree_Chrome->Checked) wanted = browser_Chrome;
    else if (MenuItem_Filter_Browser_List_Firefox->Checked || MenuItem_Filter_Browser_Tree_Firefox->Checked) wanted = browser_FireFox;
    else wanted = browser_EdgeChrome;
  }
  // counted holds rows of the wanted browser before the text filter; shown, counted later, holds
  // all visible nodes. Example: 500 Firefox rows with 12 matching the text give "500 Seitenbesuche
  // (12 angezeigt)".
  uint32_t counted = 0;
  t.BeginUpdate();
  for (TVirtualNode* n = t.GetFirst(); n; n = t.GetNext(n)) {
    const TWebVisitRecord* r = t.GetNodeData<TWebVisitRecord>(n);
    bool visible = true;
    // Nodes without a visit record stay visible and are not counted.
    if (r) {
      if (wanted >= 0) visible = r->Browser == wanted;
      if (visible) ++counted;
      if (visible && !f.empty()) {
        auto match = [&](const std::wstring& field) {
          // Fields shorter than the text are skipped before upper-casing, since they cannot
          // contain it.
          return field.size() >= f.size() && str::Upper(field).find(f) != std::wstring::npos;
        };
        visible = match(r->Url) || match(r->Title);
      }
    }
    t.SetVisible(n, visible);
  }
  t.EndUpdate();
  const uint32_t shown = VisibleCount(t);
  std::wstring header;
  // The multi-user header also names the selected account.
  if (ComboBox_MultiUser->Visible())
    header = str::ReplaceAllNoCase(str::ReplaceAllNoCase(Msg(MESSAGE_VISITS_HEADER_MULTIUSER, L"%1 Seitenbesuche von %2"),
                                                         L"%1", str::UIntToStr(counted)),
                                   L"%2", ComboBox_MultiUser->Text());
  else
    header = str::ReplaceAllNoCase(Msg(MESSAGE_VISITS_HEADER, L"%1 Seitenbesuche"), L"%1", str::UIntToStr(counted));
  if (counted != shown)
    header += L" (" + str::ReplaceAllNoCase(Msg(MESSAGE_VISITS_HEADER_FILTERED, L"%1 angezeigt"), L"%1", str::UIntToStr(shown)) + L")";
  Label_Total->SetCaption(header);
  // Zero visible rows swap the tree for the nothing-found panel.
  ShowNothingFound(shown == 0);
}

void TForm_WebVisits::ShowNothingFound(bool show) {
  // Acts on the tree the current filter choice selects, the same one the refresh filled.
  TDrawTreeControl* target = ListShown() ? VirtualDrawTree_WebVisits_List : VirtualDrawTree_WebVisits_Tree;
  if (show) {
    HTMLabel_NothingFound->SetHTMLText(L"<P align=\"center\">" +
                                       Msg(MESSAGEHTML_NOTHINGFOUND_WEBVISITS, L"<B>Keine Web-Sitzungen gefunden.</B>") +
                                       L"</P>");
    Panel_NothingFound->SetVisible(true);
    Panel_NothingFound->BringToFront();
    target->SetVisible(false);
  } else {
    Panel_NothingFound->SetVisible(false);
    target->SetVisible(true);
  }
}

void TForm_WebVisits::TavoButton_DeleteClick() {
  if (Reading()) return;
  TWebViewUi& ui = WebViewUi();
  // Deleting goes on only for the one dialog answer tested here; every other answer returns
  // without any change.
  if (ui.AskYesOrNo(Msg(MESSAGE_WEBSITES_SURETODELETE, L"Soll die Chronik wirklich gelöscht werden?"), 7) != 6) return;
  std::shared_ptr<bool> alive = alive_;
  {
    TBusyPass pass;
    TSwitchLock lock;
    TavoButton_Delete->SetEnabled(false);
    ProcessMessagesOnce();
    if (!*alive) return;
    // In multi-user mode every account's history is deleted; otherwise there is one pass with the
    // empty account name.
    std::vector<std::wstring> accounts = MultiUserMode() ? UserAccounts() : std::vector<std::wstring>{L""};
    // Repeats while browsers refuse: if the user agrees to close them, each refusing browser is
    // ended, the loop waits and tries again; no refusals or a declined request end it.
    for (;;) {
      TBrowserSet refused;
      TReadFailures failures;
      for (const std::wstring& a : accounts) Visits->Delete_all(refused, a);
      if (!failures.Empty()) {
        std::wstring text = Msg(MESSAGE_WEBVIEW_DELETE_FAILED, L"Das Löschen ist fehlgeschlagen:");
        for (const std::wstring& m : failures.Messages()) text += L"<BR>" + m;
        ui.Show_Error(text);
        break;
      }
      if (refused.Empty() || !ui.AskCloseBrowsers(refused)) break;
      for (TBrowser b : {browser_FireFox, browser_Opera, browser_Chrome, browser_Edge, browser_EdgeChrome})
        if (refused.Contains(b)) ui.TerminateBrowser(b);
      ui.Wait(500);
    }
  }
  if (!*alive) return;
  // Reloads this view after deleting, then refreshes the related views that the main window keeps
  // loaded.
  MenuItem_RefreshClick();
  // The other lists of the same histories change with them.
  if (TForm_KV7* main = MainForm())
    for (const wchar_t* cls : {L"TForm_WebSearch", L"TForm_WebDownloads", L"TForm_WebFormData"}) {
      int kept = main->KeepFormLoaded_isKeepFormClass(cls);
      if (kept < 0) continue;
      if (auto* v = dynamic_cast<TForm_WebView*>(main->KeepFormsLoaded[(size_t)kept].Form)) v->MenuItem_RefreshClick();
    }
}

void TForm_WebVisits::MenuItem_SearchOnlineClick() {
  TVirtualDrawTree& t = Target();
  TVirtualNode* n = t.GetFirstSelected();
  const TWebVisitRecord* r = n ? t.GetNodeData<TWebVisitRecord>(n) : nullptr;
  if (!r) return;
  // Unlike the web sites view, the visit's full address is searched, not only its host.
  WebViewUi().OpenUrl(WebSearchQueryUrl(r->Url.str()));
}
