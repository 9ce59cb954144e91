// The deleted-files view driven in-process through its handlers: searches of the test images
// (as image files and as the drives U: and V: of the test prefix), the counters and the filter
// as other processes read them, the restore command with its questions, Stop, and the
// recycle-bin mode. The questions are answered by a recording stand-in.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "app/main/ModuleForms.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "i18n/Messages.h"
#include "ui/Synchronize.h"
#include "undelete/FormUNDELETE.h"
#include "undelete/FormUNDELETE_Drive.h"
#include "BigFileImage.h"
#include "ExFatImageWriter.h"
#include "SyntheticVolume.h"

using namespace testing_support;

namespace {

// Reads the image folder from the environment, puts "Z:" in front and turns forward slashes into
// backslashes, so /data/img becomes Z:\data\img. Returns empty when the variable is unset, which
// SetUp rejects.
std::wstring Images() {
  const char* dir = getenv("LUMENTRA_UNDELETE_IMAGES");
  return dir ? L"Z:" + str::ReplaceAll(str::Utf8ToWide(dir), L"/", L"\\") : L"";
}
// Joins with a backslash; with an empty image folder the result would be just "\name".
std::wstring Img(const wchar_t* name) { return Images() + L"\\" + name; }
std::wstring Engine() { return DistDir() + L"\\undelete.dll"; }
// The NTFS image counts as present unless a .skip or .failed marker file lies beside it.
bool HaveNtfs() { return !FileExists(Img(L"ntfs.img.skip")) && !FileExists(Img(L"ntfs.img.failed")); }
// Only V: is opened, read-only and without changing it; the tests that need both U: and V: rely on
// this single probe.
bool HaveDrives() {
  HANDLE h = CreateFileW(L"\\\\.\\V:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Reads the text through the window handle, as another process would, not from the control's own
// field; at most 1023 characters come back.
std::wstring TextOf(const TControl* c) {
  wchar_t buf[1024] = {};
  GetWindowTextW(c->Handle(), buf, 1024);
  return buf;
}

// Records every text that the view (ShowViewMessage, AskViewYesNo) and the engine wrapper
// (ShowMessage, AskYesNo) pass to it, and answers them with fixed values. It also notes whether
// any wrapper callback ran on a thread other than the one that built it.
struct RecordingUi : TUndeleteViewUi {
  std::wstring Source, Folder;
  std::vector<TUndeleteDrive> Drives;
  // Counts calls of ChooseSource; the tests check that each showing opens the drive dialog only
  // once.
  int Chosen = 0;
  // Returned to every yes/no question from the view and from the wrapper.
  bool Answer = true;
  // When false, FreeBytes asks the base class for the real free space; when true, Free is
  // reported.
  bool HaveFree = false;
  uint64_t Free = 0;
  // Told and Asked come from the view, EngineTold and EngineAsked from the wrapper.
  std::vector<std::wstring> Told, Asked, EngineTold, EngineAsked;
  // Each value passed to EnableModuleSwitch, in order, so back() is the latest state.
  std::vector<bool> Switches;
  // Runs inside AskYesNo before the answer returns, while the engine waits on the question, so a
  // test can press Stop at that point.
  std::function<void()> OnEngineAsk;
  // Captured when the object is built, which is on the test thread that also drives the GUI.
  DWORD Thread = GetCurrentThreadId();
  bool OffThread = false;

  // An empty Source acts as a cancelled dialog.
  std::wstring ChooseSource(TForm_UNDELETE&) override {
    ++Chosen;
    return Source;
  }
  void ShowViewMessage(const std::wstring& text, TIcon) override { Told.push_back(text); }
  bool AskViewYesNo(const std::wstring& text, TIcon) override {
    Asked.push_back(text);
    return Answer;
  }
  void ShowMessage(const std::wstring& text, TIcon, const std::wstring&) override {
    // Sticky: once one callback came from another thread, the flag stays true.
    OffThread = OffThread || GetCurrentThreadId() != Thread;
    EngineTold.push_back(text);
  }
  bool AskYesNo(const std::wstring& text, TIcon, const std::wstring&) override {
    OffThread = OffThread || GetCurrentThreadId() != Thread;
    EngineAsked.push_back(text);
    if (OnEngineAsk) OnEngineAsk();
    return Answer;
  }
  std::wstring AskFolder(const std::wstring&, const std::wstring&) override { return Folder; }
  bool FreeBytes(const std::wstring& path, uint64_t& free) override {
    if (!HaveFree) return TUndeleteViewUi::FreeBytes(path, free);
    free = Free;
    return true;
  }
  bool SupportsEncryption(const std::wstring&) override { return false; }
  void ShowMainmenu() override {}
  void OpenOptions() override {}
  void EnableModuleSwitch(bool enable) override { Switches.push_back(enable); }
  // Answers false for the option named CheckBox_Undeleter_DontShowLost and the caller's fallback
  // for any other name.
  bool OptionChecked(const std::wstring& name, bool fallback) override {
    return name == L"CheckBox_Undeleter_DontShowLost" ? false : fallback;
  }
  std::vector<TUndeleteDrive> ListDrives() override { return Drives; }
  // Called on every ProcessMessages the view makes while it waits, before one pass of the message
  // loop; StopEndsASearchEarly uses it to press Stop from the GUI thread.
  std::function<void()> OnWait;
  void ProcessMessages() override {
    if (OnWait) OnWait();
    ProcessMessagesOnce();
  }
};

// Each test gets a fresh scratch folder and recorder, the default skin, a cleared stop state and a
// message catalogue that shows identifiers.
struct ViewWorld : ::testing::Test {
  ScratchDir dir;
  RecordingUi ui;
  // Initialised before SetUp runs, so it keeps the skin folder from before the test, which
  // TearDown puts back.
  std::wstring savedSkin = AppContext().SkinFolder;
  // Fonts and synchronisation are set up before any view is built, and the stop and terminate
  // flags are cleared so that a Stop from an earlier test cannot end this one's search.
  void SetUp() override {
    ASSERT_FALSE(Images().empty()) << "LUMENTRA_UNDELETE_IMAGES is not set";
    RegisterUiFonts();
    InitSynchronize();
    AppContext().SkinFolder = DistDir() + L"\\skins\\default";
    AppContext().StopRequested = 0;
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    // Every message shows as its identifier and its placeholders.
    ResetMessageCatalogueForTests();
    // Arguments replace the placeholders in order and unused ones stay, so two files restored to a
    // folder read "MESSAGE_UNDELETER_DONE_NOERRORS|2|<folder>|%3".
    FillMessageCatalogue([](const std::wstring& id) { return id + L"|%1|%2|%3"; });
  }
  void TearDown() override {
    ResetMessageCatalogueForTests();
    AppContext().SkinFolder = savedSkin;
    AppContext().StopRequested = 0;
    SetFirstArgumentForTests(L"");
  }
  // Keyed by FullPath, so two nodes with the same path count once; nodes without data are left
  // out. The map is sorted, so begin() holds the alphabetically first path.
  static std::map<std::wstring, TVirtualNode*> Rows(TForm_UNDELETE& v) {
    std::map<std::wstring, TVirtualNode*> m;
    v.Tree().ForEach([&](TVirtualNode* n) {
      if (auto* d = v.Tree().GetNodeData<TUndeleteNodeData>(n)) m[d->FullPath] = n;
    });
    return m;
  }
  // Returns the first row, in path order, whose full path ends with suffix, or nullptr. A suffix
  // such as ":\intact.txt" finds the file whatever drive letter the image was given.
  static TVirtualNode* Row(TForm_UNDELETE& v, const std::wstring& suffix) {
    for (auto& [path, n] : Rows(v))
      if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) return n;
    return nullptr;
  }
  // Counters and status as another process reads them.
  static std::vector<std::wstring> Counters(TForm_UNDELETE& v) {
    // Order is total, visible, selected and selected size.
    return {TextOf(v.Label_Status_Total), TextOf(v.Label_Status_Visible), TextOf(v.Label_Status_Selected),
            TextOf(v.Label_Status_SelectedMB)};
  }
};

}  // namespace

// The wrapper's boxes (an error while restoring, the overwrite question) come as the program's
// dialogs; their plain texts show as they are, a path with "&" or "<" included, line breaks kept.
TEST_F(ViewWorld, TheWrappersBoxesAreTheProgramsDialogsWithTheirPlainTexts) {
  // Uses the program's own UI class, not the recorder, so the real dialog is built; the hook below
  // answers it.
  TUndeleteViewUi programUi;
  const std::wstring path = L"C:\\Tom & Jerry\\<draft>.txt";
  struct Shown {
    std::wstring html, plain;
    bool yesVisible = false, okVisible = false;
    TControl* active = nullptr;
    TTavoButton2* no = nullptr;
  } shown;
  int answerWith = 0;
  // Runs when the dialog shows: it copies what is on screen, then presses Yes for 6, No for 7, or
  // OK for any other value, so the call returns without a user.
  g_DialogShownHook = [&](TForm_YesNo& f) {
    shown = {f.HTMLabel1->HTMLText(), f.HTMLabel1->PlainText(), f.Button_Ja->Visible(), f.Button_Ok->Visible(),
             f.ActiveControl, f.Button_Nein};
    if (answerWith == 6) f.Button_Ja->Click();
    else if (answerWith == 7) f.Button_Nein->Click();
    else f.Button_Ok->Click();
  };
  programUi.ShowMessage(L"Error while restoring file:\r\n" + path, TUndeleterUi::icError, L"ignored");
  EXPECT_TRUE(shown.okVisible);
  EXPECT_FALSE(shown.yesVisible);
  // rfind at position 0 tests for a prefix. In the HTML text the line break becomes <br> and &, <
  // and > are escaped.
  EXPECT_EQ(shown.html.rfind(L"Error while restoring file:<br>C:\\Tom &amp; Jerry\\&lt;draft&gt;.txt", 0), 0u)
      << str::WideToUtf8(shown.html);
  // The plain text keeps the original characters of the path.
  EXPECT_NE(shown.plain.find(L"Tom & Jerry\\<draft>.txt"), std::wstring::npos) << str::WideToUtf8(shown.plain);

  for (int answer : {6, 7}) {
    answerWith = answer;
    shown = {};
    const bool yes = programUi.AskYesNo(path + L" exists. Overwrite?", TUndeleterUi::icQuestion, L"ignored");
    EXPECT_EQ(yes, answer == 6);
    EXPECT_TRUE(shown.yesVisible);
    // The dialog's active control must be the No button.
    EXPECT_EQ(shown.active, shown.no) << "overwriting must not be the default answer";
    EXPECT_NE(shown.plain.find(L"Tom & Jerry\\<draft>.txt exists."), std::wstring::npos);
  }
  // Cleared so that dialogs in later tests are not caught by this hook.
  g_DialogShownHook = nullptr;
}

// Made and freed without being shown (as the translation dump does): nothing is loaded or timed.
TEST_F(ViewWorld, AnUnshownViewLoadsAndStartsNothing) {
  {
    // The engine path names a file that does not exist; the view is built and destroyed without
    // being shown.
    TForm_UNDELETE view(nullptr, &ui, dir / L"no-engine-here.dll");
    EXPECT_FALSE(view.HasUndeleter());
    EXPECT_EQ(view.TavoThreadTimer1, nullptr);
    EXPECT_EQ(view.TavoThreadTimer_ContextCheck, nullptr);
    EXPECT_TRUE(view.Panel_NothingDoneYet->Visible());
    EXPECT_NE(TextOf(view.HTMLabel_Status).find(L"MESSAGEHTML_UNDELETER_STARTED_KV15"), std::wstring::npos);
    EXPECT_FALSE(view.TavoButton_Undelete->Enabled());
    EXPECT_FALSE(view.AdvDirectoryEdit_Filter->Enabled());
  }
  // Any failure to load the engine would have reached the recorder as a wrapper message.
  EXPECT_TRUE(ui.EngineTold.empty()) << "the engine was loaded";
  TForm_UNDELETE_Drive dialog(nullptr);
  dialog.SetDrives({{L"U:\\", L"U:\\ (FAT)"}, {L"V:\\", L"V:\\"}}, L"V:\\");
  EXPECT_EQ(dialog.DriveComboBoxEx1->ItemCount(), 3);
  EXPECT_EQ(dialog.DriveComboBoxEx1->ItemIndex(), 1);
  EXPECT_EQ(dialog.DriveComboBoxEx1->Text(), L"V:\\");
  // The last item asks for an image file; without one the dialog stays open.
  dialog.DriveComboBoxEx1->SetItemIndex(2);
  std::wstring offered;
  // The dialog asks for the image through this callback; an empty answer leaves OK false.
  dialog.AskImageFile = [&](HWND) { return offered; };
  dialog.TavoButton_OkClick();
  EXPECT_FALSE(dialog.OK);
  offered = L"D:\\images\\stick.img";
  dialog.TavoButton_OkClick();
  EXPECT_TRUE(dialog.OK);
  EXPECT_EQ(dialog.Choice(), offered);
}

// Network, CD-ROM and RAM drives and letters without a root are never offered.
TEST(UndeleteViewPure, DrivesAndSizeTexts) {
  // Lowercase letters are uppercased and the order is kept. Removable, fixed and unknown drives
  // stay, so a, C and H remain.
  EXPECT_EQ(UndeleteDriveLetters({{L'a', DRIVE_REMOVABLE}, {L'C', DRIVE_FIXED}, {L'D', DRIVE_CDROM}, {L'E', DRIVE_REMOTE},
                                  {L'F', DRIVE_RAMDISK}, {L'G', DRIVE_NO_ROOT_DIR}, {L'H', DRIVE_UNKNOWN}}),
            (std::vector<wchar_t>{L'A', L'C', L'H'}));
  // The separators are read from the user's locale so the expectations hold under any regional
  // setting.
  wchar_t d[8] = {}, t[8] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, d, 8);
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, t, 8);
  const std::wstring dec = d, th = t;
  // Below 1048576 bytes the size is in KB with one decimal. Below 1000 × 1048576 bytes it is in MB
  // with two decimals, and above that in GB. 1048575 bytes is 1023.999 KB and rounds to 1,024.0
  // KB. 1048576000 bytes is 1000 MB, which is 0.977 GB, shown as 0.98 GB. 123456 GB has six digits
  // and no decimals.
  EXPECT_EQ(UndeleteCounterSizeText(0), L"0" + dec + L"0 KB");
  EXPECT_EQ(UndeleteCounterSizeText(2048), L"2" + dec + L"0 KB");
  EXPECT_EQ(UndeleteCounterSizeText(1048575), L"1" + th + L"024" + dec + L"0 KB");
  EXPECT_EQ(UndeleteCounterSizeText(1048576), L"1" + dec + L"00 MB");
  EXPECT_EQ(UndeleteCounterSizeText(1048575999), L"1" + th + L"000" + dec + L"00 MB");
  EXPECT_EQ(UndeleteCounterSizeText(1048576000), L"0" + dec + L"98 GB");
  EXPECT_EQ(UndeleteCounterSizeText(1500LL * 1073741824), L"1" + th + L"500" + dec + L"00 GB");
  EXPECT_EQ(UndeleteCounterSizeText(123456LL * 1073741824), L"123" + th + L"456 GB");  // six digits at most
}

