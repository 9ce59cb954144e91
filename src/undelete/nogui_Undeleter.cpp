/*
 * Wraps the undelete engine DLL and turns its scan results into a flat, checkable list in a
 * virtual tree. The constructor loads the DLL and hooks the tree's draw and sort events.
 * SearchDriveLetters and SearchImage clear the tree, free earlier volumes and call ScanOne for
 * each slot (A to Z). ScanOne opens a volume and a snapshot at that slot's index in VOLUMES and
 * SNAPSHOTS, then AddFolderToTree walks the folder records into rows. Rows hold record pointers
 * into the snapshots, so the tree must be emptied before ReleaseVolumes frees them. When no screen
 * is given, the default UI only logs and answers every question with no.
 */
#include "undelete/nogui_Undeleter.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>

#include "app/AppContext.h"
#include "app/DynCalls.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Str.h"
#include "i18n/Messages.h"
#include "ui/CellPainter.h"

// ---- the screen side when none is given: nothing is shown ----

void TUndeleterUi::ShowMessage(const std::wstring& text, TIcon, const std::wstring&) {
  // Line breaks are replaced so that each message stays on one log line.
  Log(L"** Undeleter: " + str::ReplaceAll(text, L"\r\n", L" "));
}

bool TUndeleterUi::AskYesNo(const std::wstring& text, TIcon, const std::wstring&) {
  // Answering no sends callers down the cautious path: RestoreOne, for example, then skips a file
  // that already exists instead of deleting it.
  Log(L"** Undeleter: no one to ask, answered no: " + str::ReplaceAll(text, L"\r\n", L" "));
  return false;
}

// An empty answer means cancelled; Ask_Folder then keeps the previous FLastAddedFolder.
std::wstring TUndeleterUi::AskFolder(const std::wstring&, const std::wstring&) { return {}; }

void TUndeleterUi::ProcessMessages() { Application_ProcessMessages(); }

void TUndeleterUi::Terminate(const std::wstring& text) {
  Log(L"*** Undeleter: " + text);
  // The process ends here with exit code 1, so code after a Terminate call runs only with a screen
  // side that returns.
  ExitProcess(1);
}

// ---- loading ----

TUndeleter::TUndeleter(TVirtualDrawTree* Tree, TUndeleterUi* ui, const std::wstring& dllPath)
    : FTree(Tree), ui_(ui ? ui : &defaultUi_) {
  // Without a tree the engine still loads, and scans still open volumes, but no rows are made.
  if (FTree) {
    FTree->OnDrawNode = [this](TVirtualDrawTree& t, const TVTPaintInfo& i) { DefaultEvent_DrawNode(t, i); };
    FTree->OnGetSortKey = [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) {
      return DefaultEvent_GetSortKey(t, n, c, k);
    };
    FTree->OnCompareNodes = [this](TVirtualDrawTree& t, TVirtualNode* a, TVirtualNode* b, int c) {
      return DefaultEvent_CompareNodes(t, a, b, c);
    };
    FTree->OnHeaderClick = TVTree_DefaultEvents::OnHeaderClick;
    FTree->OnHeaderDblClick = TVTree_DefaultEvents::OnHeaderClick;
  }
  std::wstring path = dllPath.empty() ? AppContext().ProgramFolder + L"\\undelete.dll" : dllPath;
  try {
    // Failure normally shows as a null handle; the catch routes any exception into that same path.
    DLLHandle = LoadLibraryW(path.c_str());
  } catch (...) {
    DLLHandle = nullptr;
  }
  const std::wstring caption = AppContext().ProductDisplayName;
  if (DLLHandle) {
    // Undeleter stays null when the export is missing; EngineLoaded and the guards in the searches
    // and ReleaseVolumes depend on that.
    Undeleter = dyn::Proc<TUndeleteDLLEntryW>(DLLHandle, "UndeleteDLLEntryW");
    if (!Undeleter) Ui().ShowMessage(L"Error in accessing Undelete.dll!", TUndeleterUi::icError, caption);
  } else {
    Ui().ShowMessage(L"Error loading Undelete-DLL! Handle=0 ?", TUndeleterUi::icError, caption);
  }
}

