#include "inet/OrvInetInfoWindow.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "app/Log.h"

namespace {

// The program's dialog colours: white body, the flat buttons' edge, a solid shadow that reads on
// the dark main window as well as on the light module area, a pale band under the text.
constexpr COLORREF kBody = RGB(255, 255, 255);
constexpr COLORREF kEdge = RGB(174, 184, 194);
constexpr COLORREF kShadow = RGB(119, 121, 123);
constexpr COLORREF kBand = RGB(240, 242, 245);
constexpr COLORREF kBandLine = RGB(218, 223, 228);
constexpr COLORREF kHeadingColor = RGB(31, 41, 51);
constexpr COLORREF kTextColor = RGB(51, 51, 51);
constexpr COLORREF kButtonFace = RGB(252, 252, 253);
constexpr COLORREF kButtonFaceHover = RGB(236, 241, 246);
constexpr COLORREF kButtonFacePressed = RGB(222, 228, 234);
constexpr COLORREF kButtonEdgeFocused = RGB(84, 98, 112);

// The 96-dpi measures of the layout.
constexpr int kWidth96 = 480, kMargin96 = 20, kIcon96 = 48, kIconGap96 = 16, kHeadingGap96 = 10;
constexpr int kBand96 = 52, kOkWidth96 = 96, kOkHeight96 = 28, kOkPadding96 = 32, kShadow96 = 8;

// DrawText flags of the heading and the text, for measuring and painting alike: long words (a
// registry path) break at the edge rather than stick out of it.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;

// The module that holds this code (the DLL, or the program that links the library itself): the
// window classes belong to it.
HMODULE CodeModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&CodeModule), &m);
  return m;
}

struct InfoWindow {
  std::wstring Text, Caption, OkCaption;
  TOrvInetInfoLayout Layout;
  HFONT TextFont = nullptr, HeadingFont = nullptr;
  HICON Icon = nullptr;
  HWND Window = nullptr, Shadow = nullptr, Ok = nullptr;
  bool Done = false;
  bool OkHover = false;  // the mouse is over OK
};

// The window now open (one at a time; the library's calls all come from the program's GUI thread).
InfoWindow* g_open = nullptr;

void Finish(InfoWindow& w) {
  if (w.Done) return;
  w.Done = true;
  // Wakes the modal loop when the close came by a sent message.
  if (w.Window) PostMessageW(w.Window, WM_NULL, 0, 0);
}