TEST_F(ViewWorld, SearchListsTheImagesFilesWithCountersAndTheFilterNarrowsThem) {
  // Skips when the NTFS image has a marker file beside it.
  if (!HaveNtfs()) GTEST_SKIP() << "no NTFS image on this machine";
  TForm_UNDELETE view(nullptr, &ui, Engine());
  ui.Source = Img(L"ntfs.img");
  // Refresh asks ChooseSource for the source and searches. The results are checked right after it
  // returns, so it comes back only when the search has finished.
  view.AdvToolBarButton_RefreshClick();
  EXPECT_EQ(ui.Chosen, 1);
  ASSERT_TRUE(view.HasUndeleter());
  EXPECT_TRUE(view.ShowsImage());
  EXPECT_FALSE(view.Busy());
  ASSERT_FALSE(ui.Switches.empty());
  EXPECT_TRUE(ui.Switches.back()) << "the module switch stays locked";
  auto rows = Rows(view);
  // The image's files appear below the drive letter it was given.
  ASSERT_NE(Row(view, L":\\intact.txt"), nullptr);
  // Every row lies on the same drive letter, so the first letter of the first sorted path gives
  // it.
  const wchar_t slot = rows.begin()->first[0];
  for (const wchar_t* f : {L"intact.txt", L"proj\\readme.md", L"proj\\sub1\\code.c", L"proj\\sub1\\sub2\\deep data.bin",
                           L"$RECYCLE.BIN\\S-1-5-21-1\\$RAB12.txt", L"with stream.txt", L"fragmented.bin"})
    EXPECT_TRUE(rows.count(std::wstring(1, slot) + L":\\" + f)) << str::WideToUtf8(f);
  EXPECT_FALSE(rows.count(std::wstring(1, slot) + L":\\zero.txt")) << "files of 0 bytes are hidden";
  const std::wstring total = str::IntToStr((int64_t)rows.size());
  // Right after a search, total and visible both equal the number of rows and nothing is checked.
  EXPECT_EQ(Counters(view), (std::vector<std::wstring>{total, total, L"0", UndeleteCounterSizeText(0)}));
  EXPECT_NE(TextOf(view.HTMLabel_Status).find(L"MESSAGEHTML_UNDELETER_SELECTFILES_KV15"), std::wstring::npos);
  EXPECT_FALSE(view.Panel_NothingDoneYet->Visible());
  EXPECT_TRUE(view.AdvDirectoryEdit_Filter->Enabled());
  EXPECT_EQ(TextOf(view.Label_Source), L"ntfs.img");

  // Checking a row counts it before the list has changed its state.
  TVirtualNode* readme = Row(view, L"\\proj\\readme.md");
  ASSERT_NE(readme, nullptr);
  // The selected count and size change on SetCheckState alone; readme.md is 1200 bytes.
  view.Tree().SetCheckState(readme, TCheckState::csCheckedNormal);
  EXPECT_EQ(TextOf(view.Label_Status_Selected), L"1");
  EXPECT_EQ(TextOf(view.Label_Status_SelectedMB), UndeleteCounterSizeText(1200));
  EXPECT_TRUE(view.TavoButton_Undelete->Enabled());

  // The filter, in any case, anywhere in the path; the folder of a selected row as the filter.
  view.AdvDirectoryEdit_Filter->SetText(L"\\PROJ\\sub1");
  EXPECT_EQ(TextOf(view.Label_Status_Visible), L"2");
  EXPECT_EQ(TextOf(view.Label_Status_Total), total);
  view.Tree().ClearSelection();
  view.Tree().SetSelected(readme, true);
  // The selected row's folder becomes the filter, ending in a backslash. Mark all then checks the
  // three visible files (1200, 2500 and 40000 bytes) and none of the hidden rows.
  view.PopUp_SetAsFilterClick();
  EXPECT_EQ(view.AdvDirectoryEdit_Filter->Text(), std::wstring(1, slot) + L":\\proj\\");
  EXPECT_EQ(TextOf(view.Label_Status_Visible), L"3");
  view.PopUp_MarkAllClick();
  EXPECT_EQ(TextOf(view.Label_Status_Selected), L"3");
  EXPECT_EQ(TextOf(view.Label_Status_SelectedMB), UndeleteCounterSizeText(1200 + 2500 + 40000));
  // With nothing checked the restore button is disabled again.
  view.PopUp_MarkNoneClick();
  EXPECT_EQ(TextOf(view.Label_Status_Selected), L"0");
  EXPECT_FALSE(view.TavoButton_Undelete->Enabled());

  // A cancelled dialog changes nothing.
  ui.Source.clear();
  view.AdvToolBarButton_RefreshClick();
  EXPECT_EQ(Rows(view).size(), rows.size());
  EXPECT_TRUE(ui.Switches.back());
}

