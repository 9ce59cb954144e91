// Custom jump lists (*.customDestinations-ms): the walk over categories and shell link images from
// memory, whole and damaged, then the reader over real files in a scratch account and the console
// command's source field.
#include "JumpListTestSupport.h"
#include "app/Log.h"
#include "jumplists/nogui_CustomDestinations.h"

using namespace jltest;
using testing_support::LogCapture;

namespace {

// One callback result: the category kind and title, plus the path and arguments chosen from the
// entry's link.
struct Seen {
  TCustomCategoryKind kind;
  std::wstring title, path, args;
};

// Runs WalkCustomDestinations over the bytes and records each entry in order. The path prefers the
// Unicode local base path, falls back to the ANSI one widened, and then to the environment target.
// This means a link with only an environment block still yields a path. The walk's summary is
// copied out only when a pointer is given.
std::vector<Seen> Walk(const std::string& bytes, TCustomDestWalk* out = nullptr) {
  std::vector<Seen> seen;
  TCustomDestWalk w = WalkCustomDestinations(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                             [&](const TCustomDestEntry& e) {
                                               std::wstring path = !e.Link.LocalBasePath.empty()
                                                                       ? e.Link.LocalBasePath
                                                                       : str::AnsiToWide(e.Link.LocalBasePathAnsi);
                                               if (path.empty()) path = e.Link.EnvTarget;
                                               seen.push_back({e.Kind, e.CategoryTitle, path, e.Link.Arguments});
                                             });
  if (out) *out = w;
  return seen;
}

// Every link built here carries the same fixed name, so only path and arguments vary between
// links.
jlfix::LinkSpec Link(const std::string& path, const std::wstring& args = L"") {
  jlfix::LinkSpec s;
  s.LocalPath = path;
  s.Arguments = args;
  s.Name = L"Beschreibung";
  return s;
}

// Wraps a built shell link image as one object of a custom destination list.
std::string Obj(const jlfix::LinkSpec& s) { return jlfix::LinkObject(jlfix::BuildLinkImage(s)); }

// Tasks with two links (one through an item-id list and a unicode path, one through the
// environment block), a titled category, a known category.
std::string ThreeCategories() {
  // This link carries both an ANSI and a Unicode path; the first test requires the walk to report
  // the Unicode one.
  jlfix::LinkSpec unicode = Link("C:\\Docs\\Plan.docx");
  unicode.UnicodePath = L"C:\\Docs\\Plan \u00e4.docx";
  // The 22-byte item-id list is given with an explicit length because it contains zero bytes that
  // would otherwise end the literal.
  unicode.IdList = std::string("\x14\x00\x1f\x50\xe0\x4f\xd0\x20\xea\x3a\x69\x10\xa2\xd8\x08\x00\x2b\x30\x30\x9d\x00\x00", 22);
  jlfix::LinkSpec env;
  env.EnvTarget = L"%ProgramFiles%\\Player\\player.exe";
  env.Arguments = L"/play";
  // Three categories. Type 2 holds two links (read back as Tasks). Type 0, titled, holds one link
  // (read back as Custom). Type 1 has 2 in its third field and holds no links, so it adds a
  // category but no entry.
  return jlfix::BuildCustomDestinations({{2, L"", 0, {Obj(Link("C:\\App\\app.exe", L"--new-window")), Obj(env)}},
                                         {0, L"Angeheftet", 0, {Obj(unicode)}},
                                         {1, L"", 2, {}}});
}

}  // namespace

TEST(CustomListFormat, CategoriesAndTheirLinksInFileOrder) {
  TCustomDestWalk w;
  // Three categories give three entries, two from the first and one from the second, in file
  // order.
  std::vector<Seen> seen = Walk(ThreeCategories(), &w);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, TCustomCategoryKind::Tasks);
  EXPECT_EQ(seen[0].path, L"C:\\App\\app.exe");
  EXPECT_EQ(seen[0].args, L"--new-window");
  EXPECT_EQ(seen[1].path, L"%ProgramFiles%\\Player\\player.exe");
  EXPECT_EQ(seen[1].args, L"/play");
  EXPECT_EQ(seen[2].kind, TCustomCategoryKind::Custom);
  EXPECT_EQ(seen[2].title, L"Angeheftet");
  EXPECT_EQ(seen[2].path, L"C:\\Docs\\Plan \u00e4.docx") << "the unicode path before the ANSI one";
  EXPECT_EQ(w.Version, 2u);
  EXPECT_EQ(w.Categories, 3u);
  EXPECT_EQ(w.Entries, 3u);
  EXPECT_FALSE(w.Damaged);
}

