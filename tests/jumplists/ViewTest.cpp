// The jump lists view driven in-process: opened from the navigation with a click, reading
// generated jump lists, custom lists and shortcuts of two accounts in a scratch users folder,
// filtering, and deleting to the Recycle Bin; the dialogs answer through a recording stand-in.
#include <shlobj.h>

#include "JumpListTestSupport.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/UserAccounts.h"
#include "app/main/ModuleForms.h"
#include "app/shell/MainForm.h"
#include "i18n/Lang.h"
#include "i18n/Messages.h"
#include "jumplists/FormJumpLists.h"
#include "ui/CellPainter.h"
#include "ui/Synchronize.h"

using namespace jltest;
using testing_support::LogCapture;

namespace {

// kT2 is the later of the two times, so with newest-first sorting cat.png, the only row that gets
// kT2, is the first row of the tree.
const uint64_t kT1 = jlfix::FileTimeOf(2026, 3, 14, 9, 26, 53);
const uint64_t kT2 = jlfix::FileTimeOf(2026, 4, 1, 12, 0, 0);
const wchar_t kPaintId[] = L"12dc1ea8e34b5a6";   // fixed table: "Microsoft Paint" (15 digits on disk)
// No table names this id, so every row read from bob's automatic and custom lists shows
// MESSAGE_UNKNOWN as its application and is kept by the "unknown" type choice.
const wchar_t kWordId[] = L"a7bd71699cd38d1c";   // not in any table: unknown

// Polls cond, handling pending messages and sleeping 5 ms between tries, and returns false once
// timeoutMs has passed. The DWORD subtraction stays correct even if GetTickCount wraps round
// during the wait.
template <typename F>
bool PumpUntil(F cond, DWORD timeoutMs) {
  DWORD t0 = GetTickCount();
  while (!cond()) {
    if (GetTickCount() - t0 > timeoutMs) return false;
    ProcessMessagesOnce();
    Sleep(5);
  }
  return true;
}

// Keeps the message loop running for a fixed time with no condition to wait for, so timers of a
// view that was never shown still get their chance to fire.
void Pump(DWORD ms) {
  DWORD t0 = GetTickCount();
  while (GetTickCount() - t0 < ms) {
    ProcessMessagesOnce();
    Sleep(5);
  }
}

// Reads the text straight from the window handle, as another process would see it. The buffer
// holds at most 511 characters and the terminator, which is enough for the header texts compared
// here.
std::wstring WindowTextOf(const TControl* c) {
  wchar_t buf[512] = {};
  GetWindowTextW(c->Handle(), buf, 512);
  return buf;
}

// Stands in for the view's dialogs. It records each question and each error report in call order
// and answers every question with Answer. The tests use 6 to let the deletion go ahead and 7 to
// refuse it.
struct RecordingUi : TJumpListsUi {
  int Answer = 6;
  std::vector<std::wstring> Asked, Errors, ErrorTitles;
  int AskYesOrNo(const std::wstring& text, int) override {
    Asked.push_back(text);
    return Answer;
  }
  void ShowDeleteErrors(const std::wstring& title, const std::wstring& html) override {
    ErrorTitles.push_back(title);
    Errors.push_back(html);
  }
  bool ShowTutorial(const std::wstring&, const std::wstring&, const std::wstring&) override { return false; }
};

// Two accounts, alice and bob, each with an automatic list, a custom list and shortcuts.
class TwoAccounts {
 public:
  // The users folder is switched before BuildUserAccountsFrom runs, so the account list is built
  // from the scratch folder. Each account also gets a Sub folder below Recent, which holds a
  // shortcut that must survive the deletion.
  TwoAccounts() : com_(COINIT_APARTMENTTHREADED) {
    EnsureEnvironment();
    users_ = dir_.path() + L"\\Users";
    oldUsers_ = UsersFolder();
    SetUsersFolderForTests(users_);
    for (const wchar_t* name : {L"alice", L"bob"}) {
      std::wstring recent = users_ + L"\\" + name + L"\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\";
      SHCreateDirectoryExW(nullptr, (recent + L"AutomaticDestinations").c_str(), nullptr);
      SHCreateDirectoryExW(nullptr, (recent + L"CustomDestinations").c_str(), nullptr);
      SHCreateDirectoryExW(nullptr, (recent + L"Sub").c_str(), nullptr);
    }
    BuildUserAccountsFrom(users_);
  }
  // Puts back both the folder and the account list built from it, so later tests see the accounts
  // that were there before.
  ~TwoAccounts() {
    SetUsersFolderForTests(oldUsers_);
    BuildUserAccountsFrom(oldUsers_);
  }
  const std::wstring& Users() const { return users_; }
  std::wstring Recent(const std::wstring& user) const {
    return users_ + L"\\" + user + L"\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\";
  }
  std::wstring ListFile(const std::wstring& user, const std::wstring& appId) const {
    return Recent(user) + L"AutomaticDestinations\\" + appId + L".automaticDestinations-ms";
  }
  std::wstring CustomFile(const std::wstring& user, const std::wstring& appId) const {
    return Recent(user) + L"CustomDestinations\\" + appId + L".customDestinations-ms";
  }
  void Fill() const {
    ASSERT_TRUE(jlfix::WriteJumpListFile(
        ListFile(L"alice", kPaintId),
        jlfix::BuildDestList(4, {{L"C:\\Notes\\a.txt", 3, 0, kT1}, {L"C:\\Pictures\\cat.png", 8, 0, kT2},
                                 {L"C:\\Pictures", 2, 0, kT1}, {L"C:\\Pictures\\Holiday", 1, 0, kT1}})));
    ASSERT_TRUE(jlfix::WriteJumpListFile(ListFile(L"bob", kWordId),
                                         jlfix::BuildDestList(4, {{L"D:\\Plans\\house.docx", 1, 0, kT1},
                                                                  {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", 1, 0, kT1},
                                                                  {L"::{645FF040-5081-101B-9F08-00AA002F954E}", 1, 0, kT1}})));
    // The first entry has an empty name and a link with arguments, which is listed as
    // "C:\Tools\editor.exe /new". The second is the "Angeheftet" category, which the rows then
    // carry.
    ASSERT_TRUE(testing_support::WriteFileBytes(
        CustomFile(L"bob", kWordId),
        jlfix::BuildCustomDestinations(
            {{2, L"", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Tools\\editor.exe", L"/new"))}},
             {0, L"Angeheftet", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"D:\\Plans\\garden.docx"))}}})));
    ASSERT_TRUE(jlfix::WriteShortcut(Recent(L"alice") + L"budget.lnk", L"C:\\Money\\budget.xlsx"));
    ASSERT_TRUE(jlfix::WriteShortcut(Recent(L"bob") + L"notes.lnk", L"E:\\notes\\todo.txt"));
    // This shortcut lies one folder below Recent, where neither the read nor the deletion looks,
    // so it is neither listed nor deleted.
    ASSERT_TRUE(jlfix::WriteShortcut(Recent(L"bob") + L"Sub\\keep.lnk", L"E:\\keep.txt"));
  }

