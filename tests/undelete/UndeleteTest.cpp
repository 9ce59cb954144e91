// The engine DLL through its table, the wrapper's list and filters, and the restore, on the
// images made by fixtures/volumes/make_undelete_images.py and on crafted volumes.
#include <windows.h>
#include <bcrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "BigFileImage.h"
#include "ExFatImageWriter.h"
#include "NtfsImageWriter.h"
#include "EfsRawReader.h"
#include "SyntheticVolume.h"
#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "i18n/Messages.h"
#include "undelete/nogui_Undeleter.h"

using namespace testing_support;

namespace {

// Turns a '/'-separated path from the environment into a Z:-drive path, so "/tmp/img" becomes
// "Z:\tmp\img". Returns empty when the variable is unset, which `SetUp` turns into an assertion
// failure.
std::wstring ImagesDir() {
  const char* dir = getenv("LUMENTRA_UNDELETE_IMAGES");
  if (!dir) return L"";
  return L"Z:" + str::ReplaceAll(str::Utf8ToWide(dir), L"/", L"\\");
}
std::wstring Image(const wchar_t* name) { return ImagesDir() + L"\\" + name; }
std::wstring EngineDll() { return DistDir() + L"\\undelete.dll"; }

// Returns the lowercase hex SHA-256 of the bytes, 64 characters long, so it can be compared with
// the `sha` column of the expected-file tables. It returns an empty string when the algorithm
// provider cannot be opened.
std::string Sha256(const std::string& bytes) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return "";
  BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0);
  BCryptHashData(hash, (PUCHAR)bytes.data(), (ULONG)bytes.size(), 0);
  BCryptFinishHash(hash, digest, 32, 0);
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Each byte gives two hex digits, high nibble first: 0xA5 becomes "a5".
  for (unsigned char c : digest) out += hex[c >> 4], out += hex[c & 15];
  return out;
}

// One row of an image's `.expected.tsv`, which describes a deleted file the engine should find.
struct ExpectedFile {
  std::wstring path;  // '\' separated, relative to the volume root
  uint64_t size;
  // Lowercase hex SHA-256 of the file's true content, compared with `Sha256` of the restored
  // bytes.
  std::string sha;
  // Text condition such as "good"; the tests restore and hash only the "good" rows.
  std::string condition;
};

// Reads `<image>.expected.tsv` next to the image. Each line gives one row, with tab-separated
// path, size, hash and condition in that order. '/' in paths becomes '\' so that rows compare
// directly with the wrapper's paths.
std::vector<ExpectedFile> Expected(const wchar_t* image) {
  std::vector<ExpectedFile> rows;
  std::istringstream f(ReadFileBytes(Image(image) + L".expected.tsv"));
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream row(line);
    std::string path, size, sha, cond;
    std::getline(row, path, '\t');
    std::getline(row, size, '\t');
    std::getline(row, sha, '\t');
    std::getline(row, cond, '\t');
    rows.push_back({str::ReplaceAll(str::Utf8ToWide(path), L"/", L"\\"), std::stoull(size), sha, cond});
  }
  return rows;
}

// The NTFS image is made with the ntfs-3g package: without the package a test that needs the
// image is skipped, with it an image that could not be made fails the test.
#define NEEDS_NTFS_IMAGE()                                                                           \
  do {                                                                                               \
    if (FileExists(Image(L"ntfs.img.failed"))) FAIL() << ReadFileBytes(Image(L"ntfs.img.failed"));   \
    if (FileExists(Image(L"ntfs.img.skip"))) GTEST_SKIP() << ReadFileBytes(Image(L"ntfs.img.skip")); \
  } while (0)

// Screen side for the wrapper that shows nothing. It records every message and question, and
// answers every yes/no question with `answer`, which is "no" unless a test sets it. A `Terminate`
// call fails the test instead of ending the process.
class FakeUi : public TUndeleterUi {
 public:
  void ShowMessage(const std::wstring& text, TIcon, const std::wstring&) override { messages.push_back(text); }
  bool AskYesNo(const std::wstring& text, TIcon, const std::wstring&) override {
    questions.push_back(text);
    return answer;
  }
  void ProcessMessages() override {}
  void Terminate(const std::wstring& text) override { ADD_FAILURE() << "terminate: " << str::WideToUtf8(text); }
  std::vector<std::wstring> messages, questions;
  bool answer = false;
};

// Progress bar that records the maximum, every position and the visibility. `onPosition` lets a
// test act at a chosen point of a scan or restore, for example by setting `StopRequested`.
class FakeProgress : public TUndeleteProgress {
 public:
  void SetMax(int m) override { max = m; }
  void SetPosition(int p) override {
    positions.push_back(p);
    if (onPosition) onPosition(p);
  }
  void SetVisible(bool v) override { visible = v; }
  int max = 0;
  bool visible = false;
  std::vector<int> positions;
  std::function<void(int)> onPosition;
};

// Maps each listed node's full path to its data. Callers index it by path; when two nodes share a
// path, the one visited last wins.
std::map<std::wstring, TUndeleteNodeData*> Listed(TVirtualDrawTree& tree) {
  std::map<std::wstring, TUndeleteNodeData*> m;
  tree.ForEach([&](TVirtualNode* n) {
    if (auto* d = tree.GetNodeData<TUndeleteNodeData>(n)) m[d->FullPath] = d;
  });
  return m;
}

// Checks every node the predicate accepts and never unchecks any. Two calls therefore add up,
// which the drive-order test relies on.
void CheckAll(TVirtualDrawTree& tree, const std::function<bool(const TUndeleteNodeData&)>& which) {
  tree.ForEach([&](TVirtualNode* n) {
    auto* d = tree.GetNodeData<TUndeleteNodeData>(n);
    if (d && which(*d)) tree.SetCheckState(n, TCheckState::csCheckedNormal, false);
  });
}

// Lists the full paths of all files below `dir`, recursing into folders and leaving folders
// themselves out. A missing folder gives an empty list.
std::vector<std::wstring> FilesBelow(const std::wstring& dir) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (auto& f : FilesBelow(dir + L"\\" + name)) out.push_back(f);
    } else {
      out.push_back(dir + L"\\" + name);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// Resets the shared stop flag before and after each test, so a stop one test requested cannot cut
// the next test's scan or restore short.
class UndeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ImagesDir().empty()) << "LUMENTRA_UNDELETE_IMAGES is not set";
    AppContext().StopRequested = 0;
  }
  void TearDown() override { AppContext().StopRequested = 0; }
};

// Progress callback for the engine. Command 2 appends the position to the vector whose address
// travels through the 32-bit `userdata`. Command 0 is answered FALSE, the same answer `StopAt`
// gives when it does not want to stop, so this scan is never stopped.
BOOL WINAPI RecordProgress(int32_t cmd, const wchar_t*, int32_t p, uint32_t userdata) {
  if (cmd == 2) reinterpret_cast<std::vector<int>*>((uintptr_t)userdata)->push_back(p);
  return cmd == 0 ? FALSE : TRUE;
}

// Asks to stop once the progress reaches the permille `userdata` points at.
BOOL WINAPI StopAt(int32_t cmd, const wchar_t*, int32_t p, uint32_t userdata) {
  // For example, with a target of 450 the engine's stop query (command 0) is answered TRUE from
  // 450 permille on. A target of 2000 is never reached on a 0 to 1000 scale, so the scan runs to
  // its end.
  return cmd == 0 ? p >= *reinterpret_cast<int*>((uintptr_t)userdata) : TRUE;
}

}  // namespace

