/*
 * Builds the start page: a head with per-module result lines, three list boxes and a cleaner box.
 * Only the first show starts a timer, which reads every view in kStartSequence for the first time
 * through views_. After that scan, Repaint_All takes totals and top rows from the views' trees and
 * fills the head. FormResizeHandler lays out the boxes and refills their lists to fit. Since most
 * steps process messages, the shared alive_ flag, cleared by the destructor, is checked after each
 * such step, and listsLater_ holds back list filling until the final layout.
 */
#include "app/main/FormLMStart.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/AppContext.h"
#include "app/HtmlText.h"
#include "app/Log.h"
#include "app/Str.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleForms.h"
#include "app/shell/OnlineServices.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ThreadTimer.h"
#include "app/shell/ToolTips.h"
#include "browserdata/nogui_StartPage.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/SizeGrip.h"
#include "ui/Skin.h"
#include "ui/SmoothPanel.h"
#include "ui/VirtualTree.h"

namespace {

// Designed page size passed to TForm; the head tile's width and the animation's first place are
// computed from the width.
constexpr int kW = 852, kH = 900;

// Pairs a module's view form class with the status line shown while that view is first read;
// status points at a message string.
struct TModuleInfo {
  const wchar_t* formClass;
  const std::wstring* status;
};

// A value outside the listed cases gets an empty class name and the initialising status text.
TModuleInfo Info(TStartModule m) {
  switch (m) {
    case TStartModule::JumpLists: return {L"TForm_JumpLists", &MESSAGE_LM_STARTPAGE_STATUS_JUMPLISTS};
    case TStartModule::WebSites: return {L"TForm_Websites", &MESSAGE_LM_STARTPAGE_STATUS_WEBSITES};
    case TStartModule::Downloads: return {L"TForm_WebDownloads", &MESSAGE_LM_STARTPAGE_STATUS_DOWNLOADS};
    case TStartModule::WebSearch: return {L"TForm_WebSearch", &MESSAGE_LM_STARTPAGE_STATUS_WEBSEARCHES};
    case TStartModule::FormData: return {L"TForm_WebFormData", &MESSAGE_LM_STARTPAGE_STATUS_WEBDATA};
    case TStartModule::LogIns: return {L"TForm_WebLogIns", &MESSAGE_LM_STARTPAGE_STATUS_WEBLOGINS};
    case TStartModule::Privacy: return {L"TForm_ASWin10", &MESSAGE_LM_STARTPAGE_STATUS_AS};
    case TStartModule::Cleaner: return {L"TForm_IC", &MESSAGE_LM_STARTPAGE_STATUS_IC};
  }
  return {L"", &MESSAGE_LM_STARTPAGE_STATUS_INIT};
}

// The module of each result line, in the order of Image_Result / Label_Result.
constexpr TStartModule kResultModule[7] = {TStartModule::JumpLists, TStartModule::WebSites, TStartModule::Downloads,
                                           TStartModule::WebSearch, TStartModule::LogIns,   TStartModule::FormData,
                                           TStartModule::Cleaner};

TPicture Stripe(int size, int index) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

// Like Stripe, with a second stripe image combined onto the first.
TPicture StripeWithAddon(int size, int index, int addon) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().CombineToPicture(size, index, addon, false, 1.0, 0, 0));
  return p;
}

// The picture's shape in one colour (its transparency kept). The result line stands on the head's
// dark tile in every skin, while a light skin draws its navigation pictures dark.
TPicture InColour(const TPicture& picture, COLORREF colour) {
  // Each pixel keeps the source alpha and takes the colour's channels scaled by it: white at alpha
  // 128 gives 255 * 128 / 255 = 128 per channel. The source colours are discarded.
  if (picture.Empty()) return picture;
  const int w = picture.Width(), h = picture.Height();
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = picture.PixelAt(x, y) >> 24;
      pixels[static_cast<size_t>(y) * w + x] = a << 24 | (GetRValue(colour) * a / 255) << 16 |
                                               (GetGValue(colour) * a / 255) << 8 | GetBValue(colour) * a / 255;
    }
  return TPicture::FromPixels(w, h, pixels.data());
}

// The main window's 24-pixel picture of the module's navigation entry while it shows the entry's
// normal picture (the chosen entry shows another one), else null.
const TPicture* NormalNaviPicture(const wchar_t* formClass) {
  // Gives null unless the main window exists and its icon and label lists match its navigation
  // list in length, so index k names the same entry in all three.
  TForm_KV7* m = MainForm();
  if (!m || !formClass || m->NaviIcons.size() != m->Navi.size() || m->NaviLabels.size() != m->Navi.size()) return nullptr;
  for (size_t k = 0; k < m->Navi.size(); ++k) {
    const wchar_t* entry = m->Navi[k].FormClass;
    // The entry whose label is the current big label is passed over, and only a 24 x 24 picture is
    // taken.
    if (!entry || std::wstring_view(entry) != formClass || m->NaviLabels[k] == m->BreadNavi_Current_BigLabel) continue;
    const TPicture& p = m->NaviIcons[k]->Picture;
    if (p.Width() == 24 && p.Height() == 24) return &p;
  }
  return nullptr;
}

// The translated text, or the built-in German text when the translation is empty.
std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// Keeps a shown form from painting while it lives (its messages are still processed), then has
// the form and all its controls painted anew. A form that is not shown is left alone: turning
// painting back on would show it.
class TPaintPause {
 public:
  // `alive` turns false when the form is freed.
  TPaintPause(TForm& form, std::shared_ptr<bool> alive) : form_(form), alive_(std::move(alive)), window_(form.Handle()) {
    // Only a window that exists and is visible gets WM_SETREDRAW FALSE, and paused_ records this
    // so the destructor undoes only what was done.
    paused_ = window_ && IsWindowVisible(window_);
    if (paused_) SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
  }
  ~TPaintPause() {
    // The form may have been freed meanwhile (a message processed in between).
    if (!paused_ || !*alive_ || !form_.Visible()) return;
    // Turning redraw back on does not repaint by itself, so the window, its frame and all children
    // are invalidated and erased.
    SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  TPaintPause(const TPaintPause&) = delete;
  TPaintPause& operator=(const TPaintPause&) = delete;

 private:
  TForm& form_;
  std::shared_ptr<bool> alive_;
  HWND window_;
  bool paused_ = false;
};

// Every control the page puts into the cleaner box for a browser row carries this help context,
// so that the next repaint can take them away again.
constexpr int kBrowserRowTag = 1;

}  // namespace

