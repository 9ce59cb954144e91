// Application identifiers: the hash, the normalisation, command lines to program paths, the
// fixed table and the table built from file types and packaged applications.
#include <shlobj.h>

#include "JumpListTestSupport.h"
#include "app/Registry.h"

using namespace jltest;
using testing_support::ScratchDir;

// The inputs are already normalised, with a known-folder identifier in place of the folder and the
// rest in upper case. The expected values are fixed in the test.
TEST(AppIdHash, ReproducesTheIdentifiersWindowsGivesNotepadAndPaint) {
  struct Case {
    const wchar_t* normalized;
    uint64_t expected;
  } cases[] = {
      {L"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\NOTEPAD.EXE", 0x9b9cdc69c1c24e2bULL},
      {L"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\MSPAINT.EXE", 0x012dc1ea8e34b5a6ULL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppIdHashOfPath(c.normalized), c.expected) << str::WideToUtf8(c.normalized);
  }
  // Gives 16 upper-case hex digits, keeping any leading zeros.
  EXPECT_EQ(AppIdToText(0x012dc1ea8e34b5a6ULL), L"012DC1EA8E34B5A6");
  // No input: the start value comes back unchanged (no final inversion).
  EXPECT_EQ(CRC64_for_JumpLists("", 0), ~0ULL);
}

// A name with 15 digits gets a "0" put in front, so "12dc1ea8e34b5a6" becomes "012dc1ea8e34b5a6".
// A name with 16 digits is returned as written, including its letter case.
TEST(AppIdHash, FileNamesWithFifteenDigitsGetTheirLeadingZeroBack) {
  EXPECT_EQ(AppIdFromJumpListFileName(L"C:\\X\\12dc1ea8e34b5a6.automaticDestinations-ms"), L"012dc1ea8e34b5a6");
  EXPECT_EQ(AppIdFromJumpListFileName(L"C:\\X\\9B9CDC69C1C24E2B.AUTOMATICDESTINATIONS-MS"), L"9B9CDC69C1C24E2B");
  uint64_t h = 0;
  // Mixed case is accepted. Fifteen digits, or a character that isn't a hex digit, are refused.
  EXPECT_TRUE(AppIdFromText(L"9B9cdc69c1c24e2b", h));
  EXPECT_EQ(h, 0x9b9cdc69c1c24e2bULL);
  EXPECT_FALSE(AppIdFromText(L"9b9cdc69c1c24e2", h));
  EXPECT_FALSE(AppIdFromText(L"9b9cdc69c1c24e2x", h));
}

TEST(AppIdNormalisation, ReplacesTheInnerFoldersFirstAndOnlyOnce) {
  // CommonProgramFiles is given the same path as CommonProgramFilesX86. Inner folders are tried
  // before the folders that contain them, such as System32 before Windows and Common Files before
  // Program Files (x86). Upper-case inputs still match the mixed-case prefixes.
  TKnownFolderPrefixes f;
  f.SystemFolder = L"C:\\Windows\\System32";
  f.WindowsFolder = L"C:\\Windows";
  f.CommonProgramFilesX86 = L"C:\\Program Files (x86)\\Common Files";
  f.CommonProgramFiles = L"C:\\Program Files (x86)\\Common Files";
  f.ProgramFilesX86 = L"C:\\Program Files (x86)";
  f.ProgramW6432 = L"C:\\Program Files";
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\WINDOWS\\SYSTEM32\\NOTEPAD.EXE", L"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\NOTEPAD.EXE"},
      {L"C:\\WINDOWS\\EXPLORER.EXE", L"{F38BF404-1D43-42F2-9305-67DE0B28FC23}\\EXPLORER.EXE"},
      {L"C:\\PROGRAM FILES (X86)\\COMMON FILES\\X\\X.EXE", L"{DE974D24-D9C6-4D3E-BF91-F4455120B917}\\X\\X.EXE"},
      {L"C:\\PROGRAM FILES (X86)\\APP\\APP.EXE", L"{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}\\APP\\APP.EXE"},
      {L"C:\\PROGRAM FILES\\APP\\APP.EXE", L"{6D809377-6AF0-444B-8957-A3773F02200E}\\APP\\APP.EXE"},
      {L"D:\\TOOLS\\APP.EXE", L"D:\\TOOLS\\APP.EXE"},
  };
  // A path outside every known folder comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(NormalizeAppPath(c.in, f), c.out) << str::WideToUtf8(c.in);

  // A default-constructed set has empty prefixes, and empty prefixes replace nothing.
  TKnownFolderPrefixes empty;  // a 32-bit system without the x86 folders: nothing to replace
  EXPECT_EQ(NormalizeAppPath(L"C:\\PROGRAM FILES\\APP\\APP.EXE", empty), L"C:\\PROGRAM FILES\\APP\\APP.EXE");
}

