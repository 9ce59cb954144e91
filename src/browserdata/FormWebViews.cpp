/*
 * Builds the five flat browser-data views on top of TForm_WebReaderView. Each constructor passes a
 * static TWebViewKind to the shared base for layout and texts, adds its own filter and
 * context-menu items, then loads the translation and calls DoCreate last. The overrides connect
 * those items to the reader: HandOptions copies check states into reader flags, ReadAccount passes
 * options into a search, RowMatches tests a row's text fields against the filter box, and
 * MayDelete or UpdateDeleteButton decide whether deleting may go on. Two free helpers build the
 * online-search address and vet a download's target folder before anything is shown.
 */
#include "browserdata/FormWebViews.h"

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/Str.h"
#include "app/shell/MainForm.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"

namespace {

// Returns the translated text, or the built-in German fallback when the message is empty, for
// example when no translation has filled it.
std::wstring Msg(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

// Appends a check item with the given start state and AutoCheck on, so a click toggles Checked by
// itself; callers attach OnClick afterwards.
TMenuEntry* OptionItem(TAdvPopupMenu* menu, const wchar_t* name, const wchar_t* caption, bool checked) {
  TMenuEntry* e = menu->Add(name, caption);
  e->Tag = 1;
  e->AutoCheck = true;
  e->Checked = checked;
  return e;
}

// Inserts an item before the refresh item of a context menu (the refresh item stays last).
TMenuEntry* ContextItem(TAdvPopupMenu* menu, const wchar_t* name, const wchar_t* caption) {
  // Add appends the entry at the back; it is then taken off the back and put at the front. After
  // several calls the item added last is first, which is why TForm_WebLogIns swaps its two items
  // afterwards.
  TMenuEntry* e = menu->Add(name, caption);
  e->Tag = 1;
  auto& items = menu->Items;
  items.pop_back();
  items.insert(items.begin(), e);
  return e;
}

// Query prefix; the encoded text follows q= directly, with nothing after it.
const wchar_t kSearchEngine[] = L"https://www.bing.com/search?q=";

}  // namespace

// Example: "a&b" becomes "a%26b", so the ampersand cannot start a second query parameter.
std::wstring WebSearchQueryUrl(const std::wstring& text) {
  return kSearchEngine + str::PercentEncode(text);
}

// The checks run in order and the first one that fails returns with Open false and Why set; only a
// path that passes every check gets Open true.
TDownloadFolder DownloadTargetFolder(const std::wstring& targetPath) {
  TDownloadFolder r;
  // The folder as the list names it: "%20" read as blanks, the file scheme removed, the part
  // before the last backslash (or slash).
  std::wstring p = str::ReplaceAll(str::Upper(targetPath), L"%20", L" ");
  if (p.rfind(L"FILE:///", 0) == 0) p = p.substr(8);
  // A backslash wins when present; a slash is searched for only if there is none, so a mixed path
  // is cut at its last backslash.
  size_t cut = p.rfind(L'\\');
  if (cut == std::wstring::npos) cut = p.rfind(L'/');
  if (cut == std::wstring::npos) {
    r.Why = L"no folder in the target path";
    return r;
  }
  // Turning slashes into backslashes keeps the length, so cut still points at the same separator
  // in file. Example: "C:/DL/A.ZIP" gives cut 5, file "C:\DL\A.ZIP" and folder "C:\DL".
  std::wstring file = str::ReplaceAll(p, L"/", L"\\");
  std::wstring folder = file.substr(0, cut);
  // A file at a drive root, e.g. "C:\A.ZIP", leaves just "C:"; the backslash is added back so the
  // folder names the root rather than the drive's current folder.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  // Only a folder on a local drive: "X:\..." with a fixed or removable drive. Network paths,
  // device paths and relative names are never opened.
  const bool driveForm = folder.size() >= 3 && iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
  if (!driveForm) {
    r.Why = L"not a path on a local drive";
    return r;
  }
  // GetDriveTypeW is asked about the root with its trailing backslash, e.g. "C:\".
  std::wstring root = folder.substr(0, 3);
  UINT type = GetDriveTypeW(root.c_str());
  // Remote, unknown and no-root drive types end here.
  if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE && type != DRIVE_CDROM && type != DRIVE_RAMDISK) {
    r.Why = L"the drive is not local";
    return r;
  }
  // Rejects any "\.." step and any doubled backslash after the drive part; searching from index 2
  // skips "X:".
  if (folder.find(L"\\..") != std::wstring::npos || folder.find(L"\\\\", 2) != std::wstring::npos) {
    r.Why = L"the path is not plain";
    return r;
  }
  if (!DirectoryExistsW(folder)) {
    r.Why = L"the folder does not exist";
    return r;
  }
  r.Open = true;
  r.Folder = folder;
  // The file is preselected only when it still exists; otherwise only the folder is shown.
  if (FileExistsW(file)) r.SelectFile = file;
  return r;
}