TEST(CustomListFormat, ExtraDataBlocksOfAnyKindAreStepsToTheNextLink) {
  // A tracker block and a known-folder block before the terminal block, as Windows writes them.
  std::string image = jlfix::BuildLinkImage(Link("C:\\A\\first.txt"));
  // Two extra-data blocks, 0x60 and 0x1C bytes long. Each begins with its 32-bit size followed by
  // its 32-bit signature, so the walk can step over a block by its size without knowing the kind.
  std::string blocks(0x60 + 0x1C, '\0');
  jlfix::PutU32(blocks, 0, 0x60);
  jlfix::PutU32(blocks, 4, 0xA0000003u);
  jlfix::PutU32(blocks, 0x60, 0x1C);
  jlfix::PutU32(blocks, 0x64, 0xA000000Bu);
  // The blocks go in before the last 4 bytes of the image, ahead of its terminal block. The second
  // link is found only if the walk steps over both blocks exactly, so any wrong step shows up as a
  // wrong or missing second path.
  image.insert(image.size() - 4, blocks);
  const std::string file = jlfix::BuildCustomDestinations(
      {{0, L"Zuletzt", 0, {jlfix::LinkObject(image), Obj(Link("C:\\A\\second.txt", L"-x"))}}});
  TCustomDestWalk w;
  std::vector<Seen> seen = Walk(file, &w);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, L"C:\\A\\first.txt");
  EXPECT_EQ(seen[1].path, L"C:\\A\\second.txt");
  EXPECT_EQ(seen[1].args, L"-x");
  EXPECT_FALSE(w.Damaged);
}

