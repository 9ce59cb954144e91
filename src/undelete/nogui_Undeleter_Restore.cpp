// Restoring the checked files: stream data through the engine's reader into new files below
// the target folder, encrypted files through the system's raw import.
//
// Names come from the disk and are outside input: every path component is neutralised so the
// result stays below the target folder. A file is written under a temporary name beside its
// target and renamed when its main stream ends, so the name never replaces an existing file
// (nothing is overwritten without the question). A file cut short by Stop or by a read or write
// error keeps the part that was written under its name: a partly recovered file is often all
// that can be had. It is logged and counted as incomplete, never as restored.
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/AppContext.h"
#include "app/DynCalls.h"
#include "app/Log.h"
#include "app/Str.h"
#include "i18n/Messages.h"
#include "undelete/nogui_Undeleter.h"

namespace {

constexpr uint32_t kTransferBufferSize = 262144;
constexpr DWORD kCreateForImport = 1;

bool CanRead(const void* p, size_t n) {
  if (!p) return false;
  MEMORY_BASIC_INFORMATION mbi;
  if (!VirtualQuery(p, &mbi, sizeof mbi) || mbi.State != MEM_COMMIT) return false;
  if (mbi.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
  return (const uint8_t*)p + n <= (const uint8_t*)mbi.BaseAddress + mbi.RegionSize;
}

// A NUL-terminated text from engine memory, or false when that memory cannot be read.
bool ReadEngineText(const wchar_t* p, std::wstring& out) {
  out.clear();
  if (!p) return true;
  for (size_t i = 0; i < 32768; ++i) {
    if (!CanRead(p + i, sizeof(wchar_t))) return false;
    if (!p[i]) return true;
    out += p[i];
  }
  return false;
}

bool IsReservedDeviceName(const std::wstring& name) {
  std::wstring base = str::Upper(name.substr(0, name.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* n : kNames)
    if (base == n) return true;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
      ((base[3] >= L'1' && base[3] <= L'9') || base[3] == 0xB9 || base[3] == 0xB2 || base[3] == 0xB3))
    return true;
  return false;
}

int RoundEven(double v) { return (int)std::nearbyint(v); }

}  // namespace

std::wstring SafePathComponent(const std::wstring& name) {
  std::wstring s;
  for (wchar_t c : name) {
    bool bad = c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' || c == L'\\' || c == L'|' ||
               c == L'?' || c == L'*';
    s += bad ? L'_' : c;
  }
  // Windows drops trailing dots and blanks, which would turn "x." into "x" and ".." into a
  // step up; they are replaced instead.
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == L'.' || s[end - 1] == L' ')) --end;
  for (size_t i = end; i < s.size(); ++i) s[i] = L'_';
  if (s.empty()) s = L"_";
  if (IsReservedDeviceName(s)) s = L"_" + s;
  return s;
}

std::wstring SafeStreamName(const std::wstring& name) {
  std::wstring s;
  for (wchar_t c : name) s += (c < 0x20 || c == L':' || c == L'\\' || c == L'/') ? L'_' : c;
  return s;
}

std::wstring RestoreTargetPath(const std::wstring& targetFolder, const std::wstring& fullPath, bool ignoreFolderStructures) {
  const std::wstring target = str::IncludeTrailingBackslash(str::Trim(targetFolder));
  std::vector<std::wstring> parts = str::Split(fullPath.size() > 3 ? fullPath.substr(3) : L"", L'\\');
  parts.erase(std::remove(parts.begin(), parts.end(), std::wstring()), parts.end());
  if (parts.empty()) parts.push_back(L"");
  if (ignoreFolderStructures) return target + SafePathComponent(parts.back());
  const bool driveRoot = target.size() == 3 && target[1] == L':' && target[2] == L'\\';
  if (driveRoot && parts.size() > 1) {
    const std::wstring first = str::Upper(parts.front());
    if (first == L"RECYCLER" || first == L"RECYCLED" || first == L"$RECYCLE.BIN") parts.erase(parts.begin());
  }
  std::wstring relative;
  for (const std::wstring& part : parts) relative += (relative.empty() ? L"" : L"\\") + SafePathComponent(part);
  return target + relative;
}

