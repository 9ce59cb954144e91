// undelete.dll: the Windows front of the portable scanner. Opens a drive's raw volume (or an
// image file, also of a whole disk), scans it into a snapshot of 32-bit records, reads stream
// clusters for restores and feeds the raw import of encrypted files.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "EfsRaw.h"
#include "ExFat.h"
#include "Fat.h"
#include "Model.h"
#include "Ntfs.h"
#include "Partitions.h"
#include "undelete/engine/EngineError.h"
#include "undelete/engine/EngineVolume.h"
#include "undelete/UndelDLL.h"

namespace {

using namespace engine;

// The records of a snapshot: one scan per file system of the volume, laid out one after
// another. On a disk image a record of its own stands first, the root that holds one folder per
// partition.
struct EngineSnapshot {
  EngineVolume* volume = nullptr;
  std::vector<undel::Volume> scans;  // one per volume->parts
  std::vector<size_t> firstRecord;   // of each scan's entries in `records`, and their end
  std::vector<size_t> firstStream;   // of each scan's streams in `streams`, and their end
  std::vector<TFILE_RECORD> records;
  std::vector<TDIR_ITEM> items;
  std::vector<TFILE_NAME> names;
  std::vector<TDATA_STREAM> streams;
  std::vector<wchar_t> texts;  // every name, each ending in a zero, in one block
  bool published = false;      // `streams` handed out (guarded by g_handleLock)

  // The scan a handed-out stream or record belongs to.
  static size_t Find(const std::vector<size_t>& starts, size_t at) {
    return (size_t)(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
  }
  size_t PartOfStream(const TDATA_STREAM* st) const { return Find(firstStream, (size_t)(st - streams.data())); }
};

struct StreamReader {
  EngineVolume* volume;
  size_t part;  // in volume->parts
  const undel::Stream* stream;
  uint64_t position = 0;
};

struct ImportContext {
  EngineVolume* volume;
  size_t part;
  undel::EncryptedExport exported;
  uint8_t* buffer;
  uint32_t bufsize;
  TImportProgressCallback callback;
  uint32_t userdata;
};

// Handles the program passes back are checked against what was handed out, so a stale or
// foreign pointer is refused instead of followed.
std::mutex g_handleLock;
std::set<void*> g_volumes, g_snapshots, g_readers, g_imports;

// The snapshot whose published streams hold `s`, or null. Callers hold g_handleLock. A
// range check per snapshot instead of a table of every stream: a scan hands out some
// hundred thousand streams, and there are only a few snapshots.
EngineSnapshot* OwnerOf(const TDATA_STREAM* s) {
  for (void* h : g_snapshots) {
    auto* snap = static_cast<EngineSnapshot*>(h);
    if (!snap->published || snap->streams.empty()) continue;
    auto at = reinterpret_cast<uintptr_t>(s), first = reinterpret_cast<uintptr_t>(snap->streams.data());
    if (at >= first && at < first + snap->streams.size() * sizeof(TDATA_STREAM) && (at - first) % sizeof(TDATA_STREAM) == 0)
      return snap;
  }
  return nullptr;
}

template <typename T>
T* Lookup(std::set<void*>& set, void* h) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  return set.count(h) ? static_cast<T*>(h) : nullptr;
}

// A handed-out stream: what it describes, the volume it lies on and the file system there.
struct StreamPlace {
  const undel::Stream* stream = nullptr;
  const undel::Entry* entry = nullptr;  // the entry whose first stream it is, when asked for
  EngineVolume* volume = nullptr;
  size_t part = 0;
};

bool PlaceOf(const TDATA_STREAM* s, StreamPlace& place, bool wantEntry = false) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  EngineSnapshot* snap = OwnerOf(s);
  if (!snap || !g_volumes.count(snap->volume)) return false;  // the volume may be freed already
  place.stream = static_cast<const undel::Stream*>(s->Ptrs);
  place.volume = snap->volume;
  place.part = snap->PartOfStream(s);
  if (place.part >= snap->scans.size()) return false;
  if (wantEntry) {
    for (const undel::Entry& e : snap->scans[place.part].entries)
      if (!e.streams.empty() && e.streams.data() == place.stream) place.entry = &e;
    if (!place.entry) return false;
  }
  return true;
}