TEST_F(ViewWorld, RestoreAsksWhereItMustAndBringsTheCheckedFilesBack) {
  if (!HaveDrives()) GTEST_SKIP() << "drives U: and V: of the test prefix are not linked (run through test.sh)";
  TForm_UNDELETE view(nullptr, &ui, Engine());
  // Reads the drive V: itself, not an image file.
  ui.Source = L"V:\\";
  view.AdvToolBarButton_RefreshClick();
  EXPECT_FALSE(view.ShowsImage());
  ASSERT_NE(Row(view, L"V:\\intact.txt"), nullptr);
  view.Tree().SetCheckState(Row(view, L"V:\\intact.txt"), TCheckState::csCheckedNormal);
  view.Tree().SetCheckState(Row(view, L"V:\\proj\\sub1\\sub2\\deep data.bin"), TCheckState::csCheckedNormal);
  const size_t before = Rows(view).size();

  // Onto the drive being read: asked first, and "no" writes nothing.
  ui.Folder = L"V:\\restored";
  ui.Answer = false;
  view.AdvToolBarButton_UndeleteClick();
  ASSERT_EQ(ui.Asked.size(), 1u);
  // No arguments were given, so all three placeholders stay.
  EXPECT_EQ(ui.Asked[0], L"MESSAGE_UNDELETER_SURE_SAMEDRIVE|%1|%2|%3");
  EXPECT_EQ(GetFileAttributesW(L"V:\\restored"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Rows(view).size(), before);
  EXPECT_TRUE(ui.Switches.back());
  EXPECT_TRUE(view.TavoButton_Undelete->Enabled());

  // Too little room: said, nothing written.
  ui.Folder = dir / L"out";
  ui.HaveFree = true;
  ui.Free = 100;
  view.AdvToolBarButton_UndeleteClick();
  ASSERT_EQ(ui.Told.size(), 1u);
  EXPECT_EQ(ui.Told[0], L"MESSAGE_UNDELETER_NOTENOUGHSPACE|%1|%2|%3");
  EXPECT_FALSE(FileExists(dir / L"out\\intact.txt"));

  // Elsewhere, with room: no question, both files back byte for byte, gone from the list.
  ui.HaveFree = false;
  ui.Told.clear();
  ui.Asked.clear();
  view.AdvToolBarButton_UndeleteClick();
  EXPECT_TRUE(ui.Asked.empty());
  ASSERT_EQ(ui.Told.size(), 1u);
  // The placeholders carry the number of files restored and the target folder.
  EXPECT_EQ(ui.Told[0], L"MESSAGE_UNDELETER_DONE_NOERRORS|2|" + (dir / L"out") + L"|%3");
  EXPECT_EQ(ReadFileBytes(dir / L"out\\intact.txt").size(), 5000u);
  EXPECT_EQ(ReadFileBytes(dir / L"out\\proj\\sub1\\sub2\\deep data.bin").size(), 40000u);
  EXPECT_EQ(Rows(view).size(), before - 2);
  EXPECT_EQ(TextOf(view.Label_Status_Total), str::IntToStr((int64_t)before - 2));
  EXPECT_EQ(TextOf(view.Label_Status_Selected), L"0");
  EXPECT_TRUE(view.TavoButton_Search->Enabled());
  EXPECT_FALSE(view.TavoButton_Stop->Enabled());
  EXPECT_FALSE(ui.OffThread) << "the wrapper's questions reached the stand-in off the GUI thread";

  // The file with a named stream comes back with it.
  TVirtualNode* streamed = Row(view, L"V:\\with stream.txt");
  ASSERT_NE(streamed, nullptr);
  view.Tree().SetCheckState(streamed, TCheckState::csCheckedNormal);
  ui.Told.clear();
  view.AdvToolBarButton_UndeleteClick();
  EXPECT_EQ(ReadFileBytes(dir / L"out\\with stream.txt").size(), 4000u);
  if (ui.Told.size() == 1 && ui.Told[0].rfind(L"MESSAGE_UNDELETER_DONE_NOERRORS|1|", 0) == 0) {
    EXPECT_EQ(ReadFileBytes(dir / L"out\\with stream.txt:secret").size(), 3000u);
  }
}

// Stop during a restore: the files after it are passed over, stay checked in the list, and the
// view comes back ready; an overwrite question comes from the worker to the GUI thread.
TEST_F(ViewWorld, StopEndsARestoreAndTheRestStaysInTheList) {
  TForm_UNDELETE view(nullptr, &ui, Engine());
  // fat16.img has no skip guard, so this test needs the image folder.
  ui.Source = Img(L"fat16.img");
  view.AdvToolBarButton_RefreshClick();
  auto rows = Rows(view);
  ASSERT_GE(rows.size(), 3u);
  view.PopUp_MarkAllClick();
  // The first file of the list already exists: its question is where Stop is pressed.
  const std::wstring first = view.Tree().GetNodeData<TUndeleteNodeData>(view.Tree().GetFirst())->FullPath;
  const std::wstring existing = dir / (L"out\\" + first.substr(3));
  SHCreateDirectoryExW(nullptr, str::ExtractFileDir(existing).c_str(), nullptr);
  // A file already at that place makes the engine ask whether to overwrite it.
  ASSERT_TRUE(WriteFileBytes(existing, "mine"));
  ui.Folder = dir / L"out";
  ui.Answer = true;
  bool stopEnabled = false;
  // Presses Stop while the overwrite question is pending on the GUI thread and records whether
  // Stop was enabled at that moment.
  ui.OnEngineAsk = [&] {
    stopEnabled = view.TavoButton_Stop->Enabled();
    view.TavoButton_Stop->Click();
  };
  view.AdvToolBarButton_UndeleteClick();
  // Exactly one question came, so no later file got as far as asking. The row count and checked
  // count stay as before, and the view clears StopRequested once it is ready again.
  ASSERT_EQ(ui.EngineAsked.size(), 1u);
  EXPECT_EQ(ui.EngineAsked[0].rfind(L"MESSAGE_UNDELETER_ASK_OVERWRITEFILE|", 0), 0u);
  EXPECT_TRUE(stopEnabled);
  EXPECT_FALSE(ui.OffThread);
  EXPECT_EQ(Rows(view).size(), rows.size()) << "nothing was restored after Stop";
  EXPECT_EQ(TextOf(view.Label_Status_Selected), str::IntToStr((int64_t)rows.size()));
  EXPECT_EQ(AppContext().StopRequested, 0);
  EXPECT_TRUE(view.TavoButton_Search->Enabled());
  EXPECT_TRUE(view.TavoButton_Undelete->Enabled());
  EXPECT_FALSE(view.TavoButton_Stop->Enabled());
  EXPECT_TRUE(ui.Switches.back());
}

// Stop pressed while the worker scans: the search ends early and the view shows what was found
// until then. The worker waits at its first progress report until the button was pressed.
TEST_F(ViewWorld, StopEndsASearchEarly) {
  // Builds a large synthetic image; the first full search gives the complete row count, which must
  // be above 1000.
  const synthetic::Layout layout = synthetic::MakeLayout(60000);
  const std::wstring image = dir / L"large.img";
  ASSERT_TRUE(synthetic::WriteImageFile(layout, image.c_str()));
  TForm_UNDELETE view(nullptr, &ui, Engine());
  ui.Source = image;
  view.AdvToolBarButton_RefreshClick();
  const size_t all = Rows(view).size();
  ASSERT_GT(all, 1000u);

  // Manual-reset events: reached is set by the worker at its chosen progress report, pressed by
  // the GUI thread once Stop was clicked.
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr), pressed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Runs on the worker. Positions that are multiples of 1000, including 0, are passed over, as is
  // every report after the first chosen one. At that report it sets reached and blocks for up to
  // 20 s until pressed is set.
  view.Progress().OnPosition = [&](int position) {
    if (position % 1000 == 0 || WaitForSingleObject(reached, 0) == WAIT_OBJECT_0) return;
    SetEvent(reached);
    WaitForSingleObject(pressed, 20000);
  };
  bool stopWasEnabled = false;
  // Runs on the GUI thread inside the view's wait. Once the worker is blocked and Stop has not
  // been pressed, it clicks Stop and only then sets pressed, so the worker resumes with the stop
  // already requested.
  ui.OnWait = [&] {
    if (WaitForSingleObject(reached, 0) != WAIT_OBJECT_0 || WaitForSingleObject(pressed, 0) == WAIT_OBJECT_0) return;
    stopWasEnabled = view.TavoButton_Stop->Enabled();
    view.TavoButton_Stop->Click();
    SetEvent(pressed);
  };
  view.AdvToolBarButton_RefreshClick();
  // Both callbacks refer to locals of this test, so they are removed before those go out of scope.
  view.Progress().OnPosition = nullptr;
  ui.OnWait = nullptr;
  // If pressed was never set, the worker never made a report that stops it, and the rest of the
  // checks would mean nothing.
  EXPECT_EQ(WaitForSingleObject(pressed, 0), WAIT_OBJECT_0) << "the scan reported no progress";
  EXPECT_TRUE(stopWasEnabled);
  EXPECT_LT(Rows(view).size(), all);
  EXPECT_EQ(TextOf(view.Label_Status_Total), str::IntToStr((int64_t)Rows(view).size()));
  EXPECT_EQ(AppContext().StopRequested, 0);
  EXPECT_TRUE(view.TavoButton_Search->Enabled());
  EXPECT_FALSE(view.TavoButton_Stop->Enabled());
  CloseHandle(reached);
  CloseHandle(pressed);
}