// ---- web sites ------------------------------------------------------------------------------------
namespace {
// Layout and texts of the web sites view, built once on first call and passed unchanged to
// TForm_WebView.
const TWebViewKind& SitesKind() {
  static const TWebViewKind s = {
      L"TForm_Websites", L"VirtualDrawTree_WebSites", L"Liste der besuchten Webseiten löschen",
      L"CheckBox_MultiUser_WebSites", 4, {0, 1},
      {{L"Webseite", 260}, {L"Titel", 220}, {L"Besuche", 70}, {L"Letzter Besuch", 165}, {L"Benutzer", 100}},
      &MESSAGEHTML_NOTHINGFOUND_WEBSITES, L"<B>Keine besuchten Webseiten gefunden.</B>",
      &MESSAGE_WEBSITES_HEADER, L"%1 besuchte Webseiten", &MESSAGE_WEBSITES_HEADER_FILTERED,
      &MESSAGE_WEBSITES_SURETODELETE, L"Sollen die Einträge wirklich aus dem Verlauf der Browser gelöscht werden?",
      false, true, false};
  return s;
}
}  // namespace

// All three filter items start checked and each one re-reads the list when toggled, because
// compact view and hiding local files are applied while reading, not by the filter box.
TForm_Websites::TForm_Websites(TComponent* owner) : TForm_WebReaderView(owner, SitesKind()), WebSites(reader_) {
  AdvPopupMenu_Filter->AddSeparator();
  MenuItem_Filter_CompactView = OptionItem(AdvPopupMenu_Filter, L"MenuItem_Filter_CompactView", L"Kompakte Ansicht", true);
  MenuItem_Filter_CompactView_WWW =
      OptionItem(AdvPopupMenu_Filter, L"MenuItem_Filter_CompactView_WWW", L"www. in der kompakten Ansicht zusammenfassen", true);
  MenuItem_Filter_HideLocalFiles =
      OptionItem(AdvPopupMenu_Filter, L"MenuItem_Filter_HideLocalFiles", L"Lokale Dateien ausblenden", true);
  for (TMenuEntry* e : {MenuItem_Filter_CompactView, MenuItem_Filter_CompactView_WWW, MenuItem_Filter_HideLocalFiles})
    e->OnClick = [this](TMenuEntry&) { MenuItem_RefreshClick(); };
  // The search item goes to the front of the list menu, keeping the refresh item last.
  MenuItem_SearchOnline = ContextItem(AdvPopupMenu_List, L"MenuItem_SearchOnline", L"Online suchen");
  MenuItem_SearchOnline->OnClick = [this](TMenuEntry&) { MenuItem_SearchOnlineClick(); };
  LOAD_TRANSLATION_TO_FORM(*this);
  DoCreate();
}

// Replaces the base version so the compact-view choice reaches the reader's search; the two other
// options reach it through HandOptions.
void TForm_Websites::ReadAccount(const std::wstring& userName) {
  reader_.Search_all(MenuItem_Filter_CompactView->Checked, userName);
}