TEST(CustomListFormat, DamagedFilesCostOnlyTheirDamagedPart) {
  const std::string good = Obj(Link("C:\\A\\good.txt"));
  jlfix::LinkSpec withIds = Link("C:\\A\\x.txt");
  withIds.IdList = std::string(4, '\0');
  std::string hugeIdList = Obj(withIds);
  // The object has 16 bytes in front of the link image. The item-id list's 16-bit size follows the
  // 0x4C-byte link header, and setting both bytes gives 0xFFFF, far beyond the object.
  hugeIdList[16 + 0x4C] = '\xff';  // an item-id list whose size runs past the file
  hugeIdList[16 + 0x4D] = '\xff';
  jlfix::CustomCategory overCount{2, L"", 0, {good}};
  // The category claims 1000 objects but holds one. The expected count is 2: the real link plus
  // the good link of the next category.
  overCount.DeclaredCount = 1000;
  std::string badType = jlfix::BuildCustomDestinations({{2, L"", 0, {good}}});
  // Bytes 12 to 15 are the first field after the 12-byte header, the first category's type.
  // Setting them to 7 makes that category unknown, which yields no entries at all.
  badType.replace(12, 4, std::string("\x07\x00\x00\x00", 4));
  // Each case gives the bytes, the number of entries the walk must still deliver and whether it
  // must mark damage. The sixteen 0x11 bytes plus "data" are not a link object, so the rest of
  // that category is lost, but the next category's link is read: 1 entry, damaged. Inputs of 12
  // bytes or fewer are not damage, just nothing to read.
  struct Case {
    const char* name;
    std::string bytes;
    size_t entries;
    bool damaged;
  } cases[] = {
      {"header only (12 bytes)", jlfix::BuildCustomDestinations({}), 0, false},
      {"one empty category (24 bytes)", jlfix::BuildCustomDestinations({{2, L"", 0, {}}}), 0, false},
      {"an object of another class skips the rest of its category only",
       jlfix::BuildCustomDestinations({{0, L"@app.dll,-101", 0, {std::string(16, '\x11') + "data", good}},
                                       {2, L"", 0, {good}}}),
       1, true},
      {"a link whose item-id list runs past the end",
       jlfix::BuildCustomDestinations({{2, L"", 0, {hugeIdList}}, {2, L"", 0, {good}}}), 1, true},
      {"more objects counted than there are", jlfix::BuildCustomDestinations({overCount, {2, L"", 0, {good}}}), 2, true},
      {"an unknown category type", badType, 0, true},
      {"fewer than 12 bytes", std::string("\x02\x00\x00", 3), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCustomDestWalk w;
    EXPECT_EQ(Walk(c.bytes, &w).size(), c.entries);
    EXPECT_EQ(w.Damaged, c.damaged);
    if (w.Damaged) {
      // The offset at which damage was found must lie inside the given bytes.
      EXPECT_LT(w.DamagedAt, c.bytes.size());
    }
  }
  // Every cut of a good file: never more than the whole, never a read outside (the sanitized
  // native build and its fuzz target watch the reads), a cut inside a category is marked.
  const std::string whole = ThreeCategories();
  // Every prefix from 0 bytes up to one short of the whole is walked. Cuts of 12 bytes or fewer
  // hold at most the header and need not be marked. A longer cut must either be marked damaged or
  // already contain all three links, as a cut after the last link does.
  for (size_t n = 0; n < whole.size(); ++n) {
    TCustomDestWalk w;
    std::vector<Seen> seen = Walk(whole.substr(0, n), &w);
    ASSERT_LE(seen.size(), 3u) << n;
    if (n > 12) {
      EXPECT_TRUE(w.Damaged || seen.size() == 3u) << n;
    }
  }
}

TEST(CustomListReader, RowsNamedAfterTheApplicationWithTheirCategory) {
  ScratchAccount acc;
  const std::wstring folder = acc.Recent + L"CustomDestinations\\";
  // The custom lists are placed in a CustomDestinations folder under the scratch account's Recent
  // folder, where Search_all finds them below.
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Links as the shell saves them, one from each category kind.
  const std::string file = jlfix::BuildCustomDestinations(
      {{2, L"", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Program Files\\Paint\\paint.exe", L"/new", L"Neu"))}},
       {0, L"Zuletzt bearbeitet", 0,
        {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Pictures\\sunset.png")),
         jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Pictures"))}},
       {1, L"", 1, {}}});
  // A 15-digit identifier. The rows must name the application through its 16-digit form with a
  // leading zero.
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"12dc1ea8e34b5a6.customDestinations-ms", file));
  // A header-only list and a list with one empty category add no rows, but both are counted among
  // the files searched.
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"a7bd71699cd38d1c.customDestinations-ms",
                                              jlfix::BuildCustomDestinations({})));
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"b8ab77100df80ab2.customDestinations-ms",
                                              jlfix::BuildCustomDestinations({{2, L"", 0, {}}})));
  TVirtualDrawTree tree;
  TJumpList jl(tree);
  LogCapture log;
  jl.Search_all(L"alice");
  std::vector<TJumpListNode> rows = Rows(tree);
  ASSERT_EQ(rows.size(), 3u);
  // A task's row shows its target path and its arguments joined by one space.
  const TJumpListNode* task = FindRow(rows, L"C:\\Program Files\\Paint\\paint.exe /new");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->OpenedWith, L"Microsoft Paint") << "the 15-digit AppID of the file name, with its leading zero";
  EXPECT_EQ(task->AppID, L"012dc1ea8e34b5a6");
  EXPECT_EQ(task->Source, TJumpListSource::Custom);
  // The type-2 category has no title of its own, and its rows show the category name "Aufgaben".
  EXPECT_EQ(task->Category, L"Aufgaben");
  // Custom lists carry no use count, so the count is 0.
  EXPECT_EQ(task->Calls, 0);
  EXPECT_GT(task->LastUsed, 0.0) << "the time the application wrote its list";
  const TJumpListNode* picture = FindRow(rows, L"C:\\Pictures\\sunset.png");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Category, L"Zuletzt bearbeitet");
  EXPECT_EQ(picture->UserName, L"alice");
  EXPECT_NE(FindRow(rows, L"C:\\Pictures"), nullptr);
  EXPECT_EQ(jl.LAST_SEARCH_TOTAL_FILES, 3) << "the empty lists count for the deletion's progress";
  // A whole list must log no damage message.
  for (const std::wstring& l : log.lines()) EXPECT_EQ(l.find(L"damaged"), std::wstring::npos) << str::WideToUtf8(l);

  // The type flags apply as to the automatic lists; a shortcut to the same object adds nothing.
  ASSERT_TRUE(acc.AddLink(L"sunset", L"C:\\Pictures\\sunset.png"));
  ASSERT_TRUE(acc.AddLink(L"other", L"C:\\Pictures\\other.png"));
  jl.FLAG_SHOW_FOLDERS = false;
  tree.Clear();
  jl.Search_all(L"alice");
  rows = Rows(tree);
  EXPECT_EQ(FindRow(rows, L"C:\\Pictures"), nullptr);
  // sunset.png shows once: the shortcut to an object already listed adds no second row, as the
  // recent-folder filter is on by default.
  EXPECT_EQ(CountRows(rows, L"C:\\Pictures\\sunset.png"), 1u);
  EXPECT_NE(FindRow(rows, L"C:\\Pictures\\other.png"), nullptr);

  // A damaged list gives what it can and says where.
  std::string cut = file.substr(0, file.size() - 20);
  ASSERT_TRUE(testing_support::WriteFileBytes(folder + L"12dc1ea8e34b5a6.customDestinations-ms", cut));
  tree.Clear();
  jl.Search_all(L"alice");
  EXPECT_NE(FindRow(Rows(tree), L"C:\\Program Files\\Paint\\paint.exe /new"), nullptr);
  EXPECT_TRUE(log.ContainsPart(L"*** custom jump list damaged at offset")) << "the damage is logged";

  // Deleting takes the custom lists along.
  int errors = 0;
  jl.Delete_all(errors, nullptr, L"alice");
  EXPECT_EQ(errors, 0);
  // The whole CustomDestinations folder is empty after deletion, including the two empty lists.
  EXPECT_TRUE(ListFiles(folder, L"*").empty());
}