// Creates every control at its designed place, then sets captions, pictures and skin. OnShow and
// OnResize are wired last, just before DoCreate.
TForm_LM_Start::TForm_LM_Start(TComponent* owner, std::unique_ptr<TStartViews> views)
    : TForm(owner, L"TForm_LM_Start", L"Form_LM_Start", kW, kH), views_(std::move(views)) {
  // The start timer's worker counts its interval from here: everything the page does until it is
  // shown falls into that wait instead of coming before it.
  TavoThreadTimer_Start = new TTavoThreadTimer(this, L"TavoThreadTimer_Start", 200);
  TavoThreadTimer_Start->OnTimer = [this](TComponent*) { TavoThreadTimer_StartTimer(); };
  SetCaption(L"Übersicht");
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Tahoma", 0, 11};

  AdvPicture_Tile = new TImage(this, this, L"AdvPicture_Tile", 0, 0, kW, 225);
  AdvPicture_Tile->Anchors = akLeft | akTop | akRight;
  AdvPicture_Tile->Stretch = true;
  Image_Header = new TImage(this, this, L"Image_Header", 18, 29, 92, 168);
  Image_Header->Center = true;
  HTMLabel_Header = new THTMLabel(this, this, L"HTMLabel_Header", 128, 23, 716, 38);
  HTMLabel_Header->Font = TFontSpec{L"Segoe UI", 0, 24, RGB(255, 255, 255)};
  HTMLabel_Header->LineSpacing = 1;
  HTMLabel_Header->Anchors = akLeft | akTop | akRight;

  // One row per result line in kResultModule order: the picture's place and the label's width.
  // Each label starts 32 pixels to the right of its picture.
  static const struct {
    const wchar_t* image;
    const wchar_t* label;
    int x, y, w;
  } results[7] = {
      {L"Image_Result_JumpLists", L"Label_Result_JumpLists", 124, 82, 200},
      {L"Image_Result_WebSites", L"Label_Result_WebSites", 376, 82, 200},
      {L"Image_Result_Downloads", L"Label_Result_Downloads", 628, 82, 208},
      {L"Image_Result_WebSearches", L"Label_Result_WebSearches", 124, 126, 200},
      {L"Image_Result_LogIns", L"Label_Result_LogIns", 376, 126, 200},
      {L"Image_Result_WebFormData", L"Label_Result_WebFormData", 628, 126, 208},
      {L"Image_Result_IC", L"Label_Result_IC", 124, 172, 400},
  };
  for (int i = 0; i < 7; ++i) {
    Image_Result[i] = new TImage(this, this, results[i].image, results[i].x, results[i].y, 24, 24);
    Label_Result[i] = new TLabel(this, this, results[i].label, results[i].x + 32, results[i].y, results[i].w, 24, L"");
    Label_Result[i]->Font = TFontSpec{L"Segoe UI", 0, 15, RGB(224, 224, 224)};
    Label_Result[i]->VCenter = true;
    Image_Result[i]->Cursor = Label_Result[i]->Cursor = IDC_HAND;
    const TStartModule m = kResultModule[i];
    // Clicking a line's picture or label opens that line's module; m is captured by value, so each
    // line keeps its own module.
    Image_Result[i]->OnClick = Label_Result[i]->OnClick = [this, m](TComponent*) { views_->ShowModule(m); };
    Label_Result[i]->SetTabStop(true);
  }
  HeaderShape1 = new TShape(this, this, L"HeaderShape1", 364, 84, 2, 64);
  HeaderShape2 = new TShape(this, this, L"HeaderShape2", 616, 84, 2, 64);
  HeaderShape1->Color = HeaderShape2->Color = RGB(70, 74, 82);

  auto box = [&](const wchar_t* name, int l, int t, int w, int h) {
    auto* p = new TAdvSmoothPanel(this, this, name, l, t, w, h);
    return p;
  };
  AdvSmoothPanel_JumpLists = box(L"AdvSmoothPanel_JumpLists", 16, 244, 408, 190);
  AdvSmoothPanel_JumpLists->Anchors = akLeft | akTop | akRight;
  AdvSmoothPanel_WebSearches = box(L"AdvSmoothPanel_WebSearches", 431, 244, 408, 190);
  AdvSmoothPanel_WebSearches->Anchors = akTop | akRight;
  AdvSmoothPanel_WebSites = box(L"AdvSmoothPanel_WebSites", 16, 444, 824, 190);
  AdvSmoothPanel_WebSites->Anchors = akLeft | akTop | akRight;
  AdvSmoothPanel_IC = box(L"AdvSmoothPanel_IC", 16, 643, 824, 164);
  AdvSmoothPanel_IC->Anchors = akLeft | akTop | akRight;

  auto image = [&](TWinControl* parent, const wchar_t* name, int l, int t) {
    return new TImage(this, parent, name, l, t, 48, 48);
  };
  Image_JumpLists = image(AdvSmoothPanel_JumpLists, L"Image_JumpLists", 12, 12);
  Image_JumpLists2 = image(AdvSmoothPanel_JumpLists, L"Image_JumpLists2", 126, 12);
  Image_JumpLists2->SetVisible(false);
  Image_WebSites = image(AdvSmoothPanel_WebSites, L"Image_WebSites", 12, 12);
  Image_WebSites2 = image(AdvSmoothPanel_WebSites, L"Image_WebSites2", 131, 12);
  Image_WebSearches = image(AdvSmoothPanel_WebSearches, L"Image_WebSearches", 12, 12);
  Image_IC = image(AdvSmoothPanel_IC, L"Image_IC", 12, 12);

  auto header = [&](TWinControl* parent, const wchar_t* name, int l) {
    auto* h = new TLabel(this, parent, name, l, 18, 220, 24, L"");
    h->Font = TFontSpec{L"Segoe UI", 0, 16, RGB(255, 255, 255)};
    return h;
  };
  Label_Header_JumpList_Most = header(AdvSmoothPanel_JumpLists, L"Label_Header_JumpList_Most", 70);
  Label_Header_JumpList_Recent = header(AdvSmoothPanel_JumpLists, L"Label_Header_JumpList_Recent", 158);
  Label_Header_WebSites_Most = header(AdvSmoothPanel_WebSites, L"Label_Header_WebSites_Most", 70);
  Label_Header_WebSites_Recent = header(AdvSmoothPanel_WebSites, L"Label_Header_WebSites_Recent", 158);
  Label_Header_WebSearches = header(AdvSmoothPanel_WebSearches, L"Label_Header_WebSearches", 70);

  auto list = [&](TWinControl* parent, const wchar_t* name, int l, int w) {
    auto* h = new THTMLabel(this, parent, name, l, 48, w, 120);
    h->Font = TFontSpec{L"Segoe UI", 0, 13, RGB(255, 255, 255)};
    h->LineSpacing = 4;
    h->Ellipsis = true;  // one line per entry, however long a host or term
    return h;
  };
  HTMLabel_JumpLists_Most = list(AdvSmoothPanel_JumpLists, L"HTMLabel_JumpLists_Most", 70, 80);
  HTMLabel_JumpLists_Recent = list(AdvSmoothPanel_JumpLists, L"HTMLabel_JumpLists_Recent", 158, 80);
  HTMLabel_JumpLists_Recent->SetVisible(false);
  HTMLabel_WebSites_Most = list(AdvSmoothPanel_WebSites, L"HTMLabel_WebSites_Most", 70, 496);
  HTMLabel_WebSites_Recent = list(AdvSmoothPanel_WebSites, L"HTMLabel_WebSites_Recent", 185, 496);
  HTMLabel_WebSites_Recent->SetVisible(false);
  HTMLabel_WebSearches_Recent = list(AdvSmoothPanel_WebSearches, L"HTMLabel_WebSearches_Recent", 70, 300);

  HTMLabel_IC = new THTMLabel(this, AdvSmoothPanel_IC, L"HTMLabel_IC", 70, 12, 652, 48);
  HTMLabel_IC->Font = TFontSpec{L"Segoe UI", 0, 16, RGB(255, 255, 255)};
  HTMLabel_IC->LineSpacing = 1;
  ProgressBar_IC = new TProgressBar(this, AdvSmoothPanel_IC, L"ProgressBar_IC", 288, 60, 248, 6);
  ProgressBar_IC->Color = RGB(0, 0, 0);
  ProgressBar_IC->SetVisible(false);

  // Every box has the same two glyphs: each is scaled from the stripe once.
  const TPicture deleteGlyph = Stripe(24, 253), detailsGlyph = Stripe(24, 255);
  // Creates a box's delete and details buttons 42 pixels apart, starting at x. Only the details
  // click is wired here; each delete click is set below, since the cleaner's delete works
  // differently.
  auto buttons = [&](TAdvSmoothPanel* parent, const wchar_t* del, const wchar_t* details, int x, TStartModule m,
                     TTavoButton2*& d, TTavoButton2*& dt) {
    d = new TTavoButton2(this, parent, del, x, 10, 36, 32);
    dt = new TTavoButton2(this, parent, details, x + 42, 10, 36, 32);
    d->AutoWidth = dt->AutoWidth = false;
    // They keep to the box's right edge when the box grows with the page.
    d->Anchors = dt->Anchors = akTop | akRight;
    d->Glyph = deleteGlyph;
    dt->Glyph = detailsGlyph;
    ToolTipManager().AddToList(d, Or(MESSAGE_DELETE, L"Löschen"), MESSAGEHTML_TOOLTIPS_LM_DELETE);
    ToolTipManager().AddToList(dt, Or(MESSAGE_DETAILS, L"Details"), MESSAGEHTML_TOOLTIPS_LM_DETAILS);
    dt->OnClick = [this, m](TComponent*) { views_->ShowModule(m); };
  };
  buttons(AdvSmoothPanel_JumpLists, L"TavoButton_JumpLists_Delete", L"TavoButton_JumpLists_Details", 314,
          TStartModule::JumpLists, TavoButton_JumpLists_Delete, TavoButton_JumpLists_Details);
  buttons(AdvSmoothPanel_WebSearches, L"TavoButton_WebSearches_Delete", L"TavoButton_WebSearches_Details", 314,
          TStartModule::WebSearch, TavoButton_WebSearches_Delete, TavoButton_WebSearches_Details);
  buttons(AdvSmoothPanel_WebSites, L"TavoButton_WebSites_Delete", L"TavoButton_WebSites_Details", 730,
          TStartModule::WebSites, TavoButton_WebSites_Delete, TavoButton_WebSites_Details);
  buttons(AdvSmoothPanel_IC, L"TavoButton_IC_Delete", L"TavoButton_IC_Details", 729, TStartModule::Cleaner,
          TavoButton_IC_Delete, TavoButton_IC_Details);
  TavoButton_JumpLists_Delete->OnClick = [this](TComponent*) { TavoButton_JumpLists_DeleteClick(); };
  TavoButton_WebSearches_Delete->OnClick = [this](TComponent*) { TavoButton_WebSearches_DeleteClick(); };
  TavoButton_WebSites_Delete->OnClick = [this](TComponent*) { TavoButton_WebSites_DeleteClick(); };
  TavoButton_IC_Delete->OnClick = [this](TComponent*) { TavoButton_IC_DeleteClick(); };
  // The delete buttons start disabled; the repaints enable them once their module has rows.
  for (TTavoButton2* b : {TavoButton_JumpLists_Delete, TavoButton_WebSearches_Delete, TavoButton_WebSites_Delete,
                          TavoButton_IC_Delete})
    b->SetEnabled(false);

  Image_Animation = new TImage(this, this, L"Image_Animation", (kW - 192) / 2, 300, 192, 192);
  Image_Animation->Center = true;
  Image_Animation->SetVisible(false);
  Label_Animation = new TLabel(this, this, L"Label_Animation", (kW - 400) / 2, 494, 400, 25, L"");
  Label_Animation->Font = TFontSpec{L"Segoe UI", 0, 19, RGB(38, 38, 38)};
  Label_Animation->Alignment = 2;
  Label_Animation->SetVisible(false);

  // Polls the cleaner's progress during a deletion; only TavoButton_IC_DeleteClick turns it on.
  TavoThreadTimer_UpdateFunde = new TTavoThreadTimer(this, L"TavoThreadTimer_UpdateFunde", 300);
  TavoThreadTimer_UpdateFunde->OnTimer = [this](TComponent*) { TavoThreadTimer_UpdateFundeTimer(); };

  // ---- creation -------------------------------------------------------------------------------------------
  DEFAULT_HEIGHT_IC = AdvSmoothPanel_IC->Height();
  // Captions set after this line take precedence over whatever the translation loads onto the
  // form.
  LOAD_TRANSLATION_TO_FORM(*this);
  SetCaption(Or(MESSAGE_MAINMENU_LM_START, L"Übersicht"));  // the name of its navigation entry
  // The head picture, result lines and separators stay hidden until Repaint_All has totals.
  Image_Header->SetVisible(false);
  for (int i = 0; i < 7; ++i) {
    Image_Result[i]->SetVisible(false);
    Label_Result[i]->SetVisible(false);
  }
  HeaderShape1->SetVisible(false);
  HeaderShape2->SetVisible(false);
  Label_Header_JumpList_Most->SetCaption(startpage::WithoutMarkup(Or(MESSAGEHTML_LM_STARTPAGE_JUMPLIST_MOST, L"Am häufigsten")));
  Label_Header_JumpList_Recent->SetCaption(startpage::WithoutMarkup(Or(MESSAGEHTML_LM_STARTPAGE_JUMPLIST_RECENT, L"Zuletzt verwendet")));
  Label_Header_WebSearches->SetCaption(startpage::WithoutMarkup(Or(MESSAGEHTML_LM_STARTPAGE_WEBSEARCHES_RECENT, L"Letzte Suchbegriffe")));
  Label_Header_WebSites_Most->SetCaption(startpage::WithoutMarkup(Or(MESSAGEHTML_LM_STARTPAGE_WEBSITES_MOST, L"Am häufigsten besucht")));
  Label_Header_WebSites_Recent->SetCaption(startpage::WithoutMarkup(Or(MESSAGEHTML_LM_STARTPAGE_WEBSITES_RECENT, L"Zuletzt besucht")));
  // A size grip is added only when the main window exists and has its size-grip image.
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*this, *m->Image_SizeGrip);
  Image_WebSites->SetPicture(Stripe(48, 239));
  Image_JumpLists->SetPicture(Stripe(48, 245));
  Image_WebSearches->SetPicture(Stripe(48, 242));
  Image_IC->SetPicture(Stripe(48, 247));
  Image_WebSites2->SetPicture(StripeWithAddon(48, 239, 183));
  Image_JumpLists2->SetPicture(StripeWithAddon(48, 245, 183));
  // The result images are the navigation entries' pictures, in the colour of the result labels:
  // copies of the main window's where it shows an entry's normal picture, else scaled anew.
  for (int i = 0; i < 7; ++i) {
    // A line whose module has no registered form gets no picture.
    const TModuleForm* f = FindModuleForm(Info(kResultModule[i]).formClass);
    if (!f) continue;
    const TPicture* shown = NormalNaviPicture(f->FormClass);
    // Takes the main window's own 24-pixel picture where one is shown, otherwise a newly scaled
    // stripe at the module's normal icon index. The picture is then recoloured to the label's font
    // colour.
    Image_Result[i]->SetPicture(InColour(shown ? *shown : Stripe(24, f->Navi.IconNormal), Label_Result[i]->Font.Color));
  }
  SkinDashboard(*this);
  AdvPicture_Tile->LoadFromFile(AppContext().SkinFolder + L"\\startseite\\header_tile.bmp", false);
  // The tile is the head's background: everything else of the head stands on it.
  AdvPicture_Tile->SendToBack();

  // Set after every control exists, so neither handler can meet a control that is still null.
  OnShow = [this] { FormShowHandler(); };
  OnResize = [this] { FormResizeHandler(); };
  DoCreate();
}

