// Writes the starting inputs of the parser fuzz targets from the project's own generators:
//   seed_writer OUTDIR   makes OUTDIR/fuzz_json and OUTDIR/fuzz_destlist.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  if (!ok) std::fprintf(stderr, "seed_writer: cannot write below %s\n", argv[1]);
  return ok ? 0 : 1;
}