TUndeleter::~TUndeleter() {
  if (FTree) FTree->Clear();  // the nodes point into the snapshots
  // The tree was cleared first, and the DLL is unloaded last because the export table used here
  // belongs to it.
  ReleaseVolumes();
  if (DLLHandle) FreeLibrary(DLLHandle);
}

void TUndeleter::ReleaseVolumes() {
  // Slots are only ever filled through the export table, so without it there is nothing to free.
  if (!Undeleter) return;
  TUNDELETE_EXPORT_TABLE* t = Undeleter();
  for (int i = 0; i < 26; ++i) {
    // Each snapshot is freed before its volume is closed. Slots are reset to null so that a second
    // call, such as the destructor after a search, does nothing.
    if (SNAPSHOTS[i]) {
      t->FreeSnapshot(SNAPSHOTS[i]);
      SNAPSHOTS[i] = nullptr;
    }
    if (VOLUMES[i]) {
      t->CloseVolume(VOLUMES[i]);
      t->FreeVolume(VOLUMES[i]);
      VOLUMES[i] = nullptr;
    }
  }
}

// ---- scanning ----

BOOL WINAPI TUndeleter::ScanCallback(int32_t cmd, const wchar_t* amessage, int32_t progress, uint32_t userdata) {
  (void)amessage;
  // The object ScanOne passed as userdata.
  auto* self = reinterpret_cast<TUndeleter*>((uintptr_t)userdata);
  switch (cmd) {
    case 0:
      self->Ui().ProcessMessages();
      return AppContext().StopRequested ? -1 : 0;
    case 1:
      self->Ui().ProcessMessages();
      return -1;
    case 2:
      // ScanOne reserves 1000 steps per scanned slot. For the second of three drives, 1000 is
      // added to progress on a bar whose maximum is 3000.
      if (self->ProgressBar) self->ProgressBar->SetPosition(progress + self->Progress_CurrentStartPosition);
      self->Ui().ProcessMessages();
      return -1;
    case 3:
      return -1;
    default:
      return 0;
  }
}

bool TUndeleter::ScanOne(const std::wstring& openPath, int idx, int position, int count) {
  TUNDELETE_EXPORT_TABLE* t = Undeleter();
  const std::wstring caption = AppContext().ProductDisplayName;
  // The row paths use the slot letter, so an image's files appear below its slot, such as "E:\".
  std::wstring root = std::wstring(1, (wchar_t)(L'A' + idx)) + L":\\";
  if (ProgressBar) {
    // Example: position 2 of count 3 gives a start of 1000 and a maximum of 3000.
    Progress_CurrentStartPosition = (position - 1) * 1000;
    ProgressBar->SetMax(count * 1000);
  }
  UNDEL_HANDLE vol = t->NewVolume();
  if (!vol) {
    Ui().ShowMessage(L"NewVolume failed!", TUndeleterUi::icError, caption);
    return false;
  }
  // The volume is stored before it is opened, so a failed open leaves it for ReleaseVolumes to
  // free on the next search or in the destructor.
  VOLUMES[idx] = vol;
  if (!t->OpenVolume(vol, openPath.c_str())) {
    Ui().ShowMessage(MESSAGE_UNDELETER_DRIVEFAILED, TUndeleterUi::icWarning, caption);
    return false;
  }
  UNDEL_HANDLE snap = t->NewSnapshot(vol);
  if (!snap) {
    Ui().ShowMessage(MESSAGE_UNDELETER_DRIVEFAILED, TUndeleterUi::icWarning, caption);
    t->CloseVolume(vol);
    t->FreeVolume(vol);
    VOLUMES[idx] = nullptr;
    return false;
  }
  SNAPSHOTS[idx] = snap;
  // Stop is reset so that an earlier Stop does not cancel this scan at once, including the tree
  // walk that checks it.
  AppContext().StopRequested = 0;
  if (ProgressBar) {
    ProgressBar->SetPosition(Progress_CurrentStartPosition);
    ProgressBar->SetVisible(true);
  }
  Ui().ProcessMessages();
  TFILE_RECORD* rootRecord = nullptr;
  t->UpdateSnapshot(snap, UNDEL_UPDATE_FLAGS, &rootRecord, &TUndeleter::ScanCallback, (uint32_t)(uintptr_t)this, nullptr);
  if (FTree) FTree->RowIconSize = FLAG_DontShowIcon ? 0 : kCellIconSize;  // the first column's icons
  // A null root means the engine returned no folder tree for this volume.
  if (rootRecord)
    AddFolderToTree(rootRecord, root);
  else
    Log(L"No deleted files found. root=nil");
  return true;
}