void TForm_Websites::HandOptions() {
  // Copied into the reader before a read, so a toggle takes effect on the re-read its click
  // starts.
  reader_.FLAG_HIDE_LOCAL_URLS = MenuItem_Filter_HideLocalFiles->Checked;
  reader_.FLAG_COMPACT_AUTO_WWW = MenuItem_Filter_CompactView_WWW->Checked;
}

// Allows deleting when the reader's check returns true; otherwise tells the user that only Firefox
// bookmarks are present and refuses.
bool TForm_Websites::MayDelete() {
  if (reader_.is_OneElement_in_Tree_NOT_FFBookmark()) return true;
  Ui().Show_Info(Msg(MESSAGE_WEBSITES_FF_BOOKMARKSONLY_DELETE,
                     L"Es sind nur Firefox-Lesezeichen vorhanden. Lesezeichen werden hier nicht gelöscht."));
  return false;
}

// A row without record data never matches; a hit in the address or the title is enough.
bool TForm_Websites::RowMatches(TVirtualNode* n, const std::wstring& f) {
  const TWebSiteRecord* r = RecordOf(n);
  return r && (FieldMatches(r->Url, f) || FieldMatches(r->Title, f));
}

// Searches for the host of the first selected row, not its full address; with nothing selected
// nothing happens.
void TForm_Websites::MenuItem_SearchOnlineClick() {
  TVirtualNode* n = Tree().GetFirstSelected();
  const TWebSiteRecord* r = n ? RecordOf(n) : nullptr;
  if (!r) return;
  Ui().OpenUrl(WebSearchQueryUrl(r->Host));
}

// Each of the three other views is refreshed only when the main window keeps an instance of it
// loaded and that instance is a TForm_WebView.
void TForm_Websites::AfterDelete() {
  // The other lists of the same histories change with them.
  TForm_KV7* main = MainForm();
  if (!main) return;
  for (const wchar_t* cls : {L"TForm_WebSearch", L"TForm_WebDownloads", L"TForm_WebFormData"}) {
    int kept = main->KeepFormLoaded_isKeepFormClass(cls);
    if (kept < 0) continue;
    if (auto* v = dynamic_cast<TForm_WebView*>(main->KeepFormsLoaded[(size_t)kept].Form)) v->MenuItem_RefreshClick();
  }
}

// ---- downloads ------------------------------------------------------------------------------------
namespace {
// Seven columns here; column 5 is hidden by the constructor until its filter item is checked.
const TWebViewKind& DownloadsKind() {
  static const TWebViewKind s = {
      L"TForm_WebDownloads", L"VirtualDrawTree_WebDownloads", L"Liste der Downloads löschen",
      L"CheckBox_MultiUser_Downloads", 6, {0, 1},
      {{L"Datei", 200}, {L"Adresse", 240}, {L"Größe", 80}, {L"Gestartet", 165}, {L"Dauer", 90},
       {L"Im Browser geöffnet", 165}, {L"Benutzer", 100}},
      &MESSAGEHTML_NOTHINGFOUND_DOWNLOADS, L"<B>Keine Downloads gefunden.</B>",
      &MESSAGE_DOWNLOADS_HEADER, L"%1 Downloads", &MESSAGE_DOWNLOADS_HEADER_FILTERED,
      &MESSAGE_DOWNLOADS_SURETODELETE, L"Sollen die Einträge wirklich aus den Download-Listen gelöscht werden?",
      true, true, false};
  return s;
}
}  // namespace

