// Shows one scene of the GUI for the screenshot script:
//   lumentra_showcase SCENE DISTFOLDER [SKIN [LANGUAGE]]   (e.g. "light" and "en-us")
#include <map>
#include <memory>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <type_traits>

#include "app/AppContext.h"
#include "app/main/ModuleForms.h"
#include "app/shell/Shell.h"
#include "app/shell/Dialogs.h"
#include "app/main/FormLMStart.h"
#include "app/shell/MainForm.h"
#include "app/shell/OnlineServices.h"
#include "../ShippedOnlineLibrary.h"
#include "app/shell/Options.h"
#include "app/shell/ToolTips.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "CleanerFixture.h"
#include "app/shell/BrowsersOpen.h"
#include "cleaner/FormIC.h"
#include "cleaner/FormIC_SafeSites.h"
#include "i18n/Messages.h"
#include "privacy/FormASWin10.h"
#include "privacy/FormPrivacyBackups.h"
#include "ui/DrawTree.h"
#include "ui/Synchronize.h"

namespace {
// Node data of the tree scene: n feeds the visit column and its sort, host the site column.
struct Row {
  int n;
  std::wstring host;
};

// Builds a standalone form holding a draw tree of 1000 checkable sample rows and runs its own
// message loop until the window closes. It needs no main form or module forms, which is why
// wWinMain returns right after it.
void TreeScene() {
  TForm f(nullptr, L"TForm_Showcase", L"Form_Showcase", 700, 480);
  f.SetCaption(L"Draw tree");
  auto* t = new TDrawTreeControl(&f, &f, L"VirtualDrawTree1", 8, 8, 684, 464);
  TVirtualDrawTree& tree = t->Tree();
  tree.Header.AddColumn(L"Webseite", 300);
  tree.Header.AddColumn(L"Besuche", 100);
  tree.Header.AddColumn(L"Browser", 120);
  tree.Header.Columns[1].Alignment = 1;
  tree.BeginUpdate();
  for (int i = 0; i < 1000; ++i) {
    // 7919 is prime and shares no factor with 1000, so (i * 7919) % 1000 gives each count from 0
    // to 999 exactly once, scattered so the sort visibly reorders rows: i = 1 gives 919, i = 2
    // gives 838.
    TVirtualNode* n = tree.AddChild(nullptr, Row{(i * 7919) % 1000, L"host" + std::to_wstring(i) + L".example.org"});
    n->CheckType = TCheckType::ctCheckBox;
    // Every third row starts checked: i = 0, 3, 6 and so on.
    if (i % 3 == 0) n->CheckState = TCheckState::csCheckedNormal;
  }
  tree.EndUpdate();
  // Column 1 compares the numeric counts; every other column compares host names without case, so
  // sorting by the browser column orders rows like the site column.
  tree.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int col) {
    Row* ra = tr.GetNodeData<Row>(a);
    Row* rb = tr.GetNodeData<Row>(b);
    return col == 1 ? CompareInt(ra->n, rb->n) : CompareTextNoCase(ra->host, rb->host);
  };
  tree.RowIconSize = kCellIconSize;
  tree.DefaultNodeHeight = 20;
  tree.OnDrawNode = [](TVirtualDrawTree& tr, const TVTPaintInfo& pi) {
    Row* r = tr.GetNodeData<Row>(pi.Node);
    // The browser id follows n mod 3: a remainder of 0 gives 2, 1 gives 3 and 2 gives 5. Only
    // column 0 draws that icon; the other columns pass an empty icon.
    uint8_t browser = static_cast<uint8_t>(r->n % 3 == 0 ? 2 : r->n % 3 == 1 ? 3 : 5);
    // Column 2 shows the same fixed browser text on every row, whatever icon column 0 drew.
    std::wstring s = pi.Column == 0 ? r->host : pi.Column == 1 ? std::to_wstring(r->n) : L"Chrome";
    PaintResultCell(pi, s, pi.Column == 0 ? TCellIcon::Browser(browser) : TCellIcon{});
  };
  // The header click comes after OnCompareNodes is set, since the sort it starts compares nodes
  // through that handler.
  t->HeaderClick(1);
  // Selects the second top-level node in the order the header click left.
  tree.SetSelected(tree.GetFirst()->NextSibling, true);
  // Closing the form posts WM_QUIT, which ends the loop below and lets the scene return.
  f.OnCloseQuery = [] {
    PostQuitMessage(0);
    return true;
  };
  f.ShowForm();
  MSG m;
  // GetMessageW returns 0 for WM_QUIT and -1 on failure, and the > 0 test ends the loop on both.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Stand-in module views for the start page scene: a tree of sample rows per module.
class ShowcaseStartViews : public TStartViews {
 public:
  // One sample entry: text and count are what Row hands to the start page, and last is the sort
  // key for the columns that sort by it.
  struct SampleRow {
    std::wstring text;
    int64_t count, last;
  };
  // Each module gets its own form and tree. The tree lives here, not on the form, so Tree and
  // ClickDelete reach it by module alone.
  struct View {
    std::unique_ptr<TForm> form;
    TVirtualDrawTree tree;
  };
  // Keyed by module. operator[] in Create, FirstRead, Tree and ClickDelete inserts an empty View
  // for a module that has none yet.
  std::map<TStartModule, View> views;
  // Null until Create has run for the module.
  TForm* Find(TStartModule m) override {
    auto it = views.find(m);
    return it == views.end() ? nullptr : it->second.form.get();
  }
  // Replaces any earlier form of the module and installs a sort-key handler on the module's tree.
  TForm* Create(TStartModule m) override {
    View& v = views[m];
    v.form = std::make_unique<TForm>(nullptr, L"TForm_Showcase", L"Form_Showcase", 10, 10);
    // The handler captures the module. Column 3 sorts by last, and so does column 2 for web
    // search; every other column sorts by count. A node without data yields no key.
    v.tree.OnGetSortKey = [m](TVirtualDrawTree& t, TVirtualNode* n, int column, TVTSortKey& key) {
      const SampleRow* r = t.GetNodeData<SampleRow>(n);
      if (!r) return false;
      key = TVTSortKey::OfInt(column == 3 || (m == TStartModule::WebSearch && column == 2) ? r->last : r->count);
      return true;
    };
    return v.form.get();
  }
  // Fills the module's tree with sample rows; modules outside the switch get an empty tree.
  void FirstRead(TStartModule m, TForm*) override {
    Sleep(400);  // the status line stays long enough to be seen
    static const wchar_t* sites[] = {L"news.example.org", L"mail.example.com", L"shop.example.net", L"wiki.example.org",
                                     L"video.example.com", L"maps.example.org", L"forum.example.net", L"bank.example.com"};
    static const wchar_t* terms[] = {L"weather tomorrow", L"train times", L"pasta recipe", L"tax form 2026",
                                     L"flight to Lisbon", L"bike repair"};
    static const wchar_t* objects[] = {L"C:\\Users\\anna\\Documents\\Annual report 2026.docx",
                                       L"C:\\Users\\anna\\Pictures\\Holiday\\beach.jpg",
                                       L"C:\\Users\\anna\\Downloads\\invoice-0815.pdf",
                                       L"C:\\Users\\anna\\Music\\playlist.m3u",
                                       L"C:\\Users\\anna\\Documents\\notes.txt",
                                       L"C:\\Users\\anna\\Desktop\\budget.xlsx"};
    // The texts repeat in a cycle, so form data's 12 rows list the six terms twice. Counts run
    // from 1 to 23, and row 1 gets 37 % 23 + 1 = 15. Last runs from 0 to 16, and row 2 gets 26 %
    // 17 = 9.
    auto fill = [&](auto& texts, int n) {
      for (int i = 0; i < n; ++i)
        views[m].tree.AddChild(nullptr, SampleRow{texts[i % std::size(texts)], (i * 37) % 23 + 1, int64_t(i * 13 % 17)});
    };
    switch (m) {
      case TStartModule::WebSites: fill(sites, 8); break;
      case TStartModule::WebSearch: fill(terms, 6); break;
      case TStartModule::JumpLists: fill(objects, 6); break;
      case TStartModule::Downloads: fill(objects, 4); break;
      case TStartModule::FormData: fill(terms, 12); break;
      case TStartModule::LogIns: fill(sites, 3); break;
      case TStartModule::Cleaner: fill(sites, 5); break;
      default: break;
    }
  }
  // Creates an empty View through operator[] when the module has none.
  TVirtualDrawTree* Tree(TStartModule m, TForm*) override { return &views[m].tree; }
  // The delete click only empties the module's sample tree.
  void ClickDelete(TStartModule m, TForm*) override { views[m].tree.Clear(); }
  // A node without data gives a default row.
  TStartListRow Row(TStartModule, TVirtualDrawTree& t, TVirtualNode* n) override {
    const SampleRow* r = t.GetNodeData<SampleRow>(n);
    return r ? TStartListRow{r->text, r->count} : TStartListRow{};
  }
  bool WebSitesBeyondBookmarks(TForm*) override { return true; }
  // Fixed figures for the cleaner box. The browser rows add up to the totals: 1200 + 600 + 43 =
  // 1843 items found, 1180 + 567 + 43 = 1790 checked, and 70 + 25 + 1 = 96 million bytes checked.
  TStartCleanerState Cleaner(TForm*) override {
    TStartCleanerState s;
    s.totalCount = 1843;
    s.checkedCount = 1790;
    s.checkedBytes = 96'000'000;
    s.foundBytes = 98'500'000;
    s.browsers = {{239, L"Browser A", 1200, 1180, 70'000'000},
                  {242, L"Browser B", 600, 567, 25'000'000},
                  {247, L"Browser C", 43, 43, 1'000'000}};
    return s;
  }
  void ShowModule(TStartModule) override {}
  // Locking disables the main form's module switch, and unlocking enables it again.
  void LockModuleSwitch(bool locked) override { MainForm()->EnableDisable_Modulwechsel(!locked); }
  // Adds the form only when the keep list has no index for it (a negative result), so repeated
  // calls leave one entry.
  void KeepLoaded(const std::wstring& formClass, TForm* form) override {
    if (MainForm()->KeepFormLoaded_isKeepForm(form) < 0) MainForm()->KeepFormLoaded_Add(formClass, form);
  }
  // Picks the label name at the module's enum value as an index and returns that navigation
  // label's caption, or an empty string when no label has the name. The table's order must follow
  // the enum's order, and the value must stay below its eight entries.
  std::wstring NaviCaption(TStartModule m) override {
    static const wchar_t* names[] = {L"Label_BreadNavi_Big8_LM", L"Label_BreadNavi_Big2_LM", L"Label_BreadNavi_Big4_LM",
                                     L"Label_BreadNavi_Big5_LM", L"Label_BreadNavi_Big13_LM", L"Label_BreadNavi_Big6_LM",
                                     L"Label_BreadNavi_Big9_LM", L"Label_BreadNavi_Big10_LM"};
    for (TLabel* l : MainForm()->NaviLabels)
      if (l->Name == names[static_cast<int>(m)]) return l->Caption();
    return L"";
  }
};

// The internet cleaner's scenes over a generated profile in a folder of their own:
// cleaner (the list, a kind opened), cleanersearch (while searching), cleanernothing (nothing
// found), cleanertutorial, cleanersafesites (the safe-cookie dialog), cleanerwarning (running
// browsers). Phase 0 runs before the main window exists, phase 1 after it.
void CleanerScene(const std::wstring& scene, int phase) {
  // Static, so the folders outlive this call: the capture-free factory lambda and the safe-sites
  // host search below use them later.
  static TCleanerShellFolders folders;
  // Phase 0 empties the showcase users folder under the temp directory, builds the profile and
  // swaps the cleaner's form factory, all before CreateMainForm builds anything.
  if (phase == 0) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring users = std::wstring(temp) + L"LumentraShowcaseUsers";
    // pFrom must end in two nulls; the appended L'\0' plus the string's own terminator supply
    // them. FOF_NO_UI deletes without prompts, and a missing folder just makes the call fail.
    SHFILEOPSTRUCTW op{};
    std::wstring from = users + L'\0';
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
    // The nothing-found scene gets only empty Roaming and Local folders, with trailing
    // backslashes, instead of a built account.
    if (scene == L"cleanernothing") {
      cleaner_fixture::MakeFolders(users + L"\\anna\\AppData\\Roaming");
      cleaner_fixture::MakeFolders(users + L"\\anna\\AppData\\Local");
      folders = {users + L"\\anna\\AppData\\Roaming\\", users + L"\\anna\\AppData\\Local\\"};
    } else {
      cleaner_fixture::TAccountFixture a = cleaner_fixture::BuildAccount(users, L"anna", {});
      folders = {a.Roaming, a.Local};
    }
    // The cleaner view is then created over these folders and not over the running user's own.
    std::vector<TModuleForm> forms = ModuleForms();
    for (TModuleForm& f : forms)
      if (std::wstring(f.FormClass) == L"TForm_IC") f.Create = [](TComponent* o) { return new TForm_IC(o, &folders); };
    SetModuleForms(forms);
    return;
  }
  // Phase 1: the first-run info box stays checked only in the tutorial scene, and all three
  // multi-user boxes are cleared. A box the dialog lacks is skipped.
  if (TCheckBox* info = OptionsDialog()->Box(L"CheckBox_Other_Info_IC"))
    info->SetChecked(scene == L"cleanertutorial");
  for (TCheckBox* multi : {OptionsDialog()->Box(L"CheckBox_IC_FireFox_MultiUser"),
                           OptionsDialog()->Box(L"CheckBox_IC_Chrome_MultiUser"),
                           OptionsDialog()->Box(L"CheckBox_IC_EdgeChrome_MultiUser")})
    if (multi) multi->SetChecked(false);
  // The warning scene shows the running-browsers dialog alone and leaves once Run returns, without
  // opening the cleaner view.
  if (scene == L"cleanerwarning") {
    TForm_BrowsersOpen f(nullptr);
    f.HTMLabel_Top->SetHTMLText(MESSAGEHTML_LM_BROWSERWARN_TOP_SEARCH);
    f.ShowBrowsers(kBrowsersOpen_Chrome | kBrowsersOpen_FireFox | kBrowsersOpen_EdgeChrome);
    f.Run();
    return;
  }
  // Opens the cleaner through its navigation entry, found by form class rather than a fixed index.
  for (size_t i = 0; i < MainForm()->Navi.size(); ++i)
    if (std::wstring(MainForm()->Navi[i].FormClass) == L"TForm_IC") MainForm()->NaviLabelClick(static_cast<int>(i));
  auto* view = dynamic_cast<TForm_IC*>(MainForm()->CurrentModuleForm);
  if (!view) return;
  if (scene == L"cleanersearch") {
    // Held in the search: the window keeps answering while the worker waits.
    view->OnWorkerWait = [] {
      for (;;) {
        ProcessMessagesOnce();
        Sleep(20);
      }
    };
  }
  // Pumps messages for at most 200 × 20 ms = 4 s, and stops earlier once the search reports
  // completion.
  for (int i = 0; i < 200 && !view->SEARCH_COMPLETE; ++i) {
    ProcessMessagesOnce();
    Sleep(20);
  }
  // List scene: expands the first browser and its second child, then unchecks and selects that
  // child's first row. Each step needs the node before it to exist. The status refresh brings the
  // counts in line with the changed check.
  if (scene == L"cleaner" && view->Tree().GetFirst()) {
    TVirtualNode* browser = view->Tree().GetFirst();
    view->Tree().SetExpanded(browser, true);
    if (browser->FirstChild && browser->FirstChild->NextSibling) {
      view->Tree().SetExpanded(browser->FirstChild->NextSibling, true);
      if (TVirtualNode* row = browser->FirstChild->NextSibling->FirstChild) {
        view->Tree().SetCheckState(row, TCheckState::csUncheckedNormal);
        view->Tree().SetSelected(row, true);
      }
    }
    view->Refresh_Status_IC();
  }
  // The safe-sites dialog with two preset entries; its host search runs over the generated
  // folders.
  if (scene == L"cleanersafesites") {
    TForm_IC_SafeSites d(nullptr);
    d.SearchHosts = [] { return SearchCookieHosts(folders); };
    d.SetSafeList({L"www.example.com", L"*.safe-bank.test"});
    d.Run();
  }
}

