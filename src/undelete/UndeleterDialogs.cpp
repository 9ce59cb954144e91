#include "undelete/UndeleterDialogs.h"

#include <shlobj.h>

#include "app/AppContext.h"

namespace {

UINT IconFlags(TUndeleterUi::TIcon icon, UINT fallback) {
  switch (icon) {
    case TUndeleterUi::icError: return MB_ICONERROR;
    case TUndeleterUi::icWarning: return MB_ICONWARNING;
    case TUndeleterUi::icInformation: return MB_ICONINFORMATION;
    case TUndeleterUi::icQuestion: return MB_ICONQUESTION;
  }
  return fallback;
}

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg != BFFM_INITIALIZED || !data) return 0;
  // Some shells (Wine's) find the folder by comparing the path's items with the tree's items,
  // file times included, and reading the folders on the way updates a folder's access time when
  // it changed since it was last read: the first walk then stops short of the folder. The second
  // walk sees the times the first one left.
  if (!SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data)) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

}  // namespace

void TUndeleterDialogUi::ShowMessage(const std::wstring& text, TIcon icon, const std::wstring& caption) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), IconFlags(icon, MB_ICONINFORMATION) | MB_OK);
}

bool TUndeleterDialogUi::AskYesNo(const std::wstring& text, TIcon icon, const std::wstring& caption) {
  return MessageBoxW(nullptr, text.c_str(), caption.c_str(), IconFlags(icon, MB_ICONQUESTION) | MB_YESNO) == IDYES;
}

std::wstring TUndeleterDialogUi::AskFolder(const std::wstring& title, const std::wstring& startFolder) {
  // The new dialog style hosts shell controls and needs OLE on this thread.
  HRESULT init = OleInitialize(nullptr);
  BROWSEINFOW bi{};
  bi.hwndOwner = Owner ? Owner : GetActiveWindow();
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_RETURNONLYFSDIRS;
  bi.lpfn = BrowseCallback;
  bi.lParam = startFolder.empty() ? 0 : (LPARAM)startFolder.c_str();
  std::wstring result;
  if (PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi)) {
    // A choice outside the file system (a printer, the network root) has no path: empty.
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(pidl, path)) result = path;
    CoTaskMemFree(pidl);
  }
  if (SUCCEEDED(init)) OleUninitialize();
  return result;
}

void TUndeleterDialogUi::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit request belongs to the message loop that runs when this work is done.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TUndeleterDialogUi::Terminate(const std::wstring& text) {
  ShowMessage(text, icError, AppContext().ProductDisplayName);
  ExitProcess(1);
}