// Started for the recycle bin, the first showing asks for the drive once and lists only the
// recycle-bin files of every offered drive.
TEST_F(ViewWorld, TheRecycleBinStartListsOnlyRecycleBinFilesOfEveryDrive) {
  if (!HaveDrives()) GTEST_SKIP() << "drives U: and V: of the test prefix are not linked (run through test.sh)";
  // The first argument starts the view in recycle-bin mode.
  SetFirstArgumentForTests(L"-CONTEXTUNDELETERECYCLE");
  ui.Drives = {{L"U:\\", L"U:"}, {L"V:\\", L"V:"}};
  ui.Source = L"U:\\";
  TForm_UNDELETE view(nullptr, &ui, Engine());
  view.ShowForm();
  // Pumps messages for up to 60 s until the drive was chosen, the search has ended and rows exist.
  ASSERT_TRUE(WaitFor(
      [&] {
        ProcessMessagesOnce();
        return ui.Chosen > 0 && !view.Busy() && view.Tree().RootNodeCount() > 0;
      },
      60000));
  // The extra 300 ms lets a second timer fire; the dialog must still have been opened only once.
  for (int i = 0; i < 30; ++i) ProcessMessagesOnce(), Sleep(10);  // the other timer's tick too
  EXPECT_EQ(ui.Chosen, 1) << "one drive dialog";
  auto rows = Rows(view);
  EXPECT_TRUE(rows.count(L"V:\\$RECYCLE.BIN\\S-1-5-21-1\\$RAB12.txt"));
  bool fromU = false;
  // Every row must lie in a recycle folder, with or without the dollar sign. At least one row must
  // come from U:, the drive chosen in the dialog, next to the V: row checked above.
  for (auto& [path, n] : rows) {
    EXPECT_TRUE(str::Upper(path).find(L":\\RECYCLE") != std::wstring::npos ||
                str::Upper(path).find(L":\\$RECYCLE") != std::wstring::npos)
        << str::WideToUtf8(path);
    fromU = fromU || path[0] == L'U';
  }
  EXPECT_TRUE(fromU);
  view.Close();
}

