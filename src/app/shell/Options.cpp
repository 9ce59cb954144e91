#include "app/shell/Options.h"

#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include <algorithm>
#include <fstream>
#include <memory>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/shell/DialogFrame.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleForms.h"
#include "app/shell/OnlineServices.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "i18n/WebEndpoints.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

namespace {
constexpr int kW = 760, kH = 540, kNaviW = 190;

const wchar_t* const kPageNames[pgCount] = {
    L"TabSheet_Skin",   L"TabSheet_Language", L"TabSheet_UserAccounts", L"TabSheet_Other",
    L"TabSheet_IE",     L"TabSheet_FireFox",  L"TabSheet_Chrome",       L"TabSheet_Opera",
    L"TabSheet_Edge",   L"TabSheet_EdgeChrome", L"TabSheet_SafeCookies", L"TabSheet_Undeleter"};
const wchar_t* const kPageCaptions[pgCount] = {
    L"Skin",         L"Sprache",      L"Benutzerkonten", L"Sonstiges",      L"Internet Explorer", L"Mozilla Firefox",
    L"Google Chrome", L"Opera",       L"Edge",           L"Edge Chromium",  L"Sichere Cookies",   L"Undeleter"};
const int kPageIcons[pgCount] = {24, 40, 122, 22, 111, 112, 115, 113, 220, 250, 124, 105};

const std::vector<int>& GroupPages(TOptionsGroup g) {
  static const std::vector<int> general{pgLanguage, pgUserAccounts, pgOther};
  static const std::vector<int> ic{pgFireFox, pgChrome, pgEdgeChrome, pgSafeCookies};
  static const std::vector<int> del{pgUndeleter};
  return g == grpGeneral ? general : g == grpInternetCleaner ? ic : del;
}

// Browser columns of the cleaner table.
struct BrowserCol {
  const wchar_t* Key;   // name part
  int Page;
};
const BrowserCol kBrowsers[6] = {{L"IE", pgIE},       {L"FireFox", pgFireFox}, {L"Opera", pgOpera},
                                 {L"Chrome", pgChrome}, {L"Edge", pgEdge},     {L"EdgeChrome", pgEdgeChrome}};

std::vector<TOptionBox> BuildBoxes() {
  std::vector<TOptionBox> v;
  // Internet cleaner, per browser. Item rows: suffix per browser ("" = no box), default, hidden mask.
  struct Row {
    const wchar_t* Suffix[6];
    bool Default;
    bool Hidden[6];
    const wchar_t* Caption;
  };
  static const Row rows[] = {
      {{L"", L"", L"", L"", L"", L""}, true, {}, L"Diesen Browser durchsuchen"},  // placeholder, handled below
      {{L"_Cache", L"_Cache", L"_Cache", L"_Cache", L"_Cache", L"_Cache"}, true, {}, L"Zwischenspeicher (Cache)"},
      {{L"_Cookies", L"_Cookies", L"_Cookies", L"_Cookies", L"_Cookies", L"_Cookies"}, true, {}, L"Cookies"},
      {{L"_History_KV20", L"_History_KV8", L"_History", L"_History_KV20", L"_History_KV20", L"_History"},
       true, {false, true, false, true, false, true}, L"Verlauf"},
      {{L"_TypedURLs", nullptr, nullptr, nullptr, nullptr, nullptr}, true, {}, L"Eingegebene Adressen"},
      {{nullptr, L"_DownloadHistory", L"_DownloadHistory", L"_DownloadHistory", L"_DownloadHistory",
        L"_DownloadHistory"},
       true, {false, true, false, true, false, true}, L"Download-Verlauf"},
      {{L"_FormData", L"_FormData", L"_FormData", L"_FormData", L"_FormData", L"_FormData"},
       true, {false, true, false, true, false, true}, L"Formulardaten"},
      {{L"_Passwords", L"_Passwords", L"_Passwords", L"_Passwords", L"_Passwords", L"_Passwords"},
       false, {false, true, false, true, false, true}, L"Gespeicherte Passwörter"},
      {{nullptr, L"_Session_KV20", L"_Session", L"_Session", L"_Session", L"_Session"}, true, {}, L"Sitzungsdateien"},
      {{L"_Other", L"_Other", L"_Other_KV20", L"_Other_KV20", L"_Other_KV20", L"_Other_KV20"}, true, {},
       L"Sonstige Dateien"},
      {{nullptr, L"_MultiUser", L"_MultiUser", L"_MultiUser", L"_MultiUser", L"_MultiUser"}, true, {},
       L"Objekte anderer Benutzerkonten"},
  };
  static std::vector<std::wstring> names;  // keeps the composed names alive
  names.clear();
  names.reserve(128);
  for (int b = 0; b < 6; ++b) {
    names.push_back(std::wstring(L"CheckBox_IC_") + kBrowsers[b].Key);
    bool stored = b == 1 || b == 3 || b == 5;  // IE, Opera and Edge search boxes are not stored
    v.push_back(TOptionBox{names.back().c_str(), stored, kBrowsers[b].Page, false, stored, nullptr,
                           L"Diesen Browser durchsuchen"});
  }
  for (size_t r = 1; r < sizeof rows / sizeof rows[0]; ++r)
    for (int b = 0; b < 6; ++b) {
      if (!rows[r].Suffix[b]) continue;
      names.push_back(std::wstring(L"CheckBox_IC_") + kBrowsers[b].Key + rows[r].Suffix[b]);
      v.push_back(TOptionBox{names.back().c_str(), rows[r].Default, kBrowsers[b].Page, rows[r].Hidden[b], true,
                             nullptr, rows[r].Caption});
    }
  v.push_back({L"CheckBox_IC_Firefox_Warning", true, pgFireFox, false, false, L"IC_Hide_Message_FireFox",
               L"Warnen, wenn der Browser geöffnet ist"});
  v.push_back({L"CheckBox_IC_Opera_Warning", true, pgOpera, false, false, L"IC_Hide_Message_Opera",
               L"Warnen, wenn der Browser geöffnet ist"});
  v.push_back({L"CheckBox_IC_Chrome_Warning", true, pgChrome, false, false, L"IC_Hide_Message_Chrome",
               L"Warnen, wenn der Browser geöffnet ist"});
  v.push_back({L"CheckBox_IC_Edge_Warning", true, pgEdge, false, false, L"IC_Hide_Message_Edge",
               L"Warnen, wenn der Browser geöffnet ist"});
  v.push_back({L"CheckBox_IC_EdgeChrome_Warning", true, pgEdgeChrome, false, false, L"IC_Hide_Message_EdgeChrome",
               L"Warnen, wenn der Browser geöffnet ist"});
  const TOptionBox others[] = {
      {L"CheckBox_KeepCookies_KV20", true, pgSafeCookies, false, true, nullptr,
       L"Cookies von Internetseiten auf der Liste behalten"},
      {L"CheckBox_KeepCookies_WebsiteData_V2", false, pgSafeCookies, false, true, nullptr,
       L"Website-Einstellungen und Website-offline-Dateien von Internetseiten auf der Liste behalten"},
      {L"CheckBox_Other_Tooltips", true, pgOther, false, true, nullptr, L"Tooltips anzeigen"},
      {L"CheckBox_Other_Info_JumpLists", true, pgOther, false, true, nullptr,
       L"Erklärung beim Öffnen von \"Verwendete Objekte\" anzeigen"},
      {L"CheckBox_Other_Info_WebVisits", true, pgOther, false, true, nullptr,
       L"Erklärung beim Öffnen von \"Web-Sitzungen\" anzeigen"},
      {L"CheckBox_Other_Info_WebFormData", true, pgOther, false, true, nullptr,
       L"Erklärung beim Öffnen von \"Browser-Daten\" anzeigen"},
      {L"CheckBox_Other_Info_Logins", true, pgOther, false, true, nullptr,
       L"Erklärung beim Öffnen von \"Log-ins und Profile\" anzeigen"},
      {L"CheckBox_Other_Info_IC", true, pgOther, false, true, nullptr,
       L"Erklärung beim Öffnen von \"Internet-Spuren\" anzeigen"},
      {L"CheckBox_MultiUser_JumpLists", true, pgUserAccounts, false, true, nullptr, L"Verwendete Objekte"},
      {L"CheckBox_MultiUser_WebSites", true, pgUserAccounts, false, true, nullptr, L"Webseiten"},
      {L"CheckBox_MultiUser_WebVisits", true, pgUserAccounts, false, true, nullptr, L"Web-Sitzungen"},
      {L"CheckBox_MultiUser_Downloads", true, pgUserAccounts, false, true, nullptr, L"Downloads"},
      {L"CheckBox_MultiUser_WebSearches", true, pgUserAccounts, false, true, nullptr, L"Suchbegriffe"},
      {L"CheckBox_MultiUser_LogIns", true, pgUserAccounts, false, true, nullptr, L"Log-ins und Profile"},
      {L"CheckBox_MultiUser_BrowserData", true, pgUserAccounts, false, true, nullptr, L"Browser-Daten"},
      {L"CheckBox_Undeleter_DontShowLost", false, pgUndeleter, false, true, nullptr,
       L"Dateien, deren Daten größtenteils verloren sind, nicht anzeigen"},
      {L"CheckBox_Undeleter_DontShowZeroBytes", true, pgUndeleter, false, true, nullptr,
       L"Dateien mit 0 Bytes nicht anzeigen"},
      {L"CheckBox_Undeleter_DontShowIcon", false, pgUndeleter, false, true, nullptr, L"Keine Dateisymbole anzeigen"},
      {L"CheckBox_Undeleter_IgnoreFolderStructures", false, pgUndeleter, false, true, nullptr,
       L"Ohne Ordnerstruktur wiederherstellen"},
  };
  for (const TOptionBox& b : others) v.push_back(b);
  return v;
}

// Opaque picture of a navigation group button (caption, icon, state colour).
TPicture NaviButtonPicture(const std::wstring& caption, int icon, int state) {
  const int w = 176, h = 62;
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(w, h, &bits);
  TPicture pic;
  if (!bmp) return pic;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  COLORREF face = state == 2 ? RGB(0, 103, 192) : state == 1 ? RGB(70, 110, 160) : RGB(50, 70, 100);
  HBRUSH b = CreateSolidBrush(face);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, b);
  DeleteObject(b);
  TPicture ico;
  ico.TakeBitmap(StripeSkinner().GetOnePngImage(24, icon, false, 1.0));
  ico.Draw(dc, 10, 10);
  SelectObject(dc, GetUiFont(TFontSpec{L"Segoe UI", 10, 0, RGB(255, 255, 255)}));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT tr{44, 0, w - 4, h};
  DrawTextW(dc, caption.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  GdiFlush();
  auto* px = static_cast<uint32_t*>(bits);
  for (int i = 0; i < w * h; ++i) px[i] |= 0xFF000000u;
  SelectObject(dc, old);
  DeleteDC(dc);
  pic.TakeBitmap(bmp);
  return pic;
}

// Height a check box needs for its caption at that width (the box's own mark takes about 20 px);
// a caption that does not fit on one line wraps instead of being cut.
int CheckBoxHeight(TCheckBox& cb, int width) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetUiFont(cb.Font));
  RECT r{0, 0, std::max(40, width - 20), 0};
  std::wstring text = cb.Caption();
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max(20, static_cast<int>(r.bottom - r.top) + 4);
}

