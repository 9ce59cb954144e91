#pragma once
// The interface of the undelete engine "undelete.dll": the export UndeleteDLLEntryW returns the
// table of 23 functions below (stdcall, 32-bit layouts); a second export, UndeleteDLLPartitionsW,
// describes the partitions of whole-disk images (at the end). Records handed out by a snapshot
// stay valid until FreeSnapshot. Shared by the engine and the program's wrapper.
#include <windows.h>

#include <cstdint>

#pragma pack(push, 4)

enum VOLUMETYPE : uint8_t {
  VTP_DRIVE_UNKNOWN = 0,
  VTP_DRIVE_NO_ROOT_DIR = 1,
  VTP_DRIVE_REMOVABLE = 2,
  VTP_DRIVE_FIXED = 3,
  VTP_DRIVE_REMOTE = 4,
  VTP_DRIVE_CDROM = 5,
  VTP_DRIVE_RAMDISK = 6,
};

struct TVOLUME_DETAILS {
  wchar_t PathName[260];
  wchar_t GUID[260];
  wchar_t FSType[50];
  wchar_t VolumeName[100];
  VOLUMETYPE VolType;
  uint8_t Padding[3];
  uint64_t BytesTotal;
  uint64_t BytesFree;
};

struct TCLUSTER_MAP {
  uint32_t Items;
  uint32_t FirstCluster;
  uint32_t ClustersCount;
};

struct TFILE_NAME {
  const wchar_t* Name;
  const wchar_t* DOSName;
  uint64_t ParentRecord;
  TFILE_NAME* Next;
};

struct TDATA_STREAM {
  const wchar_t* Name;      // nullptr or empty: the unnamed main stream
  const uint8_t* ResidentData;
  void* Ptrs;               // the engine's own description of the stream
  uint64_t Size;            // bytes to restore
  uint64_t ValidSize;       // size as listed
  TDATA_STREAM* Next;
};

struct TFILE_RECORD;
struct TDIR_ITEM {
  TFILE_NAME* FileName;
  TFILE_RECORD* aRecord;
};

struct TFILE_RECORD {
  BOOL IsDir;
  uint32_t Attr;
  uint32_t Flags;
  TFILE_NAME* FileNames;
  FILETIME TimeCreation;
  FILETIME TimeLastAccess;
  FILETIME TimeLastWrite;
  TDATA_STREAM* Streams;
  TDIR_ITEM* DirItems;
  int32_t NumDirItems;
};

#pragma pack(pop)

// Flags of TFILE_RECORD.
constexpr uint32_t UNDEL_FLAG_LISTABLE = 0x80000000u;
constexpr uint32_t UNDEL_FLAG_LOST = 0x00000004u;
constexpr uint32_t UNDEL_FLAG_CONDITION_MASK = 0x00000003u;
constexpr uint32_t UNDEL_ATTR_ENCRYPTED = 0x4000u;
constexpr uint32_t UNDEL_UPDATE_FLAGS = 0x22;  // what the program passes to UpdateSnapshot

using UNDEL_HANDLE = void*;
using TUpdateProgressCallback = BOOL(WINAPI*)(int32_t cmd, const wchar_t* amessage, int32_t progress, uint32_t userdata);
using TImportProgressCallback = BOOL(WINAPI*)(int32_t delta, uint32_t userdata);

struct TUNDELETE_EXPORT_TABLE {
  TVOLUME_DETAILS*(WINAPI* ListVolumes)(uint16_t* itemCount, uint32_t* lastError);
  void(WINAPI* FreeVolumeList)(TVOLUME_DETAILS* volumeList);
  UNDEL_HANDLE(WINAPI* NewVolume)();
  BOOL(WINAPI* OpenVolume)(UNDEL_HANDLE volume, const wchar_t* rootPath);
  int32_t(WINAPI* GetVolumeClusterSize)(UNDEL_HANDLE volume);
  void(WINAPI* CloseVolume)(UNDEL_HANDLE volume);
  void(WINAPI* FreeVolume)(UNDEL_HANDLE volume);
  HICON(WINAPI* GetDriveIcon)(const wchar_t* rootPath, uint32_t aType, BOOL accessible, BOOL large);
  void(WINAPI* GetVolumeName)(const wchar_t* rootPath, wchar_t* volumeName);
  UNDEL_HANDLE(WINAPI* NewSnapshot)(UNDEL_HANDLE volume);
  BOOL(WINAPI* UpdateSnapshot)(UNDEL_HANDLE snapshot, uint32_t flags, TFILE_RECORD** root, TUpdateProgressCallback callback,
                               uint32_t userdata, TCLUSTER_MAP** clusterMap);
  void(WINAPI* FreeSnapshot)(UNDEL_HANDLE snapshot);
  UNDEL_HANDLE(WINAPI* NewStreamReader)(UNDEL_HANDLE volume, TDATA_STREAM* stream);
  BOOL(WINAPI* ReadStreamClusters)(UNDEL_HANDLE reader, void* buffer, int32_t num);
  void(WINAPI* FreeStreamReader)(UNDEL_HANDLE reader);
  UNDEL_HANDLE(WINAPI* NewImportContext)(UNDEL_HANDLE volume, TDATA_STREAM* stream, void* buffer, uint32_t bufsize,
                                         TImportProgressCallback callback, uint32_t userdata);
  DWORD(WINAPI* EncryptedFileImportCallback)(uint8_t* data, void* context, ULONG* ulLength);
  void(WINAPI* FreeImportContext)(UNDEL_HANDLE context);
  uint64_t(WINAPI* GetFirstCluster)(TDATA_STREAM* stream);
  void(WINAPI* GetError)(uint32_t* errorID, const wchar_t** errorStr);
  void(WINAPI* GetSysError)(uint32_t* sysErrorID, const wchar_t** sysErrorStr);
  void(WINAPI* FreeClusterMap)(TCLUSTER_MAP* clusterMap);
  BOOL(WINAPI* ReadVolumeClusters)(UNDEL_HANDLE volume, void* buffer, uint64_t firstCluster, uint32_t clustersCount);
};

