#include "undelete/UndeleteJob.h"

#include <thread>

#include "app/AppContext.h"

namespace {

void RunOnWorker(const std::function<void()>& work, const TUndeleteWaitFn& wait) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    if (wait) wait();
    Sleep(20);
  }
  worker.join();
}

}  // namespace

void CopyUndeleteRows(TVirtualDrawTree& from, TVirtualDrawTree& to, bool move) {
  to.BeginUpdate();
  for (TVirtualNode* n = from.GetFirst(); n; n = from.GetNextSibling(n)) {
    auto* d = from.GetNodeData<TUndeleteNodeData>(n);
    if (!d) continue;
    TVirtualNode* c = move ? to.AddChild(nullptr, std::move(*d)) : to.AddChild(nullptr, *d);
    c->CheckType = n->CheckType;
    c->CheckState = n->CheckState;
    c->Visible = n->Visible;
    c->Selected = n->Selected;
  }
  to.EndUpdate();
  if (move) from.Clear();
}

bool RunUndeleteSearch(TUndeleter& u, const TUndeleteSource& source, const TUndeleteWaitFn& wait) {
  TVirtualDrawTree* shown = u.FTree;
  if (shown) {
    shown->Clear();
    shown->FocusedNode = nullptr;
  }
  TVirtualDrawTree staging;
  u.FTree = &staging;
  bool result = false;
  RunOnWorker(
      [&] {
        result = source.IsImage() ? u.SearchImage(source.ImagePath, source.ImageSlot) : u.SearchDriveLetters(source.Drives);
      },
      wait);
  u.FTree = shown;
  if (!shown || AppContext().TerminateNow) return result;
  shown->RowIconSize = staging.RowIconSize;
  CopyUndeleteRows(staging, *shown, true);
  if (shown->Header.SortColumn >= 0) shown->SortTree(shown->Header.SortColumn, shown->Header.SortDirection);
  return result;
}

void RunUndeleteRestore(TUndeleter& u, const std::wstring& targetFolder, bool targetSupportsEncryption,
                        const TUndeleteWaitFn& wait) {
  TVirtualDrawTree* shown = u.FTree;
  if (!shown) {
    u.UndeleteFiles(targetFolder, targetSupportsEncryption);
    return;
  }
  TVirtualDrawTree staging;
  CopyUndeleteRows(*shown, staging, false);
  u.FTree = &staging;
  RunOnWorker([&] { u.UndeleteFiles(targetFolder, targetSupportsEncryption); }, wait);
  u.FTree = shown;
  if (AppContext().TerminateNow) return;
  shown->BeginUpdate();
  shown->Clear();
  shown->FocusedNode = nullptr;
  CopyUndeleteRows(staging, *shown, true);
  shown->EndUpdate();
}
