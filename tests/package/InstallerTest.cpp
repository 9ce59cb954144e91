// The installer made by package.sh, run in the scratch prefix as a user would: silently (/S),
// then checked for its files, shortcuts, uninstall entry and settings key; the installed program
// is started; an update over it, and the uninstaller silently and with its question answered.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "PackageTestSupport.h"
#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/Registry.h"
#include "app/Str.h"

using namespace package_test;
using namespace testing_support;

namespace {

constexpr DWORD kSetupTimeoutMs = 300000;  // an installer run under a busy Wine
constexpr wchar_t kShortcut[] = L"Orvanta Lumentra.lnk";

std::wstring InstallDir() { return KnownFolder(FOLDERID_ProgramFilesX86) + L"\\Orvanta Lumentra"; }
std::wstring Uninstaller() { return InstallDir() + L"\\uninstall.exe"; }
std::wstring StartMenuShortcut() { return KnownFolder(FOLDERID_CommonPrograms) + L"\\" + kShortcut; }
std::wstring DesktopShortcut() { return KnownFolder(FOLDERID_PublicDesktop) + L"\\" + kShortcut; }
constexpr char kBackupText[] = "Windows Registry Editor Version 5.00\r\n";
std::wstring BackupFile() { return InstallDir() + L"\\Backups\\PRIVACY_2024_01_02_03_04_05_006.reg"; }

// Runs a command and everything it starts to the end; the exit code of the started process.
DWORD RunTree(const std::wstring& commandLine) {
  ProcessTree tree;
  EXPECT_TRUE(tree.Start(commandLine));
  EXPECT_TRUE(tree.WaitAllExit(kSetupTimeoutMs)) << "still running: " << str::WideToUtf8(commandLine)
                                                 << " (processes: " << str::WideToUtf8(tree.RunningNames()) << ")";
  return tree.exitCode();
}

// A dialog of the tree with a visible child control of this id (1: Next, Uninstall, Finish;
// IDYES: a question).
HWND DialogWith(const ProcessTree& tree, int childId) {
  for (DWORD pid : tree.Pids()) {
    for (HWND w : WindowsOf(pid)) {
      if (HWND c = GetDlgItem(w, childId); c && IsWindowVisible(c)) return w;
    }
  }
  return nullptr;
}

void Click(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = SetupExe();
    ASSERT_FALSE(setup_.empty()) << "no installer in " << str::WideToUtf8(PackageDir())
                                 << " (test.sh makes it with package.sh --no-build)";
    ASSERT_FALSE(UninstallEntryExists()) << "installed before the test";
    ASSERT_FALSE(DirExists(InstallDir())) << "installed before the test";
  }

  void TearDown() override {
    // Whatever a failed step left behind.
    RemoveTree(InstallDir());
    DeleteFileW(StartMenuShortcut().c_str());
    DeleteFileW(DesktopShortcut().c_str());
    DeleteUninstallEntry();
  }

  DWORD RunSetup(const std::wstring& args) { return RunTree(Quote(setup_) + args); }

  std::wstring setup_;
  SettingsKeySnapshot settings_;
};

TEST_F(Installer, CarriesTheProgramIconAndVersionAndAsksForAdministratorRights) {
  VersionInfo v = ReadVersionInfo(setup_);
  ASSERT_TRUE(v.found);
  EXPECT_EQ(v.strings[L"ProductName"], L"Orvanta Lumentra");
  EXPECT_EQ(v.strings[L"CompanyName"], L"Orvanta");
  EXPECT_EQ(v.strings[L"FileVersion"], ProjectVersion());
  EXPECT_EQ(v.strings[L"ProductVersion"], ProjectVersion());
  std::vector<int> sizes;
  for (const auto& e : IconGroup(setup_)) sizes.push_back(e.size);
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
  EXPECT_NE(ManifestText(setup_).find("requireAdministrator"), std::string::npos);
}