bool TUndeleter::SearchDriveLetters(const std::wstring& SearchOnThisDrives) {
  if (FTree) FTree->Clear();
  ReleaseVolumes();
  if (!Undeleter) return false;
  std::wstring letters = str::Upper(SearchOnThisDrives);
  // "e:" or "E:\" becomes "E". A plain string such as "CD" is scanned letter by letter.
  if (letters.size() >= 2 && letters[1] == L':') letters = letters.substr(0, 1);
  if (letters.empty()) return false;
  bool result = false;
  if (FTree) FTree->BeginUpdate();
  int count = (int)letters.size();
  for (int p = 1; p <= count; ++p) {
    wchar_t c = letters[(size_t)p - 1];
    // Skipped characters still count in position and count, so their share of the bar stays empty.
    if (c < L'A' || c > L'Z') continue;  // not a drive letter
    std::wstring root = std::wstring(1, c) + L":\\";
    bool ok = ScanOne(root, c - L'A', p, count);
    // The first slot that fails stops the rest. The result is true if at least one earlier slot
    // was scanned.
    if (!ok) break;
    result = true;
  }
  if (FTree) {
    FTree->EndUpdate();
    // The sort runs once, after all rows are added, and only when a sort column is set.
    if (FTree->Header.SortColumn >= 0) FTree->SortTree(FTree->Header.SortColumn, FTree->Header.SortDirection);
  }
  if (ProgressBar) ProgressBar->SetVisible(false);
  return result;
}

bool TUndeleter::SearchImage(const std::wstring& imagePath, wchar_t slot) {
  if (FTree) FTree->Clear();
  ReleaseVolumes();
  // Lowercase slot letters are accepted.
  slot = (wchar_t)towupper(slot);
  if (!Undeleter || slot < L'A' || slot > L'Z' || imagePath.empty()) return false;
  if (FTree) FTree->BeginUpdate();
  bool ok = ScanOne(imagePath, slot - L'A', 1, 1);
  if (FTree) {
    FTree->EndUpdate();
    if (FTree->Header.SortColumn >= 0) FTree->SortTree(FTree->Header.SortColumn, FTree->Header.SortDirection);
  }
  if (ProgressBar) ProgressBar->SetVisible(false);
  return ok;
}

namespace {
int64_t StreamsSize(const TFILE_RECORD* r) {
  int64_t sum = 0;
  int guard = 0;
  // The guard stops after 4096 streams, so a list that loops back on itself still ends.
  for (const TDATA_STREAM* s = r->Streams; s && guard < 4096; s = s->Next, ++guard) sum += (int64_t)s->ValidSize;
  return sum;
}
}  // namespace