// Drives the engine DLL directly through the table its entry point returns, without the wrapper.
// The table is opened, each step is taken in the order the engine needs (volume, snapshot, stream
// reader), and each is freed in reverse.
TEST_F(UndeleteTest, EngineExportsTheTableAndItsEntriesWork) {
  HMODULE dll = LoadLibraryW(EngineDll().c_str());
  ASSERT_NE(dll, nullptr);
  auto entry = reinterpret_cast<TUndeleteDLLEntryW>(reinterpret_cast<void*>(GetProcAddress(dll, "UndeleteDLLEntryW")));
  ASSERT_NE(entry, nullptr);
  TUNDELETE_EXPORT_TABLE* t = entry();
  ASSERT_NE(t, nullptr);
  // The table is read as an array of pointers, and its first 23 slots must all be filled.
  void* const* slots = reinterpret_cast<void* const*>(t);
  for (int i = 0; i < 23; ++i) EXPECT_NE(slots[i], nullptr) << "entry " << i;

  uint16_t count = 0;
  uint32_t err = 1;
  TVOLUME_DETAILS* list = t->ListVolumes(&count, &err);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_GT(count, 0);
  bool haveC = false;
  // The host's system drive must appear among the listed volumes.
  for (int i = 0; i < count; ++i) haveC = haveC || std::wstring(list[i].PathName) == L"C:\\";
  EXPECT_TRUE(haveC);
  t->FreeVolumeList(list);
  wchar_t name[MAX_PATH + 1] = L"x";
  t->GetVolumeName(L"C:\\", name);  // the label may be empty; it must be a terminated text
  EXPECT_LT(wcslen(name), (size_t)MAX_PATH + 1);

  // A path that is no volume: failure with both error codes set.
  UNDEL_HANDLE vol = t->NewVolume();
  ASSERT_NE(vol, nullptr);
  // Opening a nonexistent image must fail and leave both the engine's error code and text and the
  // system error code set.
  EXPECT_FALSE(t->OpenVolume(vol, L"C:\\no\\such\\image.img"));
  uint32_t code = 0, sys = 0;
  const wchar_t *text = nullptr, *sysText = nullptr;
  t->GetError(&code, &text);
  t->GetSysError(&sys, &sysText);
  EXPECT_NE(code, 0u);
  EXPECT_TRUE(text && *text);
  EXPECT_NE(sys, 0u);

  // An image: cluster size, a scan with progress to 1000, the records' layout, raw clusters.
  ASSERT_TRUE(t->OpenVolume(vol, Image(L"fat16.img").c_str()));
  // `fat16.img` has 1024-byte clusters, and the later reads size their buffers from that.
  EXPECT_EQ(t->GetVolumeClusterSize(vol), 1024);
  UNDEL_HANDLE snap = t->NewSnapshot(vol);
  ASSERT_NE(snap, nullptr);
  std::vector<int> progress;
  TFILE_RECORD* root = nullptr;
  // The address of `progress` is handed through the 32-bit userdata. The positions must rise
  // steadily and end at 1000, the engine's full scale.
  t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &root, &RecordProgress, (uint32_t)(uintptr_t)&progress, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->IsDir);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1000);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  TFILE_RECORD* intact = nullptr;
  // Only the root's direct entries are searched, since `_ntact.txt` lies at the root of the image.
  for (int i = 0; i < root->NumDirItems; ++i)
    if (std::wstring(root->DirItems[i].FileName->Name) == L"_ntact.txt") intact = root->DirItems[i].aRecord;
  ASSERT_NE(intact, nullptr);
  // The flags must be exactly these two bits, with nothing else set.
  EXPECT_EQ(intact->Flags, UNDEL_FLAG_LISTABLE | 1u);
  ASSERT_NE(intact->Streams, nullptr);
  EXPECT_EQ(intact->Streams->ValidSize, 3000u);
  // FAT data clusters are numbered from 2, so a smaller value would mean no cluster was found.
  uint64_t first = t->GetFirstCluster(intact->Streams);
  EXPECT_GE(first, 2u);
  // One cluster read straight from the volume is compared with the first of three read through the
  // stream. Three clusters of 1024 hold the whole 3000-byte file, and the extra buffer room leaves
  // space for that.
  std::vector<char> viaVolume(1024), viaStream(4096);
  ASSERT_TRUE(t->ReadVolumeClusters(vol, viaVolume.data(), first, 1));
  UNDEL_HANDLE reader = t->NewStreamReader(vol, intact->Streams);
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(t->ReadStreamClusters(reader, viaStream.data(), 3));
  EXPECT_TRUE(std::equal(viaVolume.begin(), viaVolume.end(), viaStream.begin()));
  // The first 3000 bytes of the stream are the file itself, and their hash must match the table
  // row.
  std::string original(viaStream.data(), 3000);
  auto rows = Expected(L"fat16.img");
  auto row = std::find_if(rows.begin(), rows.end(), [](const ExpectedFile& r) { return r.path == L"_ntact.txt"; });
  ASSERT_NE(row, rows.end());
  EXPECT_EQ(Sha256(original), row->sha);
  t->FreeStreamReader(reader);
  // A pointer into the middle of a handed-out stream is no stream.
  auto* inside = reinterpret_cast<TDATA_STREAM*>(reinterpret_cast<char*>(intact->Streams) + 4);
  EXPECT_EQ(t->NewStreamReader(vol, inside), nullptr);
  EXPECT_EQ(t->GetFirstCluster(inside), 0u);
  t->FreeSnapshot(snap);
  // A freed snapshot's streams are refused, not followed.
  EXPECT_EQ(t->NewStreamReader(vol, intact->Streams), nullptr);
  EXPECT_EQ(t->GetFirstCluster(intact->Streams), 0u);
  t->CloseVolume(vol);
  t->FreeVolume(vol);
  FreeLibrary(dll);
}

// The wrapper is pointed at a DLL path inside an empty scratch folder, so loading fails. Searches
// and restores must then do nothing and report exactly one message.
TEST_F(UndeleteTest, WithoutTheEngineTheWrapperStaysInert) {
  ScratchDir dir;
  FakeUi ui;
  TVirtualDrawTree tree;
  {
    TUndeleter u(&tree, &ui, dir / L"undelete.dll");
    EXPECT_FALSE(u.EngineLoaded());
    EXPECT_FALSE(u.SearchDriveLetters(L"C"));
    u.UndeleteFiles(dir.path(), false);
    // Both counters stay at 0 because nothing was checked or restored.
    EXPECT_EQ(u.Result_Files_Restored + u.Result_Files_Failed, 0);
  }
  // Checked after the wrapper is destroyed, so a message shown while it is torn down would also be
  // counted.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], L"Error loading Undelete-DLL! Handle=0 ?");
  // A library without the entry.
  FakeUi ui2;
  // `version.dll` loads but has no `UndeleteDLLEntryW` export, which gives the second, different
  // error message. When no system folder is known, the usual Windows path is used instead.
  TUndeleter u2(&tree, &ui2, AppContext().SystemFolder.empty() ? L"C:\\windows\\system32\\version.dll"
                                                                : AppContext().SystemFolder + L"\\version.dll");
  EXPECT_FALSE(u2.EngineLoaded());
  ASSERT_EQ(ui2.messages.size(), 1u);
  EXPECT_EQ(ui2.messages[0], L"Error in accessing Undelete.dll!");
}