// ---- the table entries ----

TVOLUME_DETAILS* WINAPI ListVolumes(uint16_t* itemCount, uint32_t* lastError) {
  DWORD mask = GetLogicalDrives();
  std::vector<TVOLUME_DETAILS> list;
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    TVOLUME_DETAILS d{};
    wchar_t root[4] = {wchar_t(L'A' + i), L':', L'\\', 0};
    wcscpy(d.PathName, root);
    d.VolType = (VOLUMETYPE)GetDriveTypeW(root);
    GetVolumeNameForVolumeMountPointW(root, d.GUID, 260);
    DWORD serial = 0, maxLen = 0, fsFlags = 0;
    GetVolumeInformationW(root, d.VolumeName, 100, &serial, &maxLen, &fsFlags, d.FSType, 50);
    ULARGE_INTEGER freeCaller{}, total{}, freeAll{};
    if (GetDiskFreeSpaceExW(root, &freeCaller, &total, &freeAll)) {
      d.BytesTotal = total.QuadPart;
      d.BytesFree = freeAll.QuadPart;
    }
    list.push_back(d);
  }
  if (lastError) *lastError = 0;
  if (itemCount) *itemCount = (uint16_t)list.size();
  auto* out = static_cast<TVOLUME_DETAILS*>(LocalAlloc(LMEM_FIXED, sizeof(TVOLUME_DETAILS) * (list.size() + 1)));
  if (!out) {
    if (lastError) *lastError = ERROR_NOT_ENOUGH_MEMORY;
    if (itemCount) *itemCount = 0;
    return nullptr;
  }
  if (!list.empty()) std::memcpy(out, list.data(), sizeof(TVOLUME_DETAILS) * list.size());
  return out;
}

void WINAPI FreeVolumeList(TVOLUME_DETAILS* list) {
  if (list) LocalFree(list);
}

UNDEL_HANDLE WINAPI NewVolume() {
  auto* v = new (std::nothrow) EngineVolume;
  if (!v) return nullptr;
  std::lock_guard<std::mutex> lock(g_handleLock);
  g_volumes.insert(v);
  return v;
}

// "X:\" or "X:" opens the drive's raw volume; anything else is taken as the path of an image,
// of one file system or of a whole disk.
BOOL WINAPI OpenVolume(UNDEL_HANDLE h, const wchar_t* rootPath) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v || !rootPath || !*rootPath) {
    SetError(kErrArgument, L"bad volume or path");
    return FALSE;
  }
  return OpenEngineVolume(*v, rootPath) ? TRUE : FALSE;
}

int32_t WINAPI GetVolumeClusterSize(UNDEL_HANDLE h) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v) return 0;
  std::lock_guard<std::mutex> lock(v->lock);
  return v->source ? (int32_t)v->readUnit : 0;
}

void WINAPI CloseVolume(UNDEL_HANDLE h) {
  if (auto* v = Lookup<EngineVolume>(g_volumes, h)) {
    std::lock_guard<std::mutex> lock(v->lock);
    v->parts.clear();  // they read through the source
    v->source.reset();
  }
}

void WINAPI FreeVolume(UNDEL_HANDLE h) {
  EngineVolume* v;
  {
    std::lock_guard<std::mutex> lock(g_handleLock);
    if (!g_volumes.erase(h)) return;
    v = static_cast<EngineVolume*>(h);
  }
  delete v;
}

HICON WINAPI GetDriveIcon(const wchar_t* rootPath, uint32_t aType, BOOL accessible, BOOL large) {
  (void)aType;
  if (!rootPath) return nullptr;
  SHFILEINFOW info{};
  UINT flags = SHGFI_ICON | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  if (!accessible) flags |= SHGFI_USEFILEATTRIBUTES;
  if (!SHGetFileInfoW(rootPath, FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags)) return nullptr;
  return info.hIcon;
}

