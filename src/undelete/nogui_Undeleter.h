#pragma once
// TUndeleter: the program's side of the undelete engine. Loads undelete.dll, keeps one open
// volume and snapshot per drive letter, scans drives into a flat checkable list of deleted
// files, draws and sorts that list, and restores the checked files (nogui_Undeleter_Restore).
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/VirtualTree.h"
#include "undelete/UndelDLL.h"

struct TUndeleteNodeData {
  bool IsFolder = false;
  std::wstring FullPath;
  std::wstring Extension;
  int64_t FileSize = 0;
  int Condition = 0;  // 0 unknown, 1 good, 2 fair, 3 poor, 4 lost
  int IconIndex = -2;
  TFILE_RECORD* Record = nullptr;
  bool Restored = false;
  // The last restore of this file stopped part way (Stop, a read or write error): what was
  // written stays on disk as it is, the file counts as failed and stays in the list.
  bool Partial = false;
};

// What the wrapper needs from the screen: message boxes, the target-folder question and message
// pumping. The wrapper itself shows no window: this base writes every message to the log,
// declines every question, offers no folder and lets the program's message hook run. The
// program's real boxes and folder browser are TUndeleterDialogUi (UndeleterDialogs.h); the
// console and the tests put their own in.
class TUndeleterUi {
 public:
  enum TIcon { icError, icWarning, icInformation, icQuestion };
  virtual ~TUndeleterUi() = default;
  virtual void ShowMessage(const std::wstring& text, TIcon icon, const std::wstring& caption);
  virtual bool AskYesNo(const std::wstring& text, TIcon icon, const std::wstring& caption);
  // The target folder for a restore: the folder chosen, or "" when the choice was cancelled.
  // startFolder (may be empty) is the folder to offer first.
  virtual std::wstring AskFolder(const std::wstring& title, const std::wstring& startFolder);
  virtual void ProcessMessages();
  // Out of memory for a transfer buffer or a stream reader: the program ends after the message.
  virtual void Terminate(const std::wstring& text);
};

// The progress display the view attaches (a progress bar); absent in the console.
class TUndeleteProgress {
 public:
  virtual ~TUndeleteProgress() = default;
  virtual void SetMax(int max) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetVisible(bool visible) = 0;
};

// The system's raw import of encrypted files (advapi32), behind a seam: Wine has only stubs.
class TEncryptedFileApi {
 public:
  virtual ~TEncryptedFileApi() = default;
  // Loads the library and looks up the three functions. 1: library missing, 2: function missing.
  virtual int Load();
  virtual DWORD OpenRaw(const std::string& ansiPath, ULONG flags, void** context);
  virtual DWORD WriteRaw(DWORD(WINAPI* importCallback)(uint8_t*, void*, ULONG*), void* callbackContext, void* context);
  virtual void CloseRaw(void* context);
  virtual void Unload();

 private:
  HMODULE lib_ = nullptr;
  DWORD(WINAPI* open_)(LPCSTR, ULONG, PVOID*) = nullptr;
  DWORD(WINAPI* write_)(PVOID, PVOID, PVOID) = nullptr;
  void(WINAPI* close_)(PVOID) = nullptr;
};

class TUndeleter {
 public:
  // dllPath: where the engine lies; empty means ProgramFolder + "\undelete.dll".
  explicit TUndeleter(TVirtualDrawTree* Tree, TUndeleterUi* ui = nullptr, const std::wstring& dllPath = L"");
  ~TUndeleter();
  TUndeleter(const TUndeleter&) = delete;
  TUndeleter& operator=(const TUndeleter&) = delete;

  bool SearchDriveLetters(const std::wstring& SearchOnThisDrives);
  // Beyond the drives: scans a saved disk image as if it were the drive `slot` (A-Z); the
  // files are listed below slot + ":\" and restored from the image.
  bool SearchImage(const std::wstring& imagePath, wchar_t slot);
  void GetCurrent_Checked_Values(int64_t& checkedItems, int64_t& checkedBytes) const;
  std::wstring GetDrivesUndeleterWillUndeleteFrom() const;
  void Delete_ItemsFromTree_RemovedFlagSet();
  std::wstring Ask_Folder(const std::wstring& TitleCaption);
  void UndeleteFiles(const std::wstring& TargetFolder, bool Target_supports_Encryption);