// Scans `fat16.img` as drive F through the wrapper and checks the default filters, the path sort
// and the checked-value totals.
TEST_F(UndeleteTest, ListsAnImageWithTheViewsFilters) {
  FakeUi ui;
  FakeProgress bar;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  u.ProgressBar = &bar;
  // Column 0 is the path column; the order check below relies on this sort.
  tree.Header.SortColumn = 0;
  ASSERT_TRUE(u.SearchImage(Image(L"fat16.img"), L'F'));
  // One drive is scanned, so the bar runs from 0 to 1000 and is hidden again at the end.
  EXPECT_EQ(bar.max, 1000);
  ASSERT_FALSE(bar.positions.empty());
  EXPECT_EQ(bar.positions.back(), 1000);
  EXPECT_FALSE(bar.visible);
  auto m = Listed(tree);
  EXPECT_TRUE(m.count(L"F:\\_ntact.txt"));
  EXPECT_TRUE(m.count(L"F:\\_roj\\_ub1\\_ub2\\deep data.bin"));
  EXPECT_TRUE(m.count(L"F:\\RECYCLED\\_C1.TXT"));
  EXPECT_FALSE(m.count(L"F:\\_ero.txt"));                            // zero bytes hidden by default
  EXPECT_FALSE(m.count(L"F:\\Thumbs.db"));                           // never listed
  EXPECT_FALSE(m.count(L"F:\\System Volume Information\\_ld.dat"));  // never listed
  EXPECT_EQ(m[L"F:\\_ntact.txt"]->Condition, 1);
  EXPECT_EQ(m[L"F:\\_ntact.txt"]->Extension, L"txt");
  EXPECT_EQ(m[L"F:\\_ntact.txt"]->FileSize, 3000);
  int over = m[L"F:\\work\\overwritten.bin"]->Condition;
  // The overwritten file's condition must be one of the worse states, 2 to 4, but which one is
  // left open.
  EXPECT_TRUE(over >= 2 && over <= 4) << over;
  // Sorted by path, upper-cased.
  std::vector<std::wstring> order;
  tree.ForEach([&](TVirtualNode* n) { order.push_back(str::Upper(tree.GetNodeData<TUndeleteNodeData>(n)->FullPath)); });
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

  // Showing zero-byte files while allowing only recycle-bin files must leave exactly the one file
  // in the RECYCLED folder.
  u.FLAG_DontShowZeroBytes = false;
  u.FLAG_RECYCLERFILES_ONLY = true;
  ASSERT_TRUE(u.SearchImage(Image(L"fat16.img"), L'F'));
  m = Listed(tree);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m.count(L"F:\\RECYCLED\\_C1.TXT"));
  u.FLAG_RECYCLERFILES_ONLY = false;
  // With the recycle-bin filter off again, the zero-byte file must now be listed.
  ASSERT_TRUE(u.SearchImage(Image(L"fat16.img"), L'F'));
  EXPECT_TRUE(Listed(tree).count(L"F:\\_ero.txt"));

  // Checked values and the drives they come from.
  int64_t items = 0, bytes = 0;
  // The two checked files hold 3000 + 1500 = 4500 bytes, and both come from drive F.
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FileSize == 3000 || d.FileSize == 1500; });
  u.GetCurrent_Checked_Values(items, bytes);
  EXPECT_EQ(items, 2);
  EXPECT_EQ(bytes, 4500);
  EXPECT_EQ(u.GetDrivesUndeleterWillUndeleteFrom(), L"F");
}

// Scans two raw drives in one call: U, a drive linked to the FAT16 image, and V. It then checks
// that a stop requested during one drive ends only that drive's scan.
TEST_F(UndeleteTest, ScansRawDrivesAndStopEndsOnlyTheCurrentDrive) {
  HANDLE h = CreateFileW(L"\\\\.\\U:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "drive U: of the test prefix is not linked to the FAT16 image (run through test.sh)";
  CloseHandle(h);
  NEEDS_NTFS_IMAGE();
  FakeUi ui;
  FakeProgress bar;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  u.ProgressBar = &bar;
  // Lowercase letters are accepted. The bar's maximum is 1000 per drive, so 2000 for two.
  ASSERT_TRUE(u.SearchDriveLetters(L"uv"));
  EXPECT_EQ(bar.max, 2000);
  auto m = Listed(tree);
  EXPECT_TRUE(m.count(L"U:\\_ntact.txt"));
  EXPECT_TRUE(m.count(L"V:\\intact.txt"));
  EXPECT_TRUE(m.count(L"V:\\with stream.txt"));
  // The bar passes 1000 as U finishes and ends at 2000 after V.
  EXPECT_TRUE(std::find(bar.positions.begin(), bar.positions.end(), 1000) != bar.positions.end());
  EXPECT_EQ(bar.positions.back(), 2000);
  size_t full = m.size();
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath[0] == L'V'; });
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"U:\\_ntact.txt"; });
  // V's files are checked before U's, yet the answer is "UV": the drives follow the order of the
  // list, not the order they were checked in.
  EXPECT_EQ(u.GetDrivesUndeleterWillUndeleteFrom(), L"UV");  // order of the list: U first

  // Stop during U: U's scan ends early, V is still scanned.
  bar.onPosition = [](int p) {
    if (p < 1000) AppContext().StopRequested = 1;
  };
  ASSERT_TRUE(u.SearchDriveLetters(L"U:\\V"));  // a root path means its drive only
  m = Listed(tree);
  // Every listed path must be on U, so V was not scanned at all.
  EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](auto& kv) { return kv.first[0] == L'U'; }));
  bar.onPosition = nullptr;
  AppContext().StopRequested = 0;
  // The flag is cleared first, so that no stop is pending when the next search starts.
  bar.onPosition = [](int p) {
    if (p < 1000) AppContext().StopRequested = 1;
  };
  // The stop again hits during U, yet V must still contribute files. The total must stay below the
  // unstopped count taken as `full` earlier.
  ASSERT_TRUE(u.SearchDriveLetters(L"UV"));
  m = Listed(tree);
  size_t fromU = std::count_if(m.begin(), m.end(), [](auto& kv) { return kv.first[0] == L'U'; });
  size_t fromV = m.size() - fromU;
  EXPECT_GT(fromV, 0u);
  EXPECT_LT(m.size(), full);
}

// Restores every good, non-empty file of the NTFS image and compares each restored file, its named
// streams included, with the table's hashes.
TEST_F(UndeleteTest, GoodFilesRestoreByteIdenticalWithTheirStreams) {
  NEEDS_NTFS_IMAGE();
  ScratchDir dir;
  FakeUi ui;
  FakeProgress bar;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  u.ProgressBar = &bar;
  ASSERT_TRUE(u.SearchImage(Image(L"ntfs.img"), L'N'));
  auto rows = Expected(L"ntfs.img");
  std::set<std::wstring> wanted;
  for (auto& r : rows)
    if (r.condition == "good" && r.size > 0 && r.path.find(L':') == std::wstring::npos) wanted.insert(L"N:\\" + r.path);
  CheckAll(tree, [&](const TUndeleteNodeData& d) { return wanted.count(d.FullPath) != 0; });
  u.UndeleteFiles(dir / L"out", false);
  EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : str::WideToUtf8(ui.messages[0]));
  EXPECT_EQ(u.Result_Files_Restored, (int)wanted.size());
  EXPECT_EQ(u.Result_Files_Failed, 0);
  // The restore advances the bar by 100 per file, so 5 files end at 500.
  EXPECT_EQ(bar.positions.back(), (int)wanted.size() * 100);
  for (auto& r : rows) {
    if (r.condition != "good" || r.size == 0) continue;
    // Stream rows are read back through their "file:stream" path, which checks that each stream
    // was written beside its file's main data.
    std::string data = ReadFileBytes(dir / (L"out\\" + r.path));
    EXPECT_EQ(Sha256(data), r.sha) << str::WideToUtf8(r.path);
  }
  // Restored files leave the list; nothing temporary is left.
  for (auto& p : wanted) EXPECT_FALSE(Listed(tree).count(p));
  // No file with the restore's temporary name part may remain anywhere below the scratch folder.
  for (auto& f : FilesBelow(dir.path())) EXPECT_EQ(f.find(L"~lmrestore"), std::wstring::npos) << str::WideToUtf8(f);

  // Without the folder structure, every file lands directly in the target.
  ASSERT_TRUE(u.SearchImage(Image(L"ntfs.img"), L'N'));
  // The flag is set after the search and before the restore, which is where it takes effect.
  u.FLAG_IgnoreFolderStructures = true;
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"N:\\proj\\sub1\\sub2\\deep data.bin"; });
  u.UndeleteFiles(dir / L"flat", false);
  EXPECT_EQ(u.Result_Files_Restored, 1);
  EXPECT_TRUE(FileExists(dir / L"flat\\deep data.bin"));
}