// Clears the shared flag, so any running step holding a copy of alive_ can see after processing
// messages that the page is gone.
TForm_LM_Start::~TForm_LM_Start() { *alive_ = false; }

void TForm_LM_Start::FormShowHandler() {
  // The first show only starts the scan timer, since Repaint_All does nothing before the first
  // scan. Later shows repaint the figures.
  if (!FIRST_ONSHOW_DONE) {
    FIRST_ONSHOW_DONE = true;
    TavoThreadTimer_Start->SetEnabled(true);
    return;
  }
  Repaint_All();
}

// Records, logs and shows the line under the animation, passes it to OnStatusLine when that is
// set, and lets one round of messages through so it appears at once. The page may be freed during
// that round.
void TForm_LM_Start::ShowStatus(const std::wstring& text) {
  statusLines_.push_back(text);
  Log(L"start page: " + text);
  Label_Animation->SetCaption(text);
  PlaceAnimation();
  Label_Animation->SetVisible(true);
  if (OnStatusLine) OnStatusLine(text);
  ProcessMessagesOnce();
}

void TForm_LM_Start::SetListBoxesVisible(bool visible) {
  AdvSmoothPanel_JumpLists->SetVisible(visible);
  AdvSmoothPanel_WebSites->SetVisible(visible);
  AdvSmoothPanel_WebSearches->SetVisible(visible);
  // The cleaner's box has nothing to show before its first search, and at its designed place it
  // would stand cut off below the status line of a window of the smallest size. The layout shows
  // it again once the search is done, where it fits.
  if (!visible) AdvSmoothPanel_IC->SetVisible(false);
  // Messages are processed before and after the layout run, so the visibility change is handled
  // before FormResizeHandler places the page and the layout is handled afterwards.
  ProcessMessagesOnce();
  FormResizeHandler();
  ProcessMessagesOnce();
}