std::wstring OrText(const std::wstring& s, const wchar_t* fallback) { return s.empty() ? fallback : s; }

// The safe list as the list box held it: one entry per line, blank lines dropped.
std::vector<std::wstring> ReadLinesFile(const std::wstring& file) {
  std::vector<std::wstring> all, lines;
  ReadTextFileLines(file, all);
  for (std::wstring& l : all)
    if (!l.empty()) lines.push_back(std::move(l));
  return lines;
}

bool WriteLinesFile(const std::wstring& file, const std::vector<std::wstring>& lines) {
  return WriteTextFileLines(file, lines, TTextEncoding::Utf16LE);
}

std::unique_ptr<TForm_Options>& DialogSlot() {
  static std::unique_ptr<TForm_Options> d;
  return d;
}
}  // namespace

const std::vector<TOptionBox>& OptionBoxes() {
  static const std::vector<TOptionBox> boxes = BuildBoxes();
  return boxes;
}

int OptionsGroupIcon(TOptionsGroup g) {
  // General settings; the internet cleaner's and the deleted files' navigation entries.
  switch (g) {
    case grpGeneral: return 127;
    case grpInternetCleaner: return 236;
    case grpDeletedFiles: return 233;
  }
  return 127;
}

TForm_Options::TForm_Options(TComponent* owner)
    : TSkinnedDialog(owner, L"TForm_Options", L"Form_Options", kW, kH) {
  Place = TDialogPlace::ModuleArea;
  Color = RGB(255, 255, 255);
  Tag = 1;  // the window's caption is translated like its controls
  SetCaption(L"Einstellungen");
  // The designed controls come first, all of them; the translation below reaches only what exists.
  Panel_Navi = new TPanel(this, this, L"Panel_Navi", 0, 0, kNaviW, kH - 50);
  Panel_Navi->Color = RGB(40, 60, 90);
  AdvOfficeTabSet1 = new TAdvOfficeTabSet(this, this, L"AdvOfficeTabSet1", kNaviW + 10, 10, kW - kNaviW - 20, 28);
  PageControl1 = new TPageControl(this, this, L"PageControl1", kNaviW + 10, 44, kW - kNaviW - 20, kH - 44 - 60);
  PageControl1->Color = RGB(255, 255, 255);
  for (int p = 0; p < pgCount; ++p) {
    TTabSheet* page = PageControl1->AddPage(kPageNames[p], kPageCaptions[p]);
    page->Tag = 1;
    auto* pic = new TImage(this, page, std::wstring(L"Image_") + kPageNames[p], 8, 8, 48, 48);
    TPicture ip;
    ip.TakeBitmap(StripeSkinner().GetOnePngImage(48, kPageIcons[p], false, 1.0));
    pic->SetPicture(ip);
    // The heading repeats the page's name (after the translation, below).
    auto* title = new TLabel(this, page, std::wstring(L"Label_Title_") + kPageNames[p], 68, 18, 400, 26,
                             kPageCaptions[p]);
    title->Font = TFontSpec{L"Segoe UI", 14};
    Pages.push_back(page);
  }
  // Option check boxes, in table order, stacked per page.
  int nextY[pgCount];
  for (int& y : nextY) y = 70;
  for (const TOptionBox& b : OptionBoxes()) {
    TTabSheet* page = Pages[static_cast<size_t>(b.Page)];
    bool isBrowser = false;
    for (const BrowserCol& bc : kBrowsers)
      if (std::wstring(b.Name) == std::wstring(L"CheckBox_IC_") + bc.Key) isBrowser = true;
    auto* cb = new TCheckBox(this, page, b.Name, isBrowser ? 20 : 40, nextY[b.Page], 480, 20, b.Caption);
    cb->Tag = 1;
    cb->SetChecked(b.Default);
    if (b.Hidden) cb->SetVisible(false);
    else nextY[b.Page] += 24;
    if (isBrowser) cb->OnClick = [this, cb](TComponent*) { BrowserBoxClick(cb); };
  }
  // Browser descriptions of the cleaner pages (their texts are composed after the translation).
  for (int page : {pgEdge, pgOpera, pgChrome, pgEdgeChrome, pgIE, pgFireFox}) {
    auto* l = new THTMLabel(this, Pages[static_cast<size_t>(page)],
                            std::wstring(L"HTMLabel_Desc_") + kPageNames[page], 20, 340, 500, 60);
    if (page == pgFireFox) {  // the Firefox page keeps its translated text
      l->Tag = 1;
      l->SetHTMLText(L"Lumentra sucht und entfernt die Spuren, die Mozilla Firefox auf diesem Computer hinterlässt.");
    }
    BrowserDescriptions.push_back(l);
  }
  ListView_Options_Language =
      new TListView(this, Pages[pgLanguage], L"ListView_Options_Language", 20, 70, 500, 260);
  ListView_Options_Language->Tag = 1;
  ListView_Options_Language->AddColumn(L"Sprache", 250);
  ListView_Options_Language->AddColumn(L"Übersetzer", 230);
  ListView_Options_Language->SetBorder(true);
  HTMLabel_Options_GUI_TranslationLinkTarget =
      new THTMLabel(this, Pages[pgLanguage], L"HTMLabel_Options_GUI_TranslationLinkTarget", 20, 340, 500, 40);
  HTMLabel_Options_GUI_TranslationLinkTarget->Tag = 1;
  HTMLabel_Options_GUI_TranslationLinkTarget->SetHTMLText(
      L"Ihre Sprache fehlt? <A href=\"translation\">Helfen Sie mit, Orvanta Lumentra zu übersetzen.</A>");
  HTMLabel_Options_GUI_TranslationLinkTarget->OnAnchorClick = [](const std::wstring&) {
    OpenLinkTarget(kLinkTargetTranslation);
  };
  HTMLabel_Options_GUI_TranslationLinkTarget->SetTabStop(true);  // Enter or Space opens the link
  ListView_Skins = new TListView(this, Pages[pgSkin], L"ListView_Skins", 20, 70, 500, 260);
  ListView_Skins->Tag = 1;
  ListView_Skins->AddColumn(L"Skin", 480);
  ListView_Skins->SetBorder(true);
  ListBox_Cookies = new TListView(this, Pages[pgSafeCookies], L"ListBox_Cookies", 40, 130, 440, 200);
  ListBox_Cookies->AddColumn(L"", 420);
  ListBox_Cookies->SetBorder(true);
  ListBox_Cookies->SetHeaderVisible(false);  // a list of sites, no columns to name
  Button_SafeCookies_KV20 =
      new TTavoButton2(this, Pages[pgSafeCookies], L"Button_SafeCookies_KV20", 40, 340, 100, 30, L"Verwalten");
  Button_SafeCookies_KV20->Tag = 1;
  Button_SafeCookies_KV20->OnClick = [this](TComponent*) { Button_SafeCookies_KV20Click(); };
  Button_ConfigChannels =
      new TTavoButton2(this, Pages[pgOther], L"Button_ConfigChannels", 40, 230, 100, 30, L"Konfigurieren");
  Button_ConfigChannels->Tag = 1;
  Button_ConfigChannels->OnClick = [this](TComponent*) { OnlineServices_StartInfoChannelsConfig(Handle()); };
  for (int g = 0; g < 3; ++g) {
    auto* b = new TPellamMouseImage3State(this, Panel_Navi, L"Image_NaviGroup" + std::to_wstring(g + 1), 7,
                                          20 + g * 66, 176, 62);
    b->Cursor = IDC_HAND;
    b->OnClick = [this, g](TComponent*) { SelectGroup(static_cast<TOptionsGroup>(g)); };
    NaviButtons[g] = b;
  }
  Panel_Bottom = new TPanel(this, this, L"Panel_Bottom", 0, kH - 50, kW, 50);
  Panel_Bottom->Color = RGB(240, 240, 240);
  Button_Reset = new TTavoButton2(this, Panel_Bottom, L"Button_Reset", 10, 9, 120, 33, L"Zurücksetzen");
  Button_Cancel = new TTavoButton2(this, Panel_Bottom, L"Button_Cancel", kW - 230, 9, 100, 33, L"Abbrechen");
  Button_Ok = new TTavoButton2(this, Panel_Bottom, L"Button_Ok", kW - 120, 9, 100, 33, L"Ok");
  Button_Ok->ActionButton = true;
  for (TTavoButton2* b : {Button_Reset, Button_Cancel, Button_Ok}) {
    b->Tag = 1;
    b->AutoWidth = false;
    TTavoButtonColors c = ReadTavoButtonColors(L"TavoButtons2");
    if (c.FaceColor_Normal) {
      b->BorderColor = c.BorderColor;
      b->FaceColor_Normal = c.FaceColor_Normal;
      b->FaceColor_ActionButton = c.FaceColor_ActionButton;
    }
  }

  // One translation, over every designed control.
  LOAD_TRANSLATION_TO_FORM(*this);

  // Texts that follow from translated ones. Shared captions: only the IE and Firefox boxes carry
  // their own translations.
  auto copyCaption = [this](const std::wstring& from, const std::wstring& to) {
    TCheckBox* f = Box(from);
    TCheckBox* t = Box(to);
    if (f && t) t->SetCaption(f->Caption());
  };
  for (const wchar_t* b : {L"FireFox", L"Opera", L"Chrome", L"Edge", L"EdgeChrome"})
    copyCaption(L"CheckBox_IC_IE", std::wstring(L"CheckBox_IC_") + b);
  for (const BrowserCol& bc : kBrowsers) {
    std::wstring k = bc.Key;
    if (k == L"IE") continue;
    for (const wchar_t* item : {L"_Cache", L"_FormData"}) copyCaption(std::wstring(L"CheckBox_IC_IE") + item,
                                                                      L"CheckBox_IC_" + k + item);
    for (const TOptionBox& ob : OptionBoxes()) {
      std::wstring n = ob.Name;
      if (n.rfind(L"CheckBox_IC_" + k + L"_History", 0) == 0) copyCaption(L"CheckBox_IC_IE_History_KV20", n);
      if (n.rfind(L"CheckBox_IC_" + k + L"_Other", 0) == 0) copyCaption(L"CheckBox_IC_IE_Other", n);
    }
  }
  for (const wchar_t* b : {L"Opera", L"Chrome", L"Edge", L"EdgeChrome"}) {
    copyCaption(L"CheckBox_IC_Firefox_Warning", std::wstring(L"CheckBox_IC_") + b + L"_Warning");
    copyCaption(L"CheckBox_IC_FireFox_MultiUser", std::wstring(L"CheckBox_IC_") + b + L"_MultiUser");
  }
  for (int p = 0; p < pgCount; ++p)
    if (auto* title = dynamic_cast<TLabel*>(FindComponent(std::wstring(L"Label_Title_") + kPageNames[p])))
      title->SetCaption(Pages[static_cast<size_t>(p)]->Caption);
  // The check boxes are stacked again for their translated captions, each as high as its text.
  {
    int nextY[pgCount];
    for (int& y : nextY) y = 70;
    for (const TOptionBox& b : OptionBoxes()) {
      TCheckBox* cb = Box(b.Name);
      if (!cb || b.Hidden) continue;
      TTabSheet* page = Pages[static_cast<size_t>(b.Page)];
      const int w = page->Width() - cb->Left() - 20;
      const int h = CheckBoxHeight(*cb, w);
      cb->SetBounds(cb->Left(), nextY[b.Page], w, h);
      nextY[b.Page] += h + 4;
    }
  }
  // Browser descriptions of the cleaner pages, from the catalogue.
  auto compose = [](const std::wstring& browser, bool mustBeClosed, bool noSafeCookies) {
    std::wstring s = MESSAGE_IC_OPTIONS_BROWSERDESC_GENERAL;
    if (mustBeClosed) s += L" " + MESSAGE_IC_OPTIONS_BROWSERDESC_ADD_MUSTBECLOSED;
    if (noSafeCookies) s += L" " + MESSAGE_IC_OPTIONS_BROWSERDESC_ADD_NOSAFECOOKIES;
    return str::ReplaceAll(s, L"%1", browser);
  };
  const std::wstring descriptions[] = {compose(MESSAGE_IC_FILTER_BROWSER6, true, true),
                                       compose(MESSAGE_IC_FILTER_BROWSER3, true, false),
                                       compose(MESSAGE_IC_FILTER_BROWSER4, true, false),
                                       compose(MESSAGE_IC_FILTER_BROWSER7, true, false),
                                       compose(MESSAGE_IC_FILTER_BROWSER1, false, false)};
  for (size_t i = 0; i < std::size(descriptions); ++i)
    if (!MESSAGE_IC_OPTIONS_BROWSERDESC_GENERAL.empty()) BrowserDescriptions[i]->SetHTMLText(descriptions[i]);
  // One row per translation of the language lists: flag, name, translator, index into the lists.
  {
    const TLanguageLists& lists = LanguageLists();
    std::vector<TLanguageMenuItem> items =
        LanguageMenuItems(lists, AppContext().LanguageLcid, AppContext().ProgramFolder + L"\\Flags");
    const std::wstring folder = AppContext().ProgramFolder + L"\\Translation";
    // Flags: 16 x 16 pictures with white as the transparent colour.
    HIMAGELIST flags = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
    for (size_t i = 0; i < items.size() && i < lists.Count(); ++i) {
      int image = -1;
      if (!items[i].FlagFile.empty() && flags)
        if (auto bmp = static_cast<HBITMAP>(LoadImageW(nullptr, items[i].FlagFile.c_str(), IMAGE_BITMAP, 0, 0,
                                                       LR_LOADFROMFILE | LR_CREATEDIBSECTION))) {
          image = ImageList_AddMasked(flags, bmp, RGB(255, 255, 255));
          DeleteObject(bmp);
        }
      ListView_Options_Language->AddItem(
          {items[i].Caption, TranslatorNameOf(folder, lists.BaseNames[i]), std::to_wstring(i)}, image);
      LanguageBaseNames.push_back(lists.BaseNames[i]);
    }
    ListView_Options_Language->SetSmallImages(flags);
  }
  // Navigation column: the group buttons' pictures carry their (translated) captions.
  const std::wstring groupCaptions[3] = {OrText(MESSAGE_OPTIONS_NAVI1, L"Allgemein"),
                                         OrText(MESSAGE_MODULNAME_IC, L"Internet-Spuren"),
                                         OrText(MESSAGE_MODULNAME_UNDELETER, L"Gelöschte Dateien")};
  TPicture naviBg;
  if (naviBg.LoadFromFile(AppContext().SkinFolder + L"\\navi_options.bmp")) Panel_Navi->BackgroundPicture = naviBg;
  for (int g = 0; g < 3; ++g) {
    TPellamMouseImage3State* b = NaviButtons[g];
    const int icon = OptionsGroupIcon(static_cast<TOptionsGroup>(g));
    b->SetAccessibleName(groupCaptions[g]);  // the caption is part of the pictures
    // The skin paints the three pictures on the column's background; without a background the
    // buttons get plain pictures of their own.
    RECT at{b->Left(), b->Top(), b->Left() + b->Width(), b->Top() + b->Height()};  // icon above, caption below
    TNaviButtonPictures painted{};
    if (!naviBg.Empty())
      painted = PaintNaviButton(naviBg.Bitmap(), at, groupCaptions[g], icon, TNaviVariant::Options);
    if (painted.Normal && painted.Highlight && painted.Pressed) {
      NaviPics[g][0].TakeBitmap(painted.Normal);
      NaviPics[g][1].TakeBitmap(painted.Highlight);
      NaviPics[g][2].TakeBitmap(painted.Pressed);
    } else {
      for (HBITMAP h : {painted.Normal, painted.Highlight, painted.Pressed})
        if (h) DeleteObject(h);
      for (int state = 0; state < 3; ++state) NaviPics[g][state] = NaviButtonPicture(groupCaptions[g], icon, state);
    }
    b->SetPicture_Highlight(NaviPics[g][1]);
    b->SetPicture_Pressed(NaviPics[g][2]);
    b->SetPicture_Normal(NaviPics[g][0]);
  }
  AdvOfficeTabSet1->OnChange = [this](TComponent*) {
    int i = AdvOfficeTabSet1->ActiveTabIndex;
    if (i >= 0 && i < static_cast<int>(tabPages_.size())) ActivatePage(tabPages_[static_cast<size_t>(i)]);
  };
  Button_Ok->OnClick = [this](TComponent*) {
    SAVE_OPTIONS();
    ModalResult = 1;
    Close();
  };
  Button_Cancel->OnClick = [this](TComponent*) {
    ModalResult = 2;
    Close();
  };
  Button_Reset->OnClick = [this](TComponent*) { Button_ResetClick(); };
  DefaultButton = Button_Ok;
  CancelButton = Button_Cancel;
  OnShow = [this] {
    LOAD_OPTIONS(false);
    if (TForm_KV7* m = MainForm(); m && m->CurrentModuleForm) {
      if (m->CurrentModuleForm->IsClass(L"TForm_UNDELETE")) SelectGroup(grpDeletedFiles);
      else if (m->CurrentModuleForm->IsClass(L"TForm_IC")) SelectGroup(grpInternetCleaner);
    }
  };
  SIGNAL_RECREATE_FORM = 0;
  Current_Sender = nullptr;
  SelectGroup(grpGeneral);
  LOAD_OPTIONS(false);
  DoCreate();
}