 private:
  ComScope com_;
  testing_support::ScratchDir dir_;
  std::wstring users_, oldUsers_;
};

struct JumpListsView : ::testing::Test {
  TwoAccounts accounts;
  RecordingUi ui;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    AppContext().SkinFolder = testing_support::DistDir() + L"\\skins\\default";
    AppContext().TerminateNow = 0;
    AppContext().StopRequested = 0;
  }
  // A shown view in multi-user mode, after its first read.
  std::unique_ptr<TForm_JumpLists> OpenView() {
    // ShowForm starts the first read. EXPECT rather than ASSERT lets the view still be returned if
    // the read times out after 60 s, so the test's own checks report what is missing.
    auto view = std::make_unique<TForm_JumpLists>(nullptr, &ui, 1);
    view->ShowForm();
    EXPECT_TRUE(PumpUntil([&] { return view->FirstScanDone(); }, 60000)) << "the first read starts when it shows";
    return view;
  }
  // The list is sorted so comparisons do not depend on the tree's newest-first order. With
  // visibleOnly false it also counts rows that a filter has hidden, which shows what a read
  // actually put into the tree.
  static std::vector<std::wstring> Objects(TForm_JumpLists& v, bool visibleOnly = true) {
    std::vector<std::wstring> out;
    v.Tree().ForEach([&](TVirtualNode* n) {
      if (auto* d = v.Tree().GetNodeData<TJumpListNode>(n); d && (!visibleOnly || n->Visible))
        out.push_back(d->OpenedObject);
    });
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

// The view is made and freed without ShowForm. Nothing may be read, no row may exist, and no
// "Folder=" line may reach the log, since such a line would mean a folder was scanned.
TEST_F(JumpListsView, AViewMadeAndFreedWithoutShowingReadsNothing) {
  accounts.Fill();
  LogCapture log;
  {
    TForm_JumpLists view(nullptr, &ui, 1);
    Pump(700);  // well past the starter's 200 ms
    EXPECT_FALSE(view.FirstScanDone());
    EXPECT_EQ(view.Tree().TotalCount(), 0u);
  }
  // rfind with position 0 only looks for "Folder=" at the start of each line.
  for (const std::wstring& l : log.lines()) EXPECT_EQ(l.rfind(L"Folder=", 0), std::wstring::npos) << str::WideToUtf8(l);
}

TEST_F(JumpListsView, ListsEveryAccountAndNarrowsByTextAndAccount) {
  accounts.Fill();
  auto view = OpenView();
  TForm_JumpLists& v = *view;
  ASSERT_TRUE(v.MultiUser());
  EXPECT_EQ(v.Accounts(), (std::vector<std::wstring>{L"alice", L"bob"}));
  // Automatic lists of both, bob's custom list (both categories), the two top-level shortcuts.
  const std::vector<std::wstring> all = {L"C:\\Money\\budget.xlsx",     L"C:\\Notes\\a.txt",
                                         L"C:\\Pictures",              L"C:\\Pictures\\Holiday",
                                         L"C:\\Pictures\\cat.png",     L"C:\\Tools\\editor.exe /new",
                                         L"D:\\Plans\\garden.docx",    L"D:\\Plans\\house.docx",
                                         L"E:\\notes\\todo.txt"};
  EXPECT_EQ(Objects(v), all);
  EXPECT_TRUE(v.Tree().Header.Columns[4].Visible) << "the account column in multi-user mode";
  // Total and visible counts are equal here, so the header has no "(n angezeigt)" suffix. Without
  // a loaded catalogue the header text is German.
  EXPECT_EQ(WindowTextOf(v.Label_Total), JumpListsHeaderText(9, 9));
  EXPECT_EQ(WindowTextOf(v.Label_Total), L"9 zuletzt verwendete Objekte");
  EXPECT_TRUE(v.TavoButton_Refresh->Enabled());
  EXPECT_TRUE(v.TavoButton_Delete->Enabled());
  // Newest first, as the header's sort column says.
  double previous = 1e300;
  v.Tree().ForEach([&](TVirtualNode* n) {
    const TJumpListNode* d = v.Tree().GetNodeData<TJumpListNode>(n);
    EXPECT_LE(d->LastUsed, previous) << str::WideToUtf8(d->OpenedObject);
    previous = d->LastUsed;
    if (d->OpenedObject == L"C:\\Pictures\\cat.png") {
      EXPECT_EQ(d->OpenedWith, L"Microsoft Paint");
    }
  });

  // Text: application or object, any letter case.
  v.CurvyEdit_Filter->SetText(L"note");
  // "note" matches "Notes" and "notes" alike, so the text filter ignores case.
  EXPECT_EQ(Objects(v), (std::vector<std::wstring>{L"C:\\Notes\\a.txt", L"E:\\notes\\todo.txt"}));
  EXPECT_EQ(WindowTextOf(v.Label_Total), L"9 zuletzt verwendete Objekte (2 angezeigt)");
  v.CurvyEdit_Filter->SetText(L"paint");
  // Alice's four automatic rows match through OpenedWith, even though no path contains "paint".
  EXPECT_EQ(Objects(v).size(), 4u) << "the application's name matches too";
  v.CurvyEdit_Filter->SetText(L"");

  // Accounts: the items after "all accounts", one per account.
  const int bob = TForm_JumpLists::MenuItem_Filter_AllUsers + 2;
  ASSERT_EQ(v.FilterItemCount(), bob + 1);
  EXPECT_EQ(v.FilterItem(bob).Caption, L"bob");
  v.ChooseFilterItem(bob);
  EXPECT_TRUE(v.FilterItem(bob).Checked);
  EXPECT_FALSE(v.FilterItem(TForm_JumpLists::MenuItem_Filter_AllUsers).Checked);
  EXPECT_EQ(Objects(v), (std::vector<std::wstring>{L"C:\\Tools\\editor.exe /new", L"D:\\Plans\\garden.docx",
                                                    L"D:\\Plans\\house.docx", L"E:\\notes\\todo.txt"}));
  // Choosing an account hides rows and does not read again, so all nine rows stay in the tree.
  EXPECT_EQ(v.Tree().TotalCount(), 9u) << "an account choice only hides rows";
  // cat.png belongs to alice, so with bob chosen nothing is left. The nothing-found panel then
  // replaces the tree, and the header reports 0 shown.
  v.CurvyEdit_Filter->SetText(L"cat.png");
  EXPECT_TRUE(Objects(v).empty());
  EXPECT_TRUE(v.Panel_NothingFound->Visible());
  EXPECT_FALSE(v.VirtualDrawTree_Jumplists->Visible());
  EXPECT_EQ(WindowTextOf(v.Label_Total), L"9 zuletzt verwendete Objekte (0 angezeigt)");
  // The text filter "cat.png" is still set. Going back to all accounts brings cat.png back, which
  // shows that the two filters combine.
  v.ChooseFilterItem(TForm_JumpLists::MenuItem_Filter_AllUsers);
  EXPECT_EQ(Objects(v), (std::vector<std::wstring>{L"C:\\Pictures\\cat.png"}));
  EXPECT_FALSE(v.Panel_NothingFound->Visible());
  EXPECT_TRUE(v.VirtualDrawTree_Jumplists->Visible());

  // The custom list's rows carry their source and category.
  v.CurvyEdit_Filter->SetText(L"");
  v.Tree().ForEach([&](TVirtualNode* n) {
    const TJumpListNode* d = v.Tree().GetNodeData<TJumpListNode>(n);
    if (d->OpenedObject == L"D:\\Plans\\garden.docx") {
      EXPECT_EQ(d->Source, TJumpListSource::Custom);
      EXPECT_EQ(d->Category, L"Angeheftet");
      EXPECT_EQ(d->UserName, L"bob");
      // kWordId is in no table, so the application is the "unknown" text that EnsureEnvironment
      // set.
      EXPECT_EQ(d->OpenedWith, MESSAGE_UNKNOWN);
    }
    if (d->OpenedObject == L"E:\\notes\\todo.txt") {
      EXPECT_EQ(d->Source, TJumpListSource::RecentLink);
    }
  });
}

TEST_F(JumpListsView, TypeChoicesReadAgainAndHidingTheApplicationColumnOnlyHidesIt) {
  accounts.Fill();
  auto view = OpenView();
  TForm_JumpLists& v = *view;
  // These are the two entries of bob's automatic list that start with "::". Only the "other" and
  // "unknown" type choices list them.
  const std::wstring computer = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", bin = L"::{645FF040-5081-101B-9F08-00AA002F954E}";
  struct Case {
    int item;
    std::vector<std::wstring> objects;
  } const cases[] = {
      {TForm_JumpLists::MenuItem_Filter_FoldersOnly, {L"C:\\Pictures", L"C:\\Pictures\\Holiday"}},
      {TForm_JumpLists::MenuItem_Filter_OtherOnly, {computer, bin}},
      // Unknown applications only: bob's automatic and custom lists, never a shortcut.
      {TForm_JumpLists::MenuItem_Filter_Unknown,
       {computer, bin, L"C:\\Tools\\editor.exe /new", L"D:\\Plans\\garden.docx", L"D:\\Plans\\house.docx"}},
  };
  // Each type choice reads the files again with its type flags. Objects(v, false) therefore shows
  // exactly what the new read put into the tree, and the "files and folders" item is cleared at
  // the same time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    v.ChooseFilterItem(c.item);
    EXPECT_TRUE(v.FilterItem(c.item).Checked);
    EXPECT_FALSE(v.FilterItem(TForm_JumpLists::MenuItem_Filter_Files_and_Folders).Checked);
    EXPECT_EQ(Objects(v, false), c.objects) << "a new read with the type flags";
  }
  // All types gives eleven rows: the default nine plus bob's two "::" entries.
  v.ChooseFilterItem(TForm_JumpLists::MenuItem_Filter_All);
  EXPECT_EQ(Objects(v).size(), 11u);
  // Choosing the item twice toggles the application column off and on again. The row count stays
  // 11, so no read or filter is involved.
  v.ChooseFilterItem(TForm_JumpLists::MenuItem_Filter_HideOpenWith);
  EXPECT_FALSE(v.Tree().Header.Columns[0].Visible);
  EXPECT_EQ(Objects(v).size(), 11u);
  v.ChooseFilterItem(TForm_JumpLists::MenuItem_Filter_HideOpenWith);
  EXPECT_TRUE(v.Tree().Header.Columns[0].Visible);
}