// The caller's buffer holds MAX_PATH + 1 characters.
void WINAPI GetVolumeName(const wchar_t* rootPath, wchar_t* volumeName) {
  if (!volumeName) return;
  volumeName[0] = 0;
  if (rootPath && !GetVolumeInformationW(rootPath, volumeName, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
    volumeName[0] = 0;
}

UNDEL_HANDLE WINAPI NewSnapshot(UNDEL_HANDLE h) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v || !v->source) {
    SetError(kErrArgument, L"volume not open");
    return nullptr;
  }
  auto* s = new (std::nothrow) EngineSnapshot;
  if (!s) return nullptr;
  s->volume = v;
  std::lock_guard<std::mutex> lock(g_handleLock);
  g_snapshots.insert(s);
  return s;
}

void ReleaseRecords(EngineSnapshot* s) {
  {
    std::lock_guard<std::mutex> lock(g_handleLock);
    s->published = false;
  }
  s->records.clear();
  s->items.clear();
  s->names.clear();
  s->streams.clear();
  s->texts.clear();
  s->scans.clear();
  s->firstRecord.clear();
  s->firstStream.clear();
}

// Lays the scans out as the 32-bit records of the interface. Every array is sized before the
// first address is taken, so no pointer moves afterwards. On a disk image the first record is
// the root, and each scan's root becomes its partition's folder below it.
void BuildRecords(EngineSnapshot* s) {
  const bool disk = s->volume->table.scheme != undel::part::Scheme::None;
  const size_t scans = s->scans.size();
  size_t recordCount = disk ? 1 : 0, itemCount = 0, streamCount = 0, textChars = disk ? 1 : 0;
  for (size_t p = 0; p < scans; ++p) {
    const auto& entries = s->scans[p].entries;
    if (disk && !entries.empty()) {
      ++itemCount;
      textChars += s->volume->parts[p].folder.size() + 1;
    }
    recordCount += entries.size();
    for (const auto& e : entries) {
      itemCount += e.children.size();
      streamCount += e.streams.size();
      textChars += e.name.size() + 1 + (e.shortName.empty() ? 0 : e.shortName.size() + 1);
      for (const auto& st : e.streams) textChars += st.name.empty() ? 0 : st.name.size() + 1;
    }
  }
  s->records.assign(recordCount, TFILE_RECORD{});
  s->names.assign(recordCount, TFILE_NAME{});
  s->items.assign(itemCount, TDIR_ITEM{});
  s->streams.assign(streamCount, TDATA_STREAM{});
  s->texts.assign(textChars, L'\0');
  s->firstRecord.assign(scans + 1, 0);
  s->firstStream.assign(scans + 1, 0);
  size_t item = 0, stream = 0, textAt = 0, record = 0;
  auto text = [&](std::u16string_view t) {
    wchar_t* out = s->texts.data() + textAt;
    std::copy(t.begin(), t.end(), out);  // the zero after it is there already
    textAt += t.size() + 1;
    return static_cast<const wchar_t*>(out);
  };
  auto ft = [](uint64_t v) { return FILETIME{(DWORD)v, (DWORD)(v >> 32)}; };
  if (disk) {
    TFILE_RECORD& root = s->records[0];
    root.IsDir = TRUE;
    root.Attr = FILE_ATTRIBUTE_DIRECTORY;
    root.FileNames = &s->names[0];
    s->names[0].Name = text(u"");
    record = 1;
    size_t partitions = 0;
    for (size_t p = 0; p < scans; ++p) partitions += s->scans[p].entries.empty() ? 0 : 1;
    root.DirItems = partitions ? &s->items[0] : nullptr;
    root.NumDirItems = (int32_t)partitions;
    item = partitions;  // filled below, as each partition's folder is laid out
  }
  size_t partitionItem = 0;
  for (size_t p = 0; p < scans; ++p) {
    const auto& entries = s->scans[p].entries;
    const size_t base = record;
    s->firstRecord[p] = base;
    s->firstStream[p] = stream;
    for (size_t i = 0; i < entries.size(); ++i) {
      const undel::Entry& e = entries[i];
      TFILE_RECORD& r = s->records[base + i];
      TFILE_NAME& n = s->names[base + i];
      const bool partitionFolder = disk && i == 0;
      if (partitionFolder) {
        const std::wstring& folder = s->volume->parts[p].folder;
        n.Name = text(std::u16string_view(reinterpret_cast<const char16_t*>(folder.c_str()), folder.size()));
        r.Flags = UNDEL_FLAG_PARTITION;
        s->items[partitionItem].FileName = &n;
        s->items[partitionItem].aRecord = &r;
        ++partitionItem;
      } else {
        n.Name = text(e.name);
      }
      n.DOSName = e.shortName.empty() ? nullptr : text(e.shortName);
      n.ParentRecord = e.parent == undel::kNoParent ? 0 : entries[e.parent].id;
      r.IsDir = e.isDir ? TRUE : FALSE;
      r.Attr = e.attributes;
      if (e.deleted) {
        r.Flags = UNDEL_FLAG_LISTABLE | (e.condition & UNDEL_FLAG_CONDITION_MASK) | (e.lost ? UNDEL_FLAG_LOST : 0);
      }
      r.FileNames = &n;
      r.TimeCreation = ft(e.created);
      r.TimeLastAccess = ft(e.accessed);
      r.TimeLastWrite = ft(e.modified);
      TDATA_STREAM* prev = nullptr;
      for (const undel::Stream& st : e.streams) {
        TDATA_STREAM& d = s->streams[stream++];
        d.Name = st.name.empty() ? nullptr : text(st.name);
        d.ResidentData = st.resident && !st.data.empty() ? st.data.data() : nullptr;
        d.Ptrs = const_cast<undel::Stream*>(&st);
        d.Size = st.size;
        d.ValidSize = st.size;
        if (prev) prev->Next = &d;
        else r.Streams = &d;
        prev = &d;
      }
      if (!e.children.empty()) {
        r.DirItems = &s->items[item];
        r.NumDirItems = (int32_t)e.children.size();
        for (uint32_t c : e.children) {
          s->items[item].FileName = &s->names[base + c];
          s->items[item].aRecord = &s->records[base + c];
          ++item;
        }
      }
    }
    record += entries.size();
  }
  s->firstRecord[scans] = record;
  s->firstStream[scans] = stream;
  std::lock_guard<std::mutex> lock(g_handleLock);
  s->published = true;
}

