// undelete.dll: the Windows front of the portable scanner. Opens a drive's raw volume (or an
// image file), scans it into a snapshot of 32-bit records, reads stream clusters for restores
// and feeds the raw import of encrypted files.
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
#include "undelete/engine/EngineError.h"
#include "undelete/engine/VolumeReader.h"
#include "undelete/UndelDLL.h"

namespace {

using namespace engine;

struct EngineVolume {
  std::unique_ptr<VolumeReader> source;
  undel::FsType type = undel::FsType::Unknown;
  uint32_t clusterSize = 0;
  uint64_t clusterBase = 0;  // byte offset of cluster 0 (FAT: of cluster 2, see ClusterOffset)
  std::mutex lock;           // one read at a time through the shared file pointer

  uint64_t ClusterOffset(uint64_t cluster) const {
    if (type == undel::FsType::Ntfs) return cluster * clusterSize;
    return clusterBase + (cluster - 2) * clusterSize;
  }
};

struct EngineSnapshot {
  EngineVolume* volume = nullptr;
  undel::Volume scan;
  std::vector<TFILE_RECORD> records;
  std::vector<TDIR_ITEM> items;
  std::vector<TFILE_NAME> names;
  std::vector<TDATA_STREAM> streams;
  std::vector<wchar_t> texts;  // every name, each ending in a zero, in one block
  bool published = false;      // `streams` handed out (guarded by g_handleLock)
};

struct StreamReader {
  EngineVolume* volume;
  const undel::Stream* stream;
  uint64_t position = 0;
};

struct ImportContext {
  EngineVolume* volume;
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

const undel::Stream* StreamOf(const TDATA_STREAM* s) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  return OwnerOf(s) ? static_cast<const undel::Stream*>(s->Ptrs) : nullptr;
}

// The scanned entry whose first data stream `s` is, or null.
const undel::Entry* EntryOf(const TDATA_STREAM* s) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  EngineSnapshot* snap = OwnerOf(s);
  if (!snap) return nullptr;
  const auto* first = static_cast<const undel::Stream*>(s->Ptrs);
  for (const undel::Entry& e : snap->scan.entries)
    if (!e.streams.empty() && e.streams.data() == first) return &e;
  return nullptr;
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

// "X:\" or "X:" opens the drive's raw volume; anything else is taken as the path of an image.
BOOL WINAPI OpenVolume(UNDEL_HANDLE h, const wchar_t* rootPath) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v || !rootPath || !*rootPath) {
    SetError(kErrArgument, L"bad volume or path");
    return FALSE;
  }
  bool drive = false;
  std::unique_ptr<VolumeReader> src = OpenVolumeReader(rootPath, drive);
  if (!src) return FALSE;
  uint8_t boot[512];
  if (!src->Read(0, boot, sizeof boot)) return FALSE;
  undel::ntfs::Boot nb;
  undel::fat::Boot fb;
  undel::exfat::Boot xb;
  std::lock_guard<std::mutex> lock(v->lock);
  if (undel::ntfs::ParseBoot(boot, sizeof boot, nb)) {
    v->type = undel::FsType::Ntfs;
    v->clusterSize = nb.clusterSize;
    v->clusterBase = 0;
  } else if (undel::exfat::ParseBoot(boot, sizeof boot, xb)) {
    // Clusters are numbered from 2 at the start of the cluster heap, as on FAT.
    v->type = undel::FsType::ExFat;
    v->clusterSize = xb.clusterSize;
    v->clusterBase = xb.heapOffset;
  } else if (undel::fat::ParseBoot(boot, sizeof boot, fb)) {
    v->type = fb.type;
    v->clusterSize = fb.clusterSize;
    v->clusterBase = fb.dataOffset;
  } else {
    SetError(kErrNotRecognised, L"no NTFS, FAT or exFAT file system on the volume");
    return FALSE;
  }
  v->source = std::move(src);
  return TRUE;
}

int32_t WINAPI GetVolumeClusterSize(UNDEL_HANDLE h) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  return v && v->source ? (int32_t)v->clusterSize : 0;
}

