/*
 * Runs the internet-traces module: TCleanerUi answers the engine's questions through the program's
 * options dialog, message boxes and main window, and falls back to stored options when no options
 * dialog exists. TCleanerKV20 paints the group header rows and turns clicks on their expand
 * buttons into expand or collapse. TForm_IC builds the panels, buttons, tree and popup menu, runs
 * search and deletion against a node store of their own, then copies the rows back into its tree
 * and refreshes the status line and buttons. The shared alive_ flag is checked after every call
 * that can pump messages, busy_ blocks input during a run, and the engine's fTree is pointed at
 * the right tree around each run and each count.
 */
#include "cleaner/FormIC.h"

#include <windows.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/shell/BrowsersOpen.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ToolTips.h"
#include "cleaner/CleanerJob.h"
#include "cleaner/FormIC_SafeSites.h"
#include "cleaner/SafeCookies.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Skin.h"
#include "ui/SizeGrip.h"

namespace {

// Designed form size and bar heights; the controls are laid out from these before the real client
// size is known, and FormResize and ArrangeBottomBar fall back to kW and kH while the client width
// or height is still zero.
constexpr int kW = 878, kH = 569;
constexpr int kTopH = 57, kBottomH = 58;
// Group rows get kHeaderRowHeight and every other row gets kRowHeight. The header painter uses the
// large layout (32-pixel picture, 11-point title, second line) only for rows at least 40 high, so
// a 48-high header gets it and a 22-high row does not.
constexpr int kHeaderRowHeight = 48, kRowHeight = 22;

// An empty translated message yields the built-in German fallback, so an untranslated text never
// shows as a blank.
std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// Takes one picture from the stripe skin by index at the given pixel size. The blend value is
// passed through to the skinner; the search icon uses 0.5 and every other call uses the default of
// 1.0.
TPicture Stripe(int index, int size, double blend = 1.0) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, blend));
  return p;
}

// Process-wide rather than per view: once any TForm_IC has started the tutorial, later views in
// the same run skip it until ResetTutorialForTests clears the flag.
bool g_tutorialShown = false;

// A menu item's caption as a component of its own, so that the form's translation and the
// translation dump reach it like any other caption.
class TMenuItemText : public TComponent {
 public:
  // The getter and setter read and write the menu item's caption through the pointer, so the
  // menu's Items vector must not reallocate or shrink while this component lives.
  TMenuItemText(TComponent* owner, const std::wstring& name, std::wstring* caption)
      : TComponent(owner, L"TMenuItem", name) {
    Tag = 1;
    Publish(L"Caption", [caption] { return *caption; }, [caption](const std::wstring& v) { *caption = v; });
  }
};

}  // namespace

// ---- the program's answers ---------------------------------------------------------------------------
TCleanerOptions TCleanerUi::Options() {
  // With no options dialog, the options come from storage. With a dialog, each field is
  // overwritten only when the dialog has a box of that name, so a missing box leaves the
  // TCleanerOptions default in place rather than a stored value.
  TCleanerOptions o;
  TForm_Options* d = OptionsDialog();
  if (!d) {
    LoadCleanerOptions(o);
    return o;
  }
  // An empty option name means the browser does not offer that option; such names, and names the
  // dialog has no box for, leave the field untouched.
  auto take = [d](const std::wstring& name, bool& field) {
    if (!name.empty() && d->Box(name)) field = d->IsChecked(name);
  };
  // Walks the browser types as integers from bt_ie through bt_EdgeChrome inclusive, so it relies
  // on those enum values being contiguous.
  for (int i = bt_ie; i <= bt_EdgeChrome; ++i) {
    const TBrowserType b = (TBrowserType)i;
    TCleanerBrowserOptions& bo = o[b];
    take(CleanerOptionName(b, bo_Any), bo.Search);
    take(CleanerOptionName(b, bo_Cache), bo.Cache);
    take(CleanerOptionName(b, bo_Cookie), bo.Cookies);
    take(CleanerOptionName(b, bo_History), bo.History);
    take(CleanerOptionName(b, bo_IE_TypedURLs), bo.TypedURLs);
    take(CleanerOptionName(b, bo_DownloadHistory), bo.DownloadHistory);
    take(CleanerOptionName(b, bo_FormData), bo.FormData);
    take(CleanerOptionName(b, bo_Passwords), bo.Passwords);
    take(CleanerOptionName(b, bo_Session), bo.Session);
    take(CleanerOptionName(b, bo_Other), bo.Other);
    take(CleanerMultiUserOptionName(b), bo.MultiUser);
  }
  take(L"CheckBox_KeepCookies_KV20", o.KeepCookies);
  take(L"CheckBox_KeepCookies_WebsiteData_V2", o.KeepCookiesWebsiteData);
  // The safe-cookie list is taken as the dialog currently holds it, not reread from the list file.
  o.SafeCookies = d->CookieItems;
  return o;
}

// Uses the same source rule as Options: an open options dialog's list wins, otherwise the list is
// read from the stored file.
std::vector<std::wstring> TCleanerUi::StoredSafeList() {
  if (TForm_Options* d = OptionsDialog()) return d->CookieItems;
  std::vector<std::wstring> list;
  safecookies::LoadStoredList(list);
  return list;
}

// Without a dialog, the list goes straight to the file and a failed write is only logged. With a
// dialog, the list is saved through the dialog, so the dialog and the file hold the same list
// afterwards.
void TCleanerUi::StoreSafeList(const std::vector<std::wstring>& list) {
  TForm_Options* d = OptionsDialog();
  if (!d) {
    if (!safecookies::SaveStoredList(list)) Log(L"** IC: could not write " + safecookies::DefaultListFile());
    return;
  }
  d->CookieItems = list;
  d->SAVE_OPTIONS();
  d->LOAD_OPTIONS();  // the dialog's list shows the stored file again, sorted
}

int TCleanerUi::AskYesOrNo(const std::wstring& text, int defaultAnswer) { return ::AskYesOrNo(text, defaultAnswer); }

TBrowserSet TCleanerUi::BrowsersToWarn(TInternetCleaner2& ic, const TCleanerOptions& options, bool forSearch) {
  return BrowsersToWarnAbout(ic, options, forSearch);
}

bool TCleanerUi::WarnRunningBrowsers(const TBrowserSet& browsers) {
  // The dialog has no owner and lives only for this call. The header text is set before
  // ShowBrowsers fills the rows, and the result is what Warn_Running_Browsers uses to decide
  // whether TerminateBrowsers follows.
  TForm_BrowsersOpen f(nullptr);
  f.HTMLabel_Top->SetHTMLText(Or(MESSAGEHTML_LM_BROWSERWARN_TOP_SEARCH,
                                 L"Die folgenden Browser sind noch geöffnet. Sie sollten <B>beendet</B> werden:"));
  f.ShowBrowsers(browsers.Bits);
  return f.Run();
}

void TCleanerUi::TerminateBrowsers(const TBrowserSet& browsers) { TerminateWarnedBrowsers(browsers); }

// Reads the open options dialog's box when there is one. Otherwise it loads the stored values over
// the defaults, so a value that was never stored reads as its default.
bool TCleanerUi::TutorialSwitchOn() {
  if (TForm_Options* d = OptionsDialog(); d && d->Box(L"CheckBox_Other_Info_IC"))
    return d->IsChecked(L"CheckBox_Other_Info_IC");
  TOptionValues v = DefaultOptionValues();
  LoadOptionValues(v);
  return v.Get(L"CheckBox_Other_Info_IC");
}

// The caller treats a true result as "keep the tutorial off" and only then calls
// SwitchTutorialOff.
bool TCleanerUi::ShowTutorial(const std::wstring& caption, const std::wstring& html) {
  return ShowBrowsersOpenInfo(caption, html, Or(MESSAGE_TUTORIALS_CHECKBOX, L"Diesen Hinweis nicht mehr anzeigen"));
}