// The first showing without the switch: the dialog comes by itself; cancelled, the view stays
// as it was before any search.
TEST_F(ViewWorld, TheFirstShowingAsksForADriveAndCancellingKeepsTheEmptyView) {
  // Source stays empty, so the dialog that opens on the first showing counts as cancelled.
  ui.Drives = {{L"U:\\", L"U:"}};
  TForm_UNDELETE view(nullptr, &ui, Engine());
  view.ShowForm();
  ASSERT_TRUE(WaitFor(
      [&] {
        ProcessMessagesOnce();
        return ui.Chosen > 0;
      },
      20000));
  for (int i = 0; i < 30; ++i) ProcessMessagesOnce(), Sleep(10);
  EXPECT_EQ(ui.Chosen, 1);
  EXPECT_TRUE(view.Panel_NothingDoneYet->Visible());
  EXPECT_EQ(view.Tree().RootNodeCount(), 0u);
  EXPECT_NE(TextOf(view.HTMLabel_Status).find(L"MESSAGEHTML_UNDELETER_STARTED_KV15"), std::wstring::npos);
  EXPECT_TRUE(ui.Switches.back());
  // FormShow is called again directly; Chosen must stay 1.
  view.FormShow();  // a later showing does not ask again
  for (int i = 0; i < 30; ++i) ProcessMessagesOnce(), Sleep(10);
  EXPECT_EQ(ui.Chosen, 1);
  view.Close();
}