// The callback gets: 1 at the start, 2 with the progress (0..1000) followed by 0, whose true
// answer stops the scan, and 3 at the end. The file systems of a disk share the progress in
// equal parts. One that cannot be read is left out; the others are still scanned.
BOOL WINAPI UpdateSnapshot(UNDEL_HANDLE h, uint32_t flags, TFILE_RECORD** root, TUpdateProgressCallback callback,
                           uint32_t userdata, TCLUSTER_MAP** clusterMap) {
  (void)flags;
  if (clusterMap) *clusterMap = nullptr;
  auto* s = Lookup<EngineSnapshot>(g_snapshots, h);
  if (!s || !s->volume->source) {
    SetError(kErrArgument, L"bad snapshot");
    return FALSE;
  }
  ReleaseRecords(s);
  if (callback) callback(1, L"", 0, userdata);
  undel::ScanStatus worst = undel::ScanStatus::Ok;
  bool anything = false;
  try {
    std::lock_guard<std::mutex> lock(s->volume->lock);
    const size_t count = s->volume->parts.size();
    s->scans.resize(count);
    for (size_t p = 0; p < count; ++p) {
      undel::ScanOptions opt;
      opt.progress = [&](int permille) {
        if (!callback) return true;
        const int overall = (int)((p * 1000 + (size_t)permille) / count);
        callback(2, L"", overall, userdata);
        return callback(0, L"", overall, userdata) == FALSE;
      };
      const undel::ScanStatus st = undel::Scan(s->volume->SourceOf(s->volume->parts[p]), s->scans[p], opt);
      anything = anything || !s->scans[p].entries.empty();
      if (st != undel::ScanStatus::Ok && worst != undel::ScanStatus::Cancelled) worst = st;
      if (st == undel::ScanStatus::Cancelled) break;
    }
  } catch (const std::bad_alloc&) {
    // Nothing may leave through the table; the volume is too large for this process's memory.
    ReleaseRecords(s);
    SetError(kErrMemory, L"out of memory");
    if (callback) callback(3, L"", 1000, userdata);
    if (root) *root = nullptr;
    return FALSE;
  }
  if (callback) callback(3, L"", 1000, userdata);
  if (worst == undel::ScanStatus::NotRecognised) SetError(kErrNotRecognised, L"no NTFS, FAT or exFAT file system on the volume");
  if (worst == undel::ScanStatus::IoError) SetError(kErrIo, L"the volume could not be read");
  if (worst == undel::ScanStatus::Cancelled) SetError(kErrCancelled, L"scan stopped");
  if (!anything) {
    s->scans.clear();
    if (root) *root = nullptr;
    return FALSE;
  }
  try {
    BuildRecords(s);
  } catch (const std::bad_alloc&) {
    ReleaseRecords(s);
    SetError(kErrMemory, L"out of memory");
    if (root) *root = nullptr;
    return FALSE;
  }
  if (root) *root = &s->records[0];
  return worst == undel::ScanStatus::Ok || worst == undel::ScanStatus::Cancelled;
}