// Names read from a disk are made safe to use as one Windows path component. Reserved device names
// get a leading '_', so "CON" becomes "_CON". Separators, ':', control characters and trailing
// dots or blanks become '_'. "COM10" is left alone because only COM1 to COM9 are device names.
TEST(UndeleteNames, DiskNamesAreNeutralised) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"..", L"__"},
      {L".", L"_"},
      {L"", L"_"},
      {L"CON", L"_CON"},
      {L"con.txt", L"_con.txt"},
      {L"LPT9.log", L"_LPT9.log"},
      {L"COM10.txt", L"COM10.txt"},
      {L"name:stream.txt", L"name_stream.txt"},
      {L"C:\\Windows\\x.txt", L"C__Windows_x.txt"},
      {L"/etc/passwd", L"_etc_passwd"},
      {L"trailing dots...", L"trailing dots___"},
      {L"blanks  ", L"blanks__"},
      {L"bell\x07.txt", L"bell_.txt"},
      {L"ordinary name.txt", L"ordinary name.txt"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(SafePathComponent(in), out) << str::WideToUtf8(in);
  EXPECT_EQ(SafeStreamName(L"a:b\\c"), L"a_b_c");
  // Sizes below 10240 bytes are shown as a plain number. From 10240 on they are shown in KB, and
  // 10485760 (10 × 1024 × 1024) is shown as "10 MB".
  EXPECT_EQ(UndeleteSizeText(10239), L"10239");
  EXPECT_EQ(UndeleteSizeText(10240), L"10 KB");
  EXPECT_EQ(UndeleteSizeText(10485760), L"10 MB");
}

// Restores every file of an image whose names try to leave the target, then checks that each
// written file lies below the target and that no file appeared at the paths they aimed at.
TEST_F(UndeleteTest, HostileNamesFromTheDiskStayInsideTheTarget) {
  ScratchDir dir;
  FakeUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  ASSERT_TRUE(u.SearchImage(Image(L"escape.img"), L'E'));
  auto rows = Expected(L"escape.img");
  EXPECT_EQ(tree.RootNodeCount(), rows.size());
  CheckAll(tree, [](const TUndeleteNodeData&) { return true; });
  std::wstring target = dir / L"target";
  u.UndeleteFiles(target, false);
  EXPECT_EQ(u.Result_Files_Failed, 0);
  // ".." becomes "__", which the folders of "..\..\..\escaped1.txt" take first: that file is
  // not written over the folder, the question comes instead.
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(u.Result_Files_Restored, (int)rows.size() - 1);
  auto files = FilesBelow(dir.path());
  EXPECT_EQ(files.size(), rows.size() - 1);
  for (auto& f : files) EXPECT_TRUE(str::IsPathBelow(f, target)) << str::WideToUtf8(f);
  EXPECT_FALSE(FileExists(L"C:\\Windows\\escaped2.txt"));
  EXPECT_FALSE(FileExists(L"Z:\\tmp\\escaped3.txt"));
  EXPECT_TRUE(FileExists(target + L"\\_CON"));
  EXPECT_TRUE(FileExists(target + L"\\name_stream.txt"));
}

// An existing target file is kept when the user declines the overwrite, and replaced when the user
// accepts.
TEST_F(UndeleteTest, NeverOverwritesWithoutAskingAndKeepsDeclinedFiles) {
  ScratchDir dir;
  FakeUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  ASSERT_TRUE(u.SearchImage(Image(L"fat16.img"), L'F'));
  const std::wstring existing = dir / L"_ntact.txt";
  ASSERT_TRUE(WriteFileBytes(existing, "mine"));
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"F:\\_ntact.txt"; });
  // The catalogue gives the overwrite question a text with the path in it, so the question can be
  // checked for the path of the existing file.
  FillMessageCatalogue([](const std::wstring& id) { return id == L"MESSAGE_UNDELETER_ASK_OVERWRITEFILE" ? L"Overwrite %1?" : L""; });
  ui.answer = false;
  u.UndeleteFiles(dir.path(), false);
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_NE(ui.questions[0].find(existing), std::wstring::npos);
  EXPECT_EQ(ReadFileBytes(existing), "mine");
  EXPECT_EQ(u.Result_Files_Restored, 0);
  EXPECT_EQ(u.Result_Files_Failed, 0);
  // A declined file stays in the list so it can be restored later.
  ASSERT_TRUE(Listed(tree).count(L"F:\\_ntact.txt"));
  ui.answer = true;
  u.UndeleteFiles(dir.path(), false);
  EXPECT_EQ(u.Result_Files_Restored, 1);
  // After "yes" the 4-byte file is replaced by the 3000-byte original and leaves the list.
  EXPECT_EQ(ReadFileBytes(existing).size(), 3000u);
  EXPECT_FALSE(Listed(tree).count(L"F:\\_ntact.txt"));
}

// A restore cut short keeps what was written under the file's name, counts the file as failed
// and incomplete (never as restored), logs it, and leaves it in the list: the part that could be
// read is often all the user can get.
TEST_F(UndeleteTest, ARestoreCutShortKeepsThePartWrittenAsIncomplete) {
  // The file spans 256 clusters of 4096 bytes, read in blocks of 262144 bytes (64 clusters each),
  // so 4 blocks in all. The image is cut 128 clusters after the file's start, so exactly 2 blocks
  // can be read and 2 × 262144 bytes are kept.
  ScratchDir dir;
  const std::string image = BigFileImage();
  const std::string bytes = BigFileBytes();
  ASSERT_TRUE(WriteFileBytes(dir / L"big.img", image));
  // The same volume cut after two of the file's four blocks: the third read fails.
  ASSERT_TRUE(WriteFileBytes(dir / L"cut.img", image.substr(0, (kBigLcn + 128) * 4096)));
  struct Case {
    const wchar_t* image;
    bool stop;  // Stop pressed once the first block is written
    size_t kept;
  } cases[] = {{L"cut.img", false, 2 * 262144}, {L"big.img", true, 262144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.image));
    AppContext().StopRequested = 0;
    FakeUi ui;
    FakeProgress bar;
    LogCapture log;
    TVirtualDrawTree tree;
    TUndeleter u(&tree, &ui, EngineDll());
    // Lets the file be listed whatever condition the cut image gives it.
    u.FLAG_DontShowLost = false;
    ASSERT_TRUE(u.SearchImage(dir / c.image, L'B'));
    ASSERT_TRUE(Listed(tree).count(L"B:\\big.bin"));
    ASSERT_EQ(Listed(tree)[L"B:\\big.bin"]->FileSize, (int64_t)bytes.size());
    CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"B:\\big.bin"; });
    u.ProgressBar = &bar;
    if (c.stop)
      bar.onPosition = [](int p) {
        // With 100 progress steps per file, a position between 0 and 100 falls inside the only
        // file, after its first block.
        if (p > 0 && p < 100) AppContext().StopRequested = 1;
      };
    const std::wstring out = dir / (std::wstring(L"out-") + c.image);
    u.UndeleteFiles(out, false);
    EXPECT_EQ(u.Result_Files_Restored, 0);
    EXPECT_EQ(u.Result_Files_Failed, 1);
    EXPECT_EQ(u.Result_Files_Partial, 1);
    // A stop shows no message, while a read failure shows exactly one.
    EXPECT_EQ(ui.messages.size(), c.stop ? 0u : 1u);
    if (!c.stop && !ui.messages.empty()) {
      EXPECT_EQ(ui.messages[0].rfind(L"Error while restoring file:", 0), 0u);
    }
    EXPECT_EQ(ReadFileBytes(out + L"\\big.bin"), bytes.substr(0, c.kept));
    ASSERT_EQ(FilesBelow(out).size(), 1u);  // no temporary file beside it
    auto listed = Listed(tree);
    ASSERT_TRUE(listed.count(L"B:\\big.bin"));
    EXPECT_TRUE(listed[L"B:\\big.bin"]->Partial);
    EXPECT_TRUE(log.ContainsPart(L"incomplete file kept")) << "no log line";
    // The log line must give both numbers, for example "524288 of 1048576 bytes" for the cut
    // image.
    EXPECT_TRUE(log.ContainsPart(str::IntToStr((int64_t)c.kept) + L" of " + str::IntToStr((int64_t)bytes.size()) + L" bytes"));
  }
  // Cleared so that the whole-image restore below is not stopped by the flag the stop case set.
  AppContext().StopRequested = 0;
  // The whole volume restores the file whole, as restored.
  FakeUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  ASSERT_TRUE(u.SearchImage(dir / L"big.img", L'B'));
  CheckAll(tree, [](const TUndeleteNodeData&) { return true; });
  u.UndeleteFiles(dir / L"whole", false);
  EXPECT_EQ(u.Result_Files_Restored, 1);
  EXPECT_EQ(u.Result_Files_Partial, 0);
  EXPECT_EQ(ReadFileBytes(dir / L"whole\\big.bin"), bytes);
}