TEST_F(JumpListsView, DeleteAsksThenEmptiesEveryAccountAndReadsAgain) {
  accounts.Fill();
  auto view = OpenView();
  TForm_JumpLists& v = *view;
  // The first click is refused. The question is asked once, the file stays and all nine rows
  // remain.
  ui.Answer = 7;
  v.TavoButton_Delete->Click();
  ASSERT_EQ(ui.Asked.size(), 1u);
  EXPECT_TRUE(FileExistsW(accounts.ListFile(L"alice", kPaintId))) << "no means nothing is deleted";
  EXPECT_EQ(v.Tree().TotalCount(), 9u);

  ui.Answer = 6;
  // The deletion still takes every list and shortcut of both accounts, even with the "cat" filter
  // set.
  v.CurvyEdit_Filter->SetText(L"cat");  // the filter does not narrow the deletion
  v.TavoButton_Delete->Click();
  EXPECT_EQ(ui.Asked.size(), 2u);
  EXPECT_TRUE(ui.Errors.empty());
  for (const wchar_t* user : {L"alice", L"bob"}) {
    EXPECT_TRUE(ListFiles(accounts.Recent(user) + L"AutomaticDestinations\\", L"*").empty()) << str::WideToUtf8(user);
    EXPECT_TRUE(ListFiles(accounts.Recent(user) + L"CustomDestinations\\", L"*").empty()) << str::WideToUtf8(user);
    EXPECT_TRUE(ListFiles(accounts.Recent(user), L"*.lnk").empty()) << str::WideToUtf8(user);
  }
  EXPECT_TRUE(FileExistsW(accounts.Recent(L"bob") + L"Sub\\keep.lnk")) << "sub-folders are not touched";
  // After the deletion the view reads again and finds nothing. Delete is disabled, while Refresh
  // and the filter stay usable.
  EXPECT_EQ(v.Tree().TotalCount(), 0u);
  EXPECT_TRUE(v.TavoButton_Refresh->Enabled());
  EXPECT_FALSE(v.TavoButton_Delete->Enabled());
  EXPECT_TRUE(v.CurvyEdit_Filter->Enabled());
  EXPECT_FALSE(v.ProgressBar1->Visible());
  EXPECT_TRUE(v.Panel_NothingFound->Visible());
  EXPECT_EQ(WindowTextOf(v.Label_Total), L"0 zuletzt verwendete Objekte");
}