TForm_Options::~TForm_Options() = default;

TCheckBox* TForm_Options::Box(const std::wstring& name) const {
  return dynamic_cast<TCheckBox*>(FindComponent(name));
}

bool TForm_Options::IsChecked(const std::wstring& name) const {
  TCheckBox* b = Box(name);
  return b && b->Checked();
}

void TForm_Options::SelectGroup(TOptionsGroup g) {
  group_ = g;
  for (int i = 0; i < 3; ++i) {
    NaviButtons[i]->SetEnabled(i != g);
    NaviButtons[i]->SetPicture_Normal(i == g ? NaviButtons[i]->Picture_Pressed : NaviButtons[i]->Picture_Highlight);
  }
  // Restore the real normal pictures of the unselected buttons.
  for (int i = 0; i < 3; ++i)
    if (i != g) NaviButtons[i]->SetPicture_Normal(NaviPics[i][0]);
  AdvOfficeTabSet1->Tabs.clear();
  tabPages_.clear();
  for (int p : GroupPages(g)) {
    AdvOfficeTabSet1->Tabs.push_back(Pages[static_cast<size_t>(p)]->Caption);
    tabPages_.push_back(p);
  }
  AdvOfficeTabSet1->ActiveTabIndex = 0;
  AdvOfficeTabSet1->Invalidate();
  ActivatePage(tabPages_.front());
}

