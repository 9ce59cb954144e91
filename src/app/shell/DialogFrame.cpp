#include "app/shell/DialogFrame.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/shell/MainForm.h"
#include "ui/Skin.h"

POINT CalcDialogPosition(const RECT& area, int dialogWidth, int dialogHeight) {
  return POINT{area.left + (area.right - area.left - dialogWidth) / 2,
               area.top + (area.bottom - area.top - dialogHeight) / 2};
}

bool ModuleAreaOnScreen(RECT& area) {
  TForm_KV7* main = MainForm();
  if (!main || !main->Panel1 || !main->Panel1->Handle()) return false;
  HWND panel = main->Panel1->Handle();
  if (!GetClientRect(panel, &area)) return false;
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return true;
}

bool MainWindowOnScreen(RECT& area) {
  TForm_KV7* main = MainForm();
  return main && main->Handle() && GetWindowRect(main->Handle(), &area);
}

void PlaceOverModuleArea(TForm& dialog) {
  RECT area;
  if (!ModuleAreaOnScreen(area)) return;
  dialog.CenterOnScreen = false;
  dialog.CreateWindowNow();
  // The size the window will have once shown (a frame of the system's, if its style has one).
  int w = dialog.Width(), h = dialog.Height();
  if (dialog.BorderStyle != TBorderStyle::bsNone) {
    RECT wr;
    GetWindowRect(dialog.Handle(), &wr);
    w = wr.right - wr.left;
    h = wr.bottom - wr.top;
  }
  POINT p = CalcDialogPosition(area, w, h);
  SetWindowPos(dialog.Handle(), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TDialogFrameColors DialogFrameColors() {
  TDialogFrameColors c;
  const std::wstring ini = AppContext().SkinFolder + L"\\skin.ini";
  if (COLORREF edge = ReadTavoButtonColors(L"TavoButtons2").BorderColor) c.Edge = edge;
  TDashboardColors d = DashboardColorsFrom(ini, AppContext().SkinFolder);
  COLORREF page = d.BackgroundColor ? d.BackgroundColor : RGB(255, 255, 255);
  c.Shadow = RGB((GetRValue(d.ShadowColor) + GetRValue(page)) / 2, (GetGValue(d.ShadowColor) + GetGValue(page)) / 2,
                 (GetBValue(d.ShadowColor) + GetBValue(page)) / 2);
  c.ShadowOffset = d.ShadowOffset;
  return c;
}

TDialogBackdrop::TDialogBackdrop(const TDialogFrameColors& colors)
    : TForm(nullptr, L"TDialogBackdrop", L"DialogBackdrop", 10, 10), colors_(colors) {
  BorderStyle = TBorderStyle::bsNone;
  CenterOnScreen = false;
  Color = colors.Shadow;
}

void TDialogBackdrop::ShowBehind(HWND dialog) {
  if (!dialog) return;
  CreateWindowNow();
  RECT wr;
  GetWindowRect(dialog, &wr);
  dialogW_ = wr.right - wr.left;
  dialogH_ = wr.bottom - wr.top;
  const int off = colors_.ShadowOffset;
  const int w = dialogW_ + 2 + off, h = dialogH_ + 2 + off;
  // Only the edge and the shadow belong to the window; the dialog covers the inside of the edge.
  HRGN shape = CreateRectRgn(0, 0, dialogW_ + 2, dialogH_ + 2);
  HRGN shadow = CreateRectRgn(off, off, w, h);
  CombineRgn(shape, shape, shadow, RGN_OR);
  DeleteObject(shadow);
  SetWindowRgn(Handle(), shape, FALSE);  // the window owns the region now
  // A plain disabled pop-up without any frame of its own that never takes the focus.
  SetWindowLongW(Handle(), GWL_STYLE, static_cast<LONG>(WS_POPUP | (GetWindowLongW(Handle(), GWL_STYLE) & WS_VISIBLE)));
  SetWindowLongW(Handle(), GWL_EXSTYLE, WS_EX_NOACTIVATE);
  EnableWindow(Handle(), FALSE);
  SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(GetWindow(dialog, GW_OWNER)));
  width_ = w;
  height_ = h;
  // On top of the owner first, then the dialog above it again: placing it "after the dialog" in
  // one step may leave it under the owner. An always-on-top dialog gets an always-on-top backdrop.
  const bool topMost = (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  SetWindowPos(Handle(), topMost ? HWND_TOPMOST : HWND_TOP, wr.left - 1, wr.top - 1, w, h,
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  // (An owned always-on-top window raised with HWND_TOP may stay right above its owner, under the
  // backdrop: it is raised among the always-on-top windows.)
  SetWindowPos(dialog, topMost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  visible_ = true;
  Invalidate();
}

void TDialogBackdrop::HideBackdrop() {
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
  visible_ = false;
}

void TDialogBackdrop::Paint(HDC dc) {
  RECT all{0, 0, Width(), Height()};
  FillSolid(dc, all, colors_.Shadow);
  RECT edge{0, 0, dialogW_ + 2, dialogH_ + 2};
  FrameRect(dc, &edge, SolidBrush(colors_.Edge));
}

// ---- borderless dialogs of the main window ----------------------------------------------------------

TSkinnedDialog::TSkinnedDialog(TComponent* owner, const std::wstring& className, const std::wstring& name,
                               int clientWidth, int clientHeight)
    : TForm(owner, className, name, clientWidth, clientHeight) {
  BorderStyle = TBorderStyle::bsNone;
}

TSkinnedDialog::~TSkinnedDialog() = default;

void TSkinnedDialog::MoveToPlace() {
  RECT area;
  const bool found = Place == TDialogPlace::ModuleArea ? ModuleAreaOnScreen(area) : MainWindowOnScreen(area);
  if (!found) return;  // no main window: the form centres itself on the screen
  CenterOnScreen = false;
  CreateWindowNow();
  RECT wr;
  GetWindowRect(Handle(), &wr);
  POINT p = CalcDialogPosition(area, wr.right - wr.left, wr.bottom - wr.top);
  SetWindowPos(Handle(), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TSkinnedDialog::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (parent_) return TForm::WndProc(msg, wp, lp);  // embedded: a plain form
  switch (msg) {
    case WM_STYLECHANGING:
      // The sizing frame stays whatever style the form applies: the size grip's sizing command needs it.
      if (Sizeable && wp == static_cast<WPARAM>(GWL_STYLE)) {
        auto* ss = reinterpret_cast<STYLESTRUCT*>(lp);
        if (!(ss->styleNew & WS_CHILD)) ss->styleNew |= WS_THICKFRAME;
      }
      break;
    case WM_NCCALCSIZE:
      // The client area covers the sizing frame: nothing of the system's frame shows.
      if (Sizeable) return 0;
      break;
    case WM_NCHITTEST: {
      // The background (not a control on it) drags the caption-less dialog.
      LRESULT r = TForm::WndProc(msg, wp, lp);
      return r == HTCLIENT ? HTCAPTION : r;
    }
    case WM_SHOWWINDOW:
      if (wp && !IsWindowVisible(hwnd_)) MoveToPlace();
      break;
    case WM_WINDOWPOSCHANGED: {
      LRESULT r = TForm::WndProc(msg, wp, lp);
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (following_) return r;
      if (pos->flags & SWP_HIDEWINDOW) {
        if (backdrop_) backdrop_->HideBackdrop();
      } else if (IsWindowVisible(hwnd_) &&
                 ((pos->flags & SWP_SHOWWINDOW) || (pos->flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) !=
                                                       (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER))) {
        // Shown, moved, resized or raised: the backdrop follows, right behind the dialog.
        if (!backdrop_) backdrop_ = std::make_unique<TDialogBackdrop>(DialogFrameColors());
        following_ = true;
        backdrop_->ShowBehind(hwnd_);
        following_ = false;
      }
      return r;
    }
  }
  return TForm::WndProc(msg, wp, lp);
}

void FitCheckBoxToCaption(TCheckBox& box, int maxWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetUiFont(box.Font));
  const std::wstring text = box.Caption();
  SIZE s{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  // The box, the gap after it and a little room for the focus rectangle around the caption.
  const int need = GetSystemMetrics(SM_CXMENUCHECK) + 6 + s.cx + 6;
  box.SetBounds(box.Left(), box.Top(), std::min(need, maxWidth), box.Height());
}