// Each shipped language: the recent-items folder's name in the first column and the delete
// question come from the catalogue; the question speaks of everything listed (the deletion takes
// every list and shortcut, whatever is filtered), not of chosen entries; the dates fit their column.
TEST_F(JumpListsView, RecentRowsAndTheDeleteQuestionInEachShippedLanguage) {
  // The catalogue is reset when the test ends, even after a failed ASSERT, so later tests do not
  // inherit a language.
  accounts.Fill();
  struct CatalogueReset {
    ~CatalogueReset() { ResetMessageCatalogueForTests(); }
  } reset;
  const std::wstring folder = testing_support::DistDir() + L"\\translation";
  struct Case {
    const wchar_t* file;
    const wchar_t* recent;
    std::vector<const wchar_t*> notSaid;
  } const cases[] = {
      {L"de-de.nlang3", L"Recent-Ordner", {L"markiert", L"ausgewählt"}},
      {L"en-us.nlang3", L"Recent folder", {L"checked", L"marked", L"selected"}},
  };
  // ui.Asked grows across the languages, so only its last entry is compared. Each pass answers 7
  // and deletes nothing, so the next language reads the same files.
  for (const Case& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.file));
    TLang lang;
    lang.Load_Translation(folder + L"\\" + c.file, folder + L"\\index.txt");
    ResetMessageCatalogueForTests();
    FillMessageCatalogue([&](const std::wstring& id) { return lang.Get_StringW(L"MESSAGES", id); });
    ASSERT_FALSE(MESSAGE_JUMPLISTS_SURETODELETE.empty());
    auto view = OpenView();
    TForm_JumpLists& v = *view;
    std::vector<std::wstring> recentTexts;
    v.Tree().ForEach([&](TVirtualNode* n) {
      const TJumpListNode* d = v.Tree().GetNodeData<TJumpListNode>(n);
      if (d->Source == TJumpListSource::RecentLink) recentTexts.push_back(JumpList_CellText(*d, 0));
      EXPECT_LE(ResultCellWidthFor(JumpList_CellText(*d, 3)), v.Tree().Header.Columns[3].Width)
          << "the last-used time fits its column";
    });
    EXPECT_EQ(recentTexts, (std::vector<std::wstring>{c.recent, c.recent}));
    // The text filter matches the shown name of the recent folder, not only paths and application
    // names.
    v.CurvyEdit_Filter->SetText(c.recent);
    EXPECT_EQ(Objects(v), (std::vector<std::wstring>{L"C:\\Money\\budget.xlsx", L"E:\\notes\\todo.txt"}))
        << "the shown name finds the rows";
    ui.Answer = 7;
    v.TavoButton_Delete->Click();
    ASSERT_FALSE(ui.Asked.empty());
    EXPECT_EQ(ui.Asked.back(), MESSAGE_JUMPLISTS_SURETODELETE);
    const std::wstring asked = str::Lower(ui.Asked.back());
    for (const wchar_t* word : c.notSaid) EXPECT_EQ(asked.find(word), std::wstring::npos) << str::WideToUtf8(word);
  }
}

