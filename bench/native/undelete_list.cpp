// Lists the deleted entries of a volume image the way a person's first look at it needs them:
// one line per deleted file or folder with its record number and full path. This is our side
// of the comparison with the peers (fls, ntfsundelete), which do the same job as a program of
// their own: the scan, the walk over the result and the output all count.
//
//   bench_undelete_list IMAGE [OUT]    (OUT: a file; default standard output)
//
// Line format: RECORD<TAB>d|f<TAB>path<TAB>short path, paths separated by '/', in UTF-8; the
// short path names each step by its short name where it has one besides its long name (FAT),
// which is all other tools show of entries found without their folder. Entries whose parent is
// gone are below the lost folder ("{Lost Files}/..."); control characters in a name are written
// as '?'. Exit 0 when the scan succeeded, 1 when it did not (the reason on standard error).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/native/undelete/FileSource.h"
#include "Model.h"

namespace {

void AppendU8(std::string& out, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x20) {
      out += '?';  // no real name holds control characters; they would break the line format
    } else if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 63));
      out += (char)(0x80 | (c & 63));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 63));
      out += (char)(0x80 | ((c >> 6) & 63));
      out += (char)(0x80 | (c & 63));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bench_undelete_list IMAGE [OUT]\n");
    return 2;
  }
  FileSource src(argv[1]);
  if (!src.ok()) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  FILE* out = argc == 3 ? std::fopen(argv[2], "w") : stdout;
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  undel::Volume v;
  const undel::ScanStatus status = undel::Scan(src, v);
  if (status != undel::ScanStatus::Ok) {
    std::fprintf(stderr, "scan of %s failed (status %d)\n", argv[1], (int)status);
    return 1;
  }
  // Depth first from the root, each folder's path built once and shared by its children.
  struct Item {
    uint32_t index;
    size_t parentLength, parentShortLength;  // lengths of the parent's paths in `path`, `shortPath`
  };
  std::vector<Item> work;
  std::string path, shortPath, line;
  size_t listed = 0;
  if (!v.entries.empty())
    for (auto it = v.entries[0].children.rbegin(); it != v.entries[0].children.rend(); ++it) work.push_back({*it, 0, 0});
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    const undel::Entry& e = v.entries[item.index];
    path.resize(item.parentLength);
    shortPath.resize(item.parentShortLength);
    if (!path.empty()) path += '/', shortPath += '/';
    AppendU8(path, e.name);
    AppendU8(shortPath, e.shortName.empty() ? e.name : e.shortName);
    if (e.deleted) {
      line.assign(std::to_string(e.id));
      line += e.isDir ? "\td\t" : "\tf\t";
      line += path;
      line += '\t';
      line += shortPath;
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), out);
      ++listed;
    }
    const size_t mine = path.size(), mineShort = shortPath.size();
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) work.push_back({*it, mine, mineShort});
  }
  if (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
    std::fprintf(stderr, "writing the list failed\n");
    return 1;
  }
  std::fprintf(stderr, "%s: %s, %zu deleted entries listed, %llu records scanned\n", argv[1], undel::FsTypeName(v.type),
               listed, (unsigned long long)v.recordsScanned);
  return 0;
}