void TForm_LM_Start::TavoThreadTimer_StartTimer() {
  // Disabled first so the timer fires once; FIRST_SCAN_DONE also guards against a second run.
  TavoThreadTimer_Start->SetEnabled(false);
  if (FIRST_SCAN_DONE) return;
  // Every step below lets messages through; after each one the page may be gone or the program
  // ending.
  const std::shared_ptr<bool> alive = alive_;
  // Checks the copied pointer, which stays valid after the form is freed, and also stops when the
  // program is ending.
  auto gone = [&alive] { return !*alive || AppContext().TerminateNow; };
  ShowStatus(Or(MESSAGE_LM_STARTPAGE_STATUS_ORVINET, L"Verbinde..."));
  if (gone()) return;
  OnlineServices_StartUp(MainForm() ? MainForm()->Handle() : nullptr);
  if (gone()) return;
  if (TForm_KV7* m = MainForm()) m->INIT_INTERNETMENU();
  ProcessMessagesOnce();
  if (gone()) return;
  // The animation becomes visible here, which keeps Repaint_All idle until the animation is hidden
  // after the scan.
  Image_Animation->LoadFromFile(AppContext().SkinFolder + L"\\Search_DC_dark.gif", AppContext().ShowAnimations);
  Image_Animation->SetVisible(true);
  ShowStatus(Or(MESSAGE_LM_STARTPAGE_STATUS_INIT, L"Initialisiere..."));
  if (gone()) return;
  SetListBoxesVisible(false);
  if (gone()) return;
  // Module switching stays locked for the whole scan and is released only after the final paint.
  views_->LockModuleSwitch(true);
  views_->KeepLoaded(L"TForm_LM_Start", this);
  for (TStartModule m : kStartSequence) {
    const TModuleInfo info = Info(m);
    ShowStatus(*info.status);
    if (gone()) return;
    // An existing view is reused, otherwise one is created. A module with no view is logged and
    // skipped, so the other modules are still read.
    TForm* view = views_->Find(m);
    if (!view) view = views_->Create(m);
    if (!view) {
      Log(std::wstring(L"start page: no view for ") + info.formClass);
      continue;
    }
    views_->FirstRead(m, view);
    if (gone()) return;
    views_->KeepLoaded(info.formClass, view);
  }
  // DONE_IC lets RepaintCleanerBox show figures, and FIRST_SCAN_DONE lets Repaint_All and the
  // delete handlers work.
  DONE_IC = true;
  FIRST_SCAN_DONE = true;
  {
    // The steps below lay the page out several times over (the repaint, the boxes back, the
    // pixel wider and back); messages are processed between them as ever, but the page is
    // painted once, with its final layout, instead of after each step.
    TPaintPause pause(*this, alive);
    // Until the last of these layouts the boxes' lists are not filled: each layout would fill
    // them anew from the trees, and only the last one's are ever painted.
    listsLater_ = true;
    // Its destructor runs on every exit from the block, early returns included, and clears
    // listsLater_ unless the page is gone. Being declared after pause, it is destroyed first, so
    // lists are allowed again before painting resumes.
    struct TListsNow {
      TForm_LM_Start& page;
      const std::shared_ptr<bool>& alive;
      ~TListsNow() {
        if (*alive) page.listsLater_ = false;
      }
    } listsNow{*this, alive};
    // Hidden before Repaint_All, which does nothing while the animation is visible.
    Label_Animation->SetVisible(false);
    Image_Animation->SetVisible(false);
    ProcessMessagesOnce();
    if (gone()) return;
    Repaint_All();
    // Its layout still leaves the lists unfilled, because listsLater_ is set.
    SetListBoxesVisible(true);
    if (gone()) return;
    // One pixel wider and back: every control takes its final place (the second size change
    // runs the layout at the final size).
    if (Parent()) {
      // Only a form with a parent gets the resize round; one without gets a single layout.
      // listsLater_ is cleared before the second size change, so the lists fill once, at the final
      // size.
      SetBounds(Left(), Top(), Width() + 1, Height());
      ProcessMessagesOnce();
      if (gone()) return;
      listsLater_ = false;
      SetBounds(Left(), Top(), Width() - 1, Height());
      ProcessMessagesOnce();
      if (gone()) return;
    } else {
      listsLater_ = false;
      FormResizeHandler();
    }
  }
  ProcessMessagesOnce();  // the one painting of the finished page
  if (gone()) return;
  // Last: a navigation click that waited for the lock may switch away from the page right here.
  views_->LockModuleSwitch(false);
}