using TUndeleteDLLEntryW = TUNDELETE_EXPORT_TABLE*(WINAPI*)();

// Beyond the table above, which stays as it is: whole-disk images. An image that starts with a
// partition table (MBR or GPT) opens as one volume; the root record of its snapshot then holds
// one folder per partition the scanner read, named "Partition N (FS)" (N as below, FS as
// FSType) and flagged UNDEL_FLAG_PARTITION, with that partition's tree below it. So every
// listed path names its partition, and a restore with folders keeps the partitions apart.
// GetVolumeClusterSize then gives the unit ReadStreamClusters counts in, the same for every
// partition. The second export "UndeleteDLLPartitionsW" returns the table below.
constexpr uint32_t UNDEL_FLAG_PARTITION = 0x40000000u;

enum : uint32_t { UNDEL_SCHEME_NONE = 0, UNDEL_SCHEME_MBR = 1, UNDEL_SCHEME_GPT = 2 };

struct TPARTITION_DETAILS {
  uint32_t Number;       // MBR: 1-4 primary, 5 and on the logical ones in chain order; GPT: entry + 1
  uint32_t Scheme;       // UNDEL_SCHEME_*
  uint64_t StartOffset;  // bytes from the start of the disk
  uint64_t Length;       // bytes
  uint32_t MbrType;      // MBR partition type; 0 on GPT
  uint8_t TypeGuid[16];  // GPT partition type as stored; zero on MBR
  wchar_t Name[37];      // GPT partition name
  wchar_t TypeName[64];  // the type in words, e.g. "Linux (type 0x83)" or "basic data"
  wchar_t FSType[16];    // "NTFS", "FAT32", "exFAT", ...; empty when it holds none the scanner reads
  wchar_t FolderName[64];  // its folder below the snapshot's root; empty when not scanned
  BOOL Scanned;
};

struct TUNDELETE_PARTITION_TABLE {
  // Partitions of the volume's table (every one, scanned or not); 0 for a volume without one.
  int32_t(WINAPI* GetPartitionCount)(UNDEL_HANDLE volume);
  BOOL(WINAPI* GetPartitionDetails)(UNDEL_HANDLE volume, int32_t index, TPARTITION_DETAILS* details);
  // The partition (index as above) a record of the snapshot lies on; -1 for the root and on a
  // volume without a table.
  int32_t(WINAPI* GetRecordPartition)(UNDEL_HANDLE snapshot, const TFILE_RECORD* record);
  // What was found damaged in the table and left out (empty when all is well); valid until the
  // volume is closed.
  const wchar_t*(WINAPI* GetPartitionTableNotes)(UNDEL_HANDLE volume);
};

using TUndeleteDLLPartitionsW = TUNDELETE_PARTITION_TABLE*(WINAPI*)();

#if !defined(_WIN64)
static_assert(sizeof(TUNDELETE_EXPORT_TABLE) == 92);
static_assert(sizeof(TFILE_RECORD) == 52 && offsetof(TFILE_RECORD, TimeCreation) == 16 && offsetof(TFILE_RECORD, Streams) == 40 &&
              offsetof(TFILE_RECORD, NumDirItems) == 48);
static_assert(sizeof(TDIR_ITEM) == 8);
static_assert(sizeof(TFILE_NAME) == 20 && offsetof(TFILE_NAME, ParentRecord) == 8 && offsetof(TFILE_NAME, Next) == 16);
static_assert(sizeof(TDATA_STREAM) == 32 && offsetof(TDATA_STREAM, Size) == 12 && offsetof(TDATA_STREAM, ValidSize) == 20 &&
              offsetof(TDATA_STREAM, Next) == 28);
static_assert(sizeof(TCLUSTER_MAP) == 12);
static_assert(sizeof(TUNDELETE_PARTITION_TABLE) == 16);
static_assert(sizeof(TPARTITION_DETAILS) == 416 && offsetof(TPARTITION_DETAILS, StartOffset) == 8 &&
              offsetof(TPARTITION_DETAILS, Name) == 44 && offsetof(TPARTITION_DETAILS, Scanned) == 408);
static_assert(sizeof(TVOLUME_DETAILS) == 1360 && offsetof(TVOLUME_DETAILS, FSType) == 1040 &&
              offsetof(TVOLUME_DETAILS, VolumeName) == 1140 && offsetof(TVOLUME_DETAILS, VolType) == 1340 &&
              offsetof(TVOLUME_DETAILS, BytesTotal) == 1344 && offsetof(TVOLUME_DETAILS, BytesFree) == 1352);
#endif