std::wstring VolumeRootOf(const std::wstring& path) {
  // The target folder may not exist yet: ask for the nearest folder above it that does.
  std::wstring probe = str::ExcludeTrailingBackslash(str::Trim(path));
  while (probe.size() > 2 && GetFileAttributesW(str::LongPath(probe).c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::wstring up = str::ExtractFileDir(probe);
    if (up.size() >= probe.size()) break;
    probe = up;
  }
  if (probe.size() == 2 && probe[1] == L':') probe += L'\\';
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(probe.c_str(), root, MAX_PATH)) return L"";
  return str::IncludeTrailingBackslash(root);
}

bool IsOnDriveVolume(const std::wstring& path, wchar_t letter) {
  const std::wstring root = VolumeRootOf(path);
  if (root.empty()) return false;
  const std::wstring drive = std::wstring(1, (wchar_t)towupper(letter)) + L":\\";
  if (str::Upper(root) == drive) return true;
  if (root.size() == 3 && root[1] == L':') return false;  // another drive
  // A volume mounted in a folder has a root of its own: compare the volumes' names.
  wchar_t a[64] = {}, b[64] = {};
  return GetVolumeNameForVolumeMountPointW(root.c_str(), a, 64) && GetVolumeNameForVolumeMountPointW(drive.c_str(), b, 64) &&
         _wcsicmp(a, b) == 0;
}

bool FreeBytesForCaller(const std::wstring& path, uint64_t& freeBytes) {
  std::wstring root = VolumeRootOf(path);
  if (root.empty()) return false;
  ULARGE_INTEGER avail{};
  if (!GetDiskFreeSpaceExW(root.c_str(), &avail, nullptr, nullptr)) return false;
  freeBytes = avail.QuadPart;
  return true;
}

// ---- the system's raw import of encrypted files ----

int TEncryptedFileApi::Load() {
  try {
    lib_ = LoadLibraryW(L"advapi32.dll");
  } catch (...) {
    lib_ = nullptr;
  }
  if (!lib_) return 1;
  open_ = dyn::Advapi32().OpenEncryptedFileRawA;
  write_ = dyn::Advapi32().WriteEncryptedFileRaw;
  close_ = dyn::Advapi32().CloseEncryptedFileRaw;
  return open_ && write_ && close_ ? 0 : 2;
}

DWORD TEncryptedFileApi::OpenRaw(const std::string& ansiPath, ULONG flags, void** context) {
  return open_ ? open_(ansiPath.c_str(), flags, context) : ERROR_PROC_NOT_FOUND;
}

DWORD TEncryptedFileApi::WriteRaw(DWORD(WINAPI* importCallback)(uint8_t*, void*, ULONG*), void* callbackContext, void* context) {
  return write_ ? write_(reinterpret_cast<PVOID>(importCallback), callbackContext, context) : ERROR_PROC_NOT_FOUND;
}

void TEncryptedFileApi::CloseRaw(void* context) {
  if (close_ && context) close_(context);
}

void TEncryptedFileApi::Unload() {
  if (lib_) FreeLibrary(lib_);
  lib_ = nullptr;
  open_ = nullptr;
  write_ = nullptr;
  close_ = nullptr;
}

BOOL WINAPI TUndeleter::ImportProgressCallback(int32_t delta, uint32_t userdata) {
  auto* self = reinterpret_cast<TUndeleter*>((uintptr_t)userdata);
  self->EncryptedFile_Written += delta;
  if (self->ProgressBar && self->EncryptedFile_TotalSize > 0) {
    int step = RoundEven(RoundEven((double)self->EncryptedFile_Written / 1024.0 * 100.0) /
                         ((double)self->EncryptedFile_TotalSize / 1024.0));
    self->ProgressBar->SetPosition(self->FCurrentRestore_FilesProcessed * 100 + step);
  }
  self->Ui().ProcessMessages();
  return AppContext().StopRequested ? -1 : 0;
}

// ---- the folder ----

std::wstring TUndeleter::Ask_Folder(const std::wstring& TitleCaption) {
  std::wstring result = str::Trim(Ui().AskFolder(TitleCaption, FLastAddedFolder));
  if (!result.empty()) FLastAddedFolder = result;
  return result;
}

// ---- the restore ----