// The target path is built from the path's components: one separator between each, a
// recycle-bin folder at the root of the drive dropped when the target is a drive root.
TEST(UndeleteNames, RestoreTargetPathsAreBuiltFromComponents) {
  // Each case gives a target, a source path, the flat flag and the expected result. The
  // recycle-bin folder is dropped only when the target is a drive root and the folder sits at the
  // root of the source drive. Blanks and a trailing '\' around the target are removed, and flat
  // mode keeps only the file name. For example, ".." becomes "__" and "con" becomes "_con".
  struct Case {
    const wchar_t *target, *full;
    bool flat;
    const wchar_t* expected;
  } cases[] = {
      {L"E:\\", L"C:\\$Recycle.Bin\\S-1-5-21-1\\$RAB12.txt", false, L"E:\\S-1-5-21-1\\$RAB12.txt"},
      {L"E:\\Rescue", L"C:\\$Recycle.Bin\\S-1-5-21-1\\$RAB12.txt", false, L"E:\\Rescue\\$Recycle.Bin\\S-1-5-21-1\\$RAB12.txt"},
      {L"E:\\", L"C:\\RECYCLER\\S-1-5-21-7\\Dc3.doc", false, L"E:\\S-1-5-21-7\\Dc3.doc"},
      {L"e:\\", L"D:\\recycled\\DC1.TXT", false, L"e:\\DC1.TXT"},
      {L"E:\\", L"C:\\data\\RECYCLER\\x.txt", false, L"E:\\data\\RECYCLER\\x.txt"},
      {L"E:\\", L"C:\\RECYCLER", false, L"E:\\RECYCLER"},
      {L" E:\\out\\ ", L"C:\\a\\b\\c.txt", false, L"E:\\out\\a\\b\\c.txt"},
      {L"E:\\out", L"C:\\a\\b\\c.txt", true, L"E:\\out\\c.txt"},
      {L"E:\\", L"C:\\$Recycle.Bin\\S-1\\x.txt", true, L"E:\\x.txt"},
      {L"E:\\out", L"C:\\a\\..\\con", false, L"E:\\out\\a\\__\\_con"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoreTargetPath(c.target, c.full, c.flat), c.expected) << str::WideToUtf8(c.target) << " " << str::WideToUtf8(c.full);
}

// Into the root of a real drive (U: of the test prefix is a folder drive): the recycle-bin file
// lands one separator below the root.
TEST_F(UndeleteTest, ARecycleBinFileRestoredIntoADriveRootLeavesTheBinFolderOut) {
  // Restores a recycle-bin file of the NTFS image into the root of U:. The file must land at
  // "U:\S-1-5-21-1\$RAB12.txt", with the bin folder left out. Any copy left from an earlier run is
  // deleted first, and everything is removed afterwards.
  NEEDS_NTFS_IMAGE();
  if (GetFileAttributesW(L"U:\\") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "drive U: is not linked (run through test.sh)";
  FakeUi ui;
  LogCapture log;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  ASSERT_TRUE(u.SearchImage(Image(L"ntfs.img"), L'N'));
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"N:\\$RECYCLE.BIN\\S-1-5-21-1\\$RAB12.txt"; });
  const std::wstring restored = L"U:\\S-1-5-21-1\\$RAB12.txt";
  DeleteFileW(restored.c_str());
  u.UndeleteFiles(L"U:\\", false);
  EXPECT_EQ(u.Result_Files_Restored, 1);
  EXPECT_TRUE(log.Contains(L"Undeleting=N:\\$RECYCLE.BIN\\S-1-5-21-1\\$RAB12.txt"));
  std::string expectedSha;
  for (auto& r : Expected(L"ntfs.img"))
    if (r.path == L"$RECYCLE.BIN\\S-1-5-21-1\\$RAB12.txt") expectedSha = r.sha;
  EXPECT_EQ(Sha256(ReadFileBytes(restored)), expectedSha);
  DeleteFileW(restored.c_str());
  RemoveDirectoryW(L"U:\\S-1-5-21-1");
}

namespace {
// Stands in for the raw encrypted-file import. It records the path and flags it was opened with
// and collects every byte pulled through the callback, in chunks of up to 5000 bytes. It stops
// when the callback fails or returns a length of 0.
class FakeEncryptedApi : public TEncryptedFileApi {
 public:
  int Load() override { return 0; }
  DWORD OpenRaw(const std::string& path, ULONG flags, void** context) override {
    opened = path;
    openFlags = flags;
    *context = this;
    return 0;
  }
  DWORD WriteRaw(DWORD(WINAPI* cb)(uint8_t*, void*, ULONG*), void* cbContext, void* context) override {
    EXPECT_EQ(context, this);
    for (;;) {
      uint8_t chunk[5000];
      ULONG len = sizeof chunk;
      DWORD r = cb(chunk, cbContext, &len);
      if (r) return r;
      if (!len) return 0;
      bytes.append((char*)chunk, len);
    }
  }
  void CloseRaw(void* context) override { closed = context == this; }
  void Unload() override {}
  std::string opened, bytes;
  ULONG openFlags = 0;
  bool closed = false;
};
}  // namespace

// Builds an NTFS volume with two deleted encrypted files that share one content. Only one of the
// two has its `$EFS` metadata stream. The test checks that a plain target refuses them, that an
// encrypted target gets the raw backup form, and that the file without metadata is reported.
TEST_F(UndeleteTest, EncryptedFilesFlowThroughTheRawImport) {
  ScratchDir dir;
  // A crafted volume with one deleted encrypted file of 10000 bytes in three clusters.
  namespace nw = ntfswriter;
  nw::VolumeSpec desc;
  desc.clusterSize = 4096;
  desc.recordCount = 32;
  desc.clusterCount = 1024;
  std::string image(desc.clusterCount * desc.clusterSize, '\0');
  // A writer with no output is used only to ask where data clusters begin. The content is placed 4
  // clusters further on, before the real writer lays out the metadata.
  nw::VolumeWriter probe(desc, nullptr);
  const uint64_t lcn = probe.FirstDataLcn() + 4;
  std::string content(10000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = (char)(i * 13 + 5);
  std::copy(content.begin(), content.end(), image.begin() + lcn * 4096);
  nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::copy(p, p + n, image.begin() + off); });
  std::vector<uint8_t> metadata(300);
  for (size_t i = 0; i < metadata.size(); ++i) metadata[i] = (uint8_t)(i * 7 + 1);
  w.Write([&](uint64_t no, nw::RecordSpec& r) {
    if (no != 20 && no != 21) return false;
    r.inUse = false;
    r.name = no == 20 ? u"secret.doc" : u"keyless.doc";
    r.attributes = 0x4020;
    // Three 4096-byte clusters (12288 bytes) hold the 10000 bytes of content.
    r.data.push_back({u"", false, {}, 10000, {{lcn, 3}}, 0x4000});
    if (no == 20) r.data.push_back({u"$EFS", true, metadata, 0, {}, 0, 0, 0x100});
    return true;
  });
  ASSERT_TRUE(WriteFileBytes(dir / L"enc.img", image));
  FakeUi ui;
  FakeEncryptedApi api;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  u.SetEncryptedFileApi(&api);
  ASSERT_TRUE(u.SearchImage(dir / L"enc.img", L'K'));
  auto m = Listed(tree);
  ASSERT_TRUE(m.count(L"K:\\secret.doc"));
  EXPECT_TRUE(m[L"K:\\secret.doc"]->Record->Attr & UNDEL_ATTR_ENCRYPTED);

  // A target without encryption support: fails without a message.
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"K:\\secret.doc"; });
  // With `false` the target is treated as having no encryption support. The file fails silently
  // and the import is never opened.
  u.UndeleteFiles(dir / L"plain", false);
  EXPECT_EQ(u.Result_Files_Failed, 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(api.opened.empty());

  u.UndeleteFiles(dir / L"out", true);
  EXPECT_EQ(u.Result_Files_Restored, 1);
  // The import receives the target path converted to the ANSI code page.
  EXPECT_EQ(api.opened, str::WideToAnsi(dir / L"out\\secret.doc"));
  EXPECT_EQ(api.openFlags, 1u);
  EXPECT_TRUE(api.closed);
  // The import gets the raw backup form: the metadata, then the stored bytes of the stream.
  efsraw::Parsed raw = efsraw::Read(std::vector<uint8_t>(api.bytes.begin(), api.bytes.end()));
  ASSERT_EQ(raw.error, "");
  EXPECT_TRUE(raw.metadata == metadata);
  ASSERT_EQ(raw.streams.size(), 1u);
  EXPECT_TRUE(raw.streams[u"::$DATA"] == std::vector<uint8_t>(content.begin(), content.end()));
  // Only the 10000 valid bytes are written, not the 12288 bytes of the three clusters.
  EXPECT_EQ(u.EncryptedFile_Written, 10000);

  // Without its metadata an encrypted file cannot be imported: reported, nothing left behind.
  api.opened.clear();
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"K:\\keyless.doc"; });
  u.UndeleteFiles(dir / L"out", true);
  // The count is 1 again, not 2, so the counters start afresh with each `UndeleteFiles` call.
  EXPECT_EQ(u.Result_Files_Failed, 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], L"NewImportContext for encrypted NTFS-File failed! File will be skipped...");
  EXPECT_FALSE(FileExists(dir / L"out\\keyless.doc"));
}