void TUndeleter::AddFolderToTree(TFILE_RECORD* folder, const std::wstring& path, int depth) {
  // Stop ends the walk; rows added so far stay in the list.
  if (AppContext().StopRequested || !folder) return;
  // A crafted volume can nest folders deeper than any path Windows accepts; stop there rather
  // than run out of stack.
  if (depth > kMaxFolderDepth) {
    Log(L"** Undeleter: folders nested too deeply below " + path);
    return;
  }
  // Uppercased once per folder so that the path checks below ignore case.
  const std::wstring upperPath = str::Upper(path);
  for (int32_t i = 0; i < folder->NumDirItems; ++i) {
    const TDIR_ITEM& item = folder->DirItems[i];
    if (!item.FileName || !item.aRecord) continue;
    TFILE_RECORD* child = item.aRecord;
    std::wstring name = str::Trim(item.FileName->Name ? item.FileName->Name : L"");
    // Folders are still descended into when not listable, but because the excluded names are
    // tested on the path, everything below such a folder is left out too.
    bool listable = (child->Flags & UNDEL_FLAG_LISTABLE) && str::Upper(name) != L"THUMBS.DB" &&
                    upperPath.find(L"{ALL DELETED FILES}") == std::wstring::npos &&
                    upperPath.find(L"SYSTEM VOLUME INFORMATION") == std::wstring::npos &&
                    upperPath.find(L"TEMPORARY INTERNET FILES") == std::wstring::npos;
    // Only files become rows; folders contribute only their part of the path.
    if (listable && !child->IsDir) {
      int64_t size = StreamsSize(child);
      bool lost = (child->Flags & UNDEL_FLAG_LOST) != 0;
      // The recycle test needs the name right after the root. "C:\$RECYCLE.BIN\x" passes, while
      // "C:\DATA\RECYCLE\x" is skipped.
      bool skip = (FLAG_DontShowZeroBytes && size == 0) || (FLAG_DontShowLost && lost) ||
                  (FLAG_RECYCLERFILES_ONLY && upperPath.find(L":\\RECYCLE") == std::wstring::npos &&
                   upperPath.find(L":\\$RECYCLE") == std::wstring::npos);
      if (!skip && FTree) {
        TUndeleteNodeData d;
        d.FullPath = path + name;
        size_t dot = name.rfind(L'.');
        d.Extension = dot == std::wstring::npos ? L"" : str::Lower(name.substr(dot + 1));
        d.FileSize = size;
        // Lost overrides the engine's condition bits and gives 4.
        d.Condition = lost ? 4 : (int)(child->Flags & UNDEL_FLAG_CONDITION_MASK);
        d.Record = child;
        // Every row is added at the top level, so the list stays flat.
        TVirtualNode* n = FTree->AddChild(nullptr, std::move(d));
        n->CheckType = TCheckType::ctCheckBox;
        n->CheckState = TCheckState::csUncheckedNormal;
      }
    }
    if (child->IsDir) AddFolderToTree(child, path + name + L"\\", depth + 1);
  }
}

// ---- list queries ----

void TUndeleter::GetCurrent_Checked_Values(int64_t& checkedItems, int64_t& checkedBytes) const {
  checkedItems = 0;
  checkedBytes = 0;
  if (!FTree) return;
  // Only fully checked rows count; FileSize is the sum of ValidSize from the scan.
  FTree->ForEach([&](TVirtualNode* n) {
    auto* d = FTree->GetNodeData<TUndeleteNodeData>(n);
    if (d && n->CheckState == TCheckState::csCheckedNormal) {
      ++checkedItems;
      checkedBytes += d->FileSize;
    }
  });
}

std::wstring TUndeleter::GetDrivesUndeleterWillUndeleteFrom() const {
  std::wstring letters;
  if (!FTree) return letters;
  FTree->ForEach([&](TVirtualNode* n) {
    auto* d = FTree->GetNodeData<TUndeleteNodeData>(n);
    if (!d || n->CheckState != TCheckState::csCheckedNormal || d->FullPath.empty()) return;
    // A row path starts with its slot letter. Letters are uppercased and listed in the order they
    // are first met.
    wchar_t c = (wchar_t)towupper(d->FullPath[0]);
    if (letters.find(c) == std::wstring::npos) letters += c;
  });
  return letters;
}