// Hide-local starts unchecked and re-reads on click; the opened-in-browser item only toggles a
// column, so it needs no re-read.
TForm_WebDownloads::TForm_WebDownloads(TComponent* owner)
    : TForm_WebReaderView(owner, DownloadsKind()), WebDownloads(reader_) {
  AdvPopupMenu_Filter->AddSeparator();
  MenuItem_Filter_HideLocalFiles =
      OptionItem(AdvPopupMenu_Filter, L"MenuItem_Filter_HideLocalFiles", L"Lokale Dateien ausblenden", false);
  MenuItem_Filter_HideLocalFiles->OnClick = [this](TMenuEntry&) { MenuItem_RefreshClick(); };
  MenuItem_Filter_ShowOpenedInBrowser = OptionItem(AdvPopupMenu_Filter, L"MenuItem_Filter_ShowOpenedInBrowser",
                                                   L"Spalte \"Im Browser geöffnet\" anzeigen", false);
  MenuItem_Filter_ShowOpenedInBrowser->OnClick = [this](TMenuEntry&) { MenuItem_Filter_ShowOpenedInBrowserClick(); };
  MenuItem_OpenDir = ContextItem(AdvPopupMenu_List, L"MenuItem_OpenDir", L"Zielordner öffnen");
  MenuItem_OpenDir->OnClick = [this](TMenuEntry&) { MenuItem_OpenDirClick(); };
  // Index 5 is the "Im Browser geöffnet" column of DownloadsKind.
  Tree().Header.Columns[5].Visible = false;
  LOAD_TRANSLATION_TO_FORM(*this);
  DoCreate();
}

void TForm_WebDownloads::MenuItem_Filter_ShowOpenedInBrowserClick() {
  // FormResize runs after the change so the layout is computed with the column's new visibility.
  Tree().Header.Columns[5].Visible = MenuItem_Filter_ShowOpenedInBrowser->Checked;
  FormResize();
}

bool TForm_WebDownloads::RowMatches(TVirtualNode* n, const std::wstring& f) {
  const TWebDownloadRecord* r = RecordOf(n);
  return r && (FieldMatches(r->Url, f) || FieldMatches(r->TargetPath, f));
}

// Walks the rows in tree order and handles only the first selected row with a non-empty target
// path: it either shows that folder or logs why not, then stops, so several selected rows never
// open several windows.
void TForm_WebDownloads::MenuItem_OpenDirClick() {
  for (TVirtualNode* n = Tree().GetFirst(); n; n = Tree().GetNext(n)) {
    if (!n->Selected) continue;
    const TWebDownloadRecord* r = RecordOf(n);
    if (!r || r->TargetPath.empty()) continue;
    // The raw path and the vetted folder (empty when refused) are both logged, so a refused
    // download can be traced.
    Log(L"Full=" + r->TargetPath);
    TDownloadFolder f = DownloadTargetFolder(r->TargetPath);
    Log(L"s1=" + f.Folder);
    if (!f.Open) {
      Log(L"** Downloads: target folder not opened (" + f.Why + L"): " + r->TargetPath);
      return;
    }
    Ui().ShowFolder(f.Folder, f.SelectFile);
    return;
  }
}

// ---- search terms ---------------------------------------------------------------------------------
namespace {
const TWebViewKind& SearchKind() {
  static const TWebViewKind s = {
      L"TForm_WebSearch", L"VirtualDrawTree_WebSearch", L"Liste der Suchbegriffe löschen",
      L"CheckBox_MultiUser_WebSearches", 4, {0, 1},
      {{L"Suchbegriff", 240}, {L"Suchmaschine", 240}, {L"Zuletzt gesucht", 170}, {L"Anzahl", 70}, {L"Benutzer", 100}},
      &MESSAGEHTML_NOTHINGFOUND_WEBSEARCH, L"<B>Keine Suchbegriffe gefunden.</B>",
      &MESSAGE_WEBSEARCH_HEADER, L"%1 Suchbegriffe", &MESSAGE_WEBSEARCH_HEADER_FILTERED,
      &MESSAGE_WEBSEARCH_SURETODELETE, L"Sollen die Suchbegriffe wirklich gelöscht werden?",
      true, true, false};
  return s;
}
}  // namespace