// Runs the console program on the FAT16 image. By default zero-byte files are hidden, and
// `--show-zero --recycle-only` lists just the recycle-bin file. A restore without `--yes` exits
// with 2 and writes nothing, while with `--yes` it restores the one `*.md` file of 1200 bytes.
// `--scan` without an image also exits with 2.
TEST_F(UndeleteTest, ConsoleCommandScansAndRestores) {
  ScratchDir dir;
  std::wstring cli = Quote(DistDir() + L"\\lumentra-cli.exe");
  ProcessResult scan = RunProcess(cli + L" undelete --scan " + Quote(Image(L"fat16.img")), 60000);
  ASSERT_TRUE(scan.started);
  EXPECT_EQ(scan.exitCode, 0u) << scan.err;
  EXPECT_NE(scan.out.find("\"path\":\"_ntact.txt\",\"name\":\"_ntact.txt\",\"size\":3000,\"condition\":\"good\",\"lost\":false"),
            std::string::npos)
      << scan.out;
  EXPECT_EQ(scan.out.find("_ero.txt"), std::string::npos);
  ProcessResult zero = RunProcess(cli + L" undelete --scan " + Quote(Image(L"fat16.img")) + L" --show-zero --recycle-only", 60000);
  EXPECT_NE(zero.out.find("RECYCLED\\\\_C1.TXT"), std::string::npos) << zero.out;
  EXPECT_EQ(zero.out.find("_ntact.txt"), std::string::npos);

  std::wstring restore = cli + L" undelete --restore " + Quote(Image(L"fat16.img")) + L" --to " + Quote(dir / L"out") + L" --match *.md";
  ProcessResult refused = RunProcess(restore, 60000);
  EXPECT_EQ(refused.exitCode, 2u);
  EXPECT_FALSE(FileExists(dir / L"out\\_roj\\_eadme.md"));
  ProcessResult done = RunProcess(restore + L" --yes", 60000);
  EXPECT_EQ(done.exitCode, 0u) << done.err;
  EXPECT_NE(done.out.find("{\"restored\":1,\"failed\":0"), std::string::npos) << done.out;
  EXPECT_EQ(ReadFileBytes(dir / L"out\\_roj\\_eadme.md").size(), 1200u);
  ProcessResult usage = RunProcess(cli + L" undelete --scan", 60000);
  EXPECT_EQ(usage.exitCode, 2u);
}

// Restoring a drive onto itself can overwrite the very clusters being restored: the console
// has no one to ask, so it refuses unless told; a restore cut short says "partial".
TEST_F(UndeleteTest, ConsoleRefusesTheDriveItRestoresFromAndSaysWhatIsPartial) {
  ScratchDir dir;
  std::wstring cli = Quote(DistDir() + L"\\lumentra-cli.exe");
  HANDLE h = CreateFileW(L"\\\\.\\U:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    const std::wstring here = L"U:\\restored-here";
    // The target is appended after "--to ", so each call below supplies its own target.
    const std::wstring restore = cli + L" undelete --restore U: --match *ntact.txt --yes --to ";
    ProcessResult refused = RunProcess(restore + here, 60000);
    // A target on the source drive is refused with exit code 1, and not even the target folder is
    // created.
    EXPECT_EQ(refused.exitCode, 1u) << refused.out;
    EXPECT_NE(refused.err.find("lies on the drive being restored from"), std::string::npos) << refused.err;
    EXPECT_EQ(GetFileAttributesW(here.c_str()), INVALID_FILE_ATTRIBUTES);
    ProcessResult told = RunProcess(restore + here + L" --same-volume", 60000);
    EXPECT_EQ(told.exitCode, 0u) << told.err;
    EXPECT_EQ(ReadFileBytes(here + L"\\_ntact.txt").size(), 3000u);
    DeleteFileW((here + L"\\_ntact.txt").c_str());
    RemoveDirectoryW(here.c_str());
    // A target on another drive needs no `--same-volume`.
    ProcessResult elsewhere = RunProcess(restore + Quote(dir / L"other"), 60000);
    EXPECT_EQ(elsewhere.exitCode, 0u) << elsewhere.err;
    EXPECT_EQ(ReadFileBytes(dir / L"other\\_ntact.txt").size(), 3000u);
  } else {
    ADD_FAILURE() << "drive U: of the test prefix is not linked to the FAT16 image (run through test.sh)";
  }
  const std::string image = BigFileImage();
  ASSERT_TRUE(WriteFileBytes(dir / L"cut.img", image.substr(0, (kBigLcn + 128) * 4096)));
  ProcessResult cut = RunProcess(cli + L" undelete --restore " + Quote(dir / L"cut.img") + L" --yes --to " +
                                     Quote(dir / L"cut-out"),
                                 60000);
  // The cut image keeps two of the file's four blocks. The console reports the file as partial,
  // counts it as failed, and exits with 1.
  EXPECT_EQ(cut.exitCode, 1u);
  EXPECT_NE(cut.out.find("{\"path\":\"big.bin\",\"restored\":\"partial\"}"), std::string::npos) << cut.out;
  EXPECT_NE(cut.out.find("{\"restored\":0,\"failed\":1,\"partial\":1,"), std::string::npos) << cut.out;
  EXPECT_EQ(ReadFileBytes(dir / L"cut-out\\big.bin"), BigFileBytes().substr(0, 2 * 262144));
}

// Builds a chain of deleted folders thousands deep. The scan must finish and list nothing, without
// running out of stack.
TEST_F(UndeleteTest, DeeplyNestedDeletedFoldersDoNotExhaustTheStack) {
  ScratchDir dir;
  namespace nw = ntfswriter;
  nw::VolumeSpec desc;
  desc.clusterSize = 4096;
  desc.recordCount = 5100;
  desc.clusterCount = 4096;
  std::string image(desc.clusterCount * desc.clusterSize, '\0');
  nw::VolumeWriter w(desc, [&](uint64_t off, const uint8_t* p, size_t n) { std::copy(p, p + n, image.begin() + off); });
  w.Write([&](uint64_t no, nw::RecordSpec& r) {
    r.inUse = false;
    r.name = no == 5099 ? u"bottom.txt" : u"d";
    r.isDir = no != 5099;
    // Record 16 hangs off record 5, the NTFS root directory, and each later record hangs off the
    // one before it. That makes records 16 to 5098 a chain of 5083 folders named "d", with the
    // file at record 5099 at the bottom.
    r.parent = no == 16 ? 5 : no - 1;
    r.parentSequence = no == 16 ? 5 : 0;
    // The file's content is one resident byte, so no clusters are needed.
    if (!r.isDir) r.data.push_back({u"", true, {'x'}, 0, {}, 0});
    return true;
  });
  ASSERT_TRUE(WriteFileBytes(dir / L"deep.img", image));
  FakeUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  EXPECT_TRUE(u.SearchImage(dir / L"deep.img", L'D'));
  EXPECT_EQ(tree.RootNodeCount(), 0u);  // the file lies below the depth any path can have
}

