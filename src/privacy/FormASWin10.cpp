/*
 * Builds the privacy settings form: a navigation column of entries on the left, one tab page per
 * privacy area, a status line and a bottom button bar, all created in the constructor in alignment
 * order. Each page is filled from PrivacyPageItems and the TPrivacySettings model. ShowStates
 * copies the model's states into the check boxes, and TakeStates copies them back before a write
 * pass. Refresh, Apply, Defaults and Secure disable the bar, run a pass on the settings, show the
 * states again and report the result. Dialogs go through TPrivacyUi, which the form owns when none
 * is passed in, and the hosts buttons call the Hosts_ functions and refresh after success.
 */
#include "privacy/FormASWin10.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Str.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/ToolTips.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "privacy/Backup_Registry.h"
#include "privacy/FormPrivacyBackups.h"
#include "privacy/HostsFile.h"
#include "ui/Skin.h"
#include "ui/SizeGrip.h"

namespace {

constexpr int kW = 878, kH = 680, kNaviW = 181, kBottomH = 58, kStatusH = 26;
// Navigation slot n spans y 8 + n*40 to 8 + (n+1)*40; with all 13 entries shown the last ends at 8
// + 13*40 = 528, inside the column's 680 - 58 = 622.
constexpr int kEntryW = 181, kEntryH = 40, kEntryTop = 8;
constexpr int kMargin = 16, kIndent = 28;

const wchar_t* const kPageTitles[kPrivacyPageCount] = {
    L"Telemetrie (Diagnose- und Feedback Informationen)", L"Apps", L"Windows Update", L"Ortung", L"Netzwerk",
    L"Synchronisierung", L"Cortana", L"Internet", L"Dienste", L"Freigaben und Fernzugriff", L"System",
    L"Internet Explorer", L"Windows Media Player"};
// Index into the stripe images for each page, used for the page's 48-pixel picture, the painted
// navigation entry and the plain 32-pixel fallback entry.
const int kPageIcons[kPrivacyPageCount] = {37, 172, 204, 56, 126, 92, 40, 31, 69, 140, 46, 111, 116};
// The number in the entry's name (there is no 9): pages 0-7 are entries 1-8, then 10 to 14.
const int kEntryNumber[kPrivacyPageCount] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14};
// Top to bottom: entries 1-8, 10, 11, 12, 14, 13 (Internet Explorer last).
const int kStackOrder[kPrivacyPageCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11};
// Pointers rather than copies, so the text is read when the entries are built, after
// LOAD_TRANSLATION_TO_FORM has run.
const std::wstring* const kNaviCaptions[kPrivacyPageCount] = {
    &MESSAGE_ASWIN10_NAVI1_KV15, &MESSAGE_ASWIN10_NAVI2_KV15, &MESSAGE_ASWIN10_NAVI3_KV15, &MESSAGE_ASWIN10_NAVI4_KV15,
    &MESSAGE_ASWIN10_NAVI5_KV15, &MESSAGE_ASWIN10_NAVI6_KV15, &MESSAGE_ASWIN10_NAVI7_KV15, &MESSAGE_ASWIN10_NAVI8_KV15,
    &MESSAGE_AS_NAVI1,           &MESSAGE_AS_NAVI2_KV19,      &MESSAGE_AS_NAVI4,           &MESSAGE_AS_NAVI5,
    &MESSAGE_AS_NAVI6};
// Before the catalogue is filled (the translation dump, tests) the entries show the German names.
const wchar_t* const kNaviFallback[kPrivacyPageCount] = {
    L"Telemetrie", L"Apps", L"Windows Update", L"Ortung", L"Netzwerk", L"Synchronisierung", L"Cortana", L"Internet",
    L"Dienste", L"Freigaben und Fernzugriff", L"System", L"Internet Explorer", L"Windows Media Player"};
// Set as HTML into each page's description label; the label has Tag 1, so the translation can
// replace it.
const wchar_t* const kDescriptions[kPrivacyPageCount] = {
    L"Windows sendet Diagnose- und Nutzungsdaten an Microsoft. Hier schränken Sie das für alle Benutzer ein und "
    L"schalten die dafür benötigten Dienste ab.",
    L"Legen Sie fest, worauf Apps aus dem Store für Ihr Benutzerkonto zugreifen dürfen.",
    L"Windows Update kann Updates über das Internet an andere Computer weitergeben und Apps und Treiber selbständig "
    L"aktualisieren.",
    L"Die Ortung ermittelt den Standort des Computers für Windows und für Apps.",
    L"Wi-Fi Sense verbindet mit Funknetzen, die Kontakte geteilt haben; der Netzwerkverbindungsstatusindikator fragt "
    L"regelmäßig einen Server von Microsoft ab.",
    L"Mit einem Microsoft-Konto gleicht Windows Einstellungen, Apps und Passwörter über das Internet zwischen Ihren "
    L"Geräten ab.",
    L"Cortana und die Windows-Suche senden Suchbegriffe, Standort und Eingaben an Microsoft.",
    L"Weitere Funktionen von Windows, die von sich aus Verbindungen ins Internet aufbauen.",
    L"Dienste von Windows, die Fehlerberichte senden oder die Uhrzeit über das Internet abgleichen.",
    L"Fernzugriff und Freigaben öffnen den Computer für andere im Netzwerk.",
    L"Einstellungen von Windows, die Sicherheit und Privatsphäre betreffen.",
    L"Einstellungen des Internet Explorers, die Spuren hinterlassen oder Daten senden.",
    L"Der Windows Media Player ruft Daten aus dem Internet ab und merkt sich, was Sie abspielen."};