TEST(AppIdFixedTable, LooksUpInAnyLetterCase) {
  TVirtualDrawTree tree;
  TJumpList jl(tree);
  EnsureEnvironment();
  // The fixed table matches upper- and lower-case identifiers, and also the 15-digit form of an
  // identifier with a leading zero. An identifier not in the table gives MESSAGE_UNKNOWN.
  EXPECT_EQ(jl.Get_AppName(L"9B9CDC69C1C24E2B"), L"Notepad (64-bit)");
  EXPECT_EQ(jl.Get_AppName(L"9b9cdc69c1c24e2b"), L"Notepad (64-bit)");
  EXPECT_EQ(jl.Get_AppName(L"012dc1ea8e34b5a6"), L"Microsoft Paint");
  EXPECT_EQ(jl.Get_AppName(L"12dc1ea8e34b5a6"), L"Microsoft Paint");
  EXPECT_EQ(jl.Get_AppName(L"5f7b5f1e01b83767"), L"Quick Access");
  EXPECT_EQ(jl.Get_AppName(L"0123456789abcdef"), MESSAGE_UNKNOWN);
}

TEST(ExtractExePath, TurnsCommandLinesIntoProgramFiles) {
  EnsureEnvironment();
  ScratchDir dir;
  // Scratch folders stand in for the system folder, the Windows folder and a folder on the search
  // path. The folder with spaces is there so it gets a short name.
  std::wstring sys = dir / L"sys", win = dir / L"win", p1 = dir / L"p1", longDir = dir / L"Long Folder Name";
  for (auto& d : {sys, win, p1, longDir}) CreateDirectoryW(d.c_str(), nullptr);
  // The files only need to exist.
  testing_support::WriteFileBytes(sys + L"\\shell32.dll", "MZ");
  testing_support::WriteFileBytes(win + L"\\regedit.exe", "MZ");
  testing_support::WriteFileBytes(p1 + L"\\tool.exe", "MZ");
  testing_support::WriteFileBytes(longDir + L"\\app.exe", "MZ");
  wchar_t shortDir[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(longDir.c_str(), shortDir, MAX_PATH), 0u);
  // Stops the test if the volume gives the folder no short name, because the short-name case below
  // needs one.
  ASSERT_NE(std::wstring(shortDir).find(L'~'), std::wstring::npos) << "no 8.3 name for the folder";

  // The context replaces the real folders. PathList is searched in order, and the folder that
  // doesn't exist is passed over.
  TExePathContext ctx;
  ctx.SystemFolder = sys;
  ctx.WindowsFolder = win;
  ctx.PathList = {dir / L"missing", p1};
  // The cases expect the following. A quoted path ends at its closing quote. For rundll32 the DLL
  // named before the comma is found in SystemFolder. A bare name is looked up in WindowsFolder and
  // then in PathList, and is kept as given if not found. An unquoted path ends after its program
  // file, so a ".exe" inside a folder name doesn't cut it short. Surrounding spaces are dropped,
  // and an empty command gives an empty result.
  struct Case {
    std::wstring command, expected;
  } cases[] = {
      {L"\"C:\\Program Files\\App\\app.exe\" \"%1\"", L"C:\\Program Files\\App\\app.exe"},
      {L"rundll32.exe shell32.dll,Control_RunDLL", sys + L"\\shell32.dll"},
      {L"RUNDLL32 shell32.dll,Options_RunDLL 0", sys + L"\\shell32.dll"},
      {L"regedit.exe", win + L"\\regedit.exe"},
      {L"tool.exe \"%1\"", p1 + L"\\tool.exe"},
      {L"nothere.exe %1", L"nothere.exe"},
      {L"C:\\App\\app.exe -open \"%1\"", L"C:\\App\\app.exe"},
      {L"C:\\App\\app.exe /dde", L"C:\\App\\app.exe"},
      {L"C:\\Tools.exe\\bin\\run.com %1", L"C:\\Tools.exe\\bin\\run.com"},
      {L"  \"C:\\A B\\viewer.exe\"  ", L"C:\\A B\\viewer.exe"},
      // Only names with "~1" are expanded (Wine's hashed short names keep their short form).
      {std::wstring(shortDir) + L"\\app.exe %1",
       std::wstring(shortDir).find(L"~1") != std::wstring::npos ? longDir + L"\\app.exe" : std::wstring(shortDir) + L"\\app.exe"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(Extract_ExePath(c.command, ctx), c.expected) << str::WideToUtf8(c.command);
}

// Without a context, the real system folder from AppContext() is used.
TEST(ExtractExePath, RealSystemFolderHoldsShell32) {
  EnsureEnvironment();
  std::wstring got = Extract_ExePath(L"rundll32.exe shell32.dll,Control_RunDLL");
  EXPECT_TRUE(str::SameText(got, AppContext().SystemFolder + L"\\shell32.dll")) << str::WideToUtf8(got);
}

// Each case fixes one part of the rule. A final entry is kept only when a ";" follows it. A
// trailing backslash is cut and empty entries are skipped. A value that starts with ";" gives no
// list, and so does a single entry without ";".
TEST(ExtractExePath, PathListFollowsItsRule) {
  struct Case {
    const wchar_t* value;
    std::vector<std::wstring> expected;
  } cases[] = {
      {L"C:\\A;C:\\B\\;;C:\\C;C:\\Last", {L"C:\\A", L"C:\\B", L"C:\\C"}},
      {L"C:\\A;", {L"C:\\A"}},
      {L"C:\\A;C:", {L"C:\\A"}},
      {L"C:\\A;C:\\B;", {L"C:\\A", L"C:\\B"}},
      {L";C:\\A;", {}},
      {L"C:\\OnlyOne", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildPathList(c.value), c.expected) << str::WideToUtf8(c.value);
}

// Each short component is replaced by its long name. A last component with no file behind it stays
// as written, while the folder before it is still expanded.
TEST(ExpandShortPath, ReplacesShortComponentsAndKeepsMissingOnes) {
  ScratchDir dir;
  std::wstring longDir = dir / L"Quarterly Reports 2026";
  CreateDirectoryW(longDir.c_str(), nullptr);
  testing_support::WriteFileBytes(longDir + L"\\Summary Sheet.xlsx", "x");
  wchar_t shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW((longDir + L"\\Summary Sheet.xlsx").c_str(), shortPath, MAX_PATH), 0u);
  EXPECT_EQ(Expand_ShortPath(shortPath), longDir + L"\\Summary Sheet.xlsx");
  wchar_t shortDir[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(longDir.c_str(), shortDir, MAX_PATH), 0u);
  EXPECT_EQ(Expand_ShortPath(std::wstring(shortDir) + L"\\GONE~1.TXT"), longDir + L"\\GONE~1.TXT");
}

// ---- the table from the registry -------------------------------------------------------------

namespace {

// File types are written under HKEY_LOCAL_MACHINE and the packaged-application data under
// HKEY_CURRENT_USER.
const wchar_t kClasses[] = L"Software\\Classes\\";
const wchar_t kAppModel[] = L"Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\";

// The helper program sits beside the test executable. Its display name, read on demand, is what
// Get_AppName returns later.
std::wstring HelperExe() { return testing_support::TestExeDir() + L"\\jl_helper.exe"; }

// File types registered for the test only (removed again at the end).
struct ScratchFileTypes {
  // Keeps each added type name so the destructor can delete the whole key.
  std::vector<std::wstring> names;
  void Add(const std::wstring& name, const std::wstring& command) {
    names.push_back(name);
    // Writes the default value of shell\open\command, which holds the command line.
    Reg_WriteString(HKEY_LOCAL_MACHINE, kClasses + name + L"\\shell\\open\\command", L"", command);
  }
  ~ScratchFileTypes() {
    for (const auto& n : names) Reg_DeleteKey(HKEY_LOCAL_MACHINE, kClasses + n);
  }
};

// Each Add writes the family's full package name under SystemAppData\<family>\Schemas, and the
// display name, root folder and framework flag under Repository\Packages\<full name>. The
// destructor deletes both keys.
struct ScratchPackages {
  std::vector<std::wstring> families, packages;
  void Add(const std::wstring& family, const std::wstring& fullName, const std::wstring& displayName,
           const std::wstring& rootFolder, int framework) {
    families.push_back(family);
    packages.push_back(fullName);
    Reg_WriteString(HKEY_CURRENT_USER, kAppModel + std::wstring(L"SystemAppData\\") + family + L"\\Schemas",
                    L"PackageFullName", fullName);
    std::wstring pkg = kAppModel + std::wstring(L"Repository\\Packages\\") + fullName;
    Reg_WriteString(HKEY_CURRENT_USER, pkg, L"DisplayName", displayName);
    Reg_WriteString(HKEY_CURRENT_USER, pkg, L"PackageRootFolder", rootFolder);
    Reg_WriteInt(HKEY_CURRENT_USER, pkg, L"Framework", framework);
  }
  ~ScratchPackages() {
    for (const auto& f : families) Reg_DeleteKey(HKEY_CURRENT_USER, kAppModel + std::wstring(L"SystemAppData\\") + f);
    for (const auto& p : packages) Reg_DeleteKey(HKEY_CURRENT_USER, kAppModel + std::wstring(L"Repository\\Packages\\") + p);
  }
};

// Writes a manifest with two Application elements. The first one's Executable is the argument; the
// second is fixed.
void WriteManifest(const std::wstring& folder, const std::string& executable) {
  CreateDirectoryW(folder.c_str(), nullptr);
  testing_support::WriteFileBytes(
      folder + L"\\AppxManifest.xml",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<Package xmlns=\"http://schemas.microsoft.com/appx/manifest/foundation/windows10\"\r\n"
      "         xmlns:uap=\"http://schemas.microsoft.com/appx/manifest/uap/windows10\" IgnorableNamespaces=\"uap\">\r\n"
      "  <Identity Name=\"Fabrikam.Viewer\" Publisher=\"CN=Fabrikam\" Version=\"1.0.0.0\" />\r\n"
      "  <Properties><DisplayName>Viewer</DisplayName></Properties>\r\n"
      "  <Applications>\r\n"
      "    <Application Id=\"App\" Executable=\"" + executable + "\" EntryPoint=\"Viewer.App\">\r\n"
      "      <uap:VisualElements DisplayName=\"Viewer\" Description=\"Viewer\" />\r\n"
      "    </Application>\r\n"
      "    <Application Id=\"Second\" Executable=\"Other.exe\" />\r\n"
      "  </Applications>\r\n"
      "</Package>\r\n");
}

// Looks up an entry by its upper-case full path and returns null if the path is not in the table.
const THashListEntry* FindEntry(TJumpList& jl, const std::wstring& upperPath) {
  return jl.App_Hashes_Find_FullPath(upperPath);
}

}  // namespace

TEST(AppHashes, TwoFileTypesOfOneProgramGiveOneEntryNamedLaterByItsVersion) {
  EnsureEnvironment();
  // The process id makes the key names unique to this run.
  std::wstring tag = std::to_wstring(GetCurrentProcessId());
  ScratchFileTypes types;
  // Enumeration is alphabetical, so the "A" key is met first.
  types.Add(L"LumentraTestA" + tag, L"\"" + HelperExe() + L"\" \"%1\"");
  // A second type with the same program must not add a second entry. The description stays the
  // name of the key met first.
  types.Add(L"LumentraTestB" + tag, L"\"" + HelperExe() + L"\" /print \"%1\"");
  // A path of more than 300 characters.
  std::wstring longPath = L"C:\\" + std::wstring(300, L'x') + L"\\app.exe";
  types.Add(L"LumentraTestC" + tag, L"\"" + longPath + L"\" \"%1\"");

  TVirtualDrawTree tree;
  TJumpList jl(tree);
  jl.App_Hashes_Init();
  ASSERT_TRUE(jl.HashList);
  std::wstring upper = str::Upper(HelperExe());
  size_t same = 0;
  // Counts the entries whose path equals the helper's; exactly one is expected.
  for (const auto& e : *jl.HashList) same += upper == e.exePath ? 1 : 0;
  EXPECT_EQ(same, 1u);
  const THashListEntry* e = FindEntry(jl, upper);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::wstring(e->Description), L"LumentraTestA" + tag);
  // The description is not read from the file yet; DescriptionRead turns true once Get_AppName has
  // asked for the name.
  EXPECT_FALSE(e->DescriptionRead);
  EXPECT_EQ(std::wstring(e->NormalizedPath), NormalizeAppPath(upper, TKnownFolderPrefixes::FromSystem()));
  // Too long to be kept whole: left out instead of being hashed in a shortened form.
  EXPECT_EQ(FindEntry(jl, str::Upper(longPath)), nullptr);

  // The identifier is built from the entry's normalised path and looked up in lower case.
  std::wstring appId = AppIdToText(AppIdHashOfPath(e->NormalizedPath));
  EXPECT_EQ(jl.Get_AppName(str::Lower(appId)), L"Lumentra Jump List Test Helper");
  EXPECT_TRUE(FindEntry(jl, upper)->DescriptionRead);
}

TEST(AppHashes, PackagedApplicationsComeFirstAndNeedAResolvableName) {
  EnsureEnvironment();
  ScratchDir dir;
  std::wstring tag = std::to_wstring(GetCurrentProcessId());
  // Three package folders with manifests and one without. Only the viewer, not flagged as a
  // framework and with a plain display name, is expected in the table.
  std::wstring good = dir / L"Viewer", framework = dir / L"Runtime", resource = dir / L"Resource";
  WriteManifest(good, "Viewer\\Viewer.exe");
  WriteManifest(framework, "Runtime.exe");
  WriteManifest(resource, "Res.exe");
  CreateDirectoryW((dir / L"NoManifest").c_str(), nullptr);

  ScratchPackages pk;
  pk.Add(L"Fabrikam.Viewer" + tag + L"_8wekyb3d8bbwe", L"Fabrikam.Viewer" + tag + L"_1.0.0.0_x64__8wekyb3d8bbwe",
         L"Fabrikam Viewer", good, 0);
  pk.Add(L"Fabrikam.Runtime" + tag + L"_8wekyb3d8bbwe", L"Fabrikam.Runtime" + tag + L"_2.0.0.0_x64__8wekyb3d8bbwe",
         L"Fabrikam Runtime", framework, 1);
  pk.Add(L"Fabrikam.Res" + tag + L"_8wekyb3d8bbwe", L"Fabrikam.Res" + tag + L"_1.0.0.0_x64__8wekyb3d8bbwe",
         L"ms-resource:AppDisplayName", resource, 0);
  pk.Add(L"Fabrikam.Gone" + tag + L"_8wekyb3d8bbwe", L"Fabrikam.Gone" + tag + L"_1.0.0.0_x64__8wekyb3d8bbwe",
         L"Gone", dir / L"NoManifest", 0);
  ScratchFileTypes types;
  types.Add(L"LumentraTestPk" + tag, L"\"" + HelperExe() + L"\" \"%1\"");

  TVirtualDrawTree tree;
  TJumpList jl(tree);
  jl.App_Hashes_Init();
  ASSERT_TRUE(jl.HashList && !jl.HashList->empty());
  // Packaged applications come before file types, so the viewer is the first entry. Its path is
  // the root folder plus the manifest's Executable, in upper case.
  const THashListEntry& first = jl.HashList->front();
  EXPECT_EQ(std::wstring(first.exePath), str::Upper(good + L"\\Viewer\\Viewer.exe"));
  EXPECT_EQ(std::wstring(first.Description), L"Fabrikam Viewer");
  EXPECT_TRUE(first.DescriptionRead);
  EXPECT_EQ(FindEntry(jl, str::Upper(framework + L"\\Runtime.exe")), nullptr);
  EXPECT_EQ(FindEntry(jl, str::Upper(resource + L"\\Res.exe")), nullptr);
  EXPECT_EQ(FindEntry(jl, str::Upper(dir / L"NoManifest\\")), nullptr);
  EXPECT_NE(FindEntry(jl, str::Upper(HelperExe())), nullptr);

  // The entry's stored CRC64 is the identifier used for the name lookup.
  std::wstring appId = AppIdToText(first.CRC64);
  EXPECT_EQ(jl.Get_AppName(appId), L"Fabrikam Viewer");
}

// The first Application's Executable is returned. Unclosed markup, another root element or a
// missing file gives an empty string.
TEST(AppHashes, ManifestReaderTakesTheFirstApplicationAndRefusesBrokenFiles) {
  ScratchDir dir;
  WriteManifest(dir / L"ok", "Bin\\Main.exe");
  EXPECT_EQ(ReadManifestExecutable(dir / L"ok\\AppxManifest.xml"), L"Bin\\Main.exe");
  testing_support::WriteFileBytes(dir / L"broken.xml",
                                  "<Package><Applications><Application Executable=\"A.exe\"></Applications>");
  EXPECT_EQ(ReadManifestExecutable(dir / L"broken.xml"), L"");
  testing_support::WriteFileBytes(dir / L"other.xml", "<Other><Applications><Application Executable=\"A.exe\"/></Applications></Other>");
  EXPECT_EQ(ReadManifestExecutable(dir / L"other.xml"), L"");
  EXPECT_EQ(ReadManifestExecutable(dir / L"missing.xml"), L"");
}