// The options button's tip as the program registers it, in the scene's language.
void CALLBACK HoverOptionsButton(HWND, UINT, UINT_PTR id, DWORD) {
  // Kills the timer first, so the hover is simulated once.
  KillTimer(nullptr, id);
  MainForm()->Image_Options->SimulateMouseEnter();
}
}  // namespace

// ---- the internet menu, filled by the shipped online-services library -------------------------------
namespace {
// The internet menu open, or (info) the library's box that says what is sent.
void InternetMenuScene(bool info) {
  // Static, so the pointer handed to InstallOnlineServices stays valid after this function
  // returns.
  static TOrvInetCalls calls;
  // Loads the library from the program folder. Without it the scene stays on the plain main
  // window.
  HMODULE lib = LoadLibraryW((AppContext().ProgramFolder + L"\\orv_inet2.dll").c_str());
  if (!lib) return;
  calls = OrvInetCallsOf(lib);
  InstallOnlineServices(&calls);
  // The library is started on the main window before either the info box or the menu is asked for.
  OnlineServices_StartUp(MainForm()->Handle());
  if (info) OnlineServices_StartInfoChannelsConfig(MainForm()->Handle());
  else MainForm()->Image_Internet->Click();  // the menu stays open for the picture
}
}  // namespace

// ---- jump lists: generated lists and shortcuts in the showing user's own folders ----------------
#include "../../../fixtures/jumplists/JumpListFixtures.h"
#include "app/Files.h"
#include "app/Str.h"
#include "app/UserAccounts.h"
#include "i18n/Messages.h"
#include "jumplists/FormJumpLists.h"

