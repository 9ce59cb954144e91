/*
 * Exercises the file helpers through real files in a scratch folder: decoding and encoding text
 * lines by byte order mark or by the caller's choice, whole-file reads with a size cap, the
 * replace-through-a-temporary-file write, folder creation and listing, and the dynamically
 * resolved system calls. Each test builds its own ScratchDir, so tests share no files. The dyn
 * tables are process-wide, and one test checks that they are built only once. Failure cases check
 * that outputs, targets and folders are left as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "app/DynCalls.h"
#include "app/Files.h"
#include "app/Handles.h"
#include "app/Str.h"

using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::Utf16LE;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

TEST(TextFiles, EncodingIsTakenFromTheByteOrderMark) {
  std::string be = "\xFE\xFF";
  // Builds the big-endian UTF-16 bytes by hand, high byte first: the code unit 0x00C4 becomes 0x00
  // then 0xC4. This input has no final line end, unlike the little-endian case, so text with and
  // without a last line end must both yield two lines.
  for (wchar_t c : std::wstring(L"a=\x00C4\r\nb=2")) {
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  struct Case {
    const char* what;
    std::string bytes;
    TTextEncoding enc;
  } cases[] = {
      {"utf16le", Utf16LE(L"a=\x00C4\r\nb=2\r\n"), TTextEncoding::Utf16LE},
      {"utf16be", be, TTextEncoding::Utf16BE},
      {"utf8", "\xEF\xBB\xBF" "a=\xC3\x84\nb=2", TTextEncoding::Utf8},
      {"ansi, lone CR", str::WideToAnsi(L"a=\x00C4") + "\rb=2\r\n", TTextEncoding::Ansi},
  };
  // Every case must decode to the same two lines, whatever its mark and line-end style (CRLF, LF
  // or a lone CR). DecodeTextLines writes the detected encoding through the pointer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTextEncoding enc{};
    auto lines = DecodeTextLines(c.bytes, &enc);
    EXPECT_EQ(enc, c.enc);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"a=\x00C4");
    EXPECT_EQ(lines[1], L"b=2");
  }
  // Encoding writes CRLF after every line, the last one included.
  EXPECT_EQ(EncodeTextLines({L"x=1", L"y=\x00DF"}, TTextEncoding::Utf16LE), Utf16LE(L"x=1\r\ny=\x00DF\r\n"));
}

TEST(TextFiles, BytesWithoutAMarkAreAnsiOrUtf8AsTheCallerAsks) {
  const std::string utf8 = "K\xC3\xA4se\r\nBrot";
  const std::string ansi = str::WideToAnsi(L"K\x00E4se") + "\r\nBrot";  // a lone 0xE4 is no UTF-8
  // With TNoBomText::Ansi, unmarked bytes are never tried as UTF-8 and come out as the ANSI code
  // page reads them. Utf8OrAnsi tries UTF-8 first and reports Ansi only when the bytes are not
  // valid UTF-8.
  struct Case {
    const char* what;
    const std::string* bytes;
    TNoBomText noBom;
    std::wstring first;
    TTextEncoding enc;
  } cases[] = {
      {"utf8 read as ansi", &utf8, TNoBomText::Ansi, str::AnsiToWide("K\xC3\xA4se"), TTextEncoding::Ansi},
      {"utf8 read as utf8", &utf8, TNoBomText::Utf8OrAnsi, L"K\x00E4se", TTextEncoding::Utf8},
      {"ansi falls back", &ansi, TNoBomText::Utf8OrAnsi, L"K\x00E4se", TTextEncoding::Ansi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTextEncoding enc{};
    auto lines = DecodeTextLines(*c.bytes, &enc, c.noBom);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.first);
    EXPECT_EQ(lines[1], L"Brot");
    EXPECT_EQ(enc, c.enc);
  }
  // A line end after the last line adds no line; an empty line inside stays.
  EXPECT_EQ(SplitTextLines(L"a\r\n\r\nb\n"), (std::vector<std::wstring>{L"a", L"", L"b"}));
  // Empty text gives no lines, not one empty line.
  EXPECT_TRUE(SplitTextLines(L"").empty());
}

TEST(WholeFile, SizeCapAndNothingChangedOnFailure) {
  ScratchDir dir;
  const std::wstring f = dir / L"data.bin";
  ASSERT_TRUE(WriteFileBytes(f, std::string(1000, 'x')));
  std::string bytes = "before";
  // The cap counts bytes and only a size above the cap fails: 1000 bytes fail with a cap of 999
  // and pass with a cap of 1000 below.
  EXPECT_FALSE(ReadWholeFile(f, bytes, 999)) << "one byte over the cap";
  EXPECT_EQ(bytes, "before") << "a failed read leaves the output alone";
  EXPECT_FALSE(ReadWholeFile(dir / L"missing.bin", bytes));
  EXPECT_EQ(bytes, "before");
  EXPECT_FALSE(ReadWholeFile(dir.path(), bytes)) << "a folder is no file";
  ASSERT_TRUE(ReadWholeFile(f, bytes, 1000)) << "exactly the cap";
  EXPECT_EQ(bytes, std::string(1000, 'x'));
  // Another program that keeps the file open for writing does not stop the read.
  UniqueKernelHandle writer(CreateFileW(f.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_TRUE(ReadWholeFile(f, bytes));
  writer.reset();
  ASSERT_TRUE(WriteFileBytes(f, ""));
  // An empty file reads successfully as an empty string, unlike the failures above, which leave
  // the output unchanged.
  EXPECT_TRUE(ReadWholeFile(f, bytes));
  EXPECT_TRUE(bytes.empty());
  std::vector<std::wstring> lines{L"old"};
  // The text reader fails the same way: a missing file leaves the caller's lines as they were.
  EXPECT_FALSE(ReadTextFileLines(dir / L"missing.txt", lines));
  EXPECT_EQ(lines, std::vector<std::wstring>{L"old"});
}

TEST(AtomicReplace, TheNewContentArrivesAndNoTemporaryFileStays) {
  ScratchDir dir;
  const std::wstring f = dir / L"list.txt";
  // A temporary file that an earlier crash left behind is not in the way.
  ASSERT_TRUE(WriteFileBytes(TemporaryReplacementPath(f), "stale"));
  ASSERT_TRUE(ReplaceFileAtomically(f, "first")) << "the target need not exist";
  EXPECT_EQ(ReadFileBytes(f), "first");
  // On success the temporary file is gone as well.
  EXPECT_FALSE(FileExists(TemporaryReplacementPath(f)));

  // A read-only, hidden target is still replaced, and without the keep flag the new file takes
  // none of the old attributes.
  ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(ReplaceFileAtomically(f, "second"));
  EXPECT_EQ(ReadFileBytes(f), "second");
  EXPECT_EQ(GetFileAttributesW(f.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u)
      << "replaced whole, attributes included";

  // A third argument of true asks to keep the old attributes, so hidden must survive the replace.
  ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(ReplaceFileAtomically(f, "third", true));
  EXPECT_EQ(ReadFileBytes(f), "third");
  EXPECT_NE(GetFileAttributesW(f.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << "kept when asked";
  EXPECT_FALSE(FileExists(TemporaryReplacementPath(f)));

  // WriteTextFileLines writes CRLF after each line in the chosen encoding, as EncodeTextLines
  // does.
  ASSERT_TRUE(WriteTextFileLines(f, {L"x", L"\x00DF"}, TTextEncoding::Utf16LE));
  EXPECT_EQ(ReadFileBytes(f), Utf16LE(L"x\r\n\x00DF\r\n"));
}

TEST(AtomicReplace, AFailedReplaceKeepsTheOldContentAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  const std::wstring f = dir / L"hosts";
  ASSERT_TRUE(WriteFileBytes(f, "old"));
  {
    // A program holds the target open without letting it be deleted or renamed over.
    UniqueKernelHandle holder(CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    // The holder shares read access only, with no write or delete sharing, so the replace fails in
    // both modes; the old bytes stay and no temporary file is left.
    EXPECT_FALSE(ReplaceFileAtomically(f, "new"));
    EXPECT_FALSE(ReplaceFileAtomically(f, "new", true));
  }
  EXPECT_EQ(ReadFileBytes(f), "old");
  EXPECT_FALSE(FileExists(TemporaryReplacementPath(f)));

  // The target is a folder: nothing replaces it.
  const std::wstring folder = dir / L"folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // A folder as the target fails, and the folder survives.
  EXPECT_FALSE(ReplaceFileAtomically(folder, "new"));
  EXPECT_TRUE(DirectoryExistsW(folder));
  EXPECT_FALSE(FileExists(TemporaryReplacementPath(folder)));

  // No folder to write into: nothing is made.
  EXPECT_FALSE(ReplaceFileAtomically(dir / L"none\\x.txt", "new"));
  EXPECT_FALSE(DirectoryExistsW(dir / L"none"));
}

TEST(Folders, ExistsListAndCreate) {
  ScratchDir dir;
  // ForceFolders creates every missing level of the path in one call.
  ASSERT_TRUE(ForceFolders(dir / L"a\\b\\c"));
  EXPECT_TRUE(DirectoryExistsW(dir / L"a\\b\\c"));
  EXPECT_FALSE(FileExistsW(dir / L"a"));
  ASSERT_TRUE(WriteFileBytes(dir / L"a\\one.txt", "1"));
  ASSERT_TRUE(WriteFileBytes(dir / L"a\\two.log", "22"));
  EXPECT_TRUE(FileExistsW(dir / L"a\\one.txt"));
  EXPECT_EQ(FileSizeOf(dir / L"a\\two.log"), 2);
  EXPECT_EQ(FileSizeOf(dir / L"a"), -1) << "a folder has no file size";
  EXPECT_EQ(FileSizeOf(dir / L"a\\none"), -1);
  std::vector<std::wstring> files = ListFiles(dir / L"a", L"*.txt");
  EXPECT_EQ(files, std::vector<std::wstring>{L"one.txt"});
  // Without a mask every file is listed; the order is not fixed, hence the sort before comparing.
  files = ListFiles(dir / L"a");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::wstring>{L"one.txt", L"two.log"})) << "folders are left out";
  std::vector<std::wstring> sub;
  // ListSubFolders fills an output vector; only the real child is listed, with no dot entries.
  ListSubFolders(dir / L"a", sub);
  EXPECT_EQ(sub, std::vector<std::wstring>{L"b"});
  // A missing folder lists as empty rather than failing.
  EXPECT_TRUE(ListFiles(dir / L"none").empty());
}

TEST(DynCalls, EveryNameIsFoundAndLookedUpOnce) {
  // A misspelt name would leave its slot empty and quietly switch the caller to its fallback.
  EXPECT_NE(dyn::Kernel32().IsWow64Process, nullptr);
  EXPECT_NE(dyn::Kernel32().Wow64DisableWow64FsRedirection, nullptr);
  EXPECT_NE(dyn::Kernel32().Wow64RevertWow64FsRedirection, nullptr);
  EXPECT_NE(dyn::Kernel32().Wow64EnableWow64FsRedirection, nullptr);
  // SystemTimeToTzSpecificLocalTimeEx is missing from Wine 8; the date conversion falls back.
  EXPECT_NE(dyn::Ntdll().RtlGetVersion, nullptr);
  EXPECT_NE(dyn::Advapi32().RegDeleteKeyExW, nullptr);
  EXPECT_NE(dyn::Advapi32().ConvertSidToStringSidW, nullptr);
  EXPECT_NE(dyn::Advapi32().OpenEncryptedFileRawA, nullptr);
  EXPECT_NE(dyn::Advapi32().WriteEncryptedFileRaw, nullptr);
  EXPECT_NE(dyn::Advapi32().CloseEncryptedFileRaw, nullptr);
  EXPECT_NE(dyn::Wtsapi32().WTSEnumerateProcessesW, nullptr);
  EXPECT_NE(dyn::Wtsapi32().WTSFreeMemory, nullptr);
  EXPECT_NE(dyn::XmlLite().CreateXmlReader, nullptr);
  // Both calls return the same object, so the table is built once and cached.
  EXPECT_EQ(&dyn::Kernel32(), &dyn::Kernel32());
  // Proc resolves a name in a module handle; a null module or an unknown name gives null rather
  // than failing.
  EXPECT_EQ(dyn::Proc<void (*)()>(nullptr, "IsWow64Process"), nullptr) << "no module, no function";
  EXPECT_EQ(dyn::Proc<void (*)()>(GetModuleHandleW(L"kernel32.dll"), "NoSuchFunctionAnywhere"), nullptr);
  EXPECT_TRUE(dyn::TrueVersion().AtLeast(6, 1)) << "the test systems are Windows 7 or later";
}

TEST(DynCalls, FindFilesWithTheNewerFlagsOrWithout) {
  ScratchDir dir;
  ASSERT_TRUE(WriteFileBytes(dir / L"a.txt", "a"));
  // Both the plain search and the large-flag search must find the one file.
  for (bool large : {false, true}) {
    WIN32_FIND_DATAW fd{};
    UniqueFindHandle h(dyn::FindFirstFileBasic(dir / L"*.txt", fd, large));
    ASSERT_TRUE(h) << large;
    EXPECT_STREQ(fd.cFileName, L"a.txt");
  }
  WIN32_FIND_DATAW fd{};
  EXPECT_EQ(dyn::FindFirstFileBasic(dir / L"none\\*", fd, true), INVALID_HANDLE_VALUE);
  // The error must not be invalid-parameter, so the failure is reported as the missing path and
  // not as rejected flags.
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  UniqueFindHandle again(dyn::FindFirstFileBasic(dir / L"*.txt", fd, true));
  EXPECT_TRUE(again) << "a missing folder does not switch the flags off";
}

}  // namespace