void TForm_Options::ActivatePage(int page) {
  if (page < 0 || page >= pgCount) return;
  activePage_ = page;
  PageControl1->SetActivePageIndex(page);
}

void TForm_Options::BrowserBoxClick(TCheckBox* box) {
  TWinControl* page = box->Parent();
  if (!page) return;
  for (TControl* c : page->Controls())
    if (auto* cb = dynamic_cast<TCheckBox*>(c); cb && cb != box) cb->SetEnabled(box->Checked());
}

void TForm_Options::FillSkinList() {
  SkinNames = ListSkinNames(AppContext().ProgramFolder + L"\\skins");
  ListView_Skins->ClearItems();
  std::wstring current = str::ExtractFileName(AppContext().SkinFolder);
  for (size_t i = 0; i < SkinNames.size(); ++i) {
    ListView_Skins->AddItem({SkinNames[i]});
    if (str::SameText(SkinNames[i], current)) ListView_Skins->SetSelected(static_cast<int>(i));
  }
}

void TForm_Options::FillCookieList() {
  ListBox_Cookies->ClearItems();
  for (const auto& c : CookieItems) ListBox_Cookies->AddItem({c});
}

// The live values of the check boxes, as the registry rules of app/Options.h see them.
TOptionValues TForm_Options::CurrentValues() {
  TOptionValues v;
  for (const TOptionCheckBox& c : OptionCheckBoxes())
    if (TCheckBox* cb = Box(c.Name)) v.Set(c.Name, cb->Checked());
  return v;
}