void WINAPI CloseVolume(UNDEL_HANDLE h) {
  if (auto* v = Lookup<EngineVolume>(g_volumes, h)) {
    std::lock_guard<std::mutex> lock(v->lock);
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
  s->scan = undel::Volume{};
}

// Lays the scan out as the 32-bit records of the interface. Every array is sized before the
// first address is taken, so no pointer moves afterwards.
void BuildRecords(EngineSnapshot* s) {
  const auto& entries = s->scan.entries;
  size_t itemCount = 0, streamCount = 0, textChars = 0;
  for (const auto& e : entries) {
    itemCount += e.children.size();
    streamCount += e.streams.size();
    textChars += e.name.size() + 1 + (e.shortName.empty() ? 0 : e.shortName.size() + 1);
    for (const auto& st : e.streams) textChars += st.name.empty() ? 0 : st.name.size() + 1;
  }
  s->records.assign(entries.size(), TFILE_RECORD{});
  s->names.assign(entries.size(), TFILE_NAME{});
  s->items.assign(itemCount, TDIR_ITEM{});
  s->streams.assign(streamCount, TDATA_STREAM{});
  s->texts.assign(textChars, L'\0');
  size_t item = 0, stream = 0, textAt = 0;
  auto text = [&](std::u16string_view t) {
    wchar_t* out = s->texts.data() + textAt;
    std::copy(t.begin(), t.end(), out);  // the zero after it is there already
    textAt += t.size() + 1;
    return static_cast<const wchar_t*>(out);
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const undel::Entry& e = entries[i];
    TFILE_RECORD& r = s->records[i];
    TFILE_NAME& n = s->names[i];
    n.Name = text(e.name);
    n.DOSName = e.shortName.empty() ? nullptr : text(e.shortName);
    n.ParentRecord = e.parent == undel::kNoParent ? 0 : entries[e.parent].id;
    r.IsDir = e.isDir ? TRUE : FALSE;
    r.Attr = e.attributes;
    if (e.deleted) {
      r.Flags = UNDEL_FLAG_LISTABLE | (e.condition & UNDEL_FLAG_CONDITION_MASK) | (e.lost ? UNDEL_FLAG_LOST : 0);
    }
    r.FileNames = &n;
    auto ft = [](uint64_t v) { return FILETIME{(DWORD)v, (DWORD)(v >> 32)}; };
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
        s->items[item].FileName = &s->names[c];
        s->items[item].aRecord = &s->records[c];
        ++item;
      }
    }
  }
  std::lock_guard<std::mutex> lock(g_handleLock);
  s->published = true;
}

// The callback gets: 1 at the start, 2 with the progress (0..1000) followed by 0, whose true
// answer stops the scan, and 3 at the end.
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
  undel::ScanOptions opt;
  opt.progress = [&](int permille) {
    if (!callback) return true;
    callback(2, L"", permille, userdata);
    return callback(0, L"", permille, userdata) == FALSE;
  };
  undel::ScanStatus st;
  try {
    std::lock_guard<std::mutex> lock(s->volume->lock);
    st = undel::Scan(*s->volume->source, s->scan, opt);
  } catch (const std::bad_alloc&) {
    // Nothing may leave through the table; the volume is too large for this process's memory.
    ReleaseRecords(s);
    SetError(kErrMemory, L"out of memory");
    if (callback) callback(3, L"", 1000, userdata);
    if (root) *root = nullptr;
    return FALSE;
  }
  if (callback) callback(3, L"", 1000, userdata);
  if (st == undel::ScanStatus::NotRecognised) SetError(kErrNotRecognised, L"no NTFS, FAT or exFAT file system on the volume");
  if (st == undel::ScanStatus::IoError) SetError(kErrIo, L"the volume could not be read");
  if (st == undel::ScanStatus::Cancelled) SetError(kErrCancelled, L"scan stopped");
  if (s->scan.entries.empty()) {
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
  return st == undel::ScanStatus::Ok || st == undel::ScanStatus::Cancelled;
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

UNDEL_HANDLE WINAPI NewStreamReader(UNDEL_HANDLE h, TDATA_STREAM* stream) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  const undel::Stream* st = StreamOf(stream);
  if (!v || !st) {
    SetError(kErrArgument, L"bad volume or stream");
    return nullptr;
  }
  auto* r = new (std::nothrow) StreamReader{v, st, 0};
  if (!r) return nullptr;
  std::lock_guard<std::mutex> lock(g_handleLock);
  g_readers.insert(r);
  return r;
}