void WINAPI FreeSnapshot(UNDEL_HANDLE h) {
  EngineSnapshot* s;
  {
    std::lock_guard<std::mutex> lock(g_handleLock);
    if (!g_snapshots.erase(h)) return;
    s = static_cast<EngineSnapshot*>(h);
  }
  ReleaseRecords(s);
  delete s;
}

// A stream is read from the volume its snapshot was taken of, in the file system it lies in.
UNDEL_HANDLE WINAPI NewStreamReader(UNDEL_HANDLE h, TDATA_STREAM* stream) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  StreamPlace place;
  if (!v || !PlaceOf(stream, place) || place.volume != v) {
    SetError(kErrArgument, L"bad volume or stream");
    return nullptr;
  }
  auto* r = new (std::nothrow) StreamReader{v, place.part, place.stream, 0};
  if (!r) return nullptr;
  std::lock_guard<std::mutex> lock(g_handleLock);
  g_readers.insert(r);
  return r;
}

bool ReadNext(StreamReader& r, void* buffer, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(r.volume->lock);
  if (!r.volume->source || r.part >= r.volume->parts.size()) return false;
  if (!undel::ReadStream(r.volume->SourceOf(r.volume->parts[r.part]), *r.stream, r.position, buffer, (size_t)bytes)) return false;
  r.position += bytes;
  return true;
}

BOOL WINAPI ReadStreamClusters(UNDEL_HANDLE h, void* buffer, int32_t num) {
  auto* r = Lookup<StreamReader>(g_readers, h);
  if (!r || !buffer || num <= 0 || (uint64_t)num * r->volume->readUnit > (64u << 20)) {
    SetError(kErrArgument, L"bad reader or count");
    return FALSE;
  }
  if (!ReadNext(*r, buffer, (uint64_t)num * r->volume->readUnit)) {
    SetError(kErrIo, L"stream clusters could not be read");
    return FALSE;
  }
  return TRUE;
}

void WINAPI FreeStreamReader(UNDEL_HANDLE h) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  if (g_readers.erase(h)) delete static_cast<StreamReader*>(h);
}

// The import of an encrypted file takes it in the raw backup form (see EfsRaw.h), built from
// the file's $EFS metadata and its stored, still encrypted, clusters.
UNDEL_HANDLE WINAPI NewImportContext(UNDEL_HANDLE h, TDATA_STREAM* stream, void* buffer, uint32_t bufsize,
                                     TImportProgressCallback callback, uint32_t userdata) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  StreamPlace place;
  if (!v || !PlaceOf(stream, place, true) || place.volume != v || !buffer || !bufsize) {
    SetError(kErrArgument, L"bad import arguments");
    return nullptr;
  }
  uint32_t clusterSize = 0;
  {
    std::lock_guard<std::mutex> lock(v->lock);
    if (place.part < v->parts.size()) clusterSize = v->parts[place.part].fs.clusterSize;
  }
  auto* c = new (std::nothrow) ImportContext{v, place.part, {}, static_cast<uint8_t*>(buffer), bufsize, callback, userdata};
  if (!c) return nullptr;
  if (!clusterSize || !c->exported.Start(*place.entry, clusterSize)) {
    delete c;
    SetError(kErrArgument, L"the file's encryption metadata or clusters are not all on the volume");
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_handleLock);
  g_imports.insert(c);
  return c;
}