TForm_WebSearch::TForm_WebSearch(TComponent* owner) : TForm_WebReaderView(owner, SearchKind()), WebSearch(reader_) {
  AdvPopupMenu_Filter->AddSeparator();
  // The flag reaches the reader through HandOptions and takes effect on the re-read the click
  // starts.
  MenuItem_Filter_ShowFull =
      OptionItem(AdvPopupMenu_Filter, L"MenuItem_Filter_ShowFull", L"Vollständige Adressen anzeigen", false);
  MenuItem_Filter_ShowFull->OnClick = [this](TMenuEntry&) { MenuItem_RefreshClick(); };
  LOAD_TRANSLATION_TO_FORM(*this);
  DoCreate();
}

bool TForm_WebSearch::RowMatches(TVirtualNode* n, const std::wstring& f) {
  const TWebSearchRecord* r = RecordOf(n);
  // Matches on the address or the search term.
  return r && (FieldMatches(r->Url, f) || FieldMatches(r->Term, f));
}

// ---- form data ------------------------------------------------------------------------------------
namespace {
const TWebViewKind& FormDataKind() {
  static const TWebViewKind s = {
      L"TForm_WebFormData", L"VirtualDrawTree_WebFormData", L"Daten löschen", L"CheckBox_MultiUser_BrowserData", 3,
      {0},
      {{L"Eintrag", 420}, {L"Verwendet", 80}, {L"Zuletzt verwendet", 170}, {L"Benutzer", 100}},
      &MESSAGEHTML_NOTHINGFOUND_WEBFORMDATA, L"<B>Keine Formulardaten gefunden.</B>",
      &MESSAGE_WEBFORMDATA_HEADER, L"%1 Einträge", &MESSAGE_WEBFORMDATA_HEADER_FILTERED,
      &MESSAGE_WEBFORMDATA_SURETODELETE, L"Sollen die Formulardaten wirklich gelöscht werden?",
      true, true, false};
  return s;
}
}  // namespace

TForm_WebFormData::TForm_WebFormData(TComponent* owner)
    : TForm_WebReaderView(owner, FormDataKind()), WebFormData(reader_) {
  LOAD_TRANSLATION_TO_FORM(*this);
  DoCreate();
}

bool TForm_WebFormData::RowMatches(TVirtualNode* n, const std::wstring& f) {
  const TWebFormDataRecord* r = RecordOf(n);
  // Matches on domain, field name or stored value.
  return r && (FieldMatches(r->Domain, f) || FieldMatches(r->FieldName, f) || FieldMatches(r->Value, f));
}

void TForm_WebFormData::FormShow() {
  // The base FormShow runs first; then the first-run tutorial is offered once per the WebFormData
  // flag.
  TForm_WebView::FormShow();
  ShowInfoAfterShow(FirstRunFlags().WebFormData, L"CheckBox_Other_Info_WebFormData", L"Label_BreadNavi_Big13_LM",
                    &MESSAGEHTML_WEBFORMDATA_TUTORIAL, L"Browser merken sich, was Sie in Formulare eintippen.");
}

// ---- log-ins and profiles -------------------------------------------------------------------------
namespace {
const TWebViewKind& LogInsKind() {
  static const TWebViewKind s = {
      L"TForm_WebLogIns", L"VirtualDrawTree_WebLogIns", L"Daten löschen", L"CheckBox_MultiUser_LogIns", 5, {1, 2},
      {{L"Art", 225}, {L"Adresse", 190}, {L"Details", 175}, {L"Verwendet", 70}, {L"Zuletzt verwendet", 170},
       {L"Benutzer", 100}},
      &MESSAGEHTML_NOTHINGFOUND_WEBLOGINS, L"<B>Keine Log-ins oder Profile gefunden.</B>",
      &MESSAGE_WEBFORMDATA_HEADER, L"%1 Einträge", &MESSAGE_WEBFORMDATA_HEADER_FILTERED,
      &MESSAGE_LOGINS_SURETODELETE, L"Sollen die markierten Anmeldedaten und Profile wirklich gelöscht werden?",
      true, false, true};
  return s;
}
}  // namespace