// A helper process keeps alice's automatic list open and creates the "held" file once it has it,
// so the click cannot start before the file is held.
TEST_F(JumpListsView, AListHeldOpenIsReportedWithTheNumberOfFailedDeletions) {
  accounts.Fill();
  auto view = OpenView();
  const std::wstring locked = accounts.ListFile(L"alice", kPaintId);
  testing_support::ScratchDir scratch;
  testing_support::ChildProcess holder;
  const std::wstring ready = scratch / L"held";
  ASSERT_TRUE(holder.Start(testing_support::Quote(testing_support::TestExeDir() + L"\\jl_helper.exe") + L" hold " +
                           testing_support::Quote(locked) + L" " + testing_support::Quote(ready)));
  std::string why;
  ASSERT_TRUE(holder.WaitReady([&] { return testing_support::FileExists(ready); }, 120000, &why)) << why;
  // Click returns after the deletion has run, so the errors can be checked at once and the holder
  // can be killed before the file checks.
  view->TavoButton_Delete->Click();
  holder.Kill();
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_NE(ui.Errors[0].find(L"<B>4 "), std::wstring::npos) << "one failure per pass: " << str::WideToUtf8(ui.Errors[0]);
  EXPECT_EQ(ui.ErrorTitles[0], L"Verwendete Objekte") << "the module's name, not the browsers' warning";
  // The held file stays, but bob's list is still deleted, so one failure does not stop the other
  // deletions.
  EXPECT_TRUE(FileExistsW(locked));
  EXPECT_FALSE(FileExistsW(accounts.ListFile(L"bob", kWordId)));
}