// Total row count of the module's tree, or 0 when the module has no view or tree.
int64_t TForm_LM_Start::Rows(TStartModule m) {
  TForm* view = views_->Find(m);
  TVirtualDrawTree* tree = view ? views_->Tree(m, view) : nullptr;
  return tree ? tree->TotalCount() : 0;
}

// A negative n counts as 0.
std::vector<TStartListRow> TForm_LM_Start::TopRows(TStartModule m, int column, int n) {
  std::vector<TStartListRow> rows;
  TForm* view = views_->Find(m);
  TVirtualDrawTree* tree = view ? views_->Tree(m, view) : nullptr;
  if (!tree) return rows;
  // The rows a descending sort by the column would put first, read without sorting: the view
  // keeps its own order (and its row list), however often the page repaints.
  for (TVirtualNode* node : tree->FirstSorted(column, TSortDirection::sdDescending, static_cast<size_t>(std::max(n, 0))))
    rows.push_back(views_->Row(m, *tree, node));
  return rows;
}

void TForm_LM_Start::Repaint_All() {
  // Does nothing while the status animation is shown or before the first scan.
  if (Image_Animation->Visible() || !FIRST_SCAN_DONE) return;
  int64_t total = 0;
  // Websites count toward the total only when the view holds more than bookmarks; the list is
  // repainted either way.
  if (TForm* v = views_->Find(TStartModule::WebSites)) {
    if (!listsLater_) Repaint_WebSites();
    // Bookmarks alone are no traces.
    if (views_->WebSitesBeyondBookmarks(v)) total = Rows(TStartModule::WebSites);
  }
  if (views_->Find(TStartModule::WebSearch)) {
    if (!listsLater_) Repaint_WebSearches();
    total += Rows(TStartModule::WebSearch);
  }
  if (views_->Find(TStartModule::JumpLists)) {
    if (!listsLater_) Repaint_JumpLists(true);
    total += Rows(TStartModule::JumpLists);
  }
  // The cleaner's figures count its tree per browser: they are taken once for the whole repaint.
  std::optional<TStartCleanerState> ic;
  if (TForm* v = views_->Find(TStartModule::Cleaner)) {
    ic = views_->Cleaner(v);
    RepaintCleanerBox(&*ic);
    total += ic->checkedCount;
  }
  for (TStartModule m : {TStartModule::Downloads, TStartModule::FormData, TStartModule::LogIns})
    if (views_->Find(m)) total += Rows(m);
  total_ = total;

  const TDashboardColors& colors = ReadDashboardColors();
  HTMLabel_Header->SetHTMLText(startpage::Headline(total, Or(MESSAGE_LM_STARTPAGE_HEADER_FOUND, L"%1 Spuren gefunden"),
                                                   Or(MESSAGE_LM_STARTPAGE_HEADER_NONE, L"Keine Spuren gefunden"),
                                                   colors.InfoOpen, colors.InfoClose));
  // Captions change only when something was found; with a zero total the lines are hidden and keep
  // their older captions.
  if (total > 0) {
    for (int i = 0; i < 7; ++i) {
      const TStartModule m = kResultModule[i];
      TForm* v = views_->Find(m);
      if (!v) continue;
      if (m == TStartModule::Cleaner) {
        if (!ic) continue;
        // Shows the checked item count and checked bytes, e.g. "12 <caption>  (3 MB)", rather than
        // the number of tree rows.
        Label_Result[i]->SetCaption(str::IntToStr(ic->checkedCount) + L" " + views_->NaviCaption(m) + L"  (" +
                                    FormatByteSize(ic->checkedBytes) + L")");
      } else {
        Label_Result[i]->SetCaption(str::IntToStr(Rows(m)) + L" " + views_->NaviCaption(m));
      }
    }
  }
  Image_Header->SetVisible(true);
  for (int i = 0; i < 7; ++i) {
    Image_Result[i]->SetVisible(total > 0);
    Label_Result[i]->SetVisible(total > 0);
  }
  HeaderShape1->SetVisible(total > 0);
  HeaderShape2->SetVisible(total > 0);
  // The head picture switches between two skin files, depending on whether anything was found.
  Image_Header->LoadFromFile(AppContext().SkinFolder + (total > 0 ? L"\\startseite\\status1.png" : L"\\startseite\\status2.png"),
                             false);
  // Ends with a layout, which also refills the lists unless listsLater_ is set.
  FormResizeHandler();
}

