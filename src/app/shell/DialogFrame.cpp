#include "app/shell/DialogFrame.h"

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
  // one step may leave it under the owner.
  SetWindowPos(Handle(), HWND_TOP, wr.left - 1, wr.top - 1, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