void FillSolid(HDC dc, const RECT& r, COLORREF c) {
  SetBkColor(dc, c);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void FrameSolid(HDC dc, const RECT& r, COLORREF c) {
  FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
  FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
  FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
}

std::wstring WindowTextOf(HWND w) {
  std::wstring s(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
  return s;
}

void PaintBody(InfoWindow& w, HDC dc) {
  const TOrvInetInfoLayout& l = w.Layout;
  RECT all{0, 0, l.Width, l.Height};
  FillSolid(dc, RECT{1, 1, l.Width - 1, l.Band.top}, kBody);
  FillSolid(dc, l.Band, kBand);
  FillSolid(dc, RECT{l.Band.left, l.Band.top, l.Band.right, l.Band.top + 1}, kBandLine);
  FrameSolid(dc, all, kEdge);
  if (w.Icon) DrawIconEx(dc, l.Icon.left, l.Icon.top, w.Icon, l.IconSize, l.IconSize, 0, nullptr, DI_NORMAL);
}

void DrawStatic(InfoWindow& w, const DRAWITEMSTRUCT& d) {
  FillSolid(d.hDC, d.rcItem, kBody);
  const bool heading = d.CtlID == kOrvInetInfoHeadingId;
  HGDIOBJ old = SelectObject(d.hDC, heading ? w.HeadingFont : w.TextFont);
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, heading ? kHeadingColor : kTextColor);
  std::wstring s = WindowTextOf(d.hwndItem);
  RECT r = d.rcItem;
  DrawTextW(d.hDC, s.c_str(), static_cast<int>(s.size()), &r, kTextFormat);
  SelectObject(d.hDC, old);
}

// The OK button drawn as the program's flat buttons: a pale face with a one-pixel edge, darker
// when it has the focus or the mouse, with the focus mark inside.
void DrawButton(InfoWindow& w, const DRAWITEMSTRUCT& d) {
  const bool pressed = (d.itemState & ODS_SELECTED) != 0;
  const bool focused = (d.itemState & ODS_FOCUS) != 0 || GetFocus() == d.hwndItem;
  FillSolid(d.hDC, d.rcItem, pressed ? kButtonFacePressed : w.OkHover ? kButtonFaceHover : kButtonFace);
  FrameSolid(d.hDC, d.rcItem, focused || w.OkHover ? kButtonEdgeFocused : kEdge);
  HGDIOBJ old = SelectObject(d.hDC, w.TextFont);
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, kTextColor);
  std::wstring s = WindowTextOf(d.hwndItem);
  RECT r = d.rcItem;
  if (pressed) OffsetRect(&r, 1, 1);
  DrawTextW(d.hDC, s.c_str(), static_cast<int>(s.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(d.hDC, old);
  if (focused && !(d.itemState & ODS_NOFOCUSRECT)) {
    RECT f = d.rcItem;
    InflateRect(&f, -3, -3);
    SetTextColor(d.hDC, kTextColor);
    SetBkColor(d.hDC, kButtonFace);
    DrawFocusRect(d.hDC, &f);
  }
}

// Keeps the shadow right behind the dialog, offset to the right and below.
void PlaceShadow(const InfoWindow& w) {
  if (!w.Shadow || !w.Window) return;
  RECT r;
  GetWindowRect(w.Window, &r);
  const int off = w.Layout.ShadowOffset;
  SetWindowPos(w.Shadow, w.Window, r.left + off, r.top + off, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | (IsWindowVisible(w.Window) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

LRESULT CALLBACK InfoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* w = reinterpret_cast<InfoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    w = static_cast<InfoWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    if (w) w->Window = hwnd;
  }
  if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintBody(*w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DRAWITEM: {
      const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (d.CtlType == ODT_STATIC) DrawStatic(*w, d);
      else if (d.CtlType == ODT_BUTTON) DrawButton(*w, d);
      return TRUE;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->TextFont);
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) Finish(*w);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_SPACE) Finish(*w);
      return 0;
    case WM_CLOSE:
      Finish(*w);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && w->Ok) SetFocus(w->Ok);
      return 0;
    case WM_SETFOCUS:
      if (w->Ok) SetFocus(w->Ok);
      return 0;
    case WM_NCHITTEST: {
      // The window has no caption bar: its background drags it.
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      return r == HTCLIENT ? HTCAPTION : r;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_CONTEXTMENU:
      return 0;  // no maximising by a double click on the "caption", no system menu on it
    case WM_WINDOWPOSCHANGED:
      PlaceShadow(*w);
      break;
    case WM_DESTROY:
      w->Done = true;
      if (w->Shadow) DestroyWindow(w->Shadow), w->Shadow = nullptr;
      w->Window = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ShadowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      FillSolid(dc, ps.rcPaint, kShadow);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Registers a class of this module; a class left by an earlier load of the library at the same
// address (not unregistered) is replaced, so that it never leads into code that is gone.
bool EnsureClass(const wchar_t* name, WNDPROC proc) {
  HMODULE module = CodeModule();
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(module, name, &existing)) {
    if (existing.lpfnWndProc == proc) return true;
    UnregisterClassW(name, module);
  }
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = name;
  if (RegisterClassExW(&wc)) return true;
  Log(L"** orv_inet: cannot register the window class " + std::wstring(name) + L": " +
      std::to_wstring(GetLastError()));
  return false;
}

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// The system's message font, at least 9 points so that the text reads as the program's dialogs do;
// Segoe UI when the system gives none.
LOGFONTW MessageFont(int dpi) {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof(m);
  bool got = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0) != FALSE;
  if (!got) {  // systems before Vista know the structure without its last field
    m.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    got = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0) != FALSE;
  }
  LOGFONTW f{};
  if (got && m.lfMessageFont.lfFaceName[0]) {
    f = m.lfMessageFont;
  } else {
    lstrcpynW(f.lfFaceName, L"Segoe UI", LF_FACESIZE);
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    f.lfQuality = CLEARTYPE_QUALITY;
  }
  const int minHeight = MulDiv(9, dpi, 72);
  if (f.lfHeight == 0 || std::abs(f.lfHeight) < minHeight) f.lfHeight = -minHeight;
  return f;
}