TEST_F(JumpListsView, OpensFromTheNavigationAndLeavesAHeldModuleSwitchAlone) {
  // The module forms are registered before the main form is built, so its navigation knows
  // TForm_JumpLists. Its entry is found by FormClass rather than by position.
  InstallModuleForms();
  TForm_KV7 main;
  main.ShowForm();
  main.Perform_EveryThingAfterOnCreate();
  int entry = -1;
  for (size_t i = 0; i < main.Navi.size(); ++i)
    if (std::wstring(main.Navi[i].FormClass) == L"TForm_JumpLists") entry = (int)i;
  ASSERT_GE(entry, 0);
  // The click creates the view inside Panel1 and makes it the current module form.
  main.NaviLabels[(size_t)entry]->Click();
  auto* view = dynamic_cast<TForm_JumpLists*>(main.CurrentModuleForm);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Parent(), main.Panel1);
  ASSERT_TRUE(PumpUntil([&] { return view->FirstScanDone(); }, 60000));
  EXPECT_TRUE(main.ModuleSwitchEnabled()) << "a read of its own unlocks the switch at its end";
  const std::wstring header = WindowTextOf(view->Label_Total);
  EXPECT_TRUE(header == JumpListsHeaderText(view->Tree().TotalCount(), view->VisibleRowCount()))
      << str::WideToUtf8(header);

  // Someone else holds the switch (the start page's first reads): a read leaves it held, so a
  // navigation click made meanwhile waits for that holder.
  main.EnableDisable_Modulwechsel(false);
  view->TavoButton_Refresh->Click();
  EXPECT_FALSE(main.ModuleSwitchEnabled());
  main.NaviLabels[(size_t)entry]->Click();
  EXPECT_EQ(main.CurrentModuleForm, view) << "the click waits";
  // Giving the switch back and clearing the kept forms frees the view before the main form is
  // destroyed.
  main.EnableDisable_Modulwechsel(true);
  main.KeepFormLoaded_ClearAll();
}