// The data callback of the system's raw import: hands over the next piece of the raw form (at
// most the import's own buffer size) and reports the file's bytes in it to the progress
// callback, which may stop the import. A length of 0 ends the import.
DWORD WINAPI EncryptedFileImportCallback(uint8_t* data, void* context, ULONG* ulLength) {
  auto* c = Lookup<ImportContext>(g_imports, context);
  if (!c || !data || !ulLength) return ERROR_INVALID_PARAMETER;
  const size_t room = (size_t)std::min<uint64_t>(*ulLength, c->bufsize);
  size_t produced = 0;
  uint64_t fileBytes = 0;
  {
    std::lock_guard<std::mutex> lock(c->volume->lock);
    if (!c->volume->source || c->part >= c->volume->parts.size() ||
        !c->exported.Next(c->volume->SourceOf(c->volume->parts[c->part]), c->buffer, room, produced, fileBytes)) {
      *ulLength = 0;
      return ERROR_READ_FAULT;
    }
  }
  if (produced) std::memcpy(data, c->buffer, produced);
  *ulLength = (ULONG)produced;
  if (fileBytes && c->callback && c->callback((int32_t)fileBytes, c->userdata)) return ERROR_CANCELLED;
  return ERROR_SUCCESS;
}

void WINAPI FreeImportContext(UNDEL_HANDLE h) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  if (g_imports.erase(h)) delete static_cast<ImportContext*>(h);
}

// As the stream's file system numbers its clusters.
uint64_t WINAPI GetFirstCluster(TDATA_STREAM* stream) {
  StreamPlace place;
  if (!PlaceOf(stream, place)) return 0;
  undel::FileSystemInfo fs;
  {
    std::lock_guard<std::mutex> lock(place.volume->lock);
    if (place.part >= place.volume->parts.size()) return 0;
    fs = place.volume->parts[place.part].fs;
  }
  if (!fs.clusterSize) return 0;
  for (const undel::Extent& e : place.stream->extents) {
    if (e.sparse) continue;
    if (fs.type == undel::FsType::Ntfs) return e.offset / fs.clusterSize;
    return e.offset >= fs.clusterBase ? (e.offset - fs.clusterBase) / fs.clusterSize + 2 : 0;
  }
  return 0;
}

void WINAPI GetError(uint32_t* errorID, const wchar_t** errorStr) {
  LastError(errorID, errorStr);
}

void WINAPI GetSysError(uint32_t* sysErrorID, const wchar_t** sysErrorStr) {
  LastSysError(sysErrorID, sysErrorStr);
}

void WINAPI FreeClusterMap(TCLUSTER_MAP* map) {
  if (map) LocalFree(map);
}

// Clusters of the volume's file system; a disk of several has no one numbering.
BOOL WINAPI ReadVolumeClusters(UNDEL_HANDLE h, void* buffer, uint64_t firstCluster, uint32_t clustersCount) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v || !buffer) return FALSE;
  std::lock_guard<std::mutex> lock(v->lock);
  if (!v->source || v->parts.size() != 1) {
    SetError(kErrArgument, L"no volume of one file system");
    return FALSE;
  }
  const FileSystemPart& part = v->parts[0];
  const uint32_t cs = part.fs.clusterSize;
  if (!cs || (uint64_t)clustersCount * cs > (64u << 20)) return FALSE;
  if (part.fs.type != undel::FsType::Ntfs && firstCluster < 2) return FALSE;
  if (firstCluster > (UINT64_MAX - part.fs.clusterBase) / cs) return FALSE;
  return v->SourceOf(part).Read(part.ClusterOffset(firstCluster), buffer, (size_t)clustersCount * cs) ? TRUE : FALSE;
}