int MeasureHeight(HDC dc, HFONT font, const std::wstring& s, int width) {
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, width, 0};
  DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &r, kTextFormat | DT_CALCRECT);
  SelectObject(dc, old);
  return r.bottom - r.top;
}

int MeasureWidth(HDC dc, HFONT font, const std::wstring& s) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

RECT WorkAreaFor(HWND root) {
  HMONITOR monitor = root ? MonitorFromWindow(root, MONITOR_DEFAULTTONEAREST)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (monitor && GetMonitorInfoW(monitor, &mi)) return mi.rcWork;
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

bool IsOwnKeyTarget(HWND window, HWND target) { return target == window || IsChild(window, target); }

}  // namespace

int TOrvInetInfoLayout::TextWidth(int dpi) {
  const int width = Scaled(kWidth96, dpi), margin = Scaled(kMargin96, dpi);
  const int textLeft = 1 + margin + Scaled(kIcon96, dpi) + Scaled(kIconGap96, dpi);
  return width - 1 - margin - textLeft;
}

TOrvInetInfoLayout TOrvInetInfoLayout::Make(int dpi, int headingHeight, int textHeight, int okCaptionWidth,
                                            int maxHeight) {
  TOrvInetInfoLayout l;
  l.Dpi = dpi;
  const int margin = Scaled(kMargin96, dpi);
  l.Width = Scaled(kWidth96, dpi);
  l.IconSize = Scaled(kIcon96, dpi);
  l.ShadowOffset = Scaled(kShadow96, dpi);
  l.Icon = RECT{1 + margin, 1 + margin, 1 + margin + l.IconSize, 1 + margin + l.IconSize};
  const int textLeft = l.Icon.right + Scaled(kIconGap96, dpi);
  const int textRight = textLeft + TextWidth(dpi);
  l.Heading = RECT{textLeft, l.Icon.top, textRight, l.Icon.top + std::max(0, headingHeight)};
  const int textTop = l.Heading.bottom + (headingHeight > 0 ? Scaled(kHeadingGap96, dpi) : 0);
  l.Text = RECT{textLeft, textTop, textRight, textTop + std::max(0, textHeight)};
  const int band = Scaled(kBand96, dpi);
  int bodyBottom = std::max(l.Icon.bottom, l.Text.bottom) + margin;
  // Too tall for the screen: the text gives up what is too much (it is clipped, never the band).
  if (maxHeight > 0 && bodyBottom + band + 1 > maxHeight) {
    const int excess = bodyBottom + band + 1 - maxHeight;
    l.Text.bottom = std::max(l.Text.top, l.Text.bottom - excess);
    bodyBottom = std::max(l.Icon.bottom, l.Text.bottom) + margin;
  }
  l.Band = RECT{1, bodyBottom, l.Width - 1, bodyBottom + band};
  l.Height = l.Band.bottom + 1;
  const int okWidth = std::max(Scaled(kOkWidth96, dpi), okCaptionWidth + Scaled(kOkPadding96, dpi));
  const int okHeight = Scaled(kOkHeight96, dpi);
  const int okLeft = (l.Width - okWidth) / 2, okTop = l.Band.top + (band - okHeight) / 2;
  l.Ok = RECT{okLeft, okTop, okLeft + okWidth, okTop + okHeight};
  return l;
}