// Through the dialog, the box is unticked and all options are saved. Without a dialog, only this
// one value is written as 0 under the options registry key, using the same name as the dialog's
// box.
void TCleanerUi::SwitchTutorialOff() {
  if (TForm_Options* d = OptionsDialog(); d && d->Box(L"CheckBox_Other_Info_IC")) {
    d->Box(L"CheckBox_Other_Info_IC")->SetChecked(false);
    d->SAVE_OPTIONS();
    return;
  }
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_Other_Info_IC", 0);
}

// An unconfirmed dialog returns false and leaves the list as it was. The list is replaced only
// when the dialog reports OK.
bool TCleanerUi::RunSafeSitesDialog(std::vector<std::wstring>& list) {
  TForm_IC_SafeSites f(nullptr);
  f.SetSafeList(list);
  f.Run();
  if (!f.OK) return false;
  list = f.SafeList();
  return true;
}

// Opens the file with the shell's "open" verb, parented to the main window when there is one.
// ShellExecuteW's result is not checked.
void TCleanerUi::OpenFile(const std::wstring& file) {
  ShellExecuteW(MainForm() ? MainForm()->Handle() : nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TCleanerUi::OpenOptions() {
  if (TForm_KV7* m = MainForm()) m->OpenOptionsDialog();
}

void TCleanerUi::ShowMainmenu() {
  if (TForm_KV7* m = MainForm()) m->ShowMainmenu();
}

// The main form takes an "enabled" flag, so locked == true turns module switching off.
void TCleanerUi::LockModuleSwitch(bool locked) {
  if (TForm_KV7* m = MainForm()) m->EnableDisable_Modulwechsel(!locked);
}

bool TCleanerUi::ShowAnimations() { return ReadShowAnimations(); }

void TCleanerUi::ProcessMessages() { ProcessMessagesOnce(); }

// ---- the header painter ------------------------------------------------------------------------------
TCleanerKV20::TCleanerKV20(TDrawTreeControl* tree) : fTree(tree) {
  tree->ShowExpandButtons = false;  // the headers draw their own
}

void TCleanerKV20::CleanerTree_PaintHeader(HDC canvas, TVirtualNode* node, const RECT& itemRect, int stripeIndex,
                                          const std::wstring& headerText1, const std::wstring& headerText2,
                                          const std::wstring& unitText, int checkedCount, int64_t checkedMB,
                                          int totalCount) {
  // The expand and collapse pictures are loaded on the first paint and tried only once. A file
  // that fails to load leaves its picture empty, and the plain-arrow branch below draws instead.
  if (!loaded_) {
    loaded_ = true;
    const std::wstring skins = AppContext().ProgramFolder + L"\\skins\\";
    expand_.LoadFromFile(skins + L"button_expand_normal.png");
    collapse_.LoadFromFile(skins + L"button_collapse_normal.png");
  }
  TVirtualDrawTree& tree = fTree->Tree();
  const RECT r = itemRect;
  const int h = r.bottom - r.top;
  const bool selected = node->Selected;
  // The background goes by precedence: white by default, grey when expanded, and the tree's
  // focused-selection colour over both when selected.
  COLORREF bg = RGB(255, 255, 255);
  if (node->Expanded) bg = 0xE0E0E0;
  if (selected) bg = fTree->FocusedSelectionColor;
  FillSolid(canvas, r, bg);
  const int level = tree.GetNodeLevel(node);
  // Only nested headers are moved right by the tree's indent; top-level headers start at the row's
  // left edge.
  const int left = r.left + (level > 0 ? fTree->Indent : 0);
  // The check box where the tree's hit test expects it.
  if (node->CheckType != TCheckType::ctNone) {
    // The same geometry the tree uses for hit testing goes to CalcRowParts, so a click on the
    // painted box lands on the tree's own check box.
    TRowGeometry g;
    g.Cell = r;
    g.Level = level;
    g.Indent = fTree->Indent;
    g.CheckBox = true;
    g.IconSize = tree.RowIconSize;
    RECT cb = CalcRowParts(g).CheckBox;
    UINT st = DFCS_BUTTONCHECK;
    if (node->CheckState == TCheckState::csCheckedNormal) st |= DFCS_CHECKED;
    // The mixed state replaces the flags instead of adding to them, giving a checked three-state
    // box.
    if (node->CheckState == TCheckState::csMixedNormal) st = DFCS_BUTTON3STATE | DFCS_CHECKED;
    DrawFrameControl(canvas, &cb, DFC_BUTTON, st | DFCS_FLAT);
  }
  // The kind's or browser's picture: 32 pixels where the row has room, smaller otherwise.
  const int imageSize = h >= 40 ? 32 : 16;
  TPicture pic = Stripe(stripeIndex, imageSize);
  // The offset leaves room for the check box: 38 pixels in a tall row, 26 in a short one. For a
  // 48-high top-level header the picture starts at left+38 and the text at left+38+32+4 = left+74.
  const int imageX = left + (h >= 40 ? 38 : 26);
  pic.Draw(canvas, imageX, r.top + (h - imageSize) / 2);
  const int textX = imageX + imageSize + (h >= 40 ? 4 : 6);
  // Title with the counts, and the description below it when the row has room for two lines.
  std::wstring title = headerText1;
  // With unit "Objekte" and 3 of 10 rows checked, the title becomes "Title (3/10 Objekte)". With
  // all 10 checked it becomes "Title (10 Objekte)". A totalCount of 0 leaves the bare title.
  if (totalCount > 0) {
    title = headerText1 + (checkedCount == totalCount
                               ? L" (" + str::IntToStr((int64_t)totalCount) + L" " + unitText + L")"
                               : L" (" + str::IntToStr((int64_t)checkedCount) + L"/" +
                                     str::IntToStr((int64_t)totalCount) + L" " + unitText + L")");
  }
  // Two lines need both a description and a row at least 40 high. The title then sits in pixels 3
  // to 24 from the row's top and the description from 25 down; otherwise the title is centred over
  // the whole row.
  const bool twoLines = !headerText2.empty() && h >= 40;
  SetBkMode(canvas, TRANSPARENT);
  HGDIOBJ old = SelectObject(canvas, GetUiFont(TFontSpec{L"Segoe UI", h >= 40 ? 11 : 9}));
  SetTextColor(canvas, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  // sizeRoom keeps 150 pixels free for the size text, and the further 38 pixels keep clear of the
  // expand button, so a long title ends in an ellipsis before reaching either.
  const int sizeRoom = 150;
  RECT t{textX, twoLines ? r.top + 3 : r.top, r.right - 38 - sizeRoom, twoLines ? r.top + 24 : r.bottom};
  DrawTextW(canvas, title.c_str(), -1, &t,
            DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | (twoLines ? DT_TOP : DT_VCENTER));
  if (twoLines) {
    SelectObject(canvas, GetUiFont(TFontSpec{L"Segoe UI", 10}));
    SetTextColor(canvas, selected ? RGB(255, 255, 255) : RGB(0x40, 0x40, 0x40));
    RECT t2{textX, r.top + 25, r.right - 38 - sizeRoom, r.bottom};
    DrawTextW(canvas, headerText2.c_str(), -1, &t2, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_TOP);
  }
  // The checked size is drawn only when at least one row is checked, right-aligned in the
  // 150-pixel strip that ends 48 pixels before the row's right edge.
  if (totalCount > 0 && checkedCount > 0) {
    SelectObject(canvas, GetUiFont(TFontSpec{L"Segoe UI", h >= 40 ? 11 : 9}));
    SetTextColor(canvas, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const std::wstring size = FormatByteSize(checkedMB);
    RECT s{r.right - 48 - sizeRoom, r.top, r.right - 48, r.bottom};
    DrawTextW(canvas, size.c_str(), -1, &s, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // Puts back the font the canvas had on entry, undoing every font change made above.
  SelectObject(canvas, old);
  // The expand button, fitted into the row.
  const TPicture& button = node->Expanded ? collapse_ : expand_;
  // The button is at most 30 high and never taller than the row minus 2; its width is the height
  // plus 2, capped at 32. A 48-high row gets 30×32, a 22-high row gets 20×22.
  const int bh = std::min(30, h - 2), bw = std::min(32, bh + 2);
  const int bx = r.right - 42;
  if (!button.Empty()) {
    button.Draw(canvas, bx, r.top + (h - bh) / 2, bw, bh);
  } else {
    // No skin picture: a plain arrow.
    const int cx = bx + bw / 2, cy = r.top + h / 2;
    POINT tri[3];
    // An expanded header's arrow points up (apex at cy-3); a collapsed one points down (apex at
    // cy+3).
    if (node->Expanded) {
      tri[0] = {cx - 5, cy + 3}, tri[1] = {cx + 5, cy + 3}, tri[2] = {cx, cy - 3};
    } else {
      tri[0] = {cx - 5, cy - 3}, tri[1] = {cx + 5, cy - 3}, tri[2] = {cx, cy + 3};
    }
    HGDIOBJ ob = SelectObject(canvas, SolidBrush(RGB(90, 90, 90)));
    HGDIOBJ op = SelectObject(canvas, GetStockObject(NULL_PEN));
    Polygon(canvas, tri, 3);
    SelectObject(canvas, op);
    SelectObject(canvas, ob);
  }
  // Every header row spans the same width, so every button sits at the same x; the stored values
  // serve the hit tests for any header, and only their x range is used there.
  fLastHeaderButton_X = bx;
  fLastHeaderButton_Y = r.top;
  fLastHeaderButton_Width = 32;
  fLastHeaderButton_height = 30;
  // A separator under a closed header that has a next sibling.
  if (!node->Expanded && !selected && node->NextSibling) {
    // A one-pixel line at the row's bottom, inset 32 pixels on each side.
    RECT line{r.left + 32, r.bottom - 1, r.right - 32, r.bottom};
    FillSolid(canvas, line, 0xF0F0F0);
  }
}

// Shows the hand cursor for any row whose x falls inside the last painted button's range. Before
// the control has a handle there is nothing to update.
void TCleanerKV20::CleanerTree_OnMouseMove(int x, int y) {
  if (!fTree->Handle()) return;
  const int row = fTree->RowAtY(y);
  const bool overButton = row >= 0 && fLastHeaderButton_Width > 0 && x >= fLastHeaderButton_X &&
                          x <= fLastHeaderButton_X + fLastHeaderButton_Width;
  fTree->Cursor = overButton ? IDC_HAND : IDC_ARROW;
}

bool TCleanerKV20::CleanerTree_OnMouseUp(TMouseButton button, int x, int y) {
  // Right clicks are left to the popup menu and report false.
  if (button == TMouseButton::mbRight) return false;
  TVirtualNode* n = fTree->NodeAtRow(fTree->RowAtY(y));
  // Only rows with children can toggle. The x must fall inside the stored button range and beyond
  // 100 pixels, and a stored x below 1 means no header has been painted yet. The true result tells
  // the caller to refresh the status.
  if (!n || !n->FirstChild) return false;
  if (fLastHeaderButton_X < 1 || x <= 100 || x < fLastHeaderButton_X ||
      x > fLastHeaderButton_X + fLastHeaderButton_Width)
    return false;
  fTree->Tree().SetExpanded(n, !n->Expanded);
  fTree->Invalidate();
  return true;
}

void TCleanerKV20::CleanerTree_Remove_empty_Headers(int level) { Remove_Empty_Headers(fTree->Tree(), level); }

// Looks at every node of the given level that has children and collapses it when none of its
// children is visible; leaves and nodes on other levels are skipped.
void TCleanerKV20::CleanerTree_Collapse_if_all_Childs_invisible(int level) {
  TVirtualDrawTree& t = fTree->Tree();
  t.ForEach([&](TVirtualNode* n) {
    if (t.GetNodeLevel(n) != level || !n->FirstChild) return;
    bool any = false;
    for (TVirtualNode* c = n->FirstChild; c; c = c->NextSibling) any |= c->Visible;
    if (!any) n->Expanded = false;
  });
  t.Invalidate();
}

// Uses the same test as above, but hides the header instead of collapsing it.
void TCleanerKV20::CleanerTree_MakeInvisible_if_all_Childs_invisible(int level) {
  TVirtualDrawTree& t = fTree->Tree();
  t.ForEach([&](TVirtualNode* n) {
    if (t.GetNodeLevel(n) != level || !n->FirstChild) return;
    bool any = false;
    for (TVirtualNode* c = n->FirstChild; c; c = c->NextSibling) any |= c->Visible;
    if (!any) t.SetVisible(n, false);
  });
}

// Collapses a header of the given level when none of its children is expanded; a child that is a
// leaf counts as not expanded.
void TCleanerKV20::CleanerTree_Collapse_if_all_Childs_are_collapsed(int level) {
  TVirtualDrawTree& t = fTree->Tree();
  t.ForEach([&](TVirtualNode* n) {
    if (t.GetNodeLevel(n) != level || !n->FirstChild) return;
    bool any = false;
    for (TVirtualNode* c = n->FirstChild; c; c = c->NextSibling) any |= c->Expanded;
    if (!any) n->Expanded = false;
  });
  t.Invalidate();
}

// ---- the view ----------------------------------------------------------------------------------------
bool TForm_IC::TutorialShownThisRun() { return g_tutorialShown; }
// Lets tests show the tutorial again in the same process.
void TForm_IC::ResetTutorialForTests() { g_tutorialShown = false; }

TForm_IC::TForm_IC(TComponent* owner, const TCleanerShellFolders* folders, TCleanerUi* ui)
    : TForm(owner, L"TForm_IC", L"Form_IC", kW, kH) {
  // Without a caller-supplied ui, the view owns a default TCleanerUi; a supplied ui must outlive
  // the view, since ui_ is used up to its end.
  if (!ui) {
    ownUi_ = std::make_unique<TCleanerUi>();
    ui = ownUi_.get();
  }
  ui_ = ui;
  BorderStyle = TBorderStyle::bsNone;
  Color = RGB(255, 255, 255);
  SetCaption(L"Internet-Spuren");
  // The controls and menu are built before LOAD_TRANSLATION_TO_FORM, so the translation reaches
  // their captions, including the menu items through TMenuItemText. The caption is then set again
  // from the translated module name.
  BuildControls();
  BuildMenu();
  // Creation handler.
  SEARCH_COMPLETE = false;
  AutoStartSearch = true;
  HTMLabel_Marked->SetHTMLText(L"");
  HTMLabel_Marked->SetVisible(false);
  // Creating the painter also turns off the tree's own expand buttons, because the header rows
  // draw their own.
  CleanerKV20 = std::make_unique<TCleanerKV20>(VirtualDrawTree_IC);
  LOAD_TRANSLATION_TO_FORM(*this);
  SetCaption(Or(MESSAGE_MODULNAME_IC, L"Internet-Spuren"));
  SkinButtonsOnPanel(*Panel_Unten);
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);
  // The search icon is drawn at half blend and shared with the filter box as its icon.
  Image_Search->SetPicture(Stripe(15, 16, 0.5));
  CurvyEdit_Filter->Icon = Image_Search->Picture;
  if (HWND h = CurvyEdit_Filter->Handle())  // the text field moves right of the icon
    SendMessageW(h, WM_SIZE, 0, MAKELPARAM(CurvyEdit_Filter->Width(), CurvyEdit_Filter->Height()));
  CurvyEdit_Filter->EmptyText = Or(MESSAGE_SEARCHBOXES_EMPTYTEXT, L"Suchen …");
  // The engine starts out pointed at this view's tree, with or without the given shell folders;
  // the tree is then bound to it.
  ic_ = folders ? std::make_shared<TInternetCleaner2>(&Tree(), *folders) : std::make_shared<TInternetCleaner2>(&Tree());
  BindCleanerTree(Tree(), *ic_);
  // Drawing goes to PaintRow and check events go to Checking and Checked. OnChecking always
  // returns true, so no check change is refused.
  Tree().OnDrawNode = [this](TVirtualDrawTree& t, const TVTPaintInfo& info) { PaintRow(t, info); };
  Tree().OnChecking = [this](TVirtualDrawTree&, TVirtualNode* n, TCheckState s) {
    Checking(n, s);
    return true;
  };
  Tree().OnChecked = [this](TVirtualDrawTree&, TVirtualNode* n) { Checked(n); };
  // The first status is computed with zero offsets before any search has run.
  Refresh_Status_IC(0, 0);
  // The engine's browser icons: positions 0 to 7.
  for (int index : {58, 111, 112, 113, 115, 114, 220, 250})
    StripeSkinner().AddOneToImageList(ic_->ImageList_FixedIcons, index, false, 1.0);
  // Gives the safe-cookies button its HTML tooltip next to its caption.
  ToolTipManager().AddToList(TavoButton_Options_SafeWebSites, TavoButton_Options_SafeWebSites->Caption(),
                             MESSAGEHTML_TOOLTIPS_IC_SAFECOOKIES);
  // Lays out the bottom buttons once at the designed size; FormResize does this again for the real
  // size.
  ArrangeBottomBar();
  OnShow = [this] { FormShow(); };
  OnResize = [this] { FormResize(); };
  // While busy, every key is passed on unhandled. The Apps key or Shift+F10 opens the More
  // Functions menu. Other keys act only when the tree has focus and its focused node has children:
  // Right or + opens, Left or - closes, Enter toggles, followed by a status refresh.
  OnKeyDown = [this](WORD key, bool) {
    TVirtualDrawTree& t = Tree();
    if (busy_) return false;
    if (key == VK_APPS || (key == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
      TavoButton_MoreFunctionsClick();
      return true;
    }
    if (GetFocus() != VirtualDrawTree_IC->Handle() || !t.FocusedNode || !t.FocusedNode->FirstChild) return false;
    if (key == VK_RIGHT || key == VK_LEFT || key == VK_ADD || key == VK_SUBTRACT || key == VK_RETURN) {
      const bool open = key == VK_RETURN ? !t.FocusedNode->Expanded : key == VK_RIGHT || key == VK_ADD;
      t.SetExpanded(t.FocusedNode, open);
      Refresh_Status_IC();
      VirtualDrawTree_IC->Invalidate();
      return true;
    }
    return false;
  };
  // Sizes the columns and centres the animation once before the first show. DoCreate comes last,
  // after every handler is in place.
  FormResize();
  DoCreate();
}

TForm_IC::~TForm_IC() {
  *alive_ = false;
  // A worker that still runs keeps the engine (and its own node store) alive and pointed at
  // that store; otherwise the engine lets go of this view's tree, which goes with the view.
  if (ic_ && ic_->fTree == &Tree()) ic_->fTree = nullptr;
}

void TForm_IC::BuildControls() {
  // These positions are the designed ones; Align and Anchors take over once the form is resized.
  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Align = TAlign::alBottom;
  Panel_Unten->Color = RGB(241, 243, 246);
  Panel_Oben = new TPanel(this, this, L"Panel_Oben", 0, 0, kW, kTopH);
  Panel_Oben->Align = TAlign::alTop;
  Panel_Oben->Color = RGB(241, 243, 246);
  // The status fills the bar up to the search box (the progress bar shows only while it is empty).
  HTMLabel_Marked = new THTMLabel(this, Panel_Oben, L"HTMLabel_Marked", 16, 4, kW - 16 - 184 - 12 - 16, kTopH - 8);
  HTMLabel_Marked->VCenter = true;
  HTMLabel_Marked->Transparent = true;
  HTMLabel_Marked->Font = TFontSpec{L"Segoe UI", 0, 19, RGB(0x40, 0x40, 0x40)};
  HTMLabel_Marked->Anchors = akLeft | akTop | akRight;
  ProgressBar_IC = new TProgressBar(this, Panel_Oben, L"ProgressBar_IC", kW - 16 - 184 - 12 - 180, 20, 180, 18);
  ProgressBar_IC->Anchors = akRight | akTop;
  ProgressBar_IC->SetVisible(false);
  CurvyEdit_Filter = new TEdit(this, Panel_Oben, L"CurvyEdit_Filter", kW - 16 - 184, 15, 184, 26);
  CurvyEdit_Filter->Anchors = akRight | akTop;
  CurvyEdit_Filter->SetTabStop(true);
  // Each text change reruns the filter through CurvyEdit_FilterKeyUp, which does nothing while
  // busy.
  CurvyEdit_Filter->OnChange = [this](TComponent*) { CurvyEdit_FilterKeyUp(); };
  Image_Search = new TImage(this, Panel_Oben, L"Image_Search", 0, 0, 16, 16);
  Image_Search->SetVisible(false);

  // All bottom buttons share y 12 and height 33; ArrangeBottomBar sets their x and width later,
  // which is why AutoWidth is off.
  auto button = [this](const wchar_t* name, const wchar_t* caption, int width) {
    auto* b = new TTavoButton2(this, Panel_Unten, name, 0, 12, width, 33, caption);
    b->Tag = 1;
    b->AutoWidth = false;
    return b;
  };
  // The main-menu button stays hidden and is not among the buttons ArrangeBottomBar places.
  TavoButton_MainMenu = button(L"TavoButton_MainMenu", L"", 40);
  TavoButton_MainMenu->Tag = 0;
  TavoButton_MainMenu->SetVisible(false);
  TavoButton_Options = button(L"TavoButton_Options", L"Optionen", 100);
  TavoButton_Options_SafeWebSites = button(L"TavoButton_Options_SafeWebSites", L"Sichere Cookies verwalten", 190);
  TavoButton_MoreFunctions = button(L"TavoButton_MoreFunctions", L"Weitere Funktionen", 170);
  TavoButton_MoreFunctions->DropDownArrow = true;
  TavoButton_Stop = button(L"TavoButton_Stop", L"Abbrechen", 110);
  TavoButton_Search = button(L"TavoButton_Search", L"Erneut suchen", 130);
  TavoButton_Delete = button(L"TavoButton_Delete", L"Jetzt löschen", 140);
  TavoButton_Delete->ActionButton = true;
  // Stop, Search and Delete start disabled; the auto-start timer enables Search just before
  // clicking it.
  for (TTavoButton2* b : {TavoButton_Stop, TavoButton_Search, TavoButton_Delete}) b->SetEnabled(false);
  TavoButton_MainMenu->OnClick = [this](TComponent*) { AdvGlowButton_MainmenuClick(); };
  TavoButton_Options->OnClick = [this](TComponent*) { AdvGlowButton_OptionsClick(); };
  TavoButton_Options_SafeWebSites->OnClick = [this](TComponent*) { TavoButton_Options_SafeWebSitesClick(); };
  TavoButton_MoreFunctions->OnClick = [this](TComponent*) { TavoButton_MoreFunctionsClick(); };
  TavoButton_Stop->OnClick = [this](TComponent*) { AdvToolBarButton_IC_StopClick(); };
  TavoButton_Search->OnClick = [this](TComponent*) { AdvToolBarButton_IC_SearchClick(); };
  TavoButton_Delete->OnClick = [this](TComponent*) { AdvToolBarButton_IC_DeleteClick(); };

  VirtualDrawTree_IC =
      new TDrawTreeControl(this, this, L"VirtualDrawTree_IC", 0, kTopH, kW, kH - kTopH - kBottomH);
  VirtualDrawTree_IC->Align = TAlign::alClient;
  VirtualDrawTree_IC->Tag = 1;
  VirtualDrawTree_IC->GridLines = false;
  VirtualDrawTree_IC->Indent = 16;
  TVirtualDrawTree& t = VirtualDrawTree_IC->Tree();
  t.Header.AddColumn(L"Eintrag", 200);
  t.Header.AddColumn(L"URL / Dateipfad", 296);
  t.Header.AddColumn(L"Bytes", 88);
  t.Header.Columns[2].Alignment = 1;
  t.Header.Height = 20;
  t.DefaultNodeHeight = kRowHeight;
  // Rows with group data are 48 high; every other row, including a node without data, is 22 high.
  VirtualDrawTree_IC->NodeHeight = [this](TVirtualNode* n) {
    TCleanerNode* d = Tree().GetNodeData<TCleanerNode>(n);
    return d && d->IsGroup ? kHeaderRowHeight : kRowHeight;
  };
  // Ignored while busy. A right click refreshes the menu items' enabled states and opens the popup
  // at the click point in screen coordinates. Other buttons go to the header-button hit test, and
  // a toggle there refreshes the status.
  VirtualDrawTree_IC->OnMouseUp = [this](TComponent*, TMouseButton b, int x, int y) {
    if (busy_) return;
    if (b == TMouseButton::mbRight) {
      POINT p{x, y};
      ClientToScreen(VirtualDrawTree_IC->Handle(), &p);
      AdvPopupMenu_ICPopup();
      AdvPopupMenu_IC->Popup(hwnd_, p.x, p.y);
      return;
    }
    if (CleanerKV20->CleanerTree_OnMouseUp(b, x, y)) Refresh_Status_IC();
  };
  VirtualDrawTree_IC->OnMouseMoveAt = [this](int x, int y) { CleanerKV20->CleanerTree_OnMouseMove(x, y); };
  // A double click toggles any node with children, unless a run is in progress.
  t.OnDblClick = [this](TVirtualDrawTree& tree, TVirtualNode* n) {
    if (busy_ || !n->FirstChild) return;
    tree.SetExpanded(n, !n->Expanded);
    Refresh_Status_IC();
  };

  // The animation picture and text are centred at the designed size; FormResize centres them again
  // for the real size.
  Image_Animation = new TImage(this, this, L"Image_Animation", (kW - 192) / 2, 100, 192, 192);
  Image_Animation->Center = true;
  Image_Animation->SetVisible(false);
  Label_Animation = new THTMLabel(this, this, L"Label_Animation", (kW - 400) / 2, 300, 400, 60);
  Label_Animation->Font = TFontSpec{L"Segoe UI", 0, 19, RGB(0x40, 0x40, 0x40)};
  Label_Animation->SetVisible(false);
}

void TForm_IC::BuildMenu() {
  AdvPopupMenu_IC = new TPopupMenu(this, L"AdvPopupMenu_IC");
  // menuNames_ runs parallel to the menu's Items by index, and MenuItem finds an entry by its
  // name; "-" marks a separator without a handler.
  struct Item {
    const wchar_t* name;
    const wchar_t* caption;
    int picture;  // position in the menu's image list, -1 none
    void (TForm_IC::*handler)();
  };
  const Item items[] = {
      {L"MenuItem_IC_MarkSelected", L"Ausgewählte Objekte zum Löschen markieren", 8,
       &TForm_IC::MenuItem_IC_MarkSelectedClick},
      {L"MenuItem_IC_UnmarkSelected", L"Ausgewählte Objekte nicht zum Löschen markieren", 9,
       &TForm_IC::MenuItem_IC_UnmarkSelectedClick},
      {L"MenuItem_IC_MakeSafeCookies_KV20", L"Ausgewählte Cookies als \"sichere\" Cookies einstufen", 5,
       &TForm_IC::MenuItem_IC_MakeSafeCookies_KV20Click},
      {L"-", L"-", -1, nullptr},
      {L"MenuItem_ExpandAll", L"Alle Kategorien aufklappen", 15, &TForm_IC::MenuItem_ExpandAllClick},
      {L"MenuItem_CollapseAll", L"Alle Kategorien zuklappen", 16, &TForm_IC::MenuItem_CollapseAllClick},
      {L"-", L"-", -1, nullptr},
      {L"MenuItem_CheckAll", L"Alle Objekte zum Löschen markieren", -1, &TForm_IC::MenuItem_CheckAllClick},
      {L"MenuItem_UncheckAll", L"Keine Objekte zum Löschen markieren", -1, &TForm_IC::MenuItem_UncheckAllClick},
      {L"-", L"-", -1, nullptr},
      {L"MenuItem_Report", L"Bericht erstellen", 14, &TForm_IC::AdvGlowButton_ReportClick},
  };
  // An item's picture value indexes this list, and the entry found there is the stripe index:
  // picture 8 gives imageList[8] = 20, so Stripe(20, 16) is drawn.
  const int imageList[] = {59, 111, 112, 113, 123, 124, 125, 30, 20, 21, 115, 114, 220, 250, 59, 70, 45};
  // Keeps the element addresses stable while filling. The caption pointers handed to TMenuItemText
  // are taken only after every item is in place.
  AdvPopupMenu_IC->Items.reserve(std::size(items));
  for (const Item& it : items) {
    TMenuItem m;
    m.Caption = it.caption;
    if (it.picture >= 0) m.Picture = Stripe(imageList[it.picture], 16);
    if (it.handler) {
      auto h = it.handler;
      // The member-function pointer is captured by value and called on this view when the item is
      // clicked.
      m.OnClick = [this, h](TMenuItem&) { (this->*h)(); };
    }
    AdvPopupMenu_IC->Items.push_back(std::move(m));
    menuNames_.push_back(it.name);
  }
  // Separators get no text component, so the translation sees only real items under their names.
  for (size_t i = 0; i < menuNames_.size(); ++i)
    if (menuNames_[i] != L"-") new TMenuItemText(AdvPopupMenu_IC, menuNames_[i], &AdvPopupMenu_IC->Items[i].Caption);
}

// Returns nullptr for an unknown name. AdvPopupMenu_ICPopup uses the result without a check, so
// the names used there must match the table above.
TMenuItem* TForm_IC::MenuItem(const std::wstring& name) {
  for (size_t i = 0; i < menuNames_.size(); ++i)
    if (menuNames_[i] == name) return &AdvPopupMenu_IC->Items[i];
  return nullptr;
}

void TForm_IC::ArrangeBottomBar() {
  // A button's width is its caption's width in its own font plus 22 pixels, plus 18 more with a
  // drop-down arrow, and never less than 72.
  auto width = [](TTavoButton2* b) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetUiFont(b->Font));
    SIZE s{};
    const std::wstring c = b->Caption();
    GetTextExtentPoint32W(dc, c.c_str(), (int)c.size(), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max(72, (int)s.cx + 22 + (b->DropDownArrow ? 18 : 0));
  };
  const int w = Panel_Unten->ClientWidth() > 0 ? Panel_Unten->ClientWidth() : kW;
  TTavoButton2* const left[] = {TavoButton_Options, TavoButton_Options_SafeWebSites, TavoButton_MoreFunctions};
  TTavoButton2* const right[] = {TavoButton_Delete, TavoButton_Search, TavoButton_Stop};
  int widths[6], total = 0;
  for (int i = 0; i < 3; ++i) total += widths[i] = width(left[i]);
  for (int i = 0; i < 3; ++i) total += widths[3 + i] = width(right[i]);
  // A narrow module area: the gaps shrink first, then every button alike.
  const int room = w - 16 - 16 - 24;  // margins and the size grip
  int gap = std::clamp((room - total) / 5, 2, 8);
  const int over = total + 5 * gap - room;
  if (over > 0)
    for (int& bw : widths) bw -= (over + 5) / 6;
  // The left group runs rightward from x 16 in order Options, safe cookies, More Functions.
  int x = 16;
  for (int i = 0; i < 3; ++i) {
    left[i]->SetBounds(x, 12, widths[i], 33);
    x += widths[i] + gap;
  }
  // The right group runs leftward from 40 pixels before the edge, keeping the size grip free, with
  // Delete rightmost, then Search, then Stop.
  int r = w - 16 - 24;
  for (int i = 0; i < 3; ++i) {
    r -= widths[3 + i];
    right[i]->SetBounds(r, 12, widths[3 + i], 33);
    r -= gap;
  }
}

void TForm_IC::FormResize() {
  // Only the first two columns stretch to the width; the Bytes column keeps its own width.
  StretchColumnsAll(Tree(), {0, 1});
  const int cw = ClientWidth() > 0 ? ClientWidth() : kW, ch = ClientHeight() > 0 ? ClientHeight() : kH;
  // The animation is centred in the client height minus 30 but never placed above the top bar; the
  // label goes 10 pixels below the picture.
  const int top = (ch - 30 - Image_Animation->Height()) / 2;
  Image_Animation->SetBounds((cw - Image_Animation->Width()) / 2, std::max(kTopH, top), Image_Animation->Width(),
                             Image_Animation->Height());
  Label_Animation->SetBounds((cw - Label_Animation->Width()) / 2, Image_Animation->Top() + Image_Animation->Height() + 10,
                             Label_Animation->Width(), Label_Animation->Height());
  ArrangeBottomBar();
  VirtualDrawTree_IC->Invalidate();
}

void TForm_IC::FormShow() {
  // The timers are created on the first show only, and later shows reuse them.
  if (!TavoThreadTimer_AutoStartSearch) {
    TavoThreadTimer_AutoStartSearch = new TTavoThreadTimer(this, L"TavoThreadTimer_AutoStartSearch", 150);
    TavoThreadTimer_AutoStartSearch->OnTimer = [this](TComponent*) { TavoThreadTimer_AutoStartSearchTimer(); };
    TavoThreadTimer_ShowInfo = new TTavoThreadTimer(this, L"TavoThreadTimer_ShowInfo", 150);
    TavoThreadTimer_ShowInfo->OnTimer = [this](TComponent*) { TavoThreadTimer_ShowInfoTimer(); };
  }
  // The search starts by itself only while AutoStartSearch is still set; the timer clears it on
  // its first run.
  if (AutoStartSearch) TavoThreadTimer_AutoStartSearch->SetEnabled(true);
  // The tutorial comes at most once per process, and only while its option is on.
  if (!g_tutorialShown && ui_->TutorialSwitchOn()) {
    g_tutorialShown = true;
    TavoThreadTimer_ShowInfo->SetEnabled(true);
  }
  shownOnce_ = true;
}

void TForm_IC::TavoThreadTimer_AutoStartSearchTimer() {
  // Each timer is used as a one-shot: it is disabled before anything else runs.
  TavoThreadTimer_AutoStartSearch->SetEnabled(false);
  if (!AutoStartSearch) return;
  AutoStartSearch = false;
  TavoButton_Search->SetEnabled(true);  // the first search starts from the button's own path
  // Going through Click applies the same guards as a user's click on Search.
  TavoButton_Search->Click();
}

void TForm_IC::TavoThreadTimer_ShowInfoTimer() {
  TavoThreadTimer_ShowInfo->SetEnabled(false);
  // The caption prefers the main form's breadcrumb label with that name over the module name.
  std::wstring caption = Or(MESSAGE_MODULNAME_IC, L"Internet-Spuren");
  if (TForm_KV7* m = MainForm()) {
    for (TLabel* l : m->NaviLabels)
      if (l->Name == L"Label_BreadNavi_Big10_LM") caption = l->Caption();
  }
  // The flag is copied before the modal tutorial, since the view may be destroyed while it is
  // open; the option is switched off only if the view still exists and the user asked for it.
  const auto alive = alive_;
  const bool keepOff = ui_->ShowTutorial(caption, Or(MESSAGEHTML_IC_TUTORIAL, L"Browser legen Spuren an."));
  if (*alive && keepOff) ui_->SwitchTutorialOff();
}

void TForm_IC::SetWorking(bool working, bool deleting) {
  (void)deleting;
  // busy_ is what the key, mouse and menu handlers check. Stop is the only control that is enabled
  // while working, and the tree is disabled.
  busy_ = working;
  TavoButton_Search->SetEnabled(!working);
  TavoButton_Delete->SetEnabled(!working);
  TavoButton_MoreFunctions->SetEnabled(!working);
  TavoButton_Options->SetEnabled(!working);
  TavoButton_Options_SafeWebSites->SetEnabled(!working);
  CurvyEdit_Filter->SetEnabled(!working);
  TavoButton_Stop->SetEnabled(working);
  TavoButton_MainMenu->SetEnabled(!working);
  VirtualDrawTree_IC->Tree().Enabled = !working;
}

void TForm_IC::ShowAnimation(const std::wstring& file, const std::wstring& text) {
  VirtualDrawTree_IC->SetVisible(false);
  // The file is taken from the skins folder under the program folder; ShowAnimations() is passed
  // through to the loader.
  Image_Animation->LoadFromFile(AppContext().ProgramFolder + L"\\skins\\" + file, ui_->ShowAnimations());
  Image_Animation->SetVisible(true);
  Image_Animation->BringToFront();
  Label_Animation->SetHTMLText(L"<P align=\"center\">" + text + L"</P>");
  // A translated text may take a line more than the designed height holds.
  Label_Animation->SetHeight(std::max(60, Label_Animation->LayoutHeight(Label_Animation->Width())));
  Label_Animation->SetVisible(true);
  Label_Animation->BringToFront();
}

void TForm_IC::HideAnimation() {
  Image_Animation->SetVisible(false);
  Label_Animation->SetVisible(false);
}

void TForm_IC::WaitTick() {
  // Copies the worker's atomic progress onto the bar. Max is at least 1 and the position never
  // exceeds it; for example Max 0 and Position 3 give a bar of 1 out of 1.
  ProgressBar_IC->Max = std::max(1, progress_->Max.load());
  ProgressBar_IC->SetPosition(std::min(progress_->Position.load(), ProgressBar_IC->Max));
  const auto alive = alive_;
  // Messages are pumped, and the view may be destroyed meanwhile, so the copied flag is checked
  // before the OnWorkerWait hook runs.
  ui_->ProcessMessages();
  if (!*alive) return;
  if (OnWorkerWait) OnWorkerWait();
}

void TForm_IC::Warn_Running_Browsers(const TCleanerOptions& options, bool search) {
  const TBrowserSet set = ui_->BrowsersToWarn(*ic_, options, search);
  // An empty set shows no dialog. Otherwise browsers are ended only when the dialog asks for a
  // repeat and the view still exists; the run goes on in both cases.
  if (set.Empty()) return;
  const auto alive = alive_;
  const bool repeat = ui_->WarnRunningBrowsers(set);
  if (!*alive) return;
  if (repeat) ui_->TerminateBrowsers(set);
}

void TForm_IC::AdvToolBarButton_IC_SearchClick() {
  // Ignores the click while busy or while Stop is enabled, so only one run happens at a time.
  if (busy_ || TavoButton_Stop->Enabled()) return;
  const auto alive = alive_;
  DO_NOT_UPDATE_ONCHECKED_UNTIL_HEADER = false;
  SEARCH_COMPLETE = false;
  AppContext().StopRequested = 0;
  Tree().Clear();
  CurvyEdit_Filter->SetText(L"");
  DISPLAY_TOTALCOUNT = DISPLAY_CHECKEDCOUNT = 0;
  DISPLAY_TOTALMB = DISPLAY_CHECKEDMB = 0;
  const TCleanerOptions options = ui_->Options();
  int browsers = 0;
  // Each browser with Search on adds one, so three searched browsers give a progress maximum of 1
  // + 3 = 4.
  for (const auto& b : options.Browser) browsers += b.Search;
  progress_->Position = 0;
  progress_->Max = 1 + browsers;
  ProgressBar_IC->Max = 1 + browsers;
  ProgressBar_IC->SetPosition(0);
  ProgressBar_IC->SetVisible(true);
  SetWorking(true, false);
  Refresh_Status_IC();
  ShowAnimation(L"Search_IC.gif", Or(MESSAGE_KV20_CLEANER_STATUS_SEARCH, L"Internet-Spuren werden gesucht …"));
  ui_->LockModuleSwitch(true);
  // Pumps messages so the animation shows before the browser warning; the flag is checked after
  // every call that can pump messages.
  ui_->ProcessMessages();
  if (!*alive) return;
  Warn_Running_Browsers(options, true);
  if (!*alive) return;

  // The worker fills a node store of its own; the engine and that store stay alive with this
  // frame even when the view goes while the worker runs.
  std::shared_ptr<TInternetCleaner2> ic = ic_;
  std::shared_ptr<TCleanerProgress> progress = progress_;
  // The worker's store copies the view's header and its sort-key and comparison callbacks, so its
  // rows sort like the view's.
  auto found = std::make_shared<TVirtualDrawTree>();
  found->Header = Tree().Header;
  found->OnGetSortKey = Tree().OnGetSortKey;
  found->OnCompareNodes = Tree().OnCompareNodes;
  // The engine points at the worker's store for the run and back at the view's tree afterwards.
  ic->fTree = found.get();
  // The callback captures the alive flag by value and calls WaitTick only while the view exists.
  const bool handedOver = RunCleanerSearch(*ic, *found, options, progress.get(), [this, alive] {
    if (*alive) WaitTick();
  });
  if (!*alive) return;
  ic->fTree = &Tree();
  // With no handover, or when the program is terminating, it returns before any rows are copied
  // into the view.
  if (!handedOver || AppContext().TerminateNow) return;
  // The found rows are copied into the view's tree before the animation is hidden and the status
  // computed.
  CopyCleanerRows(*found, Tree(), true);
  HideAnimation();
  HTMLabel_Marked->SetVisible(true);
  VirtualDrawTree_IC->SetVisible(true);
  ui_->LockModuleSwitch(false);
  // The flag is checked again after LockModuleSwitch, before the view's state is touched further.
  if (!*alive) return;
  AddCleanerSearchStats(*ic);
  SEARCH_COMPLETE = true;
  ProgressBar_IC->SetVisible(false);
  SetWorking(false, false);
  // Both engine status flags are cleared only after the view has left its working state.
  ic->Status_Search = ic->Status_Delete = false;
  Refresh_Status_IC();
  Log(L"IC: search done, " + str::IntToStr((int64_t)DISPLAY_TOTALCOUNT) + L" rows");
}

void TForm_IC::AdvToolBarButton_IC_DeleteClick() {
  // Needs at least one checked row; DISPLAY_CHECKEDCOUNT comes from the last status refresh.
  if (busy_ || DISPLAY_CHECKEDCOUNT == 0) return;
  const auto alive = alive_;
  AppContext().StopRequested = 0;
  ic_->Status_Search = false;
  ic_->Status_Delete = true;
  SetWorking(true, true);
  progress_->Position = 0;
  // The progress maximum is the number of checked rows.
  progress_->Max = DISPLAY_CHECKEDCOUNT;
  ProgressBar_IC->Max = DISPLAY_CHECKEDCOUNT;
  ProgressBar_IC->SetPosition(0);
  ProgressBar_IC->SetVisible(true);
  // Set false on every deletion, whatever an earlier run left there.
  ic_->FLAG_RECYCLEFILES = false;
  ShowAnimation(L"delete.gif", Or(MESSAGE_KV20_CLEANER_STATUS_DELETE, L"Wird gelöscht …"));
  ui_->LockModuleSwitch(true);
  ui_->ProcessMessages();
  if (!*alive) return;
  // The options are read afresh for the browser warning; the deletion works on the checked rows
  // alone.
  Warn_Running_Browsers(ui_->Options(), false);
  if (!*alive) return;

  std::shared_ptr<TInternetCleaner2> ic = ic_;
  std::shared_ptr<TCleanerProgress> progress = progress_;
  auto rows = std::make_shared<TVirtualDrawTree>();
  // The worker deletes from a copy of the view's rows in a store of its own; the result is copied
  // back over the view's tree afterwards.
  CopyCleanerRows(Tree(), *rows, true);
  ic->fTree = rows.get();
  const int removed = RunCleanerDeletion(*ic, *rows, progress.get(), [this, alive] {
    if (*alive) WaitTick();
  });
  if (!*alive) return;
  ic->fTree = &Tree();
  if (AppContext().TerminateNow) return;
  CopyCleanerRows(*rows, Tree(), true);
  // Nested headers go first, so a top header left holding only emptied nested headers is itself
  // empty for the second pass.
  Remove_Empty_Headers(Tree(), 1);
  Remove_Empty_Headers(Tree(), 0);
  HideAnimation();
  VirtualDrawTree_IC->SetVisible(true);
  AddCleanerDeleteStats(*ic);
  // Files, registry values and database entries all count as objects; the bytes are summed
  // separately.
  DeletedObjectsThisRun +=
      (int64_t)ic->Stat_DeletedFiles + (int64_t)ic->Stat_DeletedRegValues + (int64_t)ic->Stat_DeletedDBEntries;
  DeletedBytesThisRun += ic->Stat_DeletedBytes;
  Log(L"IC: deletion removed " + str::IntToStr((int64_t)removed) + L" rows, " +
      str::IntToStr((int64_t)ic->Stat_DeletedFiles) + L" files, " + str::IntToStr((int64_t)ic->Stat_DeletedDBEntries) +
      L" database rows");
  ui_->LockModuleSwitch(false);
  if (!*alive) return;
  SetWorking(false, true);
  ProgressBar_IC->SetVisible(false);
  ic->Status_Search = ic->Status_Delete = false;
  VirtualDrawTree_IC->Invalidate();
  Refresh_Status_IC();
}

void TForm_IC::AdvToolBarButton_IC_StopClick() {
  // The request is reset to 0 at the start of each search and deletion. Stop is disabled at once
  // so it cannot be clicked again, and pumping lets the request be seen.
  AppContext().StopRequested = 1;
  TavoButton_Stop->SetEnabled(false);
  ui_->ProcessMessages();
}

void TForm_IC::AdvGlowButton_MainmenuClick() { ui_->ShowMainmenu(); }
void TForm_IC::AdvGlowButton_OptionsClick() { ui_->OpenOptions(); }

void TForm_IC::TavoButton_Options_SafeWebSitesClick() {
  if (busy_) return;
  // The engine's trust list is rebuilt from scratch from the confirmed list, then the cookies that
  // are now safe are unchecked in the tree.
  std::vector<std::wstring> list = ui_->StoredSafeList();
  const auto alive = alive_;
  if (!ui_->RunSafeSitesDialog(list) || !*alive) return;
  ui_->StoreSafeList(list);
  ic_->LIST_COOKIES_TRUST.clear();
  ic_->Add_to_TrustedCookies(list);
  ic_->Uncheck_Safe_Cookies_inTree();
  Refresh_Status_IC();
}

void TForm_IC::TavoButton_MoreFunctionsClick() {
  if (busy_) return;
  AdvPopupMenu_ICPopup();
  // The menu opens at the button's bottom-left corner; without a handle the client point is used
  // unconverted.
  POINT p{0, TavoButton_MoreFunctions->Height()};
  if (TavoButton_MoreFunctions->Handle()) ClientToScreen(TavoButton_MoreFunctions->Handle(), &p);
  AdvPopupMenu_IC->Popup(hwnd_, p.x, p.y);
}

void TForm_IC::AdvPopupMenu_ICPopup() {
  // Marking and unmarking need a selection, making cookies safe needs a selected cookie row, and
  // the report needs at least one row.
  const bool selection = Tree().SelectedCount() > 0;
  MenuItem(L"MenuItem_IC_MarkSelected")->Enabled = selection;
  MenuItem(L"MenuItem_IC_UnmarkSelected")->Enabled = selection;
  MenuItem(L"MenuItem_IC_MakeSafeCookies_KV20")->Enabled = IC_Auswahl_Contains_FilterableCookies();
  MenuItem(L"MenuItem_Report")->Enabled = Tree().TotalCount() > 0;
}

bool TForm_IC::IC_Auswahl_Contains_FilterableCookies() { return SelectionHasCookieRow(Tree()); }

void TForm_IC::MenuItem_IC_MarkSelectedClick() {
  // true limits the change to the selected rows; the Check All and Uncheck All items pass false.
  CheckNodes(Tree(), true);
  Refresh_Status_IC();
}
void TForm_IC::MenuItem_IC_UnmarkSelectedClick() {
  UncheckNodes(Tree(), true);
  Refresh_Status_IC();
}
void TForm_IC::MenuItem_ExpandAllClick() {
  Tree().FullExpand();
  Refresh_Status_IC();
}
void TForm_IC::MenuItem_CollapseAllClick() {
  Tree().FullCollapse();
  Refresh_Status_IC();
}
void TForm_IC::MenuItem_CheckAllClick() {
  CheckNodes(Tree(), false);
  Refresh_Status_IC();
}
void TForm_IC::MenuItem_UncheckAllClick() {
  UncheckNodes(Tree(), false);
  Refresh_Status_IC();
}

void TForm_IC::MenuItem_IC_MakeSafeCookies_KV20Click() {
  if (busy_ || !IC_Auswahl_Contains_FilterableCookies()) return;
  const auto alive = alive_;
  // The same value 6 is given as the default answer and is the only answer that lets the action go
  // on.
  const int answer = ui_->AskYesOrNo(
      Or(MESSAGE_IC_SURESAFECOOKIE,
         L"Sollen die Cookies der markierten Webseiten künftig als sicher gelten und nicht mehr gelöscht werden?"),
      6);
  if (!*alive || answer != 6) return;
  std::vector<std::wstring> stored = ui_->StoredSafeList();
  // The stored list is written only when at least one cookie was made safe.
  if (MakeSelectedCookiesSafe(*ic_, Tree(), stored) > 0) ui_->StoreSafeList(stored);
  VirtualDrawTree_IC->Invalidate();
  Refresh_Status_IC();
}

void TForm_IC::AdvGlowButton_ReportClick() {
  const std::wstring file = CleanerReportFileName();
  // A failed write is logged only when the tree has rows; on success the report is opened with the
  // shell.
  if (!WriteCleanerReport(Tree(), file, DISPLAY_TOTALCOUNT)) {
    if (Tree().TotalCount() > 0) Log(L"** IC: could not write the report " + file);
    return;
  }
  ui_->OpenFile(file);
}

void TForm_IC::CurvyEdit_FilterKeyUp() {
  if (busy_) return;
  ComboBox_IC_Filter_BrowserChange();
}

void TForm_IC::ComboBox_IC_Filter_BrowserChange() {
  // The filter applies the box's current text to the tree, then the counts and status follow the
  // filter.
  ApplyCleanerFilter(Tree(), CurvyEdit_Filter->Text());
  Refresh_Status_IC();
  VirtualDrawTree_IC->Invalidate();
}

// The offsets are added to the checked count and bytes, for rows the tree does not yet count as
// checked.
void TForm_IC::Refresh_Status_IC(int Offset_Selected, int64_t Offset_SelectedMB) {
  TVirtualDrawTree& t = Tree();
  // Delete needs rows and an idle view, and is turned off again below when nothing is checked.
  if (!busy_) TavoButton_Delete->SetEnabled(t.TotalCount() > 0);
  const TCleanerTreeCounts c = CountCleanerTree(t);
  TotalFoundBytes = c.TotalBytes;
  TotalSelected_for_SystemScan = c.Checked + Offset_Selected;
  DISPLAY_TOTALCOUNT = c.Total;
  DISPLAY_CHECKEDCOUNT = c.Checked + Offset_Selected;
  DISPLAY_TOTALMB = c.TotalBytes;
  DISPLAY_CHECKEDMB = c.CheckedBytes + Offset_SelectedMB;
  if (DISPLAY_CHECKEDCOUNT == 0) TavoButton_Delete->SetEnabled(false);
  std::wstring text;
  // The status text is built only while idle; during a run it stays empty.
  if (!TavoButton_Stop->Enabled() && !busy_) {
    TCleanerTreeCounts shown = c;
    shown.Checked = DISPLAY_CHECKEDCOUNT;
    shown.CheckedBytes = DISPLAY_CHECKEDMB;
    text = CleanerStatusText(shown, CurvyEdit_Filter->Text());
  }
  // After a finished search with no rows, the tree is hidden and the success animation shown;
  // before any search completes, an empty tree just gets the text.
  if (t.TotalCount() > 0 || !SEARCH_COMPLETE) {
    HTMLabel_Marked->SetHTMLText(text);
  } else {
    // A finished search found nothing.
    HTMLabel_Marked->SetHTMLText(L"");
    VirtualDrawTree_IC->SetVisible(false);
    ShowAnimation(L"success.gif",
                  Or(MESSAGEHTML_OCO_SEARCHDONE_IC_NOTHING, L"<B>Alles sauber!</B><BR>Es wurden keine Spuren gefunden."));
  }
  // The column header shows only while at least one kind header is expanded.
  t.Header.Visible = c.ExpandedKindHeaders > 0;
  VirtualDrawTree_IC->Invalidate();
}

std::vector<TForm_IC::TBrowserFigure> TForm_IC::BrowserFigures() {
  std::vector<TBrowserFigure> out;
  TVirtualDrawTree& t = Tree();
  // The engine counts in fTree, so it is pointed at the view's tree for the counts and restored
  // afterwards.
  TVirtualDrawTree* saved = ic_->fTree;
  ic_->fTree = &t;
  // Walks the top-level siblings only; nested groups get no figure of their own.
  for (TVirtualNode* n = t.GetFirst(); n; n = n->NextSibling) {
    TCleanerNode* d = t.GetNodeData<TCleanerNode>(n);
    if (!d || !d->IsGroup) continue;
    TBrowserFigure f;
    f.groupImage = d->GroupImage;
    f.caption = d->GroupCaption;
    int checked = 0;
    int64_t bytes = 0;
    f.count = ic_->Count_Objects(nullptr, d->Browser, bo_Any, checked, bytes);
    f.checked = checked;
    f.checkedBytes = bytes;
    out.push_back(f);
  }
  ic_->fTree = saved;
  return out;
}

void TForm_IC::Checking(TVirtualNode* node, TCheckState state) {
  TCleanerNode* d = Tree().GetNodeData<TCleanerNode>(node);
  // Checking a group to a full state suppresses the status refresh for each child's Checked event
  // until the group's own Checked event arrives; a mixed state does not suppress it.
  if (d && d->IsGroup && state != TCheckState::csMixedNormal) DO_NOT_UPDATE_ONCHECKED_UNTIL_HEADER = true;
}

void TForm_IC::Checked(TVirtualNode* node) {
  // Nothing is refreshed during a run; the run refreshes once at its end.
  if (TavoButton_Stop->Enabled() || busy_) return;
  TCleanerNode* d = Tree().GetNodeData<TCleanerNode>(node);
  if (d && d->IsGroup) {
    DO_NOT_UPDATE_ONCHECKED_UNTIL_HEADER = false;
    Refresh_Status_IC();
  } else if (!DO_NOT_UPDATE_ONCHECKED_UNTIL_HEADER) {
    Refresh_Status_IC();
  }
}

void TForm_IC::PaintRow(TVirtualDrawTree& tree, const TVTPaintInfo& info) {
  TCleanerNode* d = tree.GetNodeData<TCleanerNode>(info.Node);
  if (!d) return;
  // Plain rows go to the engine's default painter.
  if (!d->IsGroup) {
    ic_->DefaultEvent_DrawNode(tree, info);
    return;
  }
  // A header takes the whole row: painted once, with the first column shown.
  const std::vector<int> display = VirtualDrawTree_IC->DisplayColumns();
  // A header is painted once, in the first displayed column's cell. The clip is removed so it can
  // span the row from 0 to the tree's client width.
  if (display.empty() || info.Column != display.front()) return;
  SelectClipRgn(info.Canvas, nullptr);
  RECT row{0, info.CellRect.top, tree.ClientWidth, info.CellRect.bottom};
  const std::wstring unit = Or(MESSAGE_OBJECTS, L"Objekte");
  int checked = 0, total = 0;
  int64_t checkedBytes = 0;
  TVirtualDrawTree* saved = ic_->fTree;
  ic_->fTree = &tree;
  // A nested header's total is its direct child count, and its counts are limited to that node; a
  // top header counts its whole browser with a null node.
  if (tree.GetNodeLevel(info.Node) > 0) {
    total = (int)info.Node->ChildCount;
    ic_->Count_Objects(info.Node, d->Browser, bo_Any, checked, checkedBytes);
  } else {
    total = ic_->Count_Objects(nullptr, d->Browser, bo_Any, checked, checkedBytes);
  }
  // The engine's tree is restored right after counting, so a run's store stays the engine's
  // target.
  ic_->fTree = saved;
  CleanerKV20->CleanerTree_PaintHeader(info.Canvas, info.Node, row, d->GroupImage, d->GroupCaption,
                                       d->GroupDescription, unit, checked, checkedBytes, total);
}