bool ReadNext(StreamReader& r, void* buffer, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(r.volume->lock);
  if (!r.volume->source) return false;
  if (!undel::ReadStream(*r.volume->source, *r.stream, r.position, buffer, (size_t)bytes)) return false;
  r.position += bytes;
  return true;
}

BOOL WINAPI ReadStreamClusters(UNDEL_HANDLE h, void* buffer, int32_t num) {
  auto* r = Lookup<StreamReader>(g_readers, h);
  if (!r || !buffer || num <= 0 || (uint64_t)num * r->volume->clusterSize > (64u << 20)) {
    SetError(kErrArgument, L"bad reader or count");
    return FALSE;
  }
  if (!ReadNext(*r, buffer, (uint64_t)num * r->volume->clusterSize)) {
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
  const undel::Entry* e = EntryOf(stream);
  if (!v || !e || !buffer || !bufsize) {
    SetError(kErrArgument, L"bad import arguments");
    return nullptr;
  }
  auto* c = new (std::nothrow) ImportContext{v, {}, static_cast<uint8_t*>(buffer), bufsize, callback, userdata};
  if (!c) return nullptr;
  if (!c->exported.Start(*e, v->clusterSize)) {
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
    if (!c->volume->source || !c->exported.Next(*c->volume->source, c->buffer, room, produced, fileBytes)) {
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

uint64_t WINAPI GetFirstCluster(TDATA_STREAM* stream) {
  const undel::Stream* st = nullptr;
  EngineVolume* v = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_handleLock);
    EngineSnapshot* owner = OwnerOf(stream);
    if (!owner || !g_volumes.count(owner->volume)) return 0;  // the volume may be freed already
    st = static_cast<const undel::Stream*>(stream->Ptrs);
    v = owner->volume;
  }
  if (!v->clusterSize) return 0;
  for (const undel::Extent& e : st->extents) {
    if (e.sparse) continue;
    if (v->type == undel::FsType::Ntfs) return e.offset / v->clusterSize;
    return e.offset >= v->clusterBase ? (e.offset - v->clusterBase) / v->clusterSize + 2 : 0;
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

BOOL WINAPI ReadVolumeClusters(UNDEL_HANDLE h, void* buffer, uint64_t firstCluster, uint32_t clustersCount) {
  auto* v = Lookup<EngineVolume>(g_volumes, h);
  if (!v || !buffer || !v->clusterSize || (uint64_t)clustersCount * v->clusterSize > (64u << 20)) return FALSE;
  if (v->type != undel::FsType::Ntfs && firstCluster < 2) return FALSE;
  std::lock_guard<std::mutex> lock(v->lock);
  if (!v->source) return FALSE;
  return v->source->Read(v->ClusterOffset(firstCluster), buffer, (size_t)clustersCount * v->clusterSize) ? TRUE : FALSE;
}

TUNDELETE_EXPORT_TABLE g_table = {
    ListVolumes,       FreeVolumeList,      NewVolume,        OpenVolume,
    GetVolumeClusterSize, CloseVolume,      FreeVolume,       GetDriveIcon,
    GetVolumeName,     NewSnapshot,         UpdateSnapshot,   FreeSnapshot,
    NewStreamReader,   ReadStreamClusters,  FreeStreamReader, NewImportContext,
    EncryptedFileImportCallback, FreeImportContext, GetFirstCluster, GetError,
    GetSysError,       FreeClusterMap,      ReadVolumeClusters,
};

}  // namespace

extern "C" __declspec(dllexport) TUNDELETE_EXPORT_TABLE* WINAPI UndeleteDLLEntryW() { return &g_table; }
