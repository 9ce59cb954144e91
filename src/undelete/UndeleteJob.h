#pragma once
// The long parts of the deleted-files view, without a window: a search and a restore each run
// on a worker thread of their own while the calling (GUI) thread waits, pumping its messages.
// The worker works on a node store of its own; the list the user sees is touched on the calling
// thread only, before and after.
#include <atomic>
#include <functional>
#include <string>

#include "undelete/nogui_Undeleter.h"

// Progress a worker reports and the GUI thread shows: the wrapper writes it from the worker, the
// view reads it while it waits.
class TUndeleteSharedProgress : public TUndeleteProgress {
 public:
  void SetMax(int max) override { Max = max; }
  void SetPosition(int position) override {
    Position = position;
    if (OnPosition) OnPosition(position);
  }
  void SetVisible(bool visible) override { Visible = visible; }
  std::atomic<int> Max{0}, Position{0};
  std::atomic<bool> Visible{false};
  // Called on the reporting thread after each position (tests pace a worker with it).
  std::function<void(int position)> OnPosition;
};

// Called on the waiting thread about every 20 ms while the worker runs. May be empty.
using TUndeleteWaitFn = std::function<void()>;

// What a search reads: drive letters ("C", "CDE", or a root such as "D:\"), or a disk image file
// shown as drive `ImageSlot`.
struct TUndeleteSource {
  std::wstring Drives;
  std::wstring ImagePath;
  wchar_t ImageSlot = L'Z';
  bool IsImage() const { return !ImagePath.empty(); }
};

// A whole search: the wrapper's list is emptied first (its rows point into the snapshots the
// search releases), the scan fills a node store of the worker's own, and back on the calling
// thread the rows move into the list, sorted by its sort column. Returns what the scan returned;
// when the program is ending (TerminateNow) nothing is handed over.
bool RunUndeleteSearch(TUndeleter& u, const TUndeleteSource& source, const TUndeleteWaitFn& wait);

// A whole restore: the worker restores from a copy of the rows; afterwards the list holds the
// rows that were not restored, with their check marks, selection and visibility.
void RunUndeleteRestore(TUndeleter& u, const std::wstring& targetFolder, bool targetSupportsEncryption,
                        const TUndeleteWaitFn& wait);

// Copies (or moves) every row with its check box, visibility and selection from one list into
// the end of another.
void CopyUndeleteRows(TVirtualDrawTree& from, TVirtualDrawTree& to, bool move);