void TUndeleter::Delete_ItemsFromTree_RemovedFlagSet() {
  if (!FTree || !FTree->GetFirst()) return;
  FTree->BeginUpdate();
  // One pass instead of restarting from the first node after each deletion (same result), and
  // one removal for all of them, so emptying a long list does not renumber it per row.
  std::vector<TVirtualNode*> restored;
  // Walking siblings of the first node reaches every row, because all rows were added at the top
  // level.
  for (TVirtualNode* n = FTree->GetFirst(); n; n = FTree->GetNextSibling(n)) {
    auto* d = FTree->GetNodeData<TUndeleteNodeData>(n);
    if (d && d->Restored) restored.push_back(n);
  }
  FTree->DeleteNodes(restored);
  FTree->EndUpdate();
}

// ---- drawing and sorting ----

std::wstring UndeleteSizeText(int64_t size) { return str::ByteSizeText(size, L"", L""); }

void TUndeleter::DefaultEvent_DrawNode(TVirtualDrawTree& tree, const TVTPaintInfo& info) {
  auto* d = tree.GetNodeData<TUndeleteNodeData>(info.Node);
  if (!d) return;
  // Encrypted files are listed in green; texts sit one pixel below the cell's top.
  bool encrypted = d->Record && (d->Record->Attr & UNDEL_ATTR_ENCRYPTED);
  TCellLook look{.TextTop = 1, .Color = encrypted ? RGB(0, 128, 0) : RGB(0, 0, 0)};
  switch (info.Column) {
    case 0: {
      TCellLook path = look;
      path.IconSlot = !FLAG_DontShowIcon;
      PaintResultCell(info, d->FullPath, FLAG_DontShowIcon ? TCellIcon{} : TCellIcon::FileType(d->Extension), path);
      break;
    }
    case 1:
      PaintResultCell(info, d->Extension, {}, look);
      break;
    case 2:
      PaintResultCell(info, UndeleteSizeText(d->FileSize), {}, look);
      break;
    case 3: {
      static const std::wstring* const kTexts[5] = {&MESSAGE_UNDELETER_CONDITION_UNKNOWN, &MESSAGE_UNDELETER_CONDITION_GOOD,
                                                    &MESSAGE_UNDELETER_CONDITION_FAIR, &MESSAGE_UNDELETER_CONDITION_POOR,
                                                    &MESSAGE_UNDELETER_CONDITION_LOST};
      // Values outside 0 to 4 are shown as unknown.
      int cond = d->Condition >= 0 && d->Condition <= 4 ? d->Condition : 0;
      TCellLook status = look;
      status.IconSlot = true;  // the text keeps its place also without a picture
      // The image index runs backwards: good 3, fair 2, poor 1, lost 0. Unknown gets no picture.
      PaintResultCell(info, *kTexts[cond], cond >= 1 ? TCellIcon::FromImageList(ImageList_Status, 4 - cond) : TCellIcon{},
                      status);
      break;
    }
    default:
      break;
  }
}

// Each column sorts by what it shows: the path, the extension, the size (the number behind the
// rounded text) and the condition (unknown, good, fair, poor, lost in that order). Equal rows
// keep their order, as the tree's sort is stable.
bool TUndeleter::DefaultEvent_GetSortKey(TVirtualDrawTree& tree, TVirtualNode* Node, int Column, TVTSortKey& Key) const {
  auto* d = tree.GetNodeData<TUndeleteNodeData>(Node);
  if (!d) return false;
  switch (Column) {
    case 0: Key = TVTSortKey::OfText(d->FullPath); return true;
    case 1: Key = TVTSortKey::OfText(d->Extension); return true;
    case 2: Key = TVTSortKey::OfInt(d->FileSize); return true;
    case 3: Key = TVTSortKey::OfInt(d->Condition); return true;
    default: return false;
  }
}

// The comparison is built from the same keys as DefaultEvent_GetSortKey, so both orders agree.
int TUndeleter::DefaultEvent_CompareNodes(TVirtualDrawTree& tree, TVirtualNode* Node1, TVirtualNode* Node2, int Column) {
  return CompareNodesByKey(
      [this](TVirtualDrawTree& t, TVirtualNode* n, int c, TVTSortKey& k) { return DefaultEvent_GetSortKey(t, n, c, k); },
      tree, Node1, Node2, Column);
}