void TForm_LM_Start::Repaint_WebSites() {
  TForm* v = views_->Find(TStartModule::WebSites);
  if (!v) return;
  // The entry count depends on the box's current height, so a repaint after a resize can show more
  // or fewer entries.
  const int n = startpage::ListEntries(AdvSmoothPanel_WebSites->BoxHeight());
  std::wstring recent, most;
  // Two readings of one tree: the top n rows by column 3 feed the recent list, and the top n by
  // column 2, with counts, feed the most list.
  for (const TStartListRow& r : TopRows(TStartModule::WebSites, 3, n)) recent += startpage::BulletEntry(r.text);
  // A count of 0 is shown as 1.
  for (const TStartListRow& r : TopRows(TStartModule::WebSites, 2, n))
    most += startpage::CountEntry(r.count == 0 ? 1 : r.count, r.text);
  const bool any = Rows(TStartModule::WebSites) > 0;
  // With no rows both lists show the nothing-found text, and the delete button is disabled.
  if (!any) recent = most = Or(MESSAGEHTML_LM_STARTPAGE_WEBSITES_NOTHING, L"Keine Webseiten gefunden.");
  HTMLabel_WebSites_Recent->SetHTMLText(recent);
  HTMLabel_WebSites_Most->SetHTMLText(most);
  TavoButton_WebSites_Delete->SetEnabled(any);
}

void TForm_LM_Start::Repaint_WebSearches() {
  TForm* v = views_->Find(TStartModule::WebSearch);
  if (!v) return;
  const int n = startpage::ListEntries(AdvSmoothPanel_WebSearches->BoxHeight());
  std::wstring recent;
  for (const TStartListRow& r : TopRows(TStartModule::WebSearch, 2, n)) recent += startpage::BulletEntry(r.text);
  const bool any = Rows(TStartModule::WebSearch) > 0;
  if (!any) recent = Or(MESSAGEHTML_LM_STARTPAGE_WEBSEARCHES_NOTHING, L"Keine Suchbegriffe gefunden.");
  HTMLabel_WebSearches_Recent->SetHTMLText(recent);
  TavoButton_WebSearches_Delete->SetEnabled(any);
}

void TForm_LM_Start::Repaint_JumpLists(bool) {
  TForm* v = views_->Find(TStartModule::JumpLists);
  if (!v) return;
  const int n = startpage::ListEntries(AdvSmoothPanel_JumpLists->BoxHeight());
  // A text fits when its measured width leaves at least 48 pixels of the label's client width
  // free; ShortenObject cuts long objects until they pass this test.
  auto fitsIn = [](THTMLabel* label) {
    return [label](const std::wstring& text) {
      return MeasureText(label->Font, text).cx <= label->ClientWidth() - 48;
    };
  };
  std::wstring most, recent;
  for (const TStartListRow& r : TopRows(TStartModule::JumpLists, 2, n)) {
    // The call count is a signed 32-bit number in the file.
    const int32_t calls = static_cast<int32_t>(r.count);
    most += startpage::CountEntry(calls > 0 ? calls : 1, startpage::ShortenObject(r.text, fitsIn(HTMLabel_JumpLists_Most)));
  }
  for (const TStartListRow& r : TopRows(TStartModule::JumpLists, 3, n))
    recent += startpage::BulletEntry(startpage::ShortenObject(r.text, fitsIn(HTMLabel_JumpLists_Recent)));
  const bool any = Rows(TStartModule::JumpLists) > 0;
  if (!any) most = recent = Or(MESSAGEHTML_LM_STARTPAGE_JUMPLIST_NOTHING, L"Keine Objekte gefunden.");
  HTMLabel_JumpLists_Most->SetHTMLText(most);
  HTMLabel_JumpLists_Recent->SetHTMLText(recent);
  TavoButton_JumpLists_Delete->SetEnabled(any);
}

// The row controls are deleted here before each rebuild, so rows never pile up.
void TForm_LM_Start::ClearBrowserRows() {
  for (TControl* c : browserRows_) delete c;
  browserRows_.clear();
}

// Reads a fresh cleaner state instead of reusing one.
void TForm_LM_Start::Repaint_IC() { RepaintCleanerBox(nullptr); }