namespace {

struct OutputFile {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~OutputFile() { Close(); }
  void Close() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
};

bool CreateFolders(const std::wstring& folder) {
  if (folder.size() <= 3) return true;
  int r = SHCreateDirectoryExW(nullptr, str::LongPath(folder).c_str(), nullptr);
  if (r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS || r == ERROR_FILE_EXISTS) {
    DWORD a = GetFileAttributesW(str::LongPath(folder).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  return false;
}

std::wstring TempNameBeside(const std::wstring& folder) {
  static LONG counter = 0;
  wchar_t name[64];
  swprintf(name, 64, L"~lmrestore-%lu-%ld.tmp", GetCurrentProcessId(), InterlockedIncrement(&counter));
  return str::IncludeTrailingBackslash(folder) + name;
}

}  // namespace

void TUndeleter::UndeleteFiles(const std::wstring& TargetFolder, bool Target_supports_Encryption) {
  Result_Files_Restored = 0;
  Result_Files_Failed = 0;
  Result_Files_Partial = 0;
  FCurrentRestore_FilesProcessed = 0;
  AppContext().StopRequested = 0;
  if (!FTree || !Undeleter) return;
  int64_t checked = 0, bytes = 0;
  GetCurrent_Checked_Values(checked, bytes);
  if (ProgressBar) {
    ProgressBar->SetMax((int)(checked * 100) + 1);
    ProgressBar->SetPosition(0);
    Ui().ProcessMessages();
  }
  std::wstring target = str::IncludeTrailingBackslash(str::Trim(TargetFolder));
  for (TVirtualNode* n = FTree->GetFirst(); n; n = FTree->GetNext(n)) {
    if (AppContext().StopRequested) break;
    if (n->CheckState != TCheckState::csCheckedNormal) continue;
    auto* d = FTree->GetNodeData<TUndeleteNodeData>(n);
    if (!d) continue;
    bool skipped = false;
    d->Partial = false;
    bool ok = RestoreOne(*d, target, Target_supports_Encryption, skipped);
    if (skipped) continue;
    if (ok) {
      d->Restored = true;
      ++Result_Files_Restored;
    } else {
      // Also a file cut short by Stop: it is not whole, and stays in the list.
      ++Result_Files_Failed;
      if (d->Partial) ++Result_Files_Partial;
    }
    ++FCurrentRestore_FilesProcessed;
    if (ProgressBar) ProgressBar->SetPosition(FCurrentRestore_FilesProcessed * 100);
    Ui().ProcessMessages();
  }
  Delete_ItemsFromTree_RemovedFlagSet();
}

bool TUndeleter::RestoreOne(TUndeleteNodeData& node, const std::wstring& target, bool encryptionSupported, bool& skipped) {
  TUNDELETE_EXPORT_TABLE* t = Undeleter();
  const std::wstring caption = AppContext().ProductDisplayName;
  const std::wstring& full = node.FullPath;
  if (full.size() < 3) return false;
  int idx = towupper(full[0]) - L'A';
  if (idx < 0 || idx > 25 || !VOLUMES[idx]) return false;
  Log(L"Undeleting=" + full);
  int32_t clusterSize = t->GetVolumeClusterSize(VOLUMES[idx]);
  if (clusterSize <= 0 || (uint32_t)clusterSize > kTransferBufferSize) return false;
  const int clustersPerRead = (int)(kTransferBufferSize / (uint32_t)clusterSize);
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(kTransferBufferSize);
  } catch (const std::bad_alloc&) {
    Ui().Terminate(L"Error allocating buffer! Not enough memory?");
    return false;
  }

  // Target names: every component from the disk made safe, then joined below the target.
  const std::wstring P = RestoreTargetPath(target, full, FLAG_IgnoreFolderStructures);
  if (!str::IsPathBelow(P, target)) {
    Log(L"** Undeleter: target outside the folder refused: " + P);
    return false;
  }
  std::wstring D = str::ExtractFileDir(P);
  if (ProgressBar) {
    ProgressBar->SetPosition(FCurrentRestore_FilesProcessed * 100);
    Ui().ProcessMessages();
  }

  const std::wstring longP = str::LongPath(P);
  if (GetFileAttributesW(longP.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::wstring q = str::ReplaceAll(MESSAGE_UNDELETER_ASK_OVERWRITEFILE, L"%1", P);
    if (!Ui().AskYesNo(q, TUndeleterUi::icQuestion, caption)) {
      skipped = true;
      return false;
    }
    DeleteFileW(longP.c_str());
  }

  if (node.FileSize == 0) {
    CreateFolders(D);
    HANDLE h = CreateFileW(longP.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      Ui().ShowMessage(L"Error while writing to targetfile(Empty File):\r\n" + P, TUndeleterUi::icError, caption);
      return false;
    }
    CloseHandle(h);
    return true;
  }

  if (!CreateFolders(D)) {
    Ui().ShowMessage(L"Error while writing to targetfile (Create):\r\n" + P, TUndeleterUi::icError, caption);
    return false;
  }

  TFILE_RECORD* rec = node.Record;
  if (rec && (rec->Attr & UNDEL_ATTR_ENCRYPTED)) {
    EncryptedFile_TotalSize = node.FileSize;
    EncryptedFile_Written = 0;
    if (!encryptionSupported) return false;
    bool ok = false;
    int loaded = encryptedApi_->Load();
    void* raw = nullptr;
    UNDEL_HANDLE ctx = nullptr;
    if (loaded == 1) {
      Ui().ShowMessage(L"Error loading advapi32.dll ! Encrypted NTFS-File will be skipped...", TUndeleterUi::icError, caption);
    } else if (loaded == 2) {
      Ui().ShowMessage(L"Advapi32.dll does not contain all needed API-functions to restore encrypted NTFS-Files(?). File will be skipped...",
                       TUndeleterUi::icError, caption);
    } else if (encryptedApi_->OpenRaw(str::WideToAnsi(P), kCreateForImport, &raw) != ERROR_SUCCESS) {
      raw = nullptr;
      Ui().ShowMessage(L"Error in OpenEncryptedFileRawA! File will be skipped...", TUndeleterUi::icError, caption);
    } else if (!(ctx = t->NewImportContext(VOLUMES[idx], rec->Streams, buffer.data(), kTransferBufferSize,
                                           &TUndeleter::ImportProgressCallback, (uint32_t)(uintptr_t)this))) {
      Ui().ShowMessage(L"NewImportContext for encrypted NTFS-File failed! File will be skipped...", TUndeleterUi::icError, caption);
    } else {
      DWORD r = encryptedApi_->WriteRaw(t->EncryptedFileImportCallback, ctx, raw);
      if (r == ERROR_SUCCESS) {
        ok = true;
      } else if (!AppContext().StopRequested) {
        wchar_t text[513] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, r, 0, text, 512, nullptr);
        Ui().ShowMessage(L"WriteEncryptedFileRaw for encrypted NTFS-File failed! File will be skipped...\r\n" + std::wstring(text),
                         TUndeleterUi::icError, caption);
      }
    }
    if (ctx) t->FreeImportContext(ctx);
    if (raw) encryptedApi_->CloseRaw(raw);
    encryptedApi_->Unload();
    // An import that did not complete leaves nothing behind: a raw encrypted file cut short
    // cannot be opened at all.
    if (!ok && raw) DeleteFileW(longP.c_str());
    return ok;
  }

  // Plain streams. The main stream goes into a temporary file that becomes P when it ends; the
  // named streams are then written onto P. A failure or Stop keeps what was written (below).
  struct Item {
    TDATA_STREAM* stream;
    std::wstring name;
  };
  std::vector<Item> items;
  int guard = 0;
  for (TDATA_STREAM* s = rec ? rec->Streams : nullptr; s && guard < 4096; ++guard) {
    std::wstring streamName;
    if (!CanRead(s, sizeof *s) || !ReadEngineText(s->Name, streamName)) {
      Log(L"Undeleter 5-CRASH");
      break;
    }
    if (str::Upper(streamName).find(L"KAVICHS") == std::wstring::npos && s->Size != 0) items.push_back({s, streamName});
    s = s->Next;
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name.empty() && !b.name.empty(); });