TForm_WebLogIns::TForm_WebLogIns(TComponent* owner) : TForm_WebReaderView(owner, LogInsKind()), WebLogIns(reader_) {
  // Refreshing is not offered here; a drop-down button opens the list menu instead.
  TavoButton_Refresh->SetVisible(false);
  TavoButton_MoreFunctions =
      new TTavoButton2(this, Panel_Oben, L"TavoButton_MoreFunctions", 852 - 238 - 96 - 170, 6, 160, 28, L"Weitere Funktionen");
  TavoButton_MoreFunctions->Tag = 1;
  TavoButton_MoreFunctions->DropDownArrow = true;
  TavoButton_MoreFunctions->Anchors = akTop | akRight;
  ProgressBar1 = new TProgressBar(this, Panel_Oben, L"ProgressBar1", 300, 14, 120, 12);
  ProgressBar1->SetVisible(false);
  // Each ContextItem call puts its item first, so after these two the order is uncheck-all,
  // check-all, refresh.
  MenuItem_CheckAll = ContextItem(AdvPopupMenu_List, L"MenuItem_CheckAll", L"Alle markieren");
  MenuItem_UnCheckAll = ContextItem(AdvPopupMenu_List, L"MenuItem_UnCheckAll", L"Alle Markierungen entfernen");
  // Check all first, then uncheck all, then refresh.
  auto& items = AdvPopupMenu_List->Items;
  std::swap(items[0], items[1]);
  // Both handlers change check marks only; selection is left alone.
  MenuItem_CheckAll->OnClick = [this](TMenuEntry&) { CheckNodes(Tree(), false); };
  MenuItem_UnCheckAll->OnClick = [this](TMenuEntry&) { UncheckNodes(Tree(), false); };
  TavoButton_MoreFunctions->OnClick = [this](TComponent*) { AdvPopupMenu_List->PopupBelow(*TavoButton_MoreFunctions); };
  // Every check change re-evaluates whether Delete may be pressed.
  Tree().OnChecked = [this](TVirtualDrawTree&, TVirtualNode*) { VirtualDrawTree_WebLogInsChecked(); };
  // The reader drives the bar completely: maximum, position and whether it is shown all come from
  // this callback.
  reader_.OnProgress = [this](int position, int maximum, bool visible) {
    ProgressBar1->Max = maximum;
    ProgressBar1->SetPosition(position);
    ProgressBar1->SetVisible(visible);
  };
  LOAD_TRANSLATION_TO_FORM(*this);
  DoCreate();
}

void TForm_WebLogIns::VirtualDrawTree_WebLogInsChecked() { UpdateDeleteButton(); }

// Delete is enabled only when the view is not busy and at least one row is checked; deleting here
// goes by check marks, matching MayDelete.
void TForm_WebLogIns::UpdateDeleteButton() { TavoButton_Delete->SetEnabled(!busy_ && CountChecked(Tree()) > 0); }

bool TForm_WebLogIns::RowMatches(TVirtualNode* n, const std::wstring& f) {
  const TWebLogInRecord* r = RecordOf(n);
  // Matches on the address or the login name.
  return r && (FieldMatches(r->Url, f) || FieldMatches(r->LoginName, f));
}

void TForm_WebLogIns::FormShow() {
  TForm_WebView::FormShow();
  // The base FormShow runs first; then the tutorial for log-ins is offered once per the LogIns
  // flag.
  ShowInfoAfterShow(FirstRunFlags().LogIns, L"CheckBox_Other_Info_Logins", L"Label_BreadNavi_Big6_LM",
                    &MESSAGEHTML_LOGINS_TUTORIAL, L"Hier stehen die Anmeldungen und Adressprofile Ihrer Browser.");
}