namespace {
// Fills the user's Recent folders with generated jump lists and shortcuts, then opens the
// jump-list view through navigation entry 1 and waits for its first scan. The errors scene only
// shows the delete-error box.
void JumpListsScene(const std::wstring& scene) {
  const std::wstring recent = GetRoamingAppDataPath(L"") + L"Microsoft\\Windows\\Recent\\";
  const std::wstring lists = recent + L"AutomaticDestinations\\", custom = recent + L"CustomDestinations\\";
  // Creates both list folders if missing; when a folder already exists the call fails and nothing
  // changes.
  CreateDirectoryW(lists.c_str(), nullptr);
  CreateDirectoryW(custom.c_str(), nullptr);
  // The errors scene puts 3 in place of %1 and touches no files.
  if (scene == L"jumplistserrors") {
    // (Without a language the catalogue is empty: the design text, as the view has it.)
    const std::wstring html = !MESSAGEHTML_JUMPLISTS_DELETE_ERRORS.empty()
                                  ? MESSAGEHTML_JUMPLISTS_DELETE_ERRORS
                                  : L"<B>%1 Einträge</B> konnten nicht gelöscht werden, weil sie gerade von einem "
                                    L"Programm verwendet werden. Schließen Sie das Programm und versuchen Sie es erneut.";
    TJumpListsUi().ShowDeleteErrors(MainForm()->NaviLabels[1]->Caption(), str::ReplaceAll(html, L"%1", L"3"));
    return;
  }
  // COM is initialised on this thread before any list file or shortcut is written.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Removes earlier lists and .lnk files, so only the generated entries show. The empty scene
  // stops after this.
  for (const std::wstring& folder : {lists, custom})
    for (const std::wstring& f : ListFiles(folder, L"*")) DeleteFileW((folder + f).c_str());
  for (const std::wstring& f : ListFiles(recent, L"*.lnk")) DeleteFileW((recent + f).c_str());
  if (scene != L"jumplistsempty") {
    // day is 24 h in 100 ns ticks: 86400 s × 10^7 = 864000000000. The entries below are dated from
    // t in whole days.
    const uint64_t t = jlfix::FileTimeOf(2026, 11, 30, 8, 15, 0), day = 864000000000ull;
    jlfix::WriteJumpListFile(lists + L"12dc1ea8e34b5a6.automaticDestinations-ms",
                             jlfix::BuildDestList(4, {{L"C:\\Users\\Anna\\Pictures\\Urlaub 2026\\Strand.png", 14, 0, t},
                                                      {L"C:\\Users\\Anna\\Pictures\\Katze.jpg", 6, 0, t - day},
                                                      {L"C:\\Users\\Anna\\Pictures\\Urlaub 2026", 3, 0, t - 3 * day}}));
    jlfix::WriteJumpListFile(lists + L"9b9cdc69c1c24e2b.automaticDestinations-ms",
                             jlfix::BuildDestList(4, {{L"C:\\Users\\Anna\\Documents\\Einkaufsliste.txt", 21, 0, t + day},
                                                      {L"C:\\Users\\Anna\\Documents\\Notizen\\Ideen.txt", 2, 0, t - 9 * day}}));
    jlfix::WriteJumpListFile(lists + L"a7bd71699cd38d1c.automaticDestinations-ms",
                             jlfix::BuildDestList(4, {{L"D:\\Projekte\\Angebot Müller.docx", 5, 0, t - 2 * day}}));
    std::string tasks = jlfix::BuildCustomDestinations(
        {{2, L"", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Program Files\\Texter\\texter.exe", L"--neu"))}},
         {0, L"Angeheftet", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"D:\\Projekte\\Jahresplan.xlsx"))}}});
    // The custom destinations file is written in one call; the handle is not checked.
    HANDLE h = CreateFileW((custom + L"a7bd71699cd38d1c.customDestinations-ms").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, tasks.data(), (DWORD)tasks.size(), &written, nullptr);
    CloseHandle(h);
    jlfix::WriteShortcut(recent + L"Rechnung.lnk", L"C:\\Users\\Anna\\Downloads\\Rechnung 0815.pdf");
    jlfix::WriteShortcut(recent + L"Downloads.lnk", L"C:\\Users\\Anna\\Downloads");
  }
  // The first-show note only in its own scene.
  if (TForm_Options* options = OptionsDialog(); options && scene != L"jumplistsinfo")
    if (TCheckBox* box = options->Box(L"CheckBox_Other_Info_JumpLists")) box->SetChecked(false);
  // Entry 1 is taken to be the jump-list view. When the current form is not one, the cast fails
  // and the scene ends.
  MainForm()->NaviLabelClick(1);
  auto* view = dynamic_cast<TForm_JumpLists*>(MainForm()->CurrentModuleForm);
  if (!view) return;
  // Pumps messages every 10 ms until the first scan is done or 20 s have passed. DWORD subtraction
  // keeps the timeout right across a GetTickCount wrap.
  for (DWORD t0 = GetTickCount(); !view->FirstScanDone() && GetTickCount() - t0 < 20000;) {
    ProcessPendingMessages();
    Sleep(10);
  }
  if (scene == L"jumplistsfilter") view->TavoButton_FilterClick();
}
}  // namespace