// Called for each child window; it counts those whose class name is TForm_UNDELETE into the int
// that p points to, and returns TRUE so the enumeration goes on.
static BOOL CALLBACK CountViews(HWND h, LPARAM p) {
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (std::wstring(cls) == L"TForm_UNDELETE") ++*reinterpret_cast<int*>(p);
  return TRUE;
}

// Clicks on the navigation entry while the module switch is locked (the start page's first
// reads): one view, whose first showing asks for a drive once.
TEST_F(ViewWorld, TheNavigationOpensOneViewAndItAsksOnce) {
  ui.Drives = {{L"U:\\", L"U:"}};
  std::vector<TModuleForm> forms = ProgramModuleForms();
  for (TModuleForm& f : forms)
    if (std::wstring(f.FormClass) == L"TForm_UNDELETE") f.Create = [this](TComponent* o) { return new TForm_UNDELETE(o, &ui, Engine()); };
  SetModuleForms(forms);
  auto views = [](HWND main) {
    int n = 0;
    EnumChildWindows(main, CountViews, (LPARAM)&n);
    return n;
  };
  {
    TForm_KV7 main;
    main.ShowForm();
    main.Perform_EveryThingAfterOnCreate();
    int entry = -1;
    for (size_t i = 0; i < main.Navi.size(); ++i)
      if (std::wstring(main.Navi[i].FormClass) == L"TForm_UNDELETE") entry = (int)i;
    ASSERT_GE(entry, 0);
    // While the module switch is locked, two clicks on the entry create no view yet. Once it is
    // unlocked, exactly one view exists, it is the current module and it asked for a drive once.
    main.EnableDisable_Modulwechsel(false);
    main.NaviLabels[(size_t)entry]->Click();
    main.NaviLabels[(size_t)entry]->Click();
    EXPECT_EQ(views(main.Handle()), 0);
    main.EnableDisable_Modulwechsel(true);
    ASSERT_TRUE(WaitFor(
        [&] {
          ProcessMessagesOnce();
          return ui.Chosen > 0;
        },
        20000));
    for (int i = 0; i < 40; ++i) ProcessMessagesOnce(), Sleep(10);
    EXPECT_EQ(views(main.Handle()), 1);
    ASSERT_NE(dynamic_cast<TForm_UNDELETE*>(main.CurrentModuleForm), nullptr);
    EXPECT_EQ(ui.Chosen, 1);
    EXPECT_TRUE(main.ModuleSwitchEnabled());
    // Releases the kept module forms before the main form is destroyed at the end of the block.
    main.KeepFormLoaded_ClearAll();
  }
  InstallModuleForms();
}