void TForm_LM_Start::RepaintCleanerBox(const TStartCleanerState* known) {
  // With "-SAVE" as the first program argument, the box is left untouched.
  if (FirstArgumentUpper() == L"-SAVE") return;
  // Before DONE_IC the buttons are disabled, the picture and text hidden, and the function stops
  // once the progress bar is set; the bar shows only while the view reports progress.
  TavoButton_IC_Details->SetEnabled(DONE_IC);
  TavoButton_IC_Delete->SetEnabled(DONE_IC);
  Image_IC->SetVisible(DONE_IC);
  HTMLabel_IC->SetVisible(DONE_IC);
  ProgressBar_IC->SetVisible(false);
  TForm* v = views_->Find(TStartModule::Cleaner);
  TStartCleanerState ic;
  if (v) {
    // Reuses the state handed in by Repaint_All, otherwise reads it from the view.
    ic = known ? *known : views_->Cleaner(v);
    ProgressBar_IC->SetVisible(ic.progressVisible);
  }
  if (!DONE_IC) return;
  const int64_t rows = Rows(TStartModule::Cleaner);
  TVirtualDrawTree* tree = v ? views_->Tree(TStartModule::Cleaner, v) : nullptr;
  // Delete needs at least one checked row, and details needs at least one row.
  const int64_t checkedRows = tree ? tree->CheckedCount() : 0;
  TavoButton_IC_Delete->SetEnabled(checkedRows > 0);
  TavoButton_IC_Details->SetEnabled(rows > 0);
  // Starts from the state's figures and replaces the row counts with the tree's own.
  startpage::TCleanerFigures f = ic;
  f.rows = rows;
  f.checkedRows = checkedRows;
  const startpage::TCleanerTexts texts{MESSAGE_DASHBOARD_IC_DONE_FOUND, MESSAGE_DASHBOARD_IC_DONE_FOUND_ADDER,
                                       MESSAGE_DASHBOARD_IC_DONE_FOUND_NOTHING, MESSAGE_DASHBOARD_IC_DONE_DELETED};
  const TDashboardColors& colors = ReadDashboardColors();
  HTMLabel_IC->SetHTMLText(colors.NormalOpen + startpage::CleanerText(f, texts, FormatByteSize) + colors.NormalClose);

  ClearBrowserRows();
  std::vector<bool> withBytes;
  for (const auto& b : ic.browsers) withBytes.push_back(b.checkedBytes > 0);
  // One place per browser, computed from whether each has checked bytes and from the box height.
  // The loop reads browsers by the same index, so there must be no more places than browsers.
  const auto places = startpage::BrowserRowPlaces(withBytes, AdvSmoothPanel_IC->BoxHeight());
  for (size_t i = 0; i < places.size(); ++i) {
    const auto& b = ic.browsers[i];
    const auto& p = places[i];
    auto* icon = new TImage(this, AdvSmoothPanel_IC, L"", p.icon.left, p.icon.top, p.icon.width, p.icon.height);
    icon->SetPicture(Stripe(32, b.groupImage));
    auto* name = new THTMLabel(this, AdvSmoothPanel_IC, L"", p.name.left, p.name.top, p.name.width, p.name.height);
    name->Font = TFontSpec{L"Segoe UI", 11, 0, colors.TextNormalColor};
    name->VCenter = true;
    // The browser name is escaped as plain text before it goes into the HTML, so markup characters
    // in it show literally.
    name->SetHTMLText(std::wstring(L"<FONT color=\"") + startpage::kListColor + L"\">" + PlainTextAsHtml(b.caption) +
                      L"</FONT>");
    auto* count = new TLabel(this, AdvSmoothPanel_IC, L"", p.count.left, p.count.top, p.count.width, p.count.height,
                             startpage::BrowserRowCount(b.count, b.checked, b.checkedBytes,
                                                        Or(MESSAGE_OBJECTS, L"Objekte"), FormatByteSize));
    count->Font = TFontSpec{L"Tahoma", 8, 0, colors.TextNormalColor};
    count->WordWrap = true;
    // Each control is tagged and recorded, so that ClearBrowserRows can remove it.
    for (TControl* c : std::initializer_list<TControl*>{icon, name, count}) {
      c->Tag = kBrowserRowTag;
      browserRows_.push_back(c);
    }
  }
}

void TForm_LM_Start::PlaceAnimation() {
  const int cw = ClientWidth(), ch = ClientHeight();
  // Centres the animation slightly above the middle: on the 852 x 900 design a 192-pixel image
  // goes to left 330 and top (900 - 192 - 30) / 2 = 339.
  Image_Animation->SetBounds((cw - Image_Animation->Width()) / 2, (ch - Image_Animation->Height() - 30) / 2,
                             Image_Animation->Width(), Image_Animation->Height());
  // The status line is as wide as its text needs (at least its designed 400 px), so that a long
  // translation is not cut off at both ends.
  const int w = std::max(400, std::min<int>(cw, MeasureText(Label_Animation->Font, Label_Animation->Caption()).cx + 24));
  Label_Animation->SetBounds((cw - w) / 2, Image_Animation->Top() + Image_Animation->Height() + 2, w,
                             Label_Animation->Height());
}

void TForm_LM_Start::FormResizeHandler() {
  const int cw = ClientWidth(), ch = ClientHeight();
  PlaceAnimation();
  // While the animation is shown, only it and the status line are placed, and the boxes keep their
  // sizes.
  if (!Image_Animation->Visible()) {
    startpage::TBoxGeometry g;
    g.pageClientWidth = cw;
    g.jlBoxClientWidth = AdvSmoothPanel_JumpLists->BoxWidth();
    g.jlMostLeft = HTMLabel_JumpLists_Most->Left();
    g.wsBoxClientWidth = AdvSmoothPanel_WebSites->BoxWidth();
    g.wsMostLeft = HTMLabel_WebSites_Most->Left();
    g.searchBoxClientWidth = AdvSmoothPanel_WebSearches->BoxWidth();
    g.searchLeft = HTMLabel_WebSearches_Recent->Left();
    // Works out from the current widths where each box's second column goes and whether the jump
    // lists' recent column fits at all.
    const startpage::TBoxColumns c = startpage::BoxColumns(g);
    auto place = [](TControl* ctl, int left, int width) { ctl->SetBounds(left, ctl->Top(), width, ctl->Height()); };
    place(HTMLabel_JumpLists_Most, HTMLabel_JumpLists_Most->Left(), c.jlMostWidth);
    place(HTMLabel_JumpLists_Recent, c.jlRecentLeft, c.jlRecentWidth);
    place(Label_Header_JumpList_Recent, c.jlHeaderRecentLeft, Label_Header_JumpList_Recent->Width());
    place(Image_JumpLists2, c.jlImage2Left, Image_JumpLists2->Width());
    HTMLabel_JumpLists_Recent->SetVisible(c.jlRecentShown);
    Label_Header_JumpList_Recent->SetVisible(c.jlRecentShown);
    Image_JumpLists2->SetVisible(c.jlRecentShown);
    place(HTMLabel_WebSites_Most, HTMLabel_WebSites_Most->Left(), c.wsMostWidth);
    place(HTMLabel_WebSites_Recent, c.wsRecentLeft, c.wsRecentWidth);
    HTMLabel_WebSites_Recent->SetVisible(true);
    place(Label_Header_WebSites_Recent, c.wsHeaderRecentLeft, Label_Header_WebSites_Recent->Width());
    place(Image_WebSites2, c.wsImage2Left, Image_WebSites2->Width());
    place(HTMLabel_WebSearches_Recent, HTMLabel_WebSearches_Recent->Left(), c.searchWidth);

    // The three list boxes share one height taken from the client height. The websites box goes 16
    // pixels below the jump-list row, and the cleaner box 16 pixels below that.
    const int h = startpage::ListBoxHeight(ch);
    for (TAdvSmoothPanel* p : {AdvSmoothPanel_JumpLists, AdvSmoothPanel_WebSearches, AdvSmoothPanel_WebSites})
      p->SetBounds(p->Left(), p->Top(), p->Width(), h);
    // The lists fill their boxes below the headers.
    for (THTMLabel* l : {HTMLabel_JumpLists_Most, HTMLabel_JumpLists_Recent, HTMLabel_WebSites_Most,
                         HTMLabel_WebSites_Recent, HTMLabel_WebSearches_Recent})
      l->SetBounds(l->Left(), l->Top(), l->Width(), std::max(0, h - l->Top() - 12));
    AdvSmoothPanel_WebSites->SetBounds(AdvSmoothPanel_WebSites->Left(), AdvSmoothPanel_JumpLists->Top() + h + 16,
                                       AdvSmoothPanel_WebSites->Width(), h);
    AdvSmoothPanel_IC->SetBounds(AdvSmoothPanel_IC->Left(), AdvSmoothPanel_WebSites->Top() + h + 16,
                                 AdvSmoothPanel_IC->Width(), AdvSmoothPanel_IC->Height());
    // Lists are refilled after each layout, because their entry count follows the box height,
    // except while listsLater_ holds them back.
    if (!listsLater_) {
      Repaint_JumpLists(false);
      Repaint_WebSearches();
      Repaint_WebSites();
    }
  }
  // The cleaner box grows with its browser rows.
  int topLevel = 0;
  int64_t all = 0;
  if (TForm* v = views_->Find(TStartModule::Cleaner)) {
    if (TVirtualDrawTree* tree = views_->Tree(TStartModule::Cleaner, v)) {
      topLevel = static_cast<int>(tree->RootNodeCount());
      all = tree->TotalCount();
    }
  }
  // The tree's total is capped at 2^30 before it is narrowed to int, so a huge count cannot
  // overflow.
  const int icHeight = startpage::CleanerBoxHeight(DONE_IC, topLevel, static_cast<int>(std::min<int64_t>(all, 1 << 30)),
                                                   AdvSmoothPanel_IC->BoxWidth(), DEFAULT_HEIGHT_IC);
  AdvSmoothPanel_IC->SetBounds(AdvSmoothPanel_IC->Left(), AdvSmoothPanel_IC->Top(), AdvSmoothPanel_IC->Width(), icHeight);
  // After the scan, the cleaner box is shown only when its bottom plus a 12-pixel margin stays
  // inside the client height.
  if (DONE_IC) AdvSmoothPanel_IC->SetVisible(AdvSmoothPanel_IC->Top() + icHeight + 12 < ch);
  // The progress bar is centred horizontally and placed just below the vertically centred text
  // band.
  ProgressBar_IC->SetBounds((AdvSmoothPanel_IC->BoxWidth() - ProgressBar_IC->Width()) / 2,
                            (AdvSmoothPanel_IC->BoxHeight() - HTMLabel_IC->Height()) / 2 + HTMLabel_IC->Height(),
                            ProgressBar_IC->Width(), ProgressBar_IC->Height());
  // No cleaner repaint while the progress timer runs, which means a cleaner deletion is under way,
  // or while the lists wait, since a repaint rebuilds the browser rows.
  if (AdvSmoothPanel_IC->Visible() && !TavoThreadTimer_UpdateFunde->Enabled() && !listsLater_) Repaint_IC();
}