// An image file is shown to the scan through windows mapped one ahead of it. A table spanning
// several windows is listed whole, also when an earlier scan of the volume stopped half-way (its
// window prepared ahead is then of no use) and when the volume closes with a window under way.
TEST_F(UndeleteTest, ImagesLargerThanAWindowAreListedWholeAfterAStoppedScan) {
  ScratchDir dir;
  // The synthetic layout's record numbers decide which files are deleted and where, and the loop
  // below rebuilds the expected paths from those numbers.
  const synthetic::Layout layout = synthetic::MakeLayout(60000);  // a table of 59 MB
  const std::wstring image = dir / L"large.img";
  ASSERT_TRUE(synthetic::WriteImageFile(layout, image.c_str()));
  // Every deleted file lies in its folder of fifty records unless that folder is gone too.
  std::set<std::wstring> expected;
  for (uint64_t n = 16; n < layout.records; ++n) {
    const std::wstring number = std::to_wstring(n);
    // For example, record 1260 falls in folder 1250 and is expected as "dirfile1250\file1260.dat".
    // Record 1230 falls in folder 1200, a multiple of 200, so it is expected at the root as
    // "file1230.dat". Record 20 falls in folder 0, below 16, so it is also expected at the root.
    if (n % 200 == 0) {
      expected.insert(L"gonefile" + number);
    } else if (n % 10 == 0 && n % 50 != 0) {
      const uint64_t folder = n / 50 * 50;
      const bool inFolder = folder >= 16 && folder % 200 != 0;
      expected.insert((inFolder ? L"dirfile" + std::to_wstring(folder) + L"\\" : L"") + L"file" + number + L".dat");
    }
  }
  ASSERT_EQ(expected.size(), layout.deletedFiles + layout.deletedFolders);

  HMODULE dll = LoadLibraryW(EngineDll().c_str());
  ASSERT_NE(dll, nullptr);
  auto entry = reinterpret_cast<TUndeleteDLLEntryW>(reinterpret_cast<void*>(GetProcAddress(dll, "UndeleteDLLEntryW")));
  TUNDELETE_EXPORT_TABLE* t = entry();
  UNDEL_HANDLE vol = t->NewVolume();
  ASSERT_TRUE(t->OpenVolume(vol, image.c_str()));
  // Walks the record tree without recursion and collects the path of every listable record, going
  // into every folder.
  auto listed = [](TFILE_RECORD* root) {
    std::set<std::wstring> paths;
    std::vector<std::pair<TFILE_RECORD*, std::wstring>> work{{root, L""}};
    while (!work.empty()) {
      auto [r, path] = work.back();
      work.pop_back();
      for (int i = 0; r && i < r->NumDirItems; ++i) {
        TFILE_RECORD* c = r->DirItems[i].aRecord;
        const std::wstring p = path + r->DirItems[i].FileName->Name;
        if (c->Flags & UNDEL_FLAG_LISTABLE) paths.insert(p);
        if (c->IsDir) work.push_back({c, p + L"\\"});
      }
    }
    return paths;
  };
  int stopAt = 0;
  // The engine reads the stop target through this 32-bit reference on each query, so changing
  // `stopAt` changes the next scan.
  const uint32_t stopAtRef = (uint32_t)(uintptr_t)&stopAt;
  // Each of the two runs stops at 450 permille and then continues the same snapshot to its end.
  // The second run must list the whole set as well.
  for (int run = 0; run < 2; ++run) {
    UNDEL_HANDLE snap = t->NewSnapshot(vol);
    TFILE_RECORD* root = nullptr;
    stopAt = 450;
    t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &root, StopAt, stopAtRef, nullptr);
    const size_t partly = root ? listed(root).size() : 0;
    EXPECT_LT(partly, expected.size());
    // 2000 is never reached on the 0 to 1000 scale, so this update runs to its end.
    stopAt = 2000;
    ASSERT_TRUE(t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &root, StopAt, stopAtRef, nullptr));
    EXPECT_EQ(listed(root), expected) << "run " << run;
    t->FreeSnapshot(snap);
  }
  // Closed in the middle of a scan's windows.
  UNDEL_HANDLE snap = t->NewSnapshot(vol);
  TFILE_RECORD* root = nullptr;
  stopAt = 300;
  t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &root, StopAt, stopAtRef, nullptr);
  t->FreeSnapshot(snap);
  t->CloseVolume(vol);
  t->FreeVolume(vol);
  FreeLibrary(dll);
}

// ---- whole-disk images and large clusters ----

namespace {
// Looks up the partition table through the wrapper's loaded DLL. Returns null when the export is
// missing.
TUNDELETE_PARTITION_TABLE* PartitionTable(TUndeleter& u) {
  auto entry = reinterpret_cast<TUndeleteDLLPartitionsW>(reinterpret_cast<void*>(GetProcAddress(u.DLLHandle, "UndeleteDLLPartitionsW")));
  return entry ? entry() : nullptr;
}
}  // namespace