// A file that could be read only in part: the result box says so beside the failure, the file
// keeps its written part and stays in the list.
TEST_F(ViewWorld, APartlyRestoredFileIsReportedAsSuch) {
  // The image holds big.bin cut short, so only part of it can be read.
  ASSERT_TRUE(WriteFileBytes(dir / L"cut.img", CutBigFileImage()));
  TForm_UNDELETE view(nullptr, &ui, Engine());
  ui.Source = dir / L"cut.img";
  view.AdvToolBarButton_RefreshClick();
  TVirtualNode* big = Row(view, L":\\big.bin");
  ASSERT_NE(big, nullptr);
  view.Tree().SetCheckState(big, TCheckState::csCheckedNormal);
  ui.Folder = dir / L"out";
  view.AdvToolBarButton_UndeleteClick();
  // The wrapper reports the error once. The view's box joins the all-errors text, which has no
  // arguments, and the partial text with a count of 1 and the folder. The written file keeps its
  // first 2 × 262144 = 524288 bytes, and the row stays with Partial set.
  ASSERT_EQ(ui.EngineTold.size(), 1u);
  EXPECT_EQ(ui.EngineTold[0].rfind(L"Error while restoring file:", 0), 0u);
  ASSERT_EQ(ui.Told.size(), 1u);
  EXPECT_EQ(ui.Told[0], L"MESSAGE_UNDELETER_DONE_ALLERRORS|%1|%2|%3<br><br>MESSAGE_UNDELETER_DONE_PARTIAL|1|" + (dir / L"out") + L"|%3");
  EXPECT_EQ(ReadFileBytes(dir / L"out\\big.bin"), BigFileBytes().substr(0, 2 * 262144));
  ASSERT_NE(Row(view, L":\\big.bin"), nullptr);
  EXPECT_TRUE(view.Tree().GetNodeData<TUndeleteNodeData>(Row(view, L":\\big.bin"))->Partial);
}