// Used by the three list boxes. It disables both buttons, puts the deleting text into the lists,
// lets one round of messages show it, has the view delete, and then repaints; delete is re-enabled
// only when that repaint finds rows.
void TForm_LM_Start::DeleteFromBox(TStartModule m, TTavoButton2* del, TTavoButton2* details,
                                   std::vector<THTMLabel*> lists) {
  TForm* view = views_->Find(m);
  if (!view || !FIRST_SCAN_DONE) return;
  details->SetEnabled(false);
  del->SetEnabled(false);
  for (THTMLabel* l : lists) l->SetHTMLText(Or(MESSAGE_KV20_CLEANER_STATUS_DELETE, L"Lösche..."));
  // Calls the button's mouse-leave handler directly, as if the pointer had just left it.
  if (del->OnMouseLeave) del->OnMouseLeave(del);
  const std::shared_ptr<bool> alive = alive_;
  ProcessMessagesOnce();
  if (!*alive) return;
  views_->ClickDelete(m, view);
  if (!*alive) return;
  details->SetEnabled(true);
  Repaint_All();
}

void TForm_LM_Start::TavoButton_JumpLists_DeleteClick() {
  DeleteFromBox(TStartModule::JumpLists, TavoButton_JumpLists_Delete, TavoButton_JumpLists_Details,
                {HTMLabel_JumpLists_Most, HTMLabel_JumpLists_Recent});
}

void TForm_LM_Start::TavoButton_WebSites_DeleteClick() {
  DeleteFromBox(TStartModule::WebSites, TavoButton_WebSites_Delete, TavoButton_WebSites_Details,
                {HTMLabel_WebSites_Most, HTMLabel_WebSites_Recent});
}

void TForm_LM_Start::TavoButton_WebSearches_DeleteClick() {
  DeleteFromBox(TStartModule::WebSearch, TavoButton_WebSearches_Delete, TavoButton_WebSearches_Details,
                {HTMLabel_WebSearches_Recent});
}

// Works like DeleteFromBox, but it also removes the browser rows, shows the progress bar and
// enables the update timer, so the bar follows the view during ClickDelete.
void TForm_LM_Start::TavoButton_IC_DeleteClick() {
  TForm* view = views_->Find(TStartModule::Cleaner);
  if (!view || !FIRST_SCAN_DONE) return;
  TavoThreadTimer_UpdateFunde->SetEnabled(true);
  TavoButton_IC_Delete->SetEnabled(false);
  TavoButton_IC_Details->SetEnabled(false);
  HTMLabel_IC->SetHTMLText(Or(MESSAGE_KV20_CLEANER_STATUS_DELETE, L"Lösche..."));
  ClearBrowserRows();
  ProgressBar_IC->SetVisible(true);
  if (TavoButton_IC_Delete->OnMouseLeave) TavoButton_IC_Delete->OnMouseLeave(TavoButton_IC_Delete);
  const std::shared_ptr<bool> alive = alive_;
  ProcessMessagesOnce();
  if (!*alive) return;
  views_->ClickDelete(TStartModule::Cleaner, view);
  if (!*alive) return;
  TavoThreadTimer_UpdateFunde->SetEnabled(false);
  ProgressBar_IC->SetVisible(false);
  TavoButton_IC_Details->SetEnabled(true);
  ProcessMessagesOnce();
  if (!*alive) return;
  Repaint_All();
}

// Copies the view's progress maximum and position into the page's bar, only while the view reports
// its bar as visible.
void TForm_LM_Start::TavoThreadTimer_UpdateFundeTimer() {
  TForm* view = views_->Find(TStartModule::Cleaner);
  if (!view) return;
  const TStartCleanerState ic = views_->Cleaner(view);
  if (ic.progressVisible) {
    ProgressBar_IC->Max = ic.progressMax;
    ProgressBar_IC->SetPosition(ic.progressPosition);
  }
  ProcessMessagesOnce();
}