TUNDELETE_EXPORT_TABLE g_table = {
    ListVolumes,       FreeVolumeList,      NewVolume,        OpenVolume,
    GetVolumeClusterSize, CloseVolume,      FreeVolume,       GetDriveIcon,
    GetVolumeName,     NewSnapshot,         UpdateSnapshot,   FreeSnapshot,
    NewStreamReader,   ReadStreamClusters,  FreeStreamReader, NewImportContext,
    EncryptedFileImportCallback, FreeImportContext, GetFirstCluster, GetError,
    GetSysError,       FreeClusterMap,      ReadVolumeClusters,
};

// ---- the partitions of a disk image ----

int32_t WINAPI GetPartitionCount(UNDEL_HANDLE h) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v) return 0;
  std::lock_guard<std::mutex> lock(v->lock);
  return v->source ? (int32_t)v->table.partitions.size() : 0;
}

template <size_t N>
void CopyText(wchar_t (&out)[N], const std::wstring& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::copy(text.begin(), text.begin() + (long)n, out);
  out[n] = 0;
}

BOOL WINAPI GetPartitionDetails(UNDEL_HANDLE h, int32_t index, TPARTITION_DETAILS* details) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v || !details) return FALSE;
  std::lock_guard<std::mutex> lock(v->lock);
  if (!v->source || index < 0 || (size_t)index >= v->table.partitions.size()) return FALSE;
  const undel::part::Partition& p = v->table.partitions[(size_t)index];
  TPARTITION_DETAILS d{};
  d.Number = p.number;
  d.Scheme = v->table.scheme == undel::part::Scheme::Gpt ? UNDEL_SCHEME_GPT : UNDEL_SCHEME_MBR;
  d.StartOffset = p.offset;
  d.Length = p.length;
  d.MbrType = p.mbrType;
  std::memcpy(d.TypeGuid, p.typeGuid, sizeof d.TypeGuid);
  CopyText(d.Name, std::wstring(p.name.begin(), p.name.end()));
  CopyText(d.TypeName, Widen(undel::part::TypeName(p)));
  for (const FileSystemPart& part : v->parts) {
    if (part.tableIndex != index) continue;
    CopyText(d.FSType, Widen(undel::FsTypeName(part.fs.type)));
    CopyText(d.FolderName, part.folder);
    d.Scanned = TRUE;
  }
  *details = d;
  return TRUE;
}

int32_t WINAPI GetRecordPartition(UNDEL_HANDLE h, const TFILE_RECORD* record) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  if (!g_snapshots.count(h)) return -1;
  auto* s = static_cast<EngineSnapshot*>(h);
  if (!s->published || !record || s->volume->table.scheme == undel::part::Scheme::None) return -1;
  const auto at = reinterpret_cast<uintptr_t>(record), first = reinterpret_cast<uintptr_t>(s->records.data());
  if (at < first + sizeof(TFILE_RECORD) || at >= first + s->records.size() * sizeof(TFILE_RECORD) ||
      (at - first) % sizeof(TFILE_RECORD) != 0)
    return -1;  // the disk's root, or no record of this snapshot
  const size_t part = EngineSnapshot::Find(s->firstRecord, (at - first) / sizeof(TFILE_RECORD));
  return part < s->volume->parts.size() ? s->volume->parts[part].tableIndex : -1;
}

const wchar_t* WINAPI GetPartitionTableNotes(UNDEL_HANDLE h) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  return v ? v->tableNotes.c_str() : L"";
}

TUNDELETE_PARTITION_TABLE g_partitionTable = {GetPartitionCount, GetPartitionDetails, GetRecordPartition, GetPartitionTableNotes};

}  // namespace

extern "C" __declspec(dllexport) TUNDELETE_EXPORT_TABLE* WINAPI UndeleteDLLEntryW() { return &g_table; }
extern "C" __declspec(dllexport) TUNDELETE_PARTITION_TABLE* WINAPI UndeleteDLLPartitionsW() { return &g_partitionTable; }