// Uses the fallback only when the catalogue text is empty; any non-empty translation wins.
std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

TPicture StripePicture(int size, int index) {
  // The skinner's bitmap is handed to the picture, so the caller gets a TPicture and no bare
  // handle.
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

// A picture of `w` x `h` from `source` stretched (the navigation background at the column's size).
HBITMAP StretchedCopy(const TPicture& source, int w, int h) {
  // Returns null when the DIB cannot be created, and the navigation then uses plain entry
  // pictures. The caller deletes the returned bitmap.
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(w, h, &bits);
  if (!bmp) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  source.Draw(dc, 0, 0, w, h);
  // Finishes pending GDI drawing into the DIB before the bitmap leaves the DC and is read as a
  // source.
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

// Plain pictures of an entry for a skin without a navigation background.
TPicture PlainEntryPicture(const std::wstring& caption, int icon, int state) {
  // state is the picture index used by BuildNavigation: 0 normal, 1 highlight, 2 pressed; each
  // gets its own fill colour.
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(kEntryW, kEntryH, &bits);
  TPicture pic;
  // On a failed DIB the picture stays empty and the entry shows nothing for that state.
  if (!bmp) return pic;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH b = CreateSolidBrush(state == 2 ? RGB(0, 103, 192) : state == 1 ? RGB(60, 80, 110) : RGB(40, 52, 68));
  RECT r{0, 0, kEntryW, kEntryH};
  FillRect(dc, &r, b);
  DeleteObject(b);
  StripePicture(32, icon).Draw(dc, 8, 4);
  SelectObject(dc, GetUiFont(TFontSpec{L"Tahoma", 0, 13, RGB(255, 255, 255)}));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT tr{48, 0, kEntryW - 4, kEntryH};
  DrawTextW(dc, caption.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  GdiFlush();
  auto* px = static_cast<uint32_t*>(bits);
  // Sets the top byte of all 181*40 = 7240 pixels, so the 32-bit picture is fully opaque whatever
  // GDI left in the alpha byte after filling and text drawing.
  for (int i = 0; i < kEntryW * kEntryH; ++i) px[i] |= 0xFF000000u;
  SelectObject(dc, old);
  DeleteDC(dc);
  pic.TakeBitmap(bmp);
  return pic;
}

int ButtonWidth(const TTavoButton2& b) {
  // Caption width plus 24 pixels padding, never below AutoWidthMin; e.g. a caption of 80 pixels
  // with a minimum of 100 gives max(100, 104) = 104.
  return std::max(b.AutoWidthMin, (int)MeasureText(b.Font, b.Caption()).cx + 24);
}

}  // namespace

// ---- the program's dialogs ---------------------------------------------------------------

int TPrivacyUi::AskYesOrNo(const std::wstring& text, int defaultAnswer) { return ::AskYesOrNo(text, defaultAnswer); }
void TPrivacyUi::Show_Info(const std::wstring& text) { ::Show_Info(text); }
void TPrivacyUi::Show_Error(const std::wstring& text) { ::Show_Error(text); }

void TPrivacyUi::ShowSystemError(const std::wstring& text) {
  // No owner window and MB_SYSTEMMODAL, with the product name as the title.
  MessageBoxW(nullptr, text.c_str(), AppContext().ProductDisplayName.c_str(), MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

void TPrivacyUi::Show_Reboot_Hinweis() {
  if (TForm_KV7* m = MainForm()) m->Show_Reboot_Hinweis();
}

void TPrivacyUi::ShowMainmenu() {
  if (TForm_KV7* m = MainForm()) m->ShowMainmenu();
}

void TPrivacyUi::ShowBackups(TForm_ASWin10& page) {
  // The dialog gets the page's backup folder and this ui, and is owned by the top-level window
  // that holds the page.
  TForm_PrivacyBackups dialog(nullptr, &page, page.BackupFolder(), this);
  dialog.OwnerWindow = GetAncestor(page.Handle(), GA_ROOT);
  dialog.ShowModal();
}

void TPrivacyUi::ProcessMessages() { ProcessMessagesOnce(); }

// ---- the form --------------------------------------------------------------------------------

TForm_ASWin10::TForm_ASWin10(TComponent* owner, TPrivacyEnvironment env, TPrivacyUi* ui)
    : TForm(owner, L"TForm_ASWin10", L"Form_ASWin10", kW, kH), env_(std::move(env)) {
  // Without a ui the form makes its own; ownUi_ keeps it alive for the form's lifetime, and ui_ is
  // used everywhere else.
  if (!ui) {
    ownUi_ = std::make_unique<TPrivacyUi>();
    ui = ownUi_.get();
  }
  ui_ = ui;
  BorderStyle = TBorderStyle::bsDialog;
  Color = RGB(255, 255, 255);
  Tag = 1;  // the window's caption is translated like its controls
  SetCaption(L"Privatsphäre");
  // Built from env_, the member the constructor's parameter was moved into, not from the
  // moved-from parameter.
  settings_ = std::make_unique<TPrivacySettings>(env_);
  // Set before the first GET_INFOS in the refresh below.
  settings_->TelemetryTaskCheckBoxChecked = true;

  // Creation order is the order of alignment: bottom bar, navigation, status line, pages.
  BuildBottomBar();
  Panel_Navi = new TPanel(this, this, L"Panel_Navi", 0, 0, kNaviW, kH - kBottomH);
  Panel_Navi->Align = TAlign::alLeft;
  Panel_Navi->Color = RGB(40, 52, 68);
  auto* statusPanel = new TPanel(this, this, L"Panel_Status", kNaviW, kH - kBottomH - kStatusH, kW - kNaviW, kStatusH);
  statusPanel->Align = TAlign::alBottom;
  statusPanel->Color = RGB(255, 255, 255);
  Label_Status = new TLabel(this, statusPanel, L"Label_Status", kMargin, 4, kW - kNaviW - 2 * kMargin, 18, L"");
  Label_Status->Anchors = akLeft | akTop | akRight;
  Label_Status->Font = TFontSpec{L"Tahoma", 8, 0, RGB(90, 90, 90)};
  PageControl1 = new TPageControl(this, this, L"PageControl1", kNaviW, 0, kW - kNaviW, kH - kBottomH - kStatusH);
  PageControl1->Align = TAlign::alClient;
  PageControl1->Color = RGB(255, 255, 255);
  BuildPages();

  // Runs after all pages and items exist, so every named component with Tag 1 can receive its
  // translation.
  LOAD_TRANSLATION_TO_FORM(*this);
  // A page is named by its (translated) heading.
  for (TTabSheet* page : Pages)
    if (auto* title = dynamic_cast<TLabel*>(FindComponent(L"Label_Title_" + page->Name))) page->Caption = title->Caption();
  BuildNavigation();  // after the translation: the entries paint their captions into pictures
  SkinButtonsOnPanel(*Panel_Unten);
  ArrangeBottomBar();
  ArrangePages();
  ToolTipManager().AddToList(TavoButton_SetToDefaults, TavoButton_SetToDefaults->Caption(),
                             MESSAGEHTML_TOOLTIPS_SETTOWINDOWSDEFAULTS);

  const TAppContext& ctx = AppContext();
  // The page opens on its first entry and shows the system's state at once.
  PellamMouseImage3State1Click(NaviEntry(ctx.IsWindows10 ? 0 : 8));
  // Reads the system's states into the boxes and fills the status line before the form is shown.
  AdvToolBarButton_RefreshClick();
  // Later resizes lay out the bar and pages again at the new client widths.
  OnResize = [this] {
    ArrangeBottomBar();
    ArrangePages();
  };
  DoCreate();
}

TForm_ASWin10::~TForm_ASWin10() = default;

std::wstring TForm_ASWin10::BackupFolder() const {
  // An empty folder in the environment means the program folder's Backups subfolder.
  return env_.BackupFolder.empty() ? AppContext().ProgramFolder + L"\\Backups" : env_.BackupFolder;
}

TCheckBox* TForm_ASWin10::Box(const std::wstring& name) const {
  return dynamic_cast<TCheckBox*>(FindComponent(name));
}

TPellamMouseImage3State* TForm_ASWin10::NaviEntry(int page) const {
  // Out of range gives null; the click handler then finds no match and returns without changing
  // the page.
  return page >= 0 && page < (int)NaviEntries.size() ? NaviEntries[(size_t)page] : nullptr;
}

void TForm_ASWin10::BuildBottomBar() {
  // Buttons are created at x 0 and width 100; ArrangeBottomBar sets their real places and widths.
  Panel_Unten = new TPanel(this, this, L"Panel_Unten", 0, kH - kBottomH, kW, kBottomH);
  Panel_Unten->Align = TAlign::alBottom;
  Panel_Unten->Color = RGB(241, 243, 246);
  Panel_Unten->BorderColor = RGB(220, 224, 230);
  auto button = [this](const wchar_t* name, const wchar_t* caption) {
    auto* b = new TTavoButton2(this, Panel_Unten, name, 0, 12, 100, 33, caption);
    b->Tag = 1;
    // AutoWidth is off because ButtonWidth and ArrangeBottomBar size the buttons.
    b->AutoWidth = false;
    return b;
  };
  TavoButton_Refresh = button(L"TavoButton_Refresh", L"Neu einlesen");
  TavoButton_Backups = button(L"TavoButton_Backups", L"Sicherungen");
  TavoButton_SetToDefaults = button(L"TavoButton_SetToDefaults", L"Auf Standard setzen");
  TavoButton_SetToSecureSettings = button(L"TavoButton_SetToSecureSettings", L"Auf sichere Einstellungen setzen");
  TavoButton_Apply = button(L"TavoButton_Apply", L"Übernehmen");
  TavoButton_Apply->ActionButton = true;
  TavoButton_MainMenu = new TTavoButton2(this, Panel_Unten, L"TavoButton_MainMenu", 0, 12, 40, 33, L"");
  // The main-menu button is created and wired but hidden, and EnableButtons leaves it out.
  TavoButton_MainMenu->SetVisible(false);
  TavoButton_Refresh->OnClick = [this](TComponent*) { AdvToolBarButton_RefreshClick(); };
  TavoButton_Backups->OnClick = [this](TComponent*) { TavoButton_BackupsClick(); };
  TavoButton_SetToDefaults->OnClick = [this](TComponent*) { AdvToolBarButton_SetToDefaultsClick(); };
  TavoButton_SetToSecureSettings->OnClick = [this](TComponent*) { AdvToolBarButton_SetToSecureSettingsClick(); };
  TavoButton_Apply->OnClick = [this](TComponent*) { AdvGlowButton_ApplyClick(); };
  TavoButton_MainMenu->OnClick = [this](TComponent*) { AdvGlowButton_MainmenuClick(); };
  // The main window's resize grip, repeated in the module's corner.
  if (TForm_KV7* m = MainForm(); m && m->Image_SizeGrip) AddSizeGrip(*Panel_Unten, *m->Image_SizeGrip);
}

void TForm_ASWin10::ArrangeBottomBar() {
  std::vector<TTavoButton2*> left = {TavoButton_Refresh, TavoButton_Backups};
  std::vector<TTavoButton2*> right = {TavoButton_SetToDefaults, TavoButton_SetToSecureSettings, TavoButton_Apply};
  std::vector<int> lw, rw;
  for (auto* b : left) lw.push_back(ButtonWidth(*b));
  for (auto* b : right) rw.push_back(ButtonWidth(*b));
  // LayoutBottomBar returns one x per button, the left group first, then the right group; the
  // right buttons are read from index left.size() onwards.
  std::vector<int> x = LayoutBottomBar(Panel_Unten->ClientWidth(), lw, rw, kMargin, 8, 24);
  for (size_t i = 0; i < left.size(); ++i) left[i]->SetBounds(x[i], 12, lw[i], 33);
  for (size_t i = 0; i < right.size(); ++i) right[i]->SetBounds(x[left.size() + i], 12, rw[i], 33);
}

void TForm_ASWin10::BuildPages() {
  const TAppContext& ctx = AppContext();
  const int pageW = kW - kNaviW;
  // Pages are added in page order, so page index p is also the PageControl index and the
  // NaviEntries index used by the click handler.
  for (int p = 0; p < kPrivacyPageCount; ++p) {
    TTabSheet* page = PageControl1->AddPage(PrivacyPageName(p), kPageTitles[p]);
    page->Color = RGB(255, 255, 255);
    Pages.push_back(page);
    // Component names carry PrivacyPageName(p); ArrangePages and the constructor find the
    // description and title labels by these names.
    auto* pic = new TImage(this, page, std::wstring(L"Image_") + PrivacyPageName(p), kMargin, 14, 48, 48);
    pic->SetPicture(StripePicture(48, kPageIcons[p]));
    auto* title = new TLabel(this, page, std::wstring(L"Label_Title_") + PrivacyPageName(p), 76, 22, pageW - 92, 30,
                             kPageTitles[p]);
    title->Tag = 1;
    title->Font = TFontSpec{L"Segoe UI", 14, 0, RGB(30, 40, 55)};
    title->Anchors = akLeft | akTop | akRight;
    auto* desc = new THTMLabel(this, page, std::wstring(L"HTMLabel_") + PrivacyPageName(p), kMargin, 72,
                               pageW - 2 * kMargin, 40);
    desc->Tag = 1;
    desc->Anchors = akLeft | akTop | akRight;
    desc->SetHTMLText(kDescriptions[p]);

    // One control per item, in the order of PrivacyPageItems(p); ArrangePages relies on index i
    // matching in both lists.
    std::vector<TControl*> controls;
    for (const TPrivacyPageItem& item : PrivacyPageItems(p)) {
      TControl* c = nullptr;
      switch (item.What) {
        case TPrivacyPageItem::Heading: {
          int x = kMargin;
          if (item.Icon >= 0) {
            // Named after the heading plus "_Image" so ArrangePages can find it.
            auto* icon = new TImage(this, page, std::wstring(item.Name) + L"_Image", kMargin, 0, 24, 24);
            icon->SetPicture(StripePicture(24, item.Icon));
            icon->SetVisible(false);  // placed with its heading
            x += 30;
          }
          auto* l = new TLabel(this, page, item.Name, x, 0, pageW - x - kMargin, 22, item.Caption);
          l->Tag = 1;
          l->Font = TFontSpec{L"Segoe UI", 10, 0, RGB(0, 84, 153), true};
          l->Anchors = akLeft | akTop | akRight;
          c = l;
          break;
        }
        case TPrivacyPageItem::Control: {
          // Caption comes from the catalogue row; a control without a row gets an empty caption.
          const TCatalogueRow* row = settings_->Row(item.Name);
          // A name starting with "RadioButton_" (any case) makes the check box a radio button.
          bool radio = str::StartsWithNoCase(item.Name, L"RadioButton_");
          auto* b = new TCheckBox(this, page, item.Name, kIndent, 0, pageW - kIndent - kMargin, 20,
                                  row ? row->Caption : L"", radio);
          b->Tag = 1;
          b->Anchors = akLeft | akTop | akRight;
          c = b;
          break;
        }
        case TPrivacyPageItem::Paragraph: {
          auto* l = new THTMLabel(this, page, item.Name, kIndent, 0, pageW - kIndent - kMargin, 32);
          l->Tag = 1;
          l->Anchors = akLeft | akTop | akRight;
          l->SetHTMLText(item.Caption);
          c = l;
          break;
        }
        case TPrivacyPageItem::HostsButtons: {
          // The three hosts buttons sit in a holder panel that takes part in the page layout as
          // one item.
          auto* holder = new TPanel(this, page, item.Name, kIndent, 0, pageW - kIndent - kMargin, 33);
          holder->Color = RGB(255, 255, 255);
          auto button = [&](const wchar_t* name, const wchar_t* caption) {
            auto* b = new TTavoButton2(this, holder, name, 0, 0, 100, 33, caption);
            b->Tag = 1;
            b->AutoWidth = false;
            return b;
          };
          Button_Telemetry_Hostsfile_Set = button(L"Button_Telemetry_Hostsfile_Set", L"in Hosts-Datei eintragen");
          Button_Telemetry_Hostsfile_Remove =
              button(L"Button_Telemetry_Hostsfile_Remove", L"aus Hosts-Datei entfernen");
          Button_Telemetry_Hostsfile_Backup = button(L"Button_Telemetry_Hostsfile_Backup", L"Backup zurückspielen");
          Button_Telemetry_Hostsfile_Set->OnClick = [this](TComponent*) { Button_Telemetry_Hostsfile_SetClick(); };
          Button_Telemetry_Hostsfile_Remove->OnClick = [this](TComponent*) {
            Button_Telemetry_Hostsfile_RemoveClick();
          };
          Button_Telemetry_Hostsfile_Backup->OnClick = [this](TComponent*) {
            Button_Telemetry_Hostsfile_BackupClick();
          };
          // Remove and restore stay disabled until ShowStates applies the settings' HostsButtons
          // states.
          Button_Telemetry_Hostsfile_Remove->SetEnabled(false);
          Button_Telemetry_Hostsfile_Backup->SetEnabled(false);
          c = holder;
          break;
        }
      }
      // Rows of another Windows version are not there at all.
      bool present = !item.Win10Only || ctx.IsWindows10;
      if (item.What == TPrivacyPageItem::Control)
        if (const TPrivacyControl* pc = settings_->Control(item.Name)) present = pc->Present;
      c->SetVisible(present);
      controls.push_back(c);
    }
    pageItems_.push_back(std::move(controls));
  }
  // Only the first page is visible at start.
  for (int p = 0; p < kPrivacyPageCount; ++p) Pages[(size_t)p]->SetVisible(p == 0);
}

// Places every page's items under its title and description, leaving out what is hidden.
void TForm_ASWin10::ArrangePages() {
  // Stops at the smaller of the page count and the built item lists.
  for (int p = 0; p < kPrivacyPageCount && p < (int)pageItems_.size(); ++p) {
    TTabSheet* page = Pages[(size_t)p];
    // Before the page has a size its ClientWidth is 0, so the designed 697 is used; the width is
    // never below 300.
    int pageW = std::max(300, page->ClientWidth() > 0 ? page->ClientWidth() : kW - kNaviW);
    auto* desc = dynamic_cast<THTMLabel*>(FindComponent(std::wstring(L"HTMLabel_") + PrivacyPageName(p)));
    // The description is at least 18 high; its measured height moves everything under it.
    int descH = desc ? std::max(18, desc->LayoutHeight(pageW - 2 * kMargin)) : 0;
    if (desc) desc->SetBounds(kMargin, 72, pageW - 2 * kMargin, descH);
    const auto& items = PrivacyPageItems(p);
    std::vector<bool> visible;
    std::vector<int> heights;
    for (size_t i = 0; i < items.size(); ++i) {
      TControl* c = pageItems_[(size_t)p][i];
      visible.push_back(c->Visible());
      int h = c->Height();
      // HTML labels are measured at their wrap width and are at least 16 high.
      if (auto* html = dynamic_cast<THTMLabel*>(c)) h = std::max(16, html->LayoutHeight(pageW - kIndent - kMargin));
      // A heading takes 28 with its icon and 22 without, whatever the label's own height.
      if (items[i].What == TPrivacyPageItem::Heading) h = items[i].Icon >= 0 ? 28 : 22;
      heights.push_back(h);
    }
    // Items start 14 below the description; with a 40-high description the first top is 72 + 40 +
    // 14 = 126. A negative top marks an item that is left out.
    std::vector<int> tops = LayoutPrivacyPage(items, visible, heights, 72 + descH + 14);
    for (size_t i = 0; i < items.size(); ++i) {
      // Left-out items keep their old bounds.
      if (tops[i] < 0) continue;
      TControl* c = pageItems_[(size_t)p][i];
      int x = c->Left();
      if (items[i].What == TPrivacyPageItem::Heading && items[i].Icon >= 0) {
        if (auto* icon = dynamic_cast<TImage*>(FindComponent(std::wstring(items[i].Name) + L"_Image"))) {
          icon->SetBounds(kMargin, tops[i], 24, 24);
          icon->SetVisible(true);
        }
        // The heading text sits 3 below its 24-high icon's top, so both are centred in the 28-high
        // slot.
        c->SetBounds(x, tops[i] + 3, pageW - x - kMargin, 22);
        continue;
      }
      c->SetBounds(x, tops[i], pageW - x - kMargin, heights[i]);
    }
  }
  // The hosts buttons side by side, each as wide as its caption.
  if (Button_Telemetry_Hostsfile_Set) {
    int x = 0;
    for (TTavoButton2* b : {Button_Telemetry_Hostsfile_Set, Button_Telemetry_Hostsfile_Remove,
                            Button_Telemetry_Hostsfile_Backup}) {
      int w = ButtonWidth(*b);
      b->SetBounds(x, 0, w, 33);
      // Each button starts 8 after the previous one; x is relative to the holder panel.
      x += w + 8;
    }
  }
}

void TForm_ASWin10::BuildNavigation() {
  const TAppContext& ctx = AppContext();
  Image_Navi_Back = new TImage(this, Panel_Navi, L"Image_Navi_Back", 0, 0, kNaviW, kH - kBottomH);
  Image_Navi_Back->Align = TAlign::alClient;
  Image_Navi_Back->Stretch = true;
  Image_Navi_Back->SetVisible(false);  // painted as the column's background, under the entries
  TPicture back;
  HBITMAP stretched = nullptr;
  // navi.bmp in the skin folder is optional; without it there is no stretched background and every
  // entry gets plain pictures.
  if (back.LoadFromFile(ctx.SkinFolder + L"\\navi.bmp")) {
    Image_Navi_Back->SetPicture(back);
    Panel_Navi->BackgroundPicture = back;
    stretched = StretchedCopy(back, kNaviW, kH - kBottomH);
  }
  NaviEntries.assign(kPrivacyPageCount, nullptr);
  // Three pictures per page: index p*3 normal, p*3+1 highlight, p*3+2 pressed.
  naviPictures_.assign(kPrivacyPageCount * 3, TPicture());
  for (int p = 0; p < kPrivacyPageCount; ++p) {
    // Names use kEntryNumber, so page 8 becomes PellamMouseImage3State10.
    std::wstring name = L"PellamMouseImage3State" + str::IntToStr(kEntryNumber[p]);
    auto* e = new TPellamMouseImage3State(this, Panel_Navi, name, 0, 0, kEntryW, kEntryH);
    e->Cursor = IDC_HAND;
    e->Move_If_MousePressed = false;
    e->Hint = Msg(*kNaviCaptions[p], kNaviFallback[p]);
    e->SetAccessibleName(e->Hint);  // the caption is painted into the pictures
    e->SetTabStop(true);
    e->OnClick = [this](TComponent* sender) { PellamMouseImage3State1Click(sender); };
    NaviEntries[(size_t)p] = e;
  }
  // Which entries exist on this Windows, stacked from the top in their order.
  int slot = 0;
  for (int k = 0; k < kPrivacyPageCount; ++k) {
    int p = kStackOrder[k];
    // Pages 8 and up always show; pages 0-7 only on Windows 10; page 11, Internet Explorer, is
    // hidden on Windows 11. Off Windows 10 the stack order gives pages 8, 9, 10, 12, 11 in slots 0
    // to 4.
    bool present = (p >= 8 || ctx.IsWindows10) && !(p == 11 && ctx.IsWindows11);
    TPellamMouseImage3State* e = NaviEntries[(size_t)p];
    e->SetVisible(present);
    if (!present) continue;
    // Slot counts only present entries, so hidden ones leave no gap.
    RECT at{0, kEntryTop + slot * kEntryH, kEntryW, kEntryTop + (slot + 1) * kEntryH};
    e->SetBounds(at.left, at.top, kEntryW, kEntryH);
    ++slot;
    std::wstring caption = Msg(*kNaviCaptions[p], kNaviFallback[p]);
    TNaviButtonPictures painted{};
    // Painted from the stretched background at the entry's rectangle, so the button matches the
    // column behind it.
    if (stretched) painted = PaintNaviButton(stretched, at, caption, kPageIcons[p], TNaviVariant::Privacy);
    TPicture* pics = &naviPictures_[(size_t)p * 3];
    // All three must be painted; otherwise any partial bitmaps are freed and all three plain
    // pictures are used.
    if (painted.Normal && painted.Highlight && painted.Pressed) {
      pics[0].TakeBitmap(painted.Normal);
      pics[1].TakeBitmap(painted.Highlight);
      pics[2].TakeBitmap(painted.Pressed);
    } else {
      for (HBITMAP h : {painted.Normal, painted.Highlight, painted.Pressed})
        if (h) DeleteObject(h);
      for (int s = 0; s < 3; ++s) pics[s] = PlainEntryPicture(caption, kPageIcons[p], s);
    }
    e->SetPicture_Highlight(pics[1]);
    e->SetPicture_Pressed(pics[2]);
    e->SetPicture_Normal(pics[0]);
  }
  // The stretched copy is only a painting source and is freed once every entry is painted.
  if (stretched) DeleteObject(stretched);
}

// ---- handlers -----------------------------------------------------------------------------

void TForm_ASWin10::PellamMouseImage3State1Click(TComponent* sender) {
  // Every entry is enabled first, so the previously selected one becomes clickable again.
  int selected = -1;
  for (int p = 0; p < kPrivacyPageCount; ++p) {
    TPellamMouseImage3State* e = NaviEntries[(size_t)p];
    e->SetEnabled(true);
    if (e == sender) selected = p;
  }
  if (selected < 0) return;
  for (int p = 0; p < kPrivacyPageCount; ++p) {
    TPellamMouseImage3State* e = NaviEntries[(size_t)p];
    const TPicture* pics = &naviPictures_[(size_t)p * 3];
    if (p == selected) {
      e->SetEnabled(false);
      // The selected entry is disabled, so clicking it again does nothing.
      e->SetPicture_Normal(pics[2]);  // the pressed picture stays while its page is shown
    } else {
      e->SetPicture_Normal(pics[0]);
    }
  }
  // The entry index equals the page index because both were built in page order.
  PageControl1->SetActivePageIndex(selected);
}

void TForm_ASWin10::EnableButtons(bool enable) {
  for (TTavoButton2* b :
       {TavoButton_Refresh, TavoButton_Backups, TavoButton_SetToDefaults, TavoButton_SetToSecureSettings, TavoButton_Apply})
    b->SetEnabled(enable);
  // Draining messages here happens only when disabling.
  if (!enable) ui_->ProcessMessages();  // the disabled state is drawn before the pass begins
}

void TForm_ASWin10::SetStatus(const std::wstring& text) { Label_Status->SetCaption(text); }

void TForm_ASWin10::ShowStates() {
  // Only controls with a check box are updated; a control no longer present is hidden, and nothing
  // here shows it again.
  for (const TPrivacyControl& c : settings_->Controls()) {
    TCheckBox* b = Box(c.Name);
    if (!b) continue;
    // Checked is set only when it differs from the box.
    if (b->Checked() != c.Checked) b->SetChecked(c.Checked);
    b->SetEnabled(c.Enabled);
    if (!c.Present) b->SetVisible(false);
  }
  const THostsButtons& h = settings_->HostsButtons;
  // These buttons exist only when a page had a HostsButtons item.
  Button_Telemetry_Hostsfile_Set->SetEnabled(h.SetEnabled);
  Button_Telemetry_Hostsfile_Remove->SetEnabled(h.RemoveEnabled);
  Button_Telemetry_Hostsfile_Backup->SetEnabled(h.BackupEnabled);
}

void TForm_ASWin10::TakeStates() {
  // Copies every box's state into the model; the lookup by name finds the control being iterated.
  for (const TPrivacyControl& c : settings_->Controls())
    if (TCheckBox* b = Box(c.Name)) settings_->Control(c.Name)->Checked = b->Checked();
}

void TForm_ASWin10::AdvToolBarButton_RefreshClick() {
  EnableButtons(false);
  // Reads the system's current states into the model, then into the boxes.
  settings_->GET_INFOS(false);
  ShowStates();
  EnableButtons(true);
  // The check boxes only: one of the three radio buttons is always selected.
  int on = 0, shown = 0;
  // Counts present check boxes and how many are on; e.g. 12 on out of 20 shown gives "Eingelesen:
  // 12 von 20".
  for (const TPrivacyControl& c : settings_->Controls())
    if (c.Present && !str::StartsWithNoCase(c.Name, L"RadioButton_")) ++shown, on += c.Checked;
  SetStatus(FormatMessageText(Msg(MESSAGE_PRIVACY_STATUS_READ, L"Eingelesen: %1 von %2 Einstellungen sind gesetzt."),
                              {str::IntToStr(on), str::IntToStr(shown)}));
}

// What the page says after a write pass.
void TForm_ASWin10::ReportPass(const TPrivacyActionResult& r, bool rebootPath) {
  const TPassReport& pass = r.Pass;
  // Each failure is logged with control, problem, location and action, even when a dialog follows.
  for (const TPrivacyChange& f : pass.Failures)
    Log(L"** Privacy: " + f.Control + L" not changed (" + f.Problem + L"): " + f.Location + L" " + f.Action);
  // When no backup file name could be made nothing was written; the status says so and a
  // system-modal error follows.
  if (r.Message == TPrivacyMessage::BackupNameError) {
    SetStatus(Msg(MESSAGE_PRIVACY_STATUS_NOTHINGWRITTEN, L"Es wurde nichts geändert."));
    ui_->ShowSystemError(kBackupNameErrorText);
    return;
  }
  std::wstring file = str::ExtractFileName(pass.BackupFile);
  // Saved counts backed-up entries; the message shows the number of changes and the backup file's
  // name without its folder.
  if (r.Saved > 0)
    SetStatus(FormatMessageText(
        Msg(MESSAGE_PRIVACY_STATUS_WRITTEN, L"%1 Werte in der Registrierung geändert, vorher gesichert in %2."),
        {str::IntToStr((int64_t)pass.Changes.size()), file}));
  else
    SetStatus(Msg(MESSAGE_PRIVACY_STATUS_NOTHINGWRITTEN, L"Es wurde nichts geändert."));
  if (!pass.Failures.empty())
    ui_->Show_Error(FormatMessageText(
        Msg(MESSAGE_PRIVACY_SOMEFAILED,
            L"%1 Einstellungen konnten nicht geändert werden, weil ihr bisheriger Zustand nicht gesichert werden "
            L"konnte oder Windows die Änderung abgelehnt hat."),
        {str::IntToStr((int64_t)pass.Failures.size())}));
  // The reboot hint and the nothing-changed info come only from Apply and Defaults, not from the
  // secure preset.
  if (!rebootPath) return;
  if (r.Saved > 0) ui_->Show_Reboot_Hinweis();
  else if (pass.Failures.empty()) ui_->Show_Info(MESSAGEHTML_BACKUP_NIX);
}

void TForm_ASWin10::AdvGlowButton_ApplyClick() {
  EnableButtons(false);
  // The boxes' states must be in the model before Apply compares them with the system.
  TakeStates();
  TPrivacyActionResult r = settings_->Apply();
  ShowStates();
  EnableButtons(true);
  ReportPass(r, true);
}

void TForm_ASWin10::AdvToolBarButton_SetToDefaultsClick() {
  // 7 makes No the default; only 6 (Yes) continues.
  if (ui_->AskYesOrNo(MESSAGE_ASWIN10_SURETORESET, 7) != 6) return;
  EnableButtons(false);
  TakeStates();
  TPrivacyActionResult r = settings_->ResetToDefaults();
  // Defaults reports the states the reset wrote; no read follows.
  ShowStates();  // the reset states stay: they are not read again
  EnableButtons(true);
  ReportPass(r, true);
}

void TForm_ASWin10::AdvToolBarButton_SetToSecureSettingsClick() {
  if (ui_->AskYesOrNo(MESSAGE_AS_SURETO_AUTO_KV14, 7) != 6) return;
  // Here the states are taken before the bar is disabled, unlike Apply.
  TakeStates();
  EnableButtons(false);
  TPrivacyActionResult r = settings_->SecurePreset();
  ShowStates();
  EnableButtons(true);
  // When the preset finds nothing to change, only the status and an info appear, with no pass
  // report.
  if (r.Message == TPrivacyMessage::PresetNothing) {
    SetStatus(Msg(MESSAGE_PRIVACY_STATUS_NOTHINGWRITTEN, L"Es wurde nichts geändert."));
    ui_->Show_Info(MESSAGE_AS_ASSISTENT_DONE_NIX_KV14);
    return;
  }
  ReportPass(r, false);
  if (r.Message == TPrivacyMessage::BackupNameError) return;
  // Moves is the preset's count, put into the message for %1.
  ui_->Show_Info(str::ReplaceAllNoCase(MESSAGE_AS_ASSISTENT_DONE_KV14, L"%1", str::IntToStr(r.Moves)));
}

void TForm_ASWin10::AdvGlowButton_MainmenuClick() { ui_->ShowMainmenu(); }

void TForm_ASWin10::TavoButton_BackupsClick() { ui_->ShowBackups(*this); }

namespace {
// Used only in the log line; outcomes other than read or write failures give an empty word.
const wchar_t* HostsOutcomeText(THostsOutcome o) {
  switch (o) {
    case THostsOutcome::ReadFailed: return L"read";
    case THostsOutcome::WriteFailed: return L"write";
    default: return L"";
  }
}
}  // namespace

void TForm_ASWin10::Button_Telemetry_Hostsfile_SetClick() {
  THostsOutcome o = Hosts_AddBlock(env_.Hosts);
  // Without a hosts file the click ends silently.
  if (o == THostsOutcome::NoHostsFile) return;
  if (o == THostsOutcome::CopyFailed) {
    ui_->Show_Error(L"Error creating copy of current hosts-file!");
    return;
  }
  if (o != THostsOutcome::Done) {
    Log(L"** Privacy: hosts file " + std::wstring(HostsOutcomeText(o)) + L" failed");
    ui_->Show_Error(Msg(MESSAGE_PRIVACY_HOSTS_FAILED, L"Die Hosts-Datei konnte nicht geändert werden."));
    return;
  }
  // Refresh after success also updates which hosts buttons are enabled.
  AdvToolBarButton_RefreshClick();
  ui_->Show_Info(MESSAGE_ASWIN10_HOSTS_DONE);
}

void TForm_ASWin10::Button_Telemetry_Hostsfile_RemoveClick() {
  if (ui_->AskYesOrNo(MESSAGE_ASWIN10_SURETO_HOSTS_REVERT, 7) != 6) return;
  THostsOutcome o = Hosts_RemoveBlock(env_.Hosts);
  if (o == THostsOutcome::NoHostsFile) return;
  // Every outcome other than Done and NoHostsFile is logged and shown as one error.
  if (o != THostsOutcome::Done) {
    Log(L"** Privacy: hosts file " + std::wstring(HostsOutcomeText(o)) + L" failed");
    ui_->Show_Error(Msg(MESSAGE_PRIVACY_HOSTS_FAILED, L"Die Hosts-Datei konnte nicht geändert werden."));
    return;
  }
  AdvToolBarButton_RefreshClick();
  ui_->Show_Info(MESSAGE_ASWIN10_HOSTS_REVERT_DONE);
}

void TForm_ASWin10::Button_Telemetry_Hostsfile_BackupClick() {
  if (ui_->AskYesOrNo(MESSAGE_ASWIN10_SURETO_HOSTS_REVERTBACKUP, 7) != 6) return;
  THostsOutcome o = Hosts_RestoreBackup(env_.Hosts);
  // Only a failed copy is reported; other outcomes besides Done end without a message or refresh.
  if (o == THostsOutcome::CopyFailed) {
    ui_->Show_Error(L"Error copying backup!");
    return;
  }
  if (o == THostsOutcome::Done) AdvToolBarButton_RefreshClick();
}