  void DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info);
  bool DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* Node, int Column, TVTSortKey& Key) const;
  int DefaultEvent_CompareNodes(TVirtualDrawTree& tree, TVirtualNode* Node1, TVirtualNode* Node2, int Column);

  static BOOL WINAPI ScanCallback(int32_t cmd, const wchar_t* amessage, int32_t progress, uint32_t userdata);
  static BOOL WINAPI ImportProgressCallback(int32_t delta, uint32_t userdata);

  bool EngineLoaded() const { return Undeleter != nullptr; }
  void SetEncryptedFileApi(TEncryptedFileApi* api) { encryptedApi_ = api ? api : &defaultEncryptedApi_; }

  // Fields.
  TVirtualDrawTree* FTree;
  int Progress_CurrentStartPosition = 0;
  HMODULE DLLHandle = nullptr;
  UNDEL_HANDLE VOLUMES[26] = {};
  UNDEL_HANDLE SNAPSHOTS[26] = {};
  int64_t EncryptedFile_TotalSize = 0;
  int64_t EncryptedFile_Written = 0;
  TUndeleteDLLEntryW Undeleter = nullptr;
  std::wstring FLastAddedFolder;
  int FCurrentRestore_FilesProcessed = 0;
  bool FLAG_DontShowZeroBytes = true;
  bool FLAG_DontShowLost = true;
  bool FLAG_DontShowIcon = false;
  bool FLAG_IgnoreFolderStructures = false;
  bool FLAG_RECYCLERFILES_ONLY = false;
  HIMAGELIST ImageList_Status = nullptr;
  TUndeleteProgress* ProgressBar = nullptr;
  int Result_Files_Failed = 0;
  int Result_Files_Restored = 0;
  // Among the failed: files whose written part was kept (Partial).
  int Result_Files_Partial = 0;

 private:
  void ReleaseVolumes();
  bool ScanOne(const std::wstring& openPath, int driveIndex, int position, int count);
  static constexpr int kMaxFolderDepth = 2000;
  void AddFolderToTree(TFILE_RECORD* folder, const std::wstring& path, int depth = 0);
  bool RestoreOne(TUndeleteNodeData& node, const std::wstring& target, bool encryptionSupported, bool& skipped);
  TUndeleterUi& Ui() { return *ui_; }

  TUndeleterUi defaultUi_;
  TUndeleterUi* ui_;
  TEncryptedFileApi defaultEncryptedApi_;
  TEncryptedFileApi* encryptedApi_ = &defaultEncryptedApi_;
};

// Column 2's text: bytes below 10240, else KB below 10485760, else MB (rounded half to even).
std::wstring UndeleteSizeText(int64_t size);

// Turns a file path from the disk into one that stays inside `targetFolder`: every component
// from the disk is neutralised ("..", ".", drive letters and ":" streams, characters Windows
// forbids, reserved device names, trailing dots and blanks). Exposed for tests.
std::wstring SafePathComponent(const std::wstring& name);
std::wstring SafeStreamName(const std::wstring& name);

// Where a listed file is restored to: the target folder, then the file's folders and name from
// the disk, each made safe, joined one separator apart (or the name alone when the folder
// structure is ignored). Restored into a drive root, a file from a recycle-bin folder at the
// root of its drive (RECYCLER, RECYCLED, $Recycle.Bin) loses that folder.
std::wstring RestoreTargetPath(const std::wstring& targetFolder, const std::wstring& fullPath, bool ignoreFolderStructures);

// The root of the volume that holds `path` ("E:", or a mounted folder's path), found for the
// nearest existing folder above it; empty when it cannot be told.
std::wstring VolumeRootOf(const std::wstring& path);
// Whether `path` lies on the volume of drive `letter` (mounted folders included).
bool IsOnDriveVolume(const std::wstring& path, wchar_t letter);
// Bytes free to the caller on the volume that holds `path`; false when that cannot be asked.
bool FreeBytesForCaller(const std::wstring& path, uint64_t& freeBytes);