TEST_F(Installer, SilentInstallThenSilentUninstallKeepsTheBackups) {
  ASSERT_EQ(RunSetup(L" /S"), 0u);
  const std::wstring dir = InstallDir();

  // The 32-bit Program Files folder, and every file of the program folder with its size.
  EXPECT_EQ(UninstallString(L"InstallLocation"), dir);
  std::map<std::wstring, uint64_t> expected = ListFiles(StageDir());
  ASSERT_GE(expected.size(), 10u) << "the packaged program folder: " << str::WideToUtf8(StageDir());
  std::map<std::wstring, uint64_t> installed = ListFiles(dir);
  ASSERT_EQ(installed.count(L"uninstall.exe"), 1u);
  uint64_t total = 0;
  for (const auto& [name, size] : installed) total += size;
  installed.erase(L"uninstall.exe");
  EXPECT_EQ(installed, expected);

  for (const auto& lnk : {StartMenuShortcut(), DesktopShortcut()}) {
    SCOPED_TRACE(str::WideToUtf8(lnk));
    EXPECT_TRUE(str::SameText(ShortcutTarget(lnk), dir + L"\\lumentra.exe"));
  }

  // What Windows lists under installed programs.
  EXPECT_EQ(UninstallString(L"DisplayName"), L"Orvanta Lumentra");
  EXPECT_EQ(UninstallString(L"DisplayVersion"), ProjectVersion());
  EXPECT_EQ(UninstallString(L"Publisher"), L"Orvanta");
  EXPECT_TRUE(str::SameText(UninstallString(L"DisplayIcon"), dir + L"\\lumentra.exe,0"));
  EXPECT_EQ(UninstallString(L"UninstallString"), Quote(dir + L"\\uninstall.exe"));
  EXPECT_EQ(UninstallString(L"QuietUninstallString"), Quote(dir + L"\\uninstall.exe") + L" /S");
  const DWORD kb = UninstallDword(L"EstimatedSize");
  EXPECT_NEAR(double(kb), double(total) / 1024, double(total) / 1024 / 20 + 8) << "EstimatedSize in KB";
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, kProductRegKey, L"Edition"), L"Standard");

  {
    // The installed program starts and shows its main window ...
    ChildProcess program;
    ASSERT_TRUE(program.Start(Quote(dir + L"\\lumentra.exe") + L" -TASK"));
    std::string why;
    HWND main = nullptr;
    ASSERT_TRUE(program.WaitReady([&] { return (main = MainWindowOf(program.pid())) != nullptr; }, 120000, &why))
        << why;

    // ... and while it runs, neither the installer nor the uninstaller touches its files.
    EXPECT_EQ(RunSetup(L" /S"), 5u);
    // _?= runs the uninstaller in place, so its own exit code comes back.
    EXPECT_EQ(RunTree(Quote(Uninstaller()) + L" /S _?=" + dir), 5u);
    EXPECT_TRUE(UninstallEntryExists());
    EXPECT_EQ(ListFiles(dir).size(), expected.size() + 1);

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitExit(60000));
  }

  // The user's registry backups (the program writes them into its folder) survive the
  // uninstaller; silent removal never asks and keeps them and the settings.
  CreateDirectoryW((dir + L"\\Backups").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(BackupFile(), kBackupText));
  EXPECT_EQ(RunTree(Quote(Uninstaller()) + L" /S"), 0u);

  EXPECT_EQ(ListFiles(dir),
            (std::map<std::wstring, uint64_t>{{BackupFile().substr(dir.size() + 1), sizeof kBackupText - 1}}));
  EXPECT_FALSE(FileExists(StartMenuShortcut()));
  EXPECT_FALSE(FileExists(DesktopShortcut()));
  EXPECT_FALSE(UninstallEntryExists());
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, kProductRegKey, L"Edition"), L"Standard");
}

TEST_F(Installer, UpdateKeepsTheBackupsAndTheAskedUninstallerRemovesThemOnYes) {
  ASSERT_EQ(RunSetup(L" /S"), 0u);
  const std::wstring dir = InstallDir();
  CreateDirectoryW((dir + L"\\Backups").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(BackupFile(), "backup"));
  // An installed file that changed since (the translation dump rewrites these) is the update's.
  ASSERT_TRUE(WriteFileBytes(dir + L"\\translation\\index.txt", "older"));
  ASSERT_EQ(RunSetup(L" /S"), 0u);
  EXPECT_TRUE(FileExists(BackupFile()));
  std::map<std::wstring, uint64_t> installed = ListFiles(dir);
  installed.erase(L"uninstall.exe");
  installed.erase(BackupFile().substr(dir.size() + 1));
  EXPECT_EQ(installed, ListFiles(StageDir()));
  EXPECT_TRUE(UninstallEntryExists());

  // The uninstaller as a user starts it: confirm, then the question about the user's data.
  ASSERT_TRUE(WriteFileBytes(dir + L"\\IC_export.txt", "report"));
  Reg_WriteInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, L"KV_Starts", 3);
  ProcessTree uninstaller;
  ASSERT_TRUE(uninstaller.Start(Quote(Uninstaller())));
  HWND page = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (page = DialogWith(uninstaller, 1)) != nullptr; }, 120000))
      << "the uninstaller's confirmation page";
  Click(page, 1);

  HWND question = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (question = DialogWith(uninstaller, IDYES)) != nullptr; }, 120000))
      << "the question about backups and settings";
  EXPECT_NE(ChildTexts(question, L"Static").find(L"Backups"), std::wstring::npos)
      << str::WideToUtf8(ChildTexts(question, L"Static"));
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(question, IDNO), GWL_STYLE) & BS_DEFPUSHBUTTON) << "keeping is the default";
  // The program's files are gone before the question; its data is still there.
  EXPECT_FALSE(FileExists(dir + L"\\lumentra.exe"));
  EXPECT_TRUE(FileExists(BackupFile()));
  Click(question, IDYES);

  // The finish page closes with its button 1 (pressed again until the uninstaller ends).
  bool ended = false;
  for (int i = 0; i < 120 && !ended; ++i) {
    if (HWND w = DialogWith(uninstaller, 1); w && IsWindowEnabled(GetDlgItem(w, 1)) && !DirExists(dir)) Click(w, 1);
    ended = uninstaller.WaitAllExit(1000);
  }
  ASSERT_TRUE(ended) << "the uninstaller did not end";
  EXPECT_FALSE(DirExists(dir)) << "the backups and the report went with the folder";
  EXPECT_FALSE(Reg_KeyExists(HKEY_LOCAL_MACHINE, kProductRegKey)) << "the settings are removed";
  EXPECT_FALSE(UninstallEntryExists());
  EXPECT_FALSE(FileExists(StartMenuShortcut()));
}

}  // namespace