void TForm_Options::LOAD_OPTIONS(bool for_DC_only) {
  if (for_DC_only) return;
  FillSkinList();
  TOptionValues v = CurrentValues();
  LoadOptionValues(v);
  for (const TOptionCheckBox& c : OptionCheckBoxes())
    if (TCheckBox* cb = Box(c.Name); cb && cb->Checked() != v.Get(c.Name)) cb->SetChecked(v.Get(c.Name));
  std::wstring data = AppContext().ProgramFolder + L"\\data";
  CreateDirectoryW(data.c_str(), nullptr);
  CookieItems = ReadLinesFile(data + L"\\SafeCookies.txt");
  std::sort(CookieItems.begin(), CookieItems.end(),
            [](const std::wstring& a, const std::wstring& b) { return str::Upper(a) < str::Upper(b); });
  FillCookieList();
}

void TForm_Options::SAVE_OPTIONS() {
  int sel = ListView_Skins->Selected();
  if (sel < 0) sel = 0;
  SaveSkinChoice(SkinNames.empty() ? std::wstring() : SkinNames[static_cast<size_t>(sel)], !SkinNames.empty());
  // Without a chosen row the stored language stays as it was.
  if (int row = ListView_Options_Language->Selected(); row >= 0 && row < static_cast<int>(LanguageBaseNames.size()))
    SaveLanguageChoice(LanguageBaseNames[static_cast<size_t>(row)]);
  SaveOptionValues(CurrentValues());
  std::wstring data = AppContext().ProgramFolder + L"\\data";
  CreateDirectoryW(data.c_str(), nullptr);
  std::wstring file = data + L"\\SafeCookies.txt";
  if (!WriteLinesFile(file, CookieItems)) Log(L"** Options: could not write " + file);
}