// ---- browser-data views: a generated history of the running user, one view, the dialog ----------
#include <sqlite3.h>

#include "app/UserAccounts.h"
#include "app/shell/BrowsersOpen.h"
#include "browserdata/FormWebViews.h"
#include "browserdata/FormWebVisits.h"

namespace {
// Creates each missing folder on the file's path. Index 3 starts after the drive root: for C:\A\B
// the loop creates C:\A, then C:\A\B. It then opens or creates the database and runs the script,
// ignoring any error.
void ShowcaseSql(const std::wstring& file, const std::string& sql) {
  std::wstring dir = file.substr(0, file.rfind(L'\\'));
  for (size_t i = 3; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == L'\\') CreateDirectoryW(dir.substr(0, i).c_str(), nullptr);
  sqlite3* db = nullptr;
  // With -1 as the input length, n counts the terminator, so the string holds n - 1 characters and
  // the second call writes the final null into data()'s closing slot.
  int n = WideCharToMultiByte(CP_UTF8, 0, file.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string u(n - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, file.c_str(), -1, u.data(), n, nullptr, nullptr);
  if (sqlite3_open(u.c_str(), &db) == SQLITE_OK) sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  // sqlite3_close accepts the handle even when the open failed.
  sqlite3_close(db);
}

// A small Chrome and Edge history, search terms, form entries and downloads for the running user.
void FillShowcaseBrowsers() {
  const std::wstring local = GetLocalAppDataPath(L"");
  // Creates the tables when missing and empties them, so a repeated run starts from the same rows.
  const char* history =
      "CREATE TABLE IF NOT EXISTS urls(id INTEGER PRIMARY KEY,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER "
      "DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 "
      "NOT NULL);"
      "CREATE TABLE IF NOT EXISTS visits(id INTEGER PRIMARY KEY,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,"
      "from_visit INTEGER,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL);"
      "CREATE TABLE IF NOT EXISTS keyword_search_terms(keyword_id INTEGER NOT NULL,url_id INTEGER NOT NULL,term "
      "LONGVARCHAR NOT NULL,normalized_term LONGVARCHAR NOT NULL);"
      "DELETE FROM urls;DELETE FROM visits;DELETE FROM keyword_search_terms;";
  const char* sites[] = {"https://news.example.org/world", "https://mail.example.com/inbox", "https://shop.example.net/cart",
                         "https://wiki.example.org/Lisbon", "https://video.example.com/watch", "https://maps.example.org/",
                         "https://forum.example.net/t/42", "https://search.example.com/search?q=flight+to+lisbon"};
  const char* titles[] = {"World news", "Inbox (3)", "Your cart", "Lisbon", "Cooking pasta", "Maps", "Bike repair",
                          "flight to lisbon - Search"};
  for (const wchar_t* browser : {L"Google\\Chrome", L"Microsoft\\Edge"}) {
    std::string sql = history;
    // The first browser folder gets all eight sites, the second only the first four.
    const int count = browser[0] == L'G' ? 8 : 4;
    for (int i = 0; i < count; ++i) {
      // Row i is dated 13400000000000000 + i × 3700000000. Its visit count is i × 3 + 1 (1, 4, 7
      // and so on), and its visit refers back to row i, or 0 for the first row.
      std::string id = std::to_string(i + 1), t = std::to_string(13400000000000000LL + i * 3700000000LL);
      sql += "INSERT INTO urls VALUES(" + id + ",'" + sites[i] + "','" + titles[i] + "'," + std::to_string(i * 3 + 1) +
             ",0," + t + ",0);INSERT INTO visits VALUES(" + id + "," + id + "," + t + "," + (i ? std::to_string(i) : "0") +
             "," + (i % 2 ? "0" : "1") + ",0," + std::to_string(i * 41000000LL) + ");";
    }
    // The search term refers to url id 8, the search-page row of the eight-site list.
    sql += "INSERT INTO keyword_search_terms VALUES(2,8,'flight to lisbon','flight to lisbon');";
    ShowcaseSql(local + browser + L"\\User Data\\Default\\History", sql);
    // Three form entries with differing last-use values, so their order is fixed.
    ShowcaseSql(local + browser + L"\\User Data\\Default\\Web Data",
                "CREATE TABLE IF NOT EXISTS autofill(name VARCHAR,value VARCHAR,value_lower VARCHAR,date_created INTEGER "
                "DEFAULT 0,date_last_used INTEGER DEFAULT 0,count INTEGER DEFAULT 1,PRIMARY KEY(name,value));"
                "DELETE FROM autofill;INSERT INTO autofill VALUES('email','anna@example.org','anna@example.org',"
                "1760000000,1765000000,4),('city','Lisbon','lisbon',1760000000,1765100000,2),"
                "('zip','1100-148','1100-148',1760000000,1765200000,1);");
    // Two saved log-ins; each password value is a single zero byte.
    ShowcaseSql(local + browser + L"\\User Data\\Default\\Login Data",
                "CREATE TABLE IF NOT EXISTS logins(origin_url VARCHAR NOT NULL,action_url VARCHAR,username_element "
                "VARCHAR,username_value VARCHAR,password_element VARCHAR,password_value BLOB,submit_element VARCHAR,"
                "signon_realm VARCHAR NOT NULL,date_created INTEGER NOT NULL,blacklisted_by_user INTEGER NOT NULL,"
                "scheme INTEGER NOT NULL,times_used INTEGER,id INTEGER PRIMARY KEY AUTOINCREMENT,date_last_used "
                "INTEGER NOT NULL DEFAULT 0);DELETE FROM logins;INSERT INTO logins(origin_url,username_value,"
                "password_value,signon_realm,date_created,blacklisted_by_user,scheme,times_used,date_last_used) VALUES"
                "('https://mail.example.com/','anna',X'00','https://mail.example.com/',13400000000000000,0,0,12,"
                "13410000000000000),('https://shop.example.net/','anna.b',X'00','https://shop.example.net/',"
                "13400000000000000,0,0,3,13405000000000000);");
  }
}

// Opens a browser-data view from its navigation entry; "...nothing" filters it down to nothing.
void WebViewScene(const std::wstring& scene) {
  // The browsers-open scene shows only the ask-and-retry dialog and writes no browser data.
  if (scene == L"browsersopen") {
    AskCloseBrowsersAndRetry(kBrowsersOpen_Chrome | kBrowsersOpen_FireFox | kBrowsersOpen_EdgeChrome);
    return;
  }
  FillShowcaseBrowsers();
  // Maps the scene's base name to the class of the view its navigation entry opens.
  static const std::map<std::wstring, const wchar_t*> classes = {
      {L"websites", L"TForm_Websites"}, {L"webvisits", L"TForm_WebVisits"}, {L"downloads", L"TForm_WebDownloads"},
      {L"websearch", L"TForm_WebSearch"}, {L"formdata", L"TForm_WebFormData"}, {L"logins", L"TForm_WebLogIns"}};
  std::wstring base = scene;
  // "...info": the module's first-run explanation, as after a start of the program.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, L"info") == 0) {
    base.resize(base.size() - 4);
    ArmFirstRunInfo();
  }
  // The info suffix is stripped first, so a scene that has both suffixes ends in nothing followed
  // by info: websitesnothinginfo becomes websitesnothing, then websites.
  const bool nothing = base.size() > 7 && base.compare(base.size() - 7, 7, L"nothing") == 0;
  if (nothing) base.resize(base.size() - 7);
  auto it = classes.find(base);
  // An unknown name returns after the browser data has already been written.
  if (it == classes.end()) return;
  const std::vector<TModuleForm> navi = NavigationEntries();
  for (size_t i = 0; i < navi.size(); ++i)
    if (std::wstring(navi[i].FormClass) == it->second) MainForm()->NaviLabelClick(static_cast<int>(i));
  // 40 × 25 ms gives the view about a second of pumped messages.
  for (int i = 0; i < 40; ++i) {  // the first read starts from the view's timer
    ProcessPendingMessages();
    Sleep(25);
  }
  if (!nothing) return;
  // Either view type gets a filter text that matches no row, which leaves the list empty.
  if (auto* v = dynamic_cast<TForm_WebView*>(MainForm()->CurrentModuleForm)) v->CurvyEdit_Filter->SetText(L"nothing like this");
  if (auto* v = dynamic_cast<TForm_WebVisits*>(MainForm()->CurrentModuleForm)) v->CurvyEdit_Filter->SetText(L"nothing like this");
}
}  // namespace