  const std::wstring temp = TempNameBeside(D);
  const std::wstring longTemp = str::LongPath(temp);
  bool tempMade = false;  // the main stream's temporary file exists
  bool failed = false, stopped = false, placed = false;
  uint64_t mainBytes = 0, allBytes = 0;
  UNDEL_HANDLE reader = nullptr;
  auto place = [&]() {
    // No replacing: if something took the name meanwhile, this file fails instead.
    if (!MoveFileExW(longTemp.c_str(), longP.c_str(), 0)) {
      Ui().ShowMessage(L"Error while writing to targetfile (Create):\r\n" + P, TUndeleterUi::icError, caption);
      return false;
    }
    tempMade = false;
    placed = true;
    return true;
  };
  for (const Item& item : items) {
    if (failed || stopped) break;
    if (!item.name.empty() && !placed) {
      // A named stream needs its file: an empty main stream comes first.
      HANDLE h = CreateFileW(longTemp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        Ui().ShowMessage(L"Error while writing to targetfile (Create):\r\n" + P, TUndeleterUi::icError, caption);
        failed = true;
        break;
      }
      CloseHandle(h);
      tempMade = true;
      if (!place()) {
        failed = true;
        break;
      }
    }
    if (reader) t->FreeStreamReader(reader);
    reader = t->NewStreamReader(VOLUMES[idx], item.stream);
    if (!reader) {
      Ui().Terminate(L"Error allocating StreamReader! Not enough memory?");
      failed = true;
      break;
    }
    const std::wstring outName = item.name.empty() ? longTemp : longP + L":" + SafeStreamName(item.name);
    const std::wstring shown = item.name.empty() ? P : P + L":" + item.name;
    OutputFile out;
    out.h = CreateFileW(outName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out.h == INVALID_HANDLE_VALUE) {
      Ui().ShowMessage(L"Error while writing to targetfile (Create):\r\n" + shown, TUndeleterUi::icError, caption);
      failed = true;
      break;
    }
    if (item.name.empty()) tempMade = true;
    uint64_t R = item.stream->Size;
    uint64_t C = (R - 1) / (uint64_t)clusterSize + 1;
    const double S = (double)node.FileSize / clusterSize;
    while (R > 0) {
      if (AppContext().StopRequested) {
        stopped = true;
        break;
      }
      uint64_t nClusters = std::min<uint64_t>(C, (uint64_t)clustersPerRead);
      uint64_t B = std::min<uint64_t>(R, nClusters * (uint64_t)clusterSize);
      if (!t->ReadStreamClusters(reader, buffer.data(), (int32_t)nClusters)) {
        Ui().ShowMessage(L"Error while restoring file:\r\n" + full + (item.name.empty() ? L"" : L":" + item.name),
                         TUndeleterUi::icError, caption);
        failed = true;
        break;
      }
      DWORD done = 0;
      if (!WriteFile(out.h, buffer.data(), (DWORD)B, &done, nullptr) || done != B) {
        Ui().ShowMessage(L"Error while writing to targetfile (Write):\r\n" + shown, TUndeleterUi::icError, caption);
        failed = true;
        break;
      }
      C -= nClusters;
      R -= B;
      allBytes += B;
      if (item.name.empty()) mainBytes += B;
      if (ProgressBar && S > 0)
        ProgressBar->SetPosition(FCurrentRestore_FilesProcessed * 100 + RoundEven(RoundEven(100.0 * (S - (double)C)) / S));
      Ui().ProcessMessages();
    }
    if (!failed && !stopped && !FlushFileBuffers(out.h)) {
      Ui().ShowMessage(L"Error while writing to targetfile (Write):\r\n" + shown, TUndeleterUi::icError, caption);
      failed = true;
    }
    out.Close();
    if (!failed && !stopped && item.name.empty() && !place()) failed = true;
  }
  if (reader) t->FreeStreamReader(reader);
  if (!failed && !stopped && !placed) {
    Ui().ShowMessage(L"Error while restoring file:\r\n" + full, TUndeleterUi::icError, caption);
    failed = true;
  }
  if (failed || stopped) {
    // What was written stays: the main stream's part takes the file's name (never replacing
    // anything); a temporary file without data goes.
    if (tempMade && !placed) {
      if (mainBytes == 0 || !MoveFileExW(longTemp.c_str(), longP.c_str(), 0)) DeleteFileW(longTemp.c_str());
      else placed = true;
    }
    node.Partial = placed;
    if (placed)
      Log(L"** Undeleter: incomplete file kept" + std::wstring(stopped ? L" (stopped)" : L"") + L": " + P + L" (" +
          str::UIntToStr(allBytes) + L" of " + str::IntToStr(node.FileSize) + L" bytes)");
    // Stopped before any of it was kept: as if the walk had ended before this file.
    if (stopped && !placed) skipped = true;
    return false;
  }
  return true;
}
