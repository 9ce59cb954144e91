// Writes the starting inputs of the parser fuzz targets from the project's own generators:
//   seed_writer OUTDIR   makes OUTDIR/fuzz_json, OUTDIR/fuzz_destlist and OUTDIR/fuzz_customdest.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CustomDestBuilder.h"
#include "DestListBuilder.h"
#include "LoginsJsonText.h"

namespace {

bool Write(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
  return bool(f);
}

// Fixed stand-ins for the encrypted fields: the seeds stay the same from run to run.
std::string FixedSecret(size_t bytes) {
  std::string raw(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) raw[i] = (char)(i * 37 + 11);
  return fixtures::Base64(raw);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_writer OUTDIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  const fs::path json = out / "fuzz_json", dest = out / "fuzz_destlist";
  std::error_code ec;
  fs::create_directories(json, ec);
  fs::create_directories(dest, ec);
  bool ok = true;

  using fixtures::TFxLogin;
  const std::vector<TFxLogin> logins = {{1, "https://www.example.com", 3, 1700000000123},
                                        {7, "https://mail.example.org", 1, 1700000999000},
                                        {12, "http://192.168.0.1:8080", 0, 0}};
  ok &= Write(json / "logins-three", fixtures::LoginsJsonText(logins, FixedSecret));
  ok &= Write(json / "logins-none", fixtures::LoginsJsonText({}, FixedSecret));
  // Byte-order mark, blanks, escapes, surrogate pairs, numbers of every shape, nesting.
  ok &= Write(json / "shapes", "\xEF\xBB\xBF {\"a\" : [1, -2.5e3, 0.25E-2, true, false, null, \"x\\u00e9\\ud83d\\ude00\\n\\\"\"],"
                               "\r\n \"b\":{\"c\":[[],{}],\"d\":\"\"}, \"logins\":[{\"id\":3},{\"id\":4}]}\n");

  using jlfix::DestEntry;
  const std::vector<DestEntry> entries = {DestEntry(L"C:\\Users\\anna\\Documents\\Report.docx", 4, 4.0f, 133400000000000000ull),
                                          DestEntry(L"", 1),
                                          DestEntry(L"\\\\server\\share\\Tabelle \u00e4\u00f6\u00fc.xlsx", 2, 2.5f, 133300000000000000ull),
                                          DestEntry(L"D:\\x", 70000, 1e9f)};
  for (uint32_t version : {1u, 3u, 4u, 6u}) {
    ok &= Write(dest / ("version" + std::to_string(version)), jlfix::BuildDestList(version, entries, version));
  }
  std::string cut = jlfix::BuildDestList(4, entries, 9);
  ok &= Write(dest / "version4-cut", cut.substr(0, cut.size() - 7));

  const fs::path custom = out / "fuzz_customdest";
  fs::create_directories(custom, ec);
  jlfix::LinkSpec task;
  task.LocalPath = "C:\\Program Files\\Browser\\browser.exe";
  task.Arguments = L"--new-window";
  task.Name = L"Neues Fenster";
  jlfix::LinkSpec pinned;
  pinned.LocalPath = "C:\\Users\\anna\\Documents\\Plan.docx";
  pinned.UnicodePath = L"C:\\Users\\anna\\Documents\\Plan \u00e4.docx";
  pinned.IdList = std::string("\x14\x00\x1f\x50\xe0\x4f\xd0\x20\xea\x3a\x69\x10\xa2\xd8\x08\x00\x2b\x30\x30\x9d\x00\x00", 22);
  jlfix::LinkSpec env;
  env.EnvTarget = L"%ProgramFiles%\\Player\\player.exe";
  env.Arguments = L"/play";
  const std::string full = jlfix::BuildCustomDestinations(
      {{2, L"", 0, {jlfix::LinkObject(jlfix::BuildLinkImage(task)), jlfix::LinkObject(jlfix::BuildLinkImage(env))}},
       {0, L"Angeheftet", 0, {jlfix::LinkObject(jlfix::BuildLinkImage(pinned))}},
       {1, L"", 2, {}}});
  ok &= Write(custom / "three-categories", full);
  ok &= Write(custom / "cut", full.substr(0, full.size() - 9));
  ok &= Write(custom / "empty-12", jlfix::BuildCustomDestinations({}));
  ok &= Write(custom / "empty-24", jlfix::BuildCustomDestinations({{2, L"", 0, {}}}));
  ok &= Write(custom / "foreign-object",
              jlfix::BuildCustomDestinations({{0, L"@app.dll,-101", 0, {std::string(16, '\x11') + "data"}},
                                              {2, L"", 0, {jlfix::LinkObject(jlfix::BuildLinkImage(task))}}}));
  if (!ok) std::fprintf(stderr, "seed_writer: cannot write below %s\n", argv[1]);
  return ok ? 0 : 1;
}