// ---- the deleted-files view ----------------------------------------------------------------------
// undelete: the view as the navigation opens it, with the drive dialog of the automatic first
// search (undeletedrive: its list open); undeletefilled: the files of a small generated NTFS image listed, some checked;
// undeleterestoring: a restore under way, asking before it overwrites a file; undeletedone: the
// result box after a restore.
#include <shlobj.h>

#include "NtfsImageWriter.h"
#include "undelete/FormUNDELETE.h"

namespace {
std::wstring ShowcaseTemp(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name;
}

// A volume with deleted folders and files of several sizes; one file's clusters are in use again.
std::wstring WriteShowcaseImage() {
  namespace nw = ntfswriter;
  // 4096 clusters of 4096 bytes make a 16 MiB image with 64 file records.
  nw::VolumeSpec layout;
  layout.clusterSize = 4096;
  layout.recordCount = 64;
  layout.clusterCount = 4096;
  // parent is a record number. Entry k sits in record 16 + k, so Users is 16, Anna 17 and
  // Documents 18; 5 is the NTFS root folder.
  struct F {
    const char16_t* name;
    uint64_t parent;
    bool dir;
    uint64_t size;
  } files[] = {{u"Users", 5, true, 0},
               {u"Anna", 16, true, 0},
               {u"Documents", 17, true, 0},
               {u"Pictures", 17, true, 0},
               {u"Angebot Gartenhaus.docx", 18, false, 48211},
               {u"Steuererklärung 2023.pdf", 18, false, 1289004},
               {u"Urlaub am See.jpg", 19, false, 2417702},
               {u"Familie 2022.png", 19, false, 734100},
               {u"Kündigung.odt", 18, false, 21876},
               {u"notizen.txt", 5, false, 3120},
               {u"Haushaltsbuch.xlsx", 18, false, 96533},
               {u"Präsentation Q3.pptx", 18, false, 5244310}};
  // The whole volume as a zero-filled buffer that both writers copy into by offset.
  std::string image(layout.clusterCount * layout.clusterSize, '\0');
  // This first writer only supplies FirstDataLcn for placing the file contents.
  nw::VolumeWriter w(layout, [&](uint64_t off, const uint8_t* p, size_t n) { std::copy(p, p + n, image.begin() + off); });
  uint64_t lcn = w.FirstDataLcn() + 16;
  std::vector<std::pair<uint64_t, uint64_t>> runs(std::size(files));
  for (size_t i = 0; i < std::size(files); ++i) {
    // Rounds up to whole clusters: 48211 bytes take 12 clusters (49152 bytes), and a folder's size
    // of 0 takes none.
    uint64_t clusters = (files[i].size + 4095) / 4096;
    runs[i] = {lcn, clusters};
    // Fills each file with letters, shifted per file so no two files hold the same bytes.
    for (uint64_t b = 0; b < files[i].size; ++b) image[lcn * 4096 + b] = (char)('a' + (b * 7 + i) % 26);
    // Leaves a 3-cluster gap after every file.
    lcn += clusters + 3;
  }
  layout.usedClusters.push_back({runs[7].first, runs[7].second});  // taken over by a newer file
  // A second writer over the layout that now marks that run as used.
  nw::VolumeWriter w2(layout, [&](uint64_t off, const uint8_t* p, size_t n) { std::copy(p, p + n, image.begin() + off); });
  // Only records 16 to 27 carry entries, one for each of the 12 files.
  w2.Write([&](uint64_t no, nw::RecordSpec& r) {
    if (no < 16 || no >= 16 + std::size(files)) return false;
    const F& f = files[no - 16];
    // Every entry is written as not in use, so the volume holds only deleted folders and files.
    r.inUse = false;
    r.isDir = f.dir;
    r.name = f.name;
    r.parent = f.parent;
    // A parent sequence of 5 only for children of the root; every other entry gets 0.
    r.parentSequence = f.parent == 5 ? 5 : 0;
    // Each file gets one unnamed data attribute holding its single run; folders get none.
    if (!f.dir) r.data.push_back({u"", false, {}, f.size, {{runs[no - 16].first, runs[no - 16].second}}, 0});
    return true;
  });
  const std::wstring file = ShowcaseTemp(L"LumentraShowcase.img");
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  // If the file cannot be created, the path is still returned, with nothing written to it.
  if (h != INVALID_HANDLE_VALUE) {
    WriteFile(h, image.data(), (DWORD)image.size(), &done, nullptr);
    CloseHandle(h);
  }
  return file;
}

// The program's dialogs, but the image instead of the drive dialog and a temporary target folder.
struct ShowcaseUndeleteUi : TUndeleteViewUi {
  std::wstring Image;
  std::wstring ChooseSource(TForm_UNDELETE&) override { return Image; }
  std::wstring AskFolder(const std::wstring&, const std::wstring&) override { return ShowcaseTemp(L"LumentraShowcaseRestore"); }
  bool FreeBytes(const std::wstring&, uint64_t& freeBytes) override {
    // Reports 1 TiB free, so the free-space check always passes.
    freeBytes = 1ull << 40;
    return true;
  }
};
// Globals, because the timer callback receives no context of its own.
ShowcaseUndeleteUi g_undeleteUi;
std::wstring g_undeleteScene;

// Runs every 300 ms. One tick opens the view; later ticks wait until the scene can be set up, then
// kill the timer and set it up.
void CALLBACK UndeleteSceneStep(HWND, UINT, UINT_PTR id, DWORD) {
  TForm_KV7* m = MainForm();
  if (!m) return;
  auto* view = dynamic_cast<TForm_UNDELETE*>(m->CurrentModuleForm);
  // Without the view, the tick opens it through the navigation entry found by class and waits for
  // the next tick.
  if (!view) {
    for (size_t i = 0; i < m->Navi.size(); ++i)
      if (std::wstring(m->Navi[i].FormClass) == L"TForm_UNDELETE") m->NaviLabelClick((int)i);
    return;
  }
  // The drive scene waits for the dialog and its combo box to exist before it kills the timer and
  // drops the list down.
  if (g_undeleteScene == L"undeletedrive") {
    // The drive dialog with its list open: the drives and, last, the disk image file.
    HWND dialog = FindWindowW(L"TForm_UNDELETE_Drive", nullptr);
    HWND combo = dialog ? FindWindowExW(dialog, nullptr, L"ComboBox", nullptr) : nullptr;
    if (!combo) return;
    KillTimer(nullptr, id);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    return;
  }
  // The plain undelete scene, a busy view and an empty list all return here, and the timer keeps
  // running.
  if (g_undeleteScene == L"undelete" || view->Busy() || view->Tree().RootNodeCount() == 0) return;
  KillTimer(nullptr, id);
  TVirtualDrawTree& tree = view->Tree();
  int i = 0;
  // Checks every row except those with i % 3 == 1, so rows 0, 2, 3 and 5 are checked, and selects
  // row 2.
  for (TVirtualNode* n = tree.GetFirst(); n; n = tree.GetNextSibling(n), ++i) {
    if (i % 3 != 1) tree.SetCheckState(n, TCheckState::csCheckedNormal);
    if (i == 2) tree.SetSelected(n, true);
  }
  view->VirtualDrawTree_Undeleter->Invalidate();
  view->Update_Labels(0, 0);
  if (g_undeleteScene == L"undeletefilled") return;
  // An existing file makes the restore ask on its way.
  const std::wstring target = ShowcaseTemp(L"LumentraShowcaseRestore");
  SHFILEOPSTRUCTW op{};
  std::wstring from = target + L'\0';
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NO_UI;
  // Empties the restore target, so the only file already there is the one planted below.
  SHFileOperationW(&op);
  if (g_undeleteScene == L"undeleterestoring") {
    auto* d = tree.GetNodeData<TUndeleteNodeData>(tree.GetFirst());
    // substr(2) drops the drive letter and colon: a path C:\X\y.txt becomes the target folder
    // followed by \X\y.txt.
    std::wstring existing = target + d->FullPath.substr(2);
    // Creates the folders that lead to the planted file.
    SHCreateDirectoryExW(nullptr, existing.substr(0, existing.rfind(L'\\')).c_str(), nullptr);
    HANDLE h = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // Starts the restore; in the restoring scene it meets the planted file on its way.
  view->TavoButton_Undelete->Click();
}

// Runs before the main form exists. The plain and drive scenes keep the program's own view and its
// real drive dialog; every other scene swaps in a view built over the generated image and this UI.
void UndeleteScene(const std::wstring& scene) {
  g_undeleteScene = scene;
  if (scene != L"undelete" && scene != L"undeletedrive") {
    g_undeleteUi.Image = WriteShowcaseImage();
    std::vector<TModuleForm> forms = ModuleForms();
    for (TModuleForm& f : forms)
      if (std::wstring(f.FormClass) == L"TForm_UNDELETE")
        f.Create = [](TComponent* o) { return new TForm_UNDELETE(o, &g_undeleteUi); };
    SetModuleForms(forms);
  }
  // With no window, SetTimer returns a new id, which the callback receives as its id argument;
  // that is the value KillTimer is given.
  SetTimer(nullptr, 0, 300, UndeleteSceneStep);
}
// The program's own start page over whatever the prefix holds (tools/screenshots.sh writes a
// generated profile there first), its window drawn out over the whole work area as a user would:
// tall enough for every box, the internet cleaner's with its browser rows included.
void OverviewTallScene() {
  TForm_KV7* m = MainForm();
  if (!m) return;
  RECT work{};
  // The work area leaves out the taskbar, so the whole window stays visible.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(m->Handle(), nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // Without arguments the scene is main and the program folder is the current one.
  std::wstring scene = argc > 1 ? argv[1] : L"main";
  AppContext().ProgramFolder = argc > 2 ? argv[2] : L".";
  // The skin name defaults to default.
  AppContext().SkinFolder = AppContext().ProgramFolder + L"\\skins\\" + (argc > 3 ? argv[3] : L"default");
  AppContext().IsWindows10 = true;
  AppContext().ReportedMajor = 10;
  if (argc > 4) {
    // The language of a normal start, then the one asked for.
    SelectStartLanguage();
    AppContext().LanguageFile = argv[4];
    // The LCID is 1031 (German) for de-de and 1033 (US English) for any other language.
    AppContext().LanguageLcid = std::wstring(argv[4]) == L"de-de" ? 1031 : 1033;
    LOAD_INTERNAL_ONLY(TranslationFolder(), AppContext().LanguageFile);
  }
  RegisterUiFonts();
  InitSynchronize();
  // The tree scene needs no module forms or main form, so it runs before anything else is set up.
  if (scene == L"tree") {
    TreeScene();
    return 0;
  }
  // Registers the module forms. The factory swaps below must follow this and come before
  // CreateMainForm, which builds the views from them.
  InstallModuleForms();
  if (scene == L"startpage") {
    std::vector<TModuleForm> forms = ModuleForms();
    for (TModuleForm& f : forms)
      if (std::wstring(f.FormClass) == L"TForm_LM_Start")
        f.Create = [](TComponent* o) { return new TForm_LM_Start(o, std::make_unique<ShowcaseStartViews>()); };
    SetModuleForms(forms);
  }
  if (scene == L"privacybackups") {
    // The privacy page keeps the showcase's backups in a folder of its own, never in the program's.
    TPrivacyEnvironment privacyEnv;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    privacyEnv.BackupFolder = std::wstring(temp) + L"LumentraShowcaseBackups";
    SHFILEOPSTRUCTW op{};
    std::wstring from = privacyEnv.BackupFolder + L'\0';
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
    std::vector<TModuleForm> forms = ModuleForms();
    for (TModuleForm& f : forms)
      if (std::wstring(f.FormClass) == L"TForm_ASWin10")
        f.Create = [privacyEnv](TComponent* o) { return new TForm_ASWin10(o, privacyEnv); };
    SetModuleForms(forms);
  }
  // Phase 0 of the cleaner, before the main form exists.
  if (scene.rfind(L"cleaner", 0) == 0) CleanerScene(scene, 0);
  if (scene.rfind(L"undelete", 0) == 0) UndeleteScene(scene);
  // Builds the main form, the options dialog and the title bar tips, then shows the window and
  // pumps pending messages before any scene acts on it.
  CreateMainForm();
  Perform_EveryThingAfterOnCreate();
  CreateOptionsDialog();
  AddTitleBarToolTips();
  ShowMainmenu_Real();
  BringMainFormToFront();
  ProcessPendingMessages();
  // The message dialogs with the catalogue's texts of the chosen language (design texts without one).
  auto text = [](const std::wstring& message, const wchar_t* design) { return message.empty() ? design : message; };
  if (scene == L"yesno")
    AskYesOrNo(text(MESSAGE_WEBSITES_SURETODELETE, L"Sollen die <b>ausgewählten Einträge</b> jetzt gelöscht werden?"),
               7);
  if (scene == L"info")
    Show_Info(text(MESSAGEHTML_OPTIONS_SKINORLANG_CHANGED, L"Die Einträge wurden <font color=\"#C00000\">gelöscht</font>."));
  if (scene == L"reboot")
    Show_InfoWithCheckBox(3, text(MESSAGEHTML_REBOOT_NEEDED_V2, L"Die Änderungen werden nach einem <b>Neustart</b> wirksam."),
                          text(MESSAGE_REBOOT_NEEDED_CHECKBOX, L"Diesen Hinweis nicht mehr anzeigen"));
  if (scene == L"options") MainForm()->OpenOptionsDialog();
  // optionsGT: the Options dialog on group G (0 general, 1 internet cleaner, 2 deleted files), tab T.
  if (scene.size() == 9 && scene.rfind(L"options", 0) == 0) {
    TForm_Options* d = OptionsDialog();
    d->SelectGroup(static_cast<TOptionsGroup>(scene[7] - L'0'));
    d->AdvOfficeTabSet1->SetActiveTabIndex(scene[8] - L'0');
    MainForm()->OpenOptionsDialog();
  }
  // The about box is titled with the caption of the help menu's third item.
  if (scene == L"about") MainForm()->ShowAbout(MainForm()->AdvPopupMenu_Help->Items[2].Caption);
  if (scene == L"internetmenu" || scene == L"internetinfo") InternetMenuScene(scene == L"internetinfo");
  // The privacy page opened by a click on its navigation entry, on one of its pages.
  if (scene.rfind(L"privacy", 0) == 0) {
    // Entry 8 is taken to be the privacy page; without it the cast below yields null and both
    // branches are skipped.
    MainForm()->NaviLabelClick(8);
    auto* page = dynamic_cast<TForm_ASWin10*>(MainForm()->CurrentModuleForm);
    // A trailing number picks the page's entry. privacybackups is excluded, since stoi would throw
    // on backups.
    if (page && scene.size() > 7 && scene != L"privacybackups")
      page->PellamMouseImage3State1Click(page->NaviEntry(std::stoi(scene.substr(7))));
    if (page && scene == L"privacybackups") {
      // Three passes to list: the secure preset, a reset, and the preset's backup put back.
      TPrivacyActionResult preset = page->Settings().SecurePreset();
      Sleep(20);
      page->Settings().ResetToDefaults();
      Sleep(20);
      // Only keys the page's settings own are put back from the preset's backup file.
      Backup_Restore(preset.Pass.BackupFile, page->BackupFolder(),
                     [page](HKEY root, const std::wstring& key) { return page->Settings().OwnsKey(root, key); });
      page->AdvToolBarButton_RefreshClick();
      page->TavoButton_Backups->Click();
    }
  }
  // Phase 1 of the cleaner, now that the main form and options dialog exist.
  if (scene.rfind(L"cleaner", 0) == 0) CleanerScene(scene, 1);
  if (scene.rfind(L"jumplists", 0) == 0) JumpListsScene(scene);
  // Every scene that starts with web goes to the browser-data views, among them websites,
  // webvisits and websearch.
  if (scene.rfind(L"web", 0) == 0 || scene == L"downloads" || scene.rfind(L"downloads", 0) == 0 ||
      scene.rfind(L"formdata", 0) == 0 || scene.rfind(L"logins", 0) == 0 || scene == L"browsersopen")
    WebViewScene(scene);
  if (scene == L"overviewtall") OverviewTallScene();
  // Waits 2.5 s before simulating the hover, so the lock has lifted by then.
  if (scene == L"tooltip") {
    // The start page's first reads lock the navigation, which hides tool tips: hover afterwards.
    SetTimer(nullptr, 0, 2500, HoverOptionsButton);
  }
  // Every scene except the tree scene ends in the program's message loop, whose result becomes the
  // exit code.
  return RunMessageLoop();
}