void TForm_Options::Button_ResetClick() {
  if (AskYesOrNo(MESSAGEHTML_OPTIONS_ASKER_SURETORESET, 7) != 6) return;
  ResetOptionsToDefaults(AppContext().ProgramFolder);
  SIGNAL_RECREATE_FORM = 1;
  ModalResult = 2;
  Close();
}

void TForm_Options::Button_SafeCookies_KV20Click() {
  std::unique_ptr<TForm> form(CreateModuleForm(L"TForm_IC_SafeSites", nullptr));
  auto* editor = dynamic_cast<ISafeCookieEditor*>(form.get());
  if (!editor) {
    Log(L"** Options: no safe-cookie dialog");
    return;
  }
  std::vector<std::wstring> list = CookieItems;
  if (!editor->EditSafeCookies(list)) return;
  CookieItems = list;
  std::sort(CookieItems.begin(), CookieItems.end(),
            [](const std::wstring& a, const std::wstring& b) { return str::Upper(a) < str::Upper(b); });
  SAVE_OPTIONS();
  FillCookieList();
}

TForm_Options* OptionsDialog() { return DialogSlot().get(); }

void RecreateOptionsDialog() {
  DialogSlot().reset();
  DialogSlot() = std::make_unique<TForm_Options>(nullptr);
}

void DestroyOptionsDialog() { DialogSlot().reset(); }