// Each partition the scanner reads is listed below a folder of its own, so the partition is
// named in every path and a restore keeps the partitions apart; the files restore exactly.
TEST_F(UndeleteTest, DiskImagesListEveryPartitionAndRestoreFromIt) {
  // `mbr.img` expects three partitions including the logical number 5; `gpt.img` expects two.
  struct Case {
    const wchar_t* image;
    std::vector<std::pair<uint32_t, std::wstring>> partitions;  // number, folder
  } cases[] = {
      {L"mbr.img", {{1, L"Partition 1 (FAT16)"}, {2, L"Partition 2 (FAT32)"}, {5, L"Partition 5 (FAT12)"}}},
      {L"gpt.img", {{1, L"Partition 1 (FAT32)"}, {2, L"Partition 2 (NTFS)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.image));
    ScratchDir dir;
    FakeUi ui;
    TVirtualDrawTree tree;
    TUndeleter u(&tree, &ui, EngineDll());
    ASSERT_TRUE(u.SearchImage(Image(c.image), L'D'));
    EXPECT_TRUE(ui.messages.empty());
    TUNDELETE_PARTITION_TABLE* t = PartitionTable(u);
    ASSERT_NE(t, nullptr);
    // Volumes and snapshots are indexed by drive letter minus 'A', so D is slot 3.
    UNDEL_HANDLE vol = u.VOLUMES[L'D' - L'A'];
    std::vector<std::pair<uint32_t, std::wstring>> scanned;
    for (int32_t i = 0; i < t->GetPartitionCount(vol); ++i) {
      TPARTITION_DETAILS d{};
      ASSERT_TRUE(t->GetPartitionDetails(vol, i, &d));
      // Every partition must be marked as scanned. Only scanned ones go into the list compared
      // with the expected partitions.
      EXPECT_TRUE(d.Scanned);
      if (d.Scanned) scanned.push_back({d.Number, d.FolderName});
    }
    EXPECT_EQ(scanned.size(), c.partitions.size());
    for (auto& p : c.partitions) EXPECT_NE(std::find(scanned.begin(), scanned.end(), p), scanned.end()) << str::WideToUtf8(p.second);
    EXPECT_STREQ(t->GetPartitionTableNotes(vol), L"");

    auto rows = Expected(c.image);
    ASSERT_FALSE(rows.empty());
    auto m = Listed(tree);
    std::set<std::wstring> wanted;
    for (auto& r : rows) {
      const std::wstring path = L"D:\\" + r.path;
      ASSERT_TRUE(m.count(path)) << str::WideToUtf8(path);
      // The record knows its partition, the one its path names.
      const int32_t index = t->GetRecordPartition(u.SNAPSHOTS[L'D' - L'A'], m[path]->Record);
      TPARTITION_DETAILS d{};
      ASSERT_TRUE(t->GetPartitionDetails(vol, index, &d));
      EXPECT_EQ(r.path.rfind(std::wstring(d.FolderName) + L"\\", 0), 0u) << str::WideToUtf8(path);
      if (r.condition == "good") wanted.insert(path);
    }
    // A null record has no partition and gives -1.
    EXPECT_EQ(t->GetRecordPartition(u.SNAPSHOTS[L'D' - L'A'], nullptr), -1);
    CheckAll(tree, [&](const TUndeleteNodeData& d) { return wanted.count(d.FullPath) != 0; });
    u.UndeleteFiles(dir / L"out", false);
    EXPECT_EQ(u.Result_Files_Restored, (int)wanted.size());
    EXPECT_EQ(u.Result_Files_Failed, 0);
    for (auto& r : rows)
      if (r.condition == "good") {
        EXPECT_EQ(Sha256(ReadFileBytes(dir / (L"out\\" + r.path))), r.sha) << str::WideToUtf8(r.path);
      }
  }
}

// A disk image whose only partition is of a type the scanner cannot read must be refused. Nothing
// is listed, one message is shown, and the error text names the table kind and the partition's
// type. The console program exits with 1 and says the same. A readable disk image, by contrast,
// lists each file with its partition folder.
TEST_F(UndeleteTest, AWholeDiskWithNothingReadableIsRefusedSayingWhatItHolds) {
  FakeUi ui;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  EXPECT_FALSE(u.SearchImage(Image(L"linux-only.img"), L'D'));
  EXPECT_EQ(tree.RootNodeCount(), 0u);
  EXPECT_EQ(ui.messages.size(), 1u);
  uint32_t code = 0;
  const wchar_t* text = nullptr;
  u.Undeleter()->GetError(&code, &text);
  ASSERT_NE(text, nullptr);
  const std::wstring why = text;
  EXPECT_NE(why.find(L"MBR partition table"), std::wstring::npos) << str::WideToUtf8(why);
  EXPECT_NE(why.find(L"partition 1 Linux (type 0x83)"), std::wstring::npos) << str::WideToUtf8(why);

  std::wstring cli = Quote(DistDir() + L"\\lumentra-cli.exe");
  ProcessResult scan = RunProcess(cli + L" undelete --scan " + Quote(Image(L"linux-only.img")), 60000);
  EXPECT_EQ(scan.exitCode, 1u);
  EXPECT_NE(scan.err.find("Linux (type 0x83)"), std::string::npos) << scan.err;
  ProcessResult disk = RunProcess(cli + L" undelete --scan " + Quote(Image(L"mbr.img")), 60000);
  EXPECT_EQ(disk.exitCode, 0u) << disk.err;
  EXPECT_NE(disk.out.find("\"partition\":\"Partition 2 (FAT32)\",\"path\":\"first deleted.txt\""), std::string::npos) << disk.out;
}

// Clusters of 512 KiB are more than the program's 256 KiB reads: the engine counts in a smaller
// unit, and the files restore exactly.
TEST_F(UndeleteTest, VolumesOfLargeClustersRestoreExactly) {
  // Images marked as skipped next to them are left out. Every listed file of the others must come
  // back exactly.
  for (const wchar_t* image : {L"fat32-512k.img", L"fat32-2k.img", L"ntfs-512k.img"}) {
    SCOPED_TRACE(str::WideToUtf8(image));
    if (FileExists(Image(image) + L".skip")) continue;  // ntfs-3g could not make it here
    ScratchDir dir;
    FakeUi ui;
    TVirtualDrawTree tree;
    TUndeleter u(&tree, &ui, EngineDll());
    ASSERT_TRUE(u.SearchImage(Image(image), L'L'));
    const int32_t unit = u.Undeleter()->GetVolumeClusterSize(u.VOLUMES[L'L' - L'A']);
    EXPECT_GT(unit, 0);
    // The unit the engine reports must fit into one 262144-byte (256 KiB) read. A volume of
    // 524288-byte clusters therefore has to be counted in a smaller unit.
    EXPECT_LE(unit, 262144);
    auto rows = Expected(image);
    std::set<std::wstring> wanted;
    for (auto& r : rows) wanted.insert(L"L:\\" + r.path);
    CheckAll(tree, [&](const TUndeleteNodeData& d) { return wanted.count(d.FullPath) != 0; });
    u.UndeleteFiles(dir / L"out", false);
    EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : str::WideToUtf8(ui.messages[0]));
    EXPECT_EQ(u.Result_Files_Restored, (int)rows.size());
    for (auto& r : rows) EXPECT_EQ(Sha256(ReadFileBytes(dir / (L"out\\" + r.path))), r.sha) << str::WideToUtf8(r.path);
  }
}

// An exFAT file Windows encrypted is listed as encrypted, and the restore treats it so: asked
// about beforehand, never written out as if its stored bytes were the file.
TEST_F(UndeleteTest, EncryptedExFatFilesAreRestoredAsEncryptedOnly) {
  namespace xw = exfatwriter;
  xw::Image img;
  xw::FileOptions o;
  // The file made with this reserved value is the one the scan must flag with
  // `UNDEL_ATTR_ENCRYPTED`. `plain.txt` must not be flagged.
  o.reserved = 0x0001;
  std::vector<uint8_t> stored(3000, 0x5A);
  img.Delete(img.AddFile(xw::Image::kRoot, u"Bilanz.xlsx.PFILE", stored, o));
  img.Delete(img.AddFile(xw::Image::kRoot, u"plain.txt", std::vector<uint8_t>(100, 'p')));
  const auto& bytes = img.Finish();
  ScratchDir dir;
  ASSERT_TRUE(WriteFileBytes(dir / L"x.img", std::string(bytes.begin(), bytes.end())));
  FakeUi ui;
  FakeEncryptedApi api;
  TVirtualDrawTree tree;
  TUndeleter u(&tree, &ui, EngineDll());
  u.SetEncryptedFileApi(&api);
  ASSERT_TRUE(u.SearchImage(dir / L"x.img", L'X'));
  auto m = Listed(tree);
  ASSERT_TRUE(m.count(L"X:\\Bilanz.xlsx.PFILE"));
  ASSERT_TRUE(m.count(L"X:\\plain.txt"));
  EXPECT_TRUE(m[L"X:\\Bilanz.xlsx.PFILE"]->Record->Attr & UNDEL_ATTR_ENCRYPTED);
  EXPECT_FALSE(m[L"X:\\plain.txt"]->Record->Attr & UNDEL_ATTR_ENCRYPTED);
  CheckAll(tree, [](const TUndeleteNodeData& d) { return d.FullPath == L"X:\\Bilanz.xlsx.PFILE"; });
  // The restore to a plain target fails without a message. The restore to an encrypted target also
  // fails, with the one import message, because no metadata is found for the file.
  u.UndeleteFiles(dir / L"plain target", false);
  EXPECT_EQ(u.Result_Files_Failed, 1);
  u.UndeleteFiles(dir / L"efs target", true);
  EXPECT_EQ(u.Result_Files_Failed, 1);
  EXPECT_EQ(u.Result_Files_Restored, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], L"NewImportContext for encrypted NTFS-File failed! File will be skipped...");
  // Neither attempt leaves a file in its target, so the stored bytes are never written out as the
  // file's content.
  EXPECT_TRUE(FilesBelow(dir / L"plain target").empty());
  EXPECT_TRUE(FilesBelow(dir / L"efs target").empty());

  std::wstring cli = Quote(DistDir() + L"\\lumentra-cli.exe");
  // The console's JSON row for the file carries `"encrypted":true` after its condition fields.
  ProcessResult scan = RunProcess(cli + L" undelete --scan " + Quote(dir / L"x.img"), 60000);
  EXPECT_NE(scan.out.find("\"name\":\"Bilanz.xlsx.PFILE\",\"size\":3000,\"condition\":\"good\",\"lost\":false,\"encrypted\":true"),
            std::string::npos)
      << scan.out;
}