POINT OrvInetInfoPosition(const RECT& over, SIZE size, const RECT& workArea) {
  POINT p{over.left + (over.right - over.left - size.cx) / 2, over.top + (over.bottom - over.top - size.cy) / 2};
  p.x = std::max(std::min(p.x, workArea.right - size.cx), workArea.left);
  p.y = std::max(std::min(p.y, workArea.bottom - size.cy), workArea.top);
  return p;
}

HWND OrvInetInfoOwnerRoot(HWND owner) {
  if (!owner || !IsWindow(owner)) return nullptr;
  HWND root = GetAncestor(owner, GA_ROOT);
  if (!root) root = owner;
  if (root == GetDesktopWindow() || root == GetShellWindow()) return nullptr;
  return root;
}

void ShowOrvInetInformation(HWND owner, const std::wstring& text, const std::wstring& caption,
                            const std::wstring& okCaption) {
  if (g_open && g_open->Window) {
    SetForegroundWindow(g_open->Window);
    return;
  }
  if (!EnsureClass(kOrvInetInfoClass, &InfoProc) || !EnsureClass(kOrvInetShadowClass, &ShadowProc)) return;
  HMODULE module = CodeModule();
  HWND root = OrvInetInfoOwnerRoot(owner);
  if (owner && !root) Log(L"orv_inet: information window without an owner (none usable given)");

  InfoWindow w;
  w.Text = text;
  w.Caption = caption;
  w.OkCaption = okCaption.empty() ? std::wstring(L"OK") : okCaption;
  const int dpi = ScreenDpi();
  LOGFONTW lf = MessageFont(dpi);
  w.TextFont = CreateFontIndirectW(&lf);
  LOGFONTW hf = lf;
  hf.lfWeight = FW_BOLD;
  hf.lfHeight = lf.lfHeight * 5 / 4;
  w.HeadingFont = CreateFontIndirectW(&hf);
  const int iconSize = TOrvInetInfoLayout::Scaled(48, dpi);
  w.Icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32516), IMAGE_ICON, iconSize, iconSize, 0));
  const bool iconOwned = w.Icon != nullptr;
  if (!w.Icon) w.Icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION));

  const RECT work = WorkAreaFor(root);
  const int shadowOffset = TOrvInetInfoLayout::Scaled(kShadow96, dpi);
  {
    HDC dc = GetDC(nullptr);
    const int width = TOrvInetInfoLayout::TextWidth(dpi);
    w.Layout = TOrvInetInfoLayout::Make(dpi, MeasureHeight(dc, w.HeadingFont, w.Caption, width),
                                        MeasureHeight(dc, w.TextFont, w.Text, width),
                                        MeasureWidth(dc, w.TextFont, w.OkCaption),
                                        work.bottom - work.top - shadowOffset);
    ReleaseDC(nullptr, dc);
  }
  const TOrvInetInfoLayout& l = w.Layout;
  // Over the root window where it shows; a minimised or hidden one has no place to centre over.
  RECT over = work;
  if (root && IsWindowVisible(root) && !IsIconic(root)) GetWindowRect(root, &over);
  // The dialog itself is centred; near the screen's edge its shadow stays on the screen too.
  const RECT room{work.left, work.top, work.right - shadowOffset, work.bottom - shadowOffset};
  const POINT pos = OrvInetInfoPosition(over, SIZE{l.Width, l.Height}, room);

  // The shadow first, so that it exists when the dialog is placed; both belong to the owner's root.
  w.Shadow = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kOrvInetShadowClass, L"", WS_POPUP | WS_DISABLED,
                             pos.x + l.ShadowOffset, pos.y + l.ShadowOffset, l.Width, l.Height, root, nullptr, module,
                             nullptr);
  if (w.Shadow) {
    // Only the strips right and below the dialog belong to the shadow.
    HRGN shape = CreateRectRgn(l.Width - l.ShadowOffset, 0, l.Width, l.Height);
    HRGN below = CreateRectRgn(0, l.Height - l.ShadowOffset, l.Width, l.Height);
    CombineRgn(shape, shape, below, RGN_OR);
    DeleteObject(below);
    SetWindowRgn(w.Shadow, shape, FALSE);  // the window owns the region now
  }
  HWND dialog = CreateWindowExW(WS_EX_CONTROLPARENT, kOrvInetInfoClass, w.Caption.c_str(), WS_POPUP | WS_CLIPCHILDREN,
                                pos.x, pos.y, l.Width, l.Height, root, nullptr, module, &w);
  if (!dialog) {
    Log(L"** orv_inet: cannot create the information window: " + std::to_wstring(GetLastError()));
    if (w.Shadow) DestroyWindow(w.Shadow);
  } else {
    auto child = [&](const wchar_t* cls, const std::wstring& s, DWORD style, const RECT& r, int id) {
      HWND c = CreateWindowExW(0, cls, s.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), module,
                               nullptr);
      HFONT font = id == kOrvInetInfoHeadingId ? w.HeadingFont : w.TextFont;
      if (c) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      return c;
    };
    child(L"STATIC", w.Caption, SS_OWNERDRAW | SS_NOPREFIX, l.Heading, kOrvInetInfoHeadingId);
    child(L"STATIC", w.Text, SS_OWNERDRAW | SS_NOPREFIX, l.Text, kOrvInetInfoTextId);
    w.Ok = child(L"BUTTON", w.OkCaption, WS_TABSTOP | BS_OWNERDRAW, l.Ok, IDOK);

    g_open = &w;
    const bool disableRoot = root && IsWindowEnabled(root);
    if (disableRoot) EnableWindow(root, FALSE);
    ShowWindow(dialog, SW_SHOW);
    PlaceShadow(w);
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    if (w.Ok) SetFocus(w.Ok);

    bool quit = false;
    WPARAM quitCode = 0;
    MSG m;
    while (!w.Done && IsWindow(dialog)) {
      const BOOL got = GetMessageW(&m, nullptr, 0, 0);
      if (got == 0) {
        quit = true;
        quitCode = m.wParam;
        break;
      }
      if (got < 0) break;
      // The button's own messages pass this loop: the mouse over it lights it up, as the program's do.
      if (m.hwnd && m.hwnd == w.Ok && (m.message == WM_MOUSEMOVE || m.message == WM_MOUSELEAVE) &&
          w.OkHover != (m.message == WM_MOUSEMOVE)) {
        w.OkHover = m.message == WM_MOUSEMOVE;
        if (w.OkHover) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, w.Ok, 0};
          TrackMouseEvent(&track);
        }
        InvalidateRect(w.Ok, nullptr, FALSE);
      }
      if (m.message == WM_KEYDOWN && IsOwnKeyTarget(dialog, m.hwnd)) {
        if (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE || m.wParam == VK_SPACE) {
          Finish(w);
          continue;
        }
        if (m.wParam == VK_TAB) {  // one control: the focus stays on OK
          if (w.Ok) SetFocus(w.Ok);
          continue;
        }
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    // The owner is enabled again before the window goes, so that it becomes the active window.
    if (disableRoot) EnableWindow(root, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (root && IsWindow(root) && IsWindowEnabled(root)) SetForegroundWindow(root);
    g_open = nullptr;
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
  }
  if (iconOwned) DestroyIcon(w.Icon);
  DeleteObject(w.TextFont);
  DeleteObject(w.HeadingFont);
}

void OrvInetInfoWindowUnload() {
  HMODULE module = CodeModule();
  UnregisterClassW(kOrvInetInfoClass, module);
  UnregisterClassW(kOrvInetShadowClass, module);
}