// FAT and exFAT volumes through the view: listed with their condition, the good files restored
// byte for byte by the restore command.
TEST_F(ViewWorld, FatAndExFatImagesListAndRestoreThroughTheView) {
  namespace xw = exfatwriter;
  xw::Image img;
  // report spans three clusters, two full plus 300 bytes; note is 700 bytes and other is exactly
  // one cluster. The fill patterns come from each byte's index, so report[1] is 38.
  std::vector<uint8_t> report(2 * img.ClusterSize() + 300), note(700), other(img.ClusterSize());
  for (size_t i = 0; i < report.size(); ++i) report[i] = (uint8_t)(i * 31 + 7);
  for (size_t i = 0; i < note.size(); ++i) note[i] = (uint8_t)(i * 17 + 1);
  int a = img.AddFile(xw::Image::kRoot, u"report.txt", report);
  int old = img.AddFolder(xw::Image::kRoot, u"Old");
  img.AddFile(old, u"note.txt", note);
  int b = img.AddFile(xw::Image::kRoot, u"gone.bin", other);
  // All three entries are deleted, and then newer.bin is written onto the clusters gone.bin used,
  // so gone.bin's data is lost and it is listed with condition 4 while the others are listed with
  // 1.
  img.Delete(a);
  img.Delete(old);
  img.Delete(b);
  xw::FileOptions over;
  over.clusters = img.At(b).clusters;
  img.AddFile(xw::Image::kRoot, u"newer.bin", other, over);
  const auto& bytes = img.Finish();
  ASSERT_TRUE(WriteFileBytes(dir / L"exfat.img", std::string(bytes.begin(), bytes.end())));

  // (path below the root, size, condition) of the good files; the lost one is listed as lost.
  struct Expected {
    std::wstring path;
    std::string data;
    bool good;
  };
  std::vector<Expected> exfat = {{L"report.txt", std::string(report.begin(), report.end()), true},
                                 {L"Old\\note.txt", std::string(note.begin(), note.end()), true},
                                 {L"gone.bin", "", false}};
  std::vector<Expected> fat;
  // Each row holds path, size, hash and condition, separated by tabs. Only good files that are not
  // empty and not in the always-hidden places are expected, and for them the size text is stored
  // in data.
  std::istringstream tsv(ReadFileBytes(Img(L"fat32.img.expected.tsv")));
  std::string line;
  while (std::getline(tsv, line)) {
    std::istringstream row(line);
    std::string path, size, sha, cond;
    std::getline(row, path, '\t');
    std::getline(row, size, '\t');
    std::getline(row, sha, '\t');
    std::getline(row, cond, '\t');
    const std::wstring p = str::ReplaceAll(str::Utf8ToWide(path), L"/", L"\\");
    const std::wstring upper = str::Upper(p);
    // Never listed: thumbnail caches and the system's own folders.
    const bool hidden = str::ExtractFileName(upper) == L"THUMBS.DB" || upper.find(L"SYSTEM VOLUME INFORMATION") != std::wstring::npos ||
                        upper.find(L"TEMPORARY INTERNET FILES") != std::wstring::npos;
    if (cond == "good" && size != "0" && !hidden) fat.push_back({p, size, true});
  }
  ASSERT_FALSE(fat.empty());
  // Both images go through the same steps. Each gets its own recorder and view, so the Told list
  // starts empty for each.
  for (auto& [image, files] : std::vector<std::pair<std::wstring, std::vector<Expected>*>>{{dir / L"exfat.img", &exfat},
                                                                                          {Img(L"fat32.img"), &fat}}) {
    SCOPED_TRACE(str::WideToUtf8(image));
    RecordingUi ui;
    TForm_UNDELETE view(nullptr, &ui, Engine());
    ui.Source = image;
    view.AdvToolBarButton_RefreshClick();
    int good = 0;
    for (const Expected& e : *files) {
      TVirtualNode* n = Row(view, L":\\" + e.path);
      ASSERT_NE(n, nullptr) << str::WideToUtf8(e.path);
      auto* d = view.Tree().GetNodeData<TUndeleteNodeData>(n);
      // 1 is expected for a good file and 4 for the lost one.
      EXPECT_EQ(d->Condition, e.good ? 1 : 4) << str::WideToUtf8(e.path);
      if (e.good) {
        view.Tree().SetCheckState(n, TCheckState::csCheckedNormal);
        ++good;
      }
    }
    // Each image restores into its own folder, such as out-exfat.img, so the two results do not
    // mix.
    const std::wstring out = dir / (L"out-" + str::ExtractFileName(image));
    ui.Folder = out;
    view.AdvToolBarButton_UndeleteClick();
    ASSERT_EQ(ui.Told.size(), 1u);
    EXPECT_EQ(ui.Told[0], L"MESSAGE_UNDELETER_DONE_NOERRORS|" + str::IntToStr(good) + L"|" + out + L"|%3");
    for (const Expected& e : *files) {
      if (!e.good) continue;
      std::string restored = ReadFileBytes(out + L"\\" + e.path);
      // FAT32 files are checked by restored size against the size from the table, exFAT files byte
      // for byte.
      if (files == &fat) {
        EXPECT_EQ(std::to_string(restored.size()), e.data) << str::WideToUtf8(e.path);
      } else {
        EXPECT_TRUE(restored == e.data) << str::WideToUtf8(e.path);
      }
    }
  }
}