TEST(CustomListReader, TheConsoleTellsTheSourceOfEveryRow) {
  ScratchAccount acc;
  // The list lies outside the account's Recent folder and is read only through --file. The
  // 15-digit name still supplies the application.
  const std::wstring file = acc.Scratch() + L"\\12dc1ea8e34b5a6.customDestinations-ms";
  ASSERT_TRUE(testing_support::WriteFileBytes(
      file, jlfix::BuildCustomDestinations(
                {{0, L"Angeheftet", 0, {jlfix::LinkObject(jlfix::ShellSavedLinkImage(L"C:\\Pictures\\pin.png"))}}})));
  auto r = testing_support::RunProcess(
      testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") + L" jumplists --file " +
          testing_support::Quote(file),
      60000);
  ASSERT_EQ(r.exitCode, 0u) << r.err;
  EXPECT_NE(r.out.find("\"opened_object\":\"C:\\\\Pictures\\\\pin.png\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"source\":\"custom\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"category\":\"Angeheftet\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"opened_with\":\"Microsoft Paint\""), std::string::npos) << r.out;

  // The same command is run on each file kind, and each must be reported with its own source
  // value: custom, automatic, recent_link.
  const std::wstring list = acc.ListFile(L"5d696d521de238c3");
  ASSERT_TRUE(jlfix::WriteJumpListFile(list, jlfix::BuildDestList(4, {{L"C:\\Web\\page.html", 2, 0, 0}})));
  r = testing_support::RunProcess(testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") +
                                      L" jumplists --file " + testing_support::Quote(list),
                                  60000);
  EXPECT_NE(r.out.find("\"source\":\"automatic\""), std::string::npos) << r.out;
  const std::wstring lnk = acc.Recent + L"x.lnk";
  ASSERT_TRUE(jlfix::WriteShortcut(lnk, L"C:\\Web\\other.html"));
  r = testing_support::RunProcess(testing_support::Quote(testing_support::DistDir() + L"\\lumentra-cli.exe") +
                                      L" jumplists --file " + testing_support::Quote(lnk),
                                  60000);
  EXPECT_NE(r.out.find("\"source\":\"recent_link\""), std::string::npos) << r.out;
}