TEST_F(JumpListsView, TheKeyboardReachesTheFilterTheButtonsAndTheList) {
  accounts.Fill();
  auto view = OpenView();
  TForm_JumpLists& v = *view;
  // Tab from the list once round: every control the mouse can use comes in reading order.
  SetFocus(v.VirtualDrawTree_Jumplists->Handle());
  std::vector<std::wstring> order;
  // At most eight Tab steps, stopping once the focus comes back to the tree. The filter is
  // recognised by its inner edit handle, because the focus goes to that handle and not to the
  // CurvyEdit itself.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(MoveFocusToNextTabStop(GetFocus(), false));
    HWND f = GetFocus();
    if (f == v.VirtualDrawTree_Jumplists->Handle()) break;
    if (f == v.CurvyEdit_Filter->EditHandle()) order.push_back(L"edit");
    else if (TControl* c = TControl::FromHandle(f)) order.push_back(c->Name);
  }
  EXPECT_EQ(order, (std::vector<std::wstring>{L"edit", L"TavoButton_Filter", L"TavoButton_Refresh", L"TavoButton_Delete"}));
  // Enter on Neu einlesen reads again (the list is rebuilt from the files).
  DeleteFileW(accounts.ListFile(L"bob", kWordId).c_str());
  SetFocus(v.TavoButton_Refresh->Handle());
  SendMessageW(v.TavoButton_Refresh->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  // The PumpUntil result is not checked. If the read times out, the row count below reports it.
  PumpUntil([&] { return !v.Busy(); }, 30000);
  EXPECT_EQ(Objects(v).size(), 8u) << "bob's automatic list is gone";
}

TEST_F(JumpListsView, AnAccountWithAnAmpersandInItsNameKeepsItsRows) {
  accounts.Fill();
  const std::wstring recent = accounts.Users() + L"\\R&D\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\";
  SHCreateDirectoryExW(nullptr, recent.c_str(), nullptr);
  ASSERT_TRUE(jlfix::WriteShortcut(recent + L"a.lnk", L"F:\\Lab\\a.txt"));
  ASSERT_TRUE(jlfix::WriteShortcut(recent + L"b.lnk", L"F:\\Lab\\b.txt"));
  // The account list is built again so it includes the R&D folder created after the fixture's own
  // build.
  BuildUserAccountsFrom(accounts.Users());
  auto view = OpenView();
  TForm_JumpLists& v = *view;
  ASSERT_EQ(v.Accounts(), (std::vector<std::wstring>{L"alice", L"bob", L"R&D"}));
  const int rd = TForm_JumpLists::MenuItem_Filter_AllUsers + 3;
  // The ampersand is doubled in the menu caption, so it is shown as a character instead of marking
  // a hot key. The account is still matched by its real name, R&D, so only its two shortcuts
  // remain.
  EXPECT_EQ(v.FilterItem(rd).Caption, L"R&&D") << "shown as written, not as a hot key";
  v.ChooseFilterItem(rd);
  EXPECT_EQ(Objects(v), (std::vector<std::wstring>{L"F:\\Lab\\a.txt", L"F:\\Lab\\b.txt"}));
}
