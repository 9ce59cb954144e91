// Opening a volume of the engine (see EngineVolume.h).
#include "undelete/engine/EngineVolume.h"

#include <algorithm>

#include "undelete/engine/EngineError.h"

namespace engine {

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring PartitionFolderName(uint32_t number, undel::FsType type) {
  return L"Partition " + std::to_wstring(number) + L" (" + Widen(undel::FsTypeName(type)) + L")";
}

namespace {

// "partition 1 Linux (type 0x83), partition 2 basic data": what a table holds, for messages.
std::wstring Describe(const undel::part::Table& t) {
  std::wstring out;
  for (const undel::part::Partition& p : t.partitions) {
    if (!out.empty()) out += L", ";
    out += L"partition " + std::to_wstring(p.number) + L" " + Widen(undel::part::TypeName(p));
  }
  return out.empty() ? L"no partitions" : out;
}

}  // namespace

bool OpenEngineVolume(EngineVolume& v, const std::wstring& rootPath) {
  bool drive = false;
  std::unique_ptr<VolumeReader> src = OpenVolumeReader(rootPath, drive);
  if (!src) return false;
  uint8_t boot[512];
  if (!src->Read(0, boot, sizeof boot)) {
    SetError(kErrIo, L"the volume's first sector could not be read");
    return false;
  }
  std::vector<FileSystemPart> parts;
  undel::part::Table table;
  undel::FileSystemInfo fs;
  if (undel::DetectFileSystem(boot, sizeof boot, fs)) {
    parts.emplace_back();
    parts.back().fs = fs;
  } else if (!drive && undel::part::ReadTable(*src, table)) {
    // A whole-disk image (drives are opened as volumes, which carry no table). Each partition
    // is taken by what its first sector holds: type bytes and GUIDs are often wrong or shared
    // (07 is NTFS and exFAT alike).
    for (size_t i = 0; i < table.partitions.size(); ++i) {
      const undel::part::Partition& p = table.partitions[i];
      auto window = std::make_unique<undel::OffsetSource>(*src, p.offset, p.length);
      if (!window->Read(0, boot, sizeof boot) || !undel::DetectFileSystem(boot, sizeof boot, fs)) continue;
      parts.emplace_back();
      FileSystemPart& part = parts.back();
      part.tableIndex = (int)i;
      part.folder = PartitionFolderName(p.number, fs.type);
      part.fs = fs;
      part.window = std::move(window);
    }
    if (parts.empty()) {
      std::wstring text = L"disk image with an " + Widen(undel::part::SchemeName(table.scheme)) + L" partition table (" +
                          Describe(table) + L"): no partition holds an NTFS, FAT or exFAT file system";
      if (!table.problems.empty()) text += L"; " + Widen(table.problems);
      SetError(kErrNotRecognised, text);
      return false;
    }
  } else {
    SetError(kErrNotRecognised, L"no NTFS, FAT or exFAT file system on the volume, and no partition table");
    return false;
  }
  uint32_t unit = 0;
  for (const FileSystemPart& p : parts) unit = std::max(unit, p.fs.clusterSize);
  std::lock_guard<std::mutex> lock(v.lock);
  v.parts = std::move(parts);
  v.table = std::move(table);
  v.tableNotes = Widen(v.table.problems);
  v.readUnit = std::min(unit, kMaxReadUnit);
  v.source = std::move(src);
  return true;
}

}  // namespace engine
