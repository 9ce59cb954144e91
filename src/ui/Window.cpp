/*
 * Wraps Win32 windows in TControl, TWinControl and TForm objects: each object stores its HWND, and
 * the window carries a property pointing back to the object so one shared procedure,
 * LmControlProc, can route messages to the virtual WndProc. Own controls use a window class named
 * after their class and paint themselves double-buffered. System controls are created from their
 * class and subclassed, with the old procedure kept for DefaultProc. Containers keep a controls_
 * list that drives alignment, anchoring, notification reflection and painting of see-through
 * backgrounds. Forms are popup windows that can also be embedded in a container, shown modelessly,
 * or run their own modal message loop.
 */
#include "ui/Window.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/Hints.h"


namespace {
// Name of the window property that links an HWND to its TControl; LmControlProc, FromHandle and
// DestroyHandle all use it.
constexpr wchar_t kProp[] = L"LumentraCtl";

HINSTANCE Inst() { return GetModuleHandleW(nullptr); }

void InitControlLibrary() {
  // Process-wide flag, so the common controls library is set up at most once, on the first window
  // creation.
  static bool done = false;
  if (done) return;
  done = true;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
}

// One window class per kind of own control, all served by LmControlProc.
void RegisterOwnClass(const std::wstring& name) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // A nonzero result means the class is already registered, so each class name is registered only
  // once.
  if (GetClassInfoExW(Inst(), name.c_str(), &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = LmControlProc;
  wc.hInstance = Inst();
  wc.hCursor = nullptr;  // WM_SETCURSOR sets the control's cursor
  wc.lpszClassName = name.c_str();
  RegisterClassExW(&wc);
}

}  // namespace

// ---- TControl ---------------------------------------------------------------------------------------
LRESULT CALLBACK LmControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // An own-class window receives the object through lpCreateParams and is bound here, before any
  // later message is dispatched. Messages that arrive before WM_NCCREATE find no property and go
  // to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* c = static_cast<TControl*>(cs->lpCreateParams);
    if (c) {
      c->hwnd_ = h;
      SetPropW(h, kProp, c);
    }
  }
  TControl* c = TControl::FromHandle(h);
  if (!c) return DefWindowProcW(h, msg, wp, lp);
  // The property is removed first and hwnd_ cleared last, so the default handling of the final
  // message still sees the handle, and nothing reaches the object afterwards.
  if (msg == WM_NCDESTROY) {
    RemovePropW(h, kProp);
    LRESULT r = c->DefaultProc(msg, wp, lp);
    c->hwnd_ = nullptr;
    return r;
  }
  return c->WndProc(msg, wp, lp);
}

TControl::TControl(TComponent* owner, TWinControl* parent, const std::wstring& className, const std::wstring& name,
                   int left, int top, int width, int height)
    : TComponent(owner, className, name), parent_(parent) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // Joining the parent's list at construction gives Realign, PaintParentBackground and child
  // notifications their set of children, in creation order.
  if (parent_) parent_->controls_.push_back(this);
  Publish(L"Hint", [this] { return Hint; }, [this](const std::wstring& v) { Hint = v; });
  // The setters compare the text with TRUE through ComponentSameText; any text that does not match
  // turns the flag off.
  Publish(L"Visible", [this] { return std::wstring(visible_ ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { SetVisible(ComponentSameText(v, L"TRUE")); });
  Publish(L"Enabled", [this] { return std::wstring(enabled_ ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { SetEnabled(ComponentSameText(v, L"TRUE")); });
}

TControl::~TControl() {
  // Its list entry, hint and window are removed only after the owned controls are gone.
  DestroyComponents();  // owned controls go first, while our window still exists
  if (parent_) {
    auto& l = parent_->controls_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  ForgetHint(hwnd_);
  DestroyHandle();
}

TControl* TControl::FromHandle(HWND h) { return h ? static_cast<TControl*>(GetPropW(h, kProp)) : nullptr; }


void TControl::CreateHandle() {
  // Needs a parent whose window already exists; otherwise nothing is created, and SetParent tries
  // again later.
  if (hwnd_ || !parent_ || !parent_->hwnd_) return;
  InitControlLibrary();
  DWORD style = WindowStyle() | (visible_ ? WS_VISIBLE : 0) | (enabled_ ? 0 : WS_DISABLED) | (tabStop_ ? WS_TABSTOP : 0);
  // Two paths. An own class passes this as the create parameter, so LmControlProc binds it during
  // WM_NCCREATE. A system class is created unbound, then gets the property and is subclassed, with
  // its old procedure kept in oldProc_.
  if (!WindowClass()) {
    RegisterOwnClass(ClassName());
    CreateWindowExW(WindowExStyle(), ClassName().c_str(), WindowText().c_str(), style, left_, top_, width_, height_,
                    parent_->hwnd_, nullptr, Inst(), this);
  } else {
    HWND h = CreateWindowExW(WindowExStyle(), WindowClass(), WindowText().c_str(), style, left_, top_, width_,
                             height_, parent_->hwnd_, nullptr, Inst(), nullptr);
    if (!h) return;
    hwnd_ = h;
    SetPropW(h, kProp, this);
    oldProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LmControlProc)));
    // Only system controls get the font, because own controls draw their own text in Paint.
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetUiFont(Font)), FALSE);
  }
}

void TControl::SetTabStop(bool t) {
  tabStop_ = t;
  if (!hwnd_) return;
  LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
  // Changes the style bit on a live window, so GetNextDlgTabItem sees the new tab stop at once.
  SetWindowLongW(hwnd_, GWL_STYLE, t ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

void TControl::SetAccessibleName(const std::wstring& name) {
  accessibleName_ = name;
  // The window text is recomputed through WindowText, so a new accessible name reaches the live
  // window straight away.
  UpdateWindowText();
}

void TControl::UpdateWindowText() {
  if (hwnd_) SetWindowTextW(hwnd_, WindowText().c_str());
}

// Writes the text only when it differs, which spares a redraw and change notifications when
// nothing changed.
void TControl::SyncWindowText() {
  if (!hwnd_) return;
  std::wstring want = WindowText();
  int n = GetWindowTextLengthW(hwnd_);
  std::wstring have(static_cast<size_t>(n) + 1, L'\0');
  // The buffer holds n characters plus the terminator, and it is cut to the count actually copied.
  // For a 5-character text the buffer is 6 long and ends up 5.
  have.resize(static_cast<size_t>(GetWindowTextW(hwnd_, have.data(), n + 1)));
  if (have != want) SetWindowTextW(hwnd_, want.c_str());
}

void TControl::PaintFocusMark(HDC dc) {
  // The dotted rectangle sits one pixel inside the control's edges.
  RECT r{1, 1, Width() - 1, Height() - 1};
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &r);
}

bool MoveFocusToNextTabStop(HWND from, bool backwards) {
  HWND root = from ? GetAncestor(from, GA_ROOT) : nullptr;
  if (!root) return false;
  // Starting from the root itself passes nullptr, which gives the first tab stop. A false result,
  // with no candidate or only the same window, lets the caller fall through to default key
  // handling.
  HWND next = GetNextDlgTabItem(root, from == root ? nullptr : from, backwards);
  if (!next || next == from) return false;
  SetFocus(next);
  return true;
}

// The fixed order of destruction: first the window stops leading to this object (messages sent
// while the window goes, and any that reach a window that outlives us, find no control), then a
// system control gets its own procedure back, then the window goes.
void TControl::DestroyHandle() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  // Clearing hwnd_ before DestroyWindow turns any re-entrant DestroyHandle into a no-op.
  hwnd_ = nullptr;
  RemovePropW(h, kProp);
  if (oldProc_) {
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    oldProc_ = nullptr;
  }
  DestroyWindow(h);
}

LRESULT TControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A subclassed system control forwards to its own procedure; an own control falls back to
  // DefWindowProcW.
  if (oldProc_) return CallWindowProcW(oldProc_, hwnd_, msg, wp, lp);
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& l = parent_->controls_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  parent_ = parent;
  if (parent_) parent_->controls_.push_back(this);
  // A live window is reparented only when the new parent has a window. Without a window, creation
  // is attempted, and CreateHandle returns quietly if the parent still has none.
  if (hwnd_ && parent_ && parent_->hwnd_) ::SetParent(hwnd_, parent_->hwnd_);
  else if (!hwnd_) CreateHandle();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  int ow = width_, oh = height_;
  TComponent::SetBounds(left, top, width, height);
  if (hwnd_) {
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
    // A child is moved and sized directly. A top-level form ignores the position (SWP_NOMOVE) and
    // is resized only when its size changed.
    if (style & WS_CHILD) {
      MoveWindow(hwnd_, left, top, width, height, TRUE);
    } else if (ow != width || oh != height) {
      // A top-level form: the size is its client size; the frame is added around it.
      RECT r{0, 0, width, height};
      // The client rectangle is grown by the frame and caption. For example, a 300 by 200 client
      // becomes 300 by 200 plus the frame thickness on each side.
      AdjustWindowRectEx(&r, style, FALSE, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
      SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // A windowless container lays out its children here. One with a window does it in WM_SIZE, which
  // MoveWindow or SetWindowPos triggers.
  if (auto* w = dynamic_cast<TWinControl*>(this); w && !hwnd_ && (ow != width || oh != height)) w->Realign(ow, oh);
}

int TControl::ClientWidth() const {
  if (hwnd_) {
    RECT r;
    GetClientRect(hwnd_, &r);
    // GetClientRect always has left and top at 0, so right is the width.
    return r.right;
  }
  return width_;
}
int TControl::ClientHeight() const {
  if (hwnd_) {
    RECT r;
    GetClientRect(hwnd_, &r);
    return r.bottom;
  }
  return height_;
}

void TControl::SetVisible(bool v) {
  visible_ = v;
  // SW_SHOWNA shows the control without activating it or taking focus.
  if (hwnd_) ShowWindow(hwnd_, v ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetEnabled(bool e) {
  enabled_ = e;
  if (hwnd_) EnableWindow(hwnd_, e);
  // Repaints even an own-drawn control, whose Paint may depend on enabled_.
  Invalidate();
}

void TControl::BringToFront() {
  // Raises the control within its siblings' z-order, which also decides what PaintParentBackground
  // shows beneath it.
  if (hwnd_) SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void TControl::SendToBack() {
  if (hwnd_) SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void TControl::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}
void TControl::Update() {
  if (hwnd_) UpdateWindow(hwnd_);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::HandleMouseEnter() {
  mouseInside_ = true;
  // mouseInside_ is tracked even while disabled, so enter and leave stay paired once the control
  // is enabled again.
  if (enabled_ && OnMouseEnter) OnMouseEnter(this);
}
void TControl::HandleMouseLeave() {
  mouseInside_ = false;
  if (enabled_ && OnMouseLeave) OnMouseLeave(this);
}
void TControl::HandleMouseDown(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  if (b == TMouseButton::mbLeft) pressed_ = true;
  if (OnMouseDown) OnMouseDown(this, b, x, y);
}
void TControl::HandleMouseUp(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  bool wasPressed = pressed_ && b == TMouseButton::mbLeft;
  pressed_ = false;
  if (OnMouseUp) OnMouseUp(this, b, x, y);
  // A click needs a left press that began on this control and a release inside its bounds.
  // Releasing at x = -3 after dragging out gives no Click.
  if (wasPressed && x >= 0 && y >= 0 && x < Width() && y < Height()) Click();
}

void TControl::PaintParentBackground(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  // The parent's colour, then the parent's picture at (-Left, -Top), so the picture's part under
  // the control lines up. A control at (40,10) draws the picture from (-40,-10).
  COLORREF c = parent_ ? parent_->Color : Color;
  FillSolid(dc, r, c);
  if (parent_ && !parent_->BackgroundPicture.Empty())
    parent_->BackgroundPicture.Draw(dc, -Left(), -Top(), parent_->ClientWidth(), parent_->ClientHeight());
  if (!hwnd_ || !parent_) return;
  // Every own-drawn sibling below this control (in z-order) shows through, bottom-most first: a
  // picture with transparent parts over a coloured shape (the title-bar buttons on the header)
  // shows the shape, not the parent's colour. The siblings that overlap this control come from
  // the parent's list; the z-order is walked only while one of them is still to be met (each
  // step asks the window manager, and a page has dozens of siblings).
  RECT mine{Left(), Top(), Left() + Width(), Top() + Height()};
  std::vector<TControl*> overlapping;
  for (TControl* s : parent_->controls_) {
    // Only visible own-drawn siblings with windows count, since a system control cannot be painted
    // into this DC.
    if (s == this || !s->hwnd_ || s->IsNative() || !s->Visible()) continue;
    RECT theirs{s->Left(), s->Top(), s->Left() + s->Width(), s->Top() + s->Height()};
    RECT common;
    if (IntersectRect(&common, &mine, &theirs)) overlapping.push_back(s);
  }
  std::vector<TControl*> below;
  // GW_HWNDNEXT walks down the z-order from this window, so each match lies below it. The walk
  // stops once every overlapping sibling is found or the siblings run out.
  for (HWND h = overlapping.empty() ? nullptr : GetWindow(hwnd_, GW_HWNDNEXT); h && below.size() < overlapping.size();
       h = GetWindow(h, GW_HWNDNEXT)) {
    const auto it = std::find_if(overlapping.begin(), overlapping.end(), [h](TControl* s) { return s->hwnd_ == h; });
    if (it != overlapping.end()) below.push_back(*it);
  }
  // below runs from top to bottom, so walking it in reverse paints the bottom-most sibling first.
  for (auto it = below.rbegin(); it != below.rend(); ++it) {
    TControl* s = *it;
    int saved = SaveDC(dc);
    // Moves the origin to the sibling's top-left in this control's coordinates and clips to its
    // size. For a sibling at (30,0) under a control at (40,10), the origin becomes (-10,-10).
    SetViewportOrgEx(dc, s->Left() - Left(), s->Top() - Top(), nullptr);
    IntersectClipRect(dc, 0, 0, s->Width(), s->Height());
    if (!s->Transparent) FillSolid(dc, RECT{0, 0, s->Width(), s->Height()}, s->Color);
    s->Paint(dc);
    RestoreDC(dc, saved);
  }
}

void TControl::PaintAsShown(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  if (Transparent) PaintParentBackground(dc);
  else FillSolid(dc, r, Color);
  Paint(dc);
  // The focus mark is drawn only on a tab stop that holds focus. WM_SETFOCUS and WM_KILLFOCUS
  // invalidate the control so the mark follows focus.
  if (tabStop_ && hwnd_ && GetFocus() == hwnd_) PaintFocusMark(dc);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  auto btn = [](UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ? TMouseButton::mbLeft
           : m == WM_RBUTTONDOWN || m == WM_RBUTTONUP ? TMouseButton::mbRight
                                                      : TMouseButton::mbMiddle;
  };
  // Every mouse message goes to the hint code before any handling below can return early.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) RelayHintMessage(hwnd_, Hint, msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      // TME_LEAVE tracking ends once WM_MOUSELEAVE is posted, so it is armed again on each first
      // move after entering.
      if (!mouseInside_) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&t);
        HandleMouseEnter();
      }
      break;
    case WM_MOUSELEAVE:
      if (mouseInside_) HandleMouseLeave();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (!IsNative()) {
        // Capture keeps the matching button-up coming here even when it is released outside, where
        // the coordinates become negative or too large.
        SetCapture(hwnd_);
        // The short casts keep negative coordinates negative, as they are outside the left or top
        // edge while captured.
        HandleMouseDown(btn(msg), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!IsNative()) {
        if (GetCapture() == hwnd_) ReleaseCapture();
        HandleMouseUp(btn(msg), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (!IsNative()) {
        // CS_DBLCLKS turns a second quick press into this message instead of WM_LBUTTONDOWN.
        // Without a double-click handler it counts as a press, so the following button-up still
        // completes a Click.
        if (OnDblClick) OnDblClick(this);
        else HandleMouseDown(TMouseButton::mbLeft, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // The class has no cursor, so the control sets Cursor here in the client area, and the
      // default handling applies over other hit-test areas.
      if (!IsNative() && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, Cursor));
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      // Skipping the erase avoids flicker, because WM_PAINT fills the whole client area itself.
      if (!IsNative()) return 1;
      break;
    case WM_PAINT:
      if (!IsNative()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT r;
        GetClientRect(hwnd_, &r);
        // A zero-sized client area makes no bitmap. BeginPaint and EndPaint still run, so the
        // update region is validated.
        if (r.right > 0 && r.bottom > 0) {
          HDC mem = CreateCompatibleDC(dc);
          HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
          HGDIOBJ old = SelectObject(mem, bmp);
          // Painting goes into a memory bitmap that is copied in one BitBlt, so the layered
          // background, siblings and content never show half-drawn.
          PaintAsShown(mem);
          BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
          SelectObject(mem, old);
          DeleteObject(bmp);
          DeleteDC(mem);
        }
        EndPaint(hwnd_, &ps);
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = msg == WM_SYSKEYDOWN;
      if (msg == WM_KEYDOWN && wp == VK_TAB && !ctrl) {
        // Shift reverses the direction. If focus cannot move, the key continues to the checks
        // below and DefaultProc.
        if (MoveFocusToNextTabStop(hwnd_, GetKeyState(VK_SHIFT) < 0)) return 0;
        break;
      }
      // An own tab stop that reacts to clicks and the system push button are clicked by Enter and
      // Space (the button itself only reacts to Space, and only under a dialog manager). Other
      // controls (a list) leave Enter to the form's default button.
      bool pushes = (!IsNative() && tabStop_ && OnClick) || IsClass(L"TButton");
      if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_SPACE) && pushes) {
        if (enabled_) Click();
        return 0;
      }
      // Enter and Escape: the default or cancel button of the nearest form around that has one
      // (an embedded module form before the main window); a dropped-down combo box keeps them to
      // close its list.
      bool systemWantsKey = IsClass(L"TComboBox") && SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0);
      if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE) && !systemWantsKey) {
        for (TControl* p = this; p; p = p->parent_) {
          auto* f = dynamic_cast<TForm*>(p);
          // The search starts at this control and climbs the parents, and the first form with an
          // enabled, visible button of the right kind handles the key.
          TControl* b = !f ? nullptr : wp == VK_RETURN ? f->DefaultButton : f->CancelButton;
          if (b && b->Enabled() && b->Visible()) {
            b->Click();
            return 0;
          }
        }
      }
      // Function keys (F1: help) belong to the forms around the focused control.
      if (wp >= VK_F1 && wp <= VK_F24) {
        // Starts at the parent and climbs outwards. The first form whose OnKeyDown returns true
        // consumes the key.
        for (TWinControl* p = parent_; p; p = p->parent_)
          if (auto* f = dynamic_cast<TForm*>(p); f && f->OnKeyDown && f->OnKeyDown(static_cast<WORD>(wp), alt))
            return 0;
      }
      break;
    }
    case WM_GETDLGCODE:
      // Claiming every key keeps the dialog manager from taking Tab, Enter and Escape before the
      // handling above sees them.
      if (!IsNative()) return DLGC_WANTALLKEYS;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (!IsNative()) Invalidate();
      break;
  }
  return DefaultProc(msg, wp, lp);
}

// ---- TWinControl ---------------------------------------------------------------------
TWinControl::~TWinControl() {
  DestroyComponents();
  // Children owned elsewhere (a label of the form placed on this panel) outlive us: they must not
  // keep our address. This cannot wait for ~TControl, where the object is no TWinControl any more.
  for (TControl* c : controls_) c->parent_ = nullptr;
  controls_.clear();
}

// Controls are laid out in controls_ order. Unaligned ones move by their anchors, using the change
// from the old size; aligned ones take bands from the shrinking free rectangle.
void TWinControl::Realign(int oldWidth, int oldHeight) {
  int cw = ClientWidth(), ch = ClientHeight();
  RECT free{0, 0, cw, ch};
  for (TControl* c : controls_) {
    if (c->Align == TAlign::alNone) {
      // Without a previous size there is no change to apply, as on the first layout after
      // creation.
      if (oldWidth <= 0 || oldHeight <= 0) continue;
      int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
      // For example, a client that grows from 400 to 500 gives dw = 100. A control anchored left
      // and right widens by 100, and one anchored only right moves 100 to the right.
      int dw = cw - oldWidth, dh = ch - oldHeight;
      if (c->Anchors & akRight) {
        if (c->Anchors & akLeft) w += dw;
        else l += dw;
      }
      if (c->Anchors & akBottom) {
        if (c->Anchors & akTop) h += dh;
        else t += dh;
      }
      if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) c->SetBounds(l, t, w, h);
      continue;
    }
    // An invisible aligned control takes no space from the free rectangle.
    if (!c->Visible()) continue;
    switch (c->Align) {
      case TAlign::alTop:
        // alTop keeps the control's height, spans the free width, and pushes the free top down by
        // that height. Later controls in the list fill what is left.
        c->SetBounds(free.left, free.top, free.right - free.left, c->Height());
        free.top += c->Height();
        break;
      case TAlign::alBottom:
        c->SetBounds(free.left, free.bottom - c->Height(), free.right - free.left, c->Height());
        free.bottom -= c->Height();
        break;
      case TAlign::alLeft:
        c->SetBounds(free.left, free.top, c->Width(), free.bottom - free.top);
        free.left += c->Width();
        break;
      case TAlign::alRight:
        c->SetBounds(free.right - c->Width(), free.top, c->Width(), free.bottom - free.top);
        free.right -= c->Width();
        break;
      case TAlign::alClient:
        // alClient takes whatever space remains without shrinking it, so controls aligned after it
        // may overlap it.
        c->SetBounds(free.left, free.top, free.right - free.left, free.bottom - free.top);
        break;
      case TAlign::alNone:
        break;
    }
  }
}

void TWinControl::Paint(HDC dc) {
  // Draws the container's background picture over its client area.
  if (!BackgroundPicture.Empty()) BackgroundPicture.Draw(dc, 0, 0, ClientWidth(), ClientHeight());
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Child controls send WM_COMMAND with their own HWND in lp, and menus and accelerators send
      // 0. Child commands are handed to the child's Notify.
      if (lp) {
        if (TControl* c = FromHandle(reinterpret_cast<HWND>(lp))) return c->Notify(msg, wp, lp);
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (TControl* c = FromHandle(hdr->hwndFrom)) return c->Notify(msg, wp, lp);
      if (HWND p = GetParent(hdr->hwndFrom)) {  // a list view's header
        // c2 != this stops the notification from being handed back to this container when it is
        // the header's parent.
        if (TControl* c2 = FromHandle(p); c2 && c2 != this) return c2->Notify(msg, wp, lp);
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // Static and button controls draw text on a transparent background in their control's font
      // colour, over a brush of this container's colour.
      SetBkMode(dc, TRANSPARENT);
      COLORREF textColor = 0;
      if (TControl* c = FromHandle(reinterpret_cast<HWND>(lp))) textColor = c->Font.Color;
      SetTextColor(dc, textColor);
      return reinterpret_cast<LRESULT>(SolidBrush(Color));
    }
    case WM_SIZE: {
      // Realign gets the previous size from the cache before the cache takes the new one, so
      // anchored children see the difference.
      Realign(sizeCache_w_, sizeCache_h_);
      sizeCache_w_ = LOWORD(lp);
      sizeCache_h_ = HIWORD(lp);
      break;
    }
  }
  return TControl::WndProc(msg, wp, lp);
}

// ---- TForm ----------------------------------------------------------------------------------------------
void ProcessMessagesOnce() {
  MSG m;
  // Drains every pending message without blocking.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // WM_QUIT is posted again so the application's main loop still ends after this drain.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

TForm::TForm(TComponent* owner, const std::wstring& className, const std::wstring& name, int clientWidth,
             int clientHeight)
    : TWinControl(owner, nullptr, className, name, 0, 0, clientWidth, clientHeight), windowClass_(className) {
  // Forms start hidden. ShowForm or ShowModal makes them visible.
  visible_ = false;
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  // Creates the window from the constructor. The border style and topmost flag in force now can be
  // changed before showing, and ShowForm applies them again.
  CreateHandle();
}

TForm::~TForm() {
  if (OnDestroy) OnDestroy();
}

void TForm::SetCaption(const std::wstring& c) {
  caption_ = c;
  if (hwnd_) SetWindowTextW(hwnd_, c.c_str());
}

void TForm::CreateHandle() {
  if (hwnd_) return;
  InitControlLibrary();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(Inst(), windowClass_.c_str(), &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LmControlProc;
    wc.hInstance = Inst();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The icon is resource 1 of the executable.
    wc.hIcon = LoadIconW(Inst(), MAKEINTRESOURCEW(1));
    wc.lpszClassName = windowClass_.c_str();
    RegisterClassExW(&wc);
  }
  // Always a popup window, with the border style adding the caption, system menu and frame bits.
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex = TopMost ? WS_EX_TOPMOST : 0;
  switch (BorderStyle) {
    case TBorderStyle::bsNone: break;
    case TBorderStyle::bsSingle: style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case TBorderStyle::bsDialog: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_DLGMODALFRAME; break;
    case TBorderStyle::bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case TBorderStyle::bsToolWindow: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_TOOLWINDOW; break;
  }
  RECT r{0, 0, width_, height_};
  // width_ and height_ are the client size, and the window is created with the larger outer size
  // that includes the frame.
  AdjustWindowRectEx(&r, style, FALSE, ex);
  CreateWindowExW(ex, windowClass_.c_str(), caption_.c_str(), style, 0, 0, r.right - r.left, r.bottom - r.top,
                  OwnerWindow, nullptr, Inst(), this);
  createdTopLevel_ = true;
  // Seeds the cache so the first WM_SIZE realigns against the creation size.
  sizeCache_w_ = width_;
  sizeCache_h_ = height_;
}

void TForm::CreateWindowNow() { CreateHandle(); }

// Re-applies the border style (the window exists from construction, before a derived form sets it).
static void ApplyFormStyle(HWND h, TBorderStyle bs, bool topMost, int cw, int ch) {
  DWORD style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex = topMost ? WS_EX_TOPMOST : 0;
  switch (bs) {
    case TBorderStyle::bsNone: break;
    case TBorderStyle::bsSingle: style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case TBorderStyle::bsDialog: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_DLGMODALFRAME; break;
    case TBorderStyle::bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case TBorderStyle::bsToolWindow: style |= WS_CAPTION | WS_SYSMENU; ex |= WS_EX_TOOLWINDOW; break;
  }
  DWORD cur = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
  // Keeps the visible, maximized and minimized state of the current window; everything else is
  // rebuilt from the border style.
  style |= cur & (WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(style));
  SetWindowLongW(h, GWL_EXSTYLE, static_cast<LONG>(ex));
  RECT r{0, 0, cw, ch};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  // SWP_FRAMECHANGED makes the new frame take effect, and the size is recomputed so the client
  // area stays cw by ch.
  SetWindowPos(h, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& l = parent_->controls_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  parent_ = parent;
  // Without a window, only the parent link is updated.
  if (!hwnd_) return;
  if (parent_) {
    parent_->controls_.push_back(this);
    // Embedded, the form becomes a plain child that keeps only its visibility and loses its
    // caption and frame.
    SetWindowLongW(hwnd_, GWL_STYLE,
                   static_cast<LONG>(WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                     (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE)));
    SetWindowLongW(hwnd_, GWL_EXSTYLE, WS_EX_CONTROLPARENT);  // Tab walks into the embedded form
    ::SetParent(hwnd_, parent_->hwnd_);
    // SWP_FRAMECHANGED makes the window recompute its non-client area after the style change.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  } else {
    ::SetParent(hwnd_, nullptr);
    // Detached, the form gets back its popup frame at its client size.
    ApplyFormStyle(hwnd_, BorderStyle, TopMost, width_, height_);
  }
}

void TForm::ShowForm() {
  if (!hwnd_) CreateHandle();
  if (!parent_) {
    ApplyFormStyle(hwnd_, BorderStyle, TopMost, width_, height_);
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    // Centering happens only while the form is hidden, so showing an already visible form does not
    // move it. In a 1920-wide work area, an 800-wide form gets left = 560.
    if (CenterOnScreen && !IsWindowVisible(hwnd_)) {
      RECT work;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      int w = wr.right - wr.left, h = wr.bottom - wr.top;
      SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - w) / 2,
                   work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  visible_ = true;
  // An embedded form is shown without activation, so focus stays in its host window.
  ShowWindow(hwnd_, parent_ ? SW_SHOWNA : SW_SHOW);
  if (ActiveControl && ActiveControl->Handle()) SetFocus(ActiveControl->Handle());
  if (OnShow) OnShow();
}

void TForm::Close() {
  // OnCloseQuery can veto the close. A modal form then keeps running.
  if (OnCloseQuery && !OnCloseQuery()) return;
  if (modal_) {
    // Any nonzero ModalResult ends the ShowModal loop, and a value already set is kept.
    if (ModalResult == 0) ModalResult = static_cast<int>(TModalResult::mrCancel);
    return;
  }
  visible_ = false;
  // A modeless form is only hidden, never destroyed.
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

int TForm::ShowModal() {
  ModalResult = 0;
  modal_ = true;
  // The owner is OwnerWindow or else the active window, and it is disabled so only this form takes
  // input until the loop ends.
  HWND owner = OwnerWindow ? OwnerWindow : GetActiveWindow();
  if (owner == hwnd_) owner = nullptr;
  if (owner) {
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    EnableWindow(owner, FALSE);
  }
  ShowForm();
  SetForegroundWindow(hwnd_);
  if (ActiveControl && ActiveControl->Handle()) SetFocus(ActiveControl->Handle());
  MSG m;
  // Runs until a handler sets ModalResult or the window goes away.
  while (ModalResult == 0 && hwnd_) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      // GetMessageW returns 0 for WM_QUIT, which is posted again for the outer loop. On -1 the
      // loop just ends.
      if (r == 0) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The owner is enabled again before this form is hidden, so it can take activation back.
  if (owner) EnableWindow(owner, TRUE);
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
  visible_ = false;
  modal_ = false;
  if (owner) SetForegroundWindow(owner);
  // Returns 0 when the loop ended through WM_QUIT, an error or loss of the window.
  return ModalResult;
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // The close box goes through Close, so it can be vetoed and hides the form or ends its modal
      // run; it never destroys the window.
      Close();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
      DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
      RECT r{0, 0, 0, 0};
      AdjustWindowRectEx(&r, style & ~WS_CAPTION, FALSE, 0);
      // Each limit applies only when it is positive. The maximum height also caps the maximized
      // size, so maximizing respects it.
      if (minW_ > 0) mm->ptMinTrackSize.x = minW_;
      if (minH_ > 0) mm->ptMinTrackSize.y = minH_;
      if (maxH_ > 0) {
        mm->ptMaxTrackSize.y = maxH_;
        if (mm->ptMaxSize.y > maxH_) mm->ptMaxSize.y = maxH_;
      }
      if (maxW_ > 0) mm->ptMaxTrackSize.x = maxW_;
      return 0;
    }
    case WM_SIZE: {
      // The base handler realigns children first. width_ and height_ then take the new client
      // size, so OnResize sees the finished layout.
      LRESULT r = TWinControl::WndProc(msg, wp, lp);
      width_ = LOWORD(lp);
      height_ = HIWORD(lp);
      if (OnResize) OnResize();
      return r;
    }
    case WM_ACTIVATE:
      // On activation, focus returns to ActiveControl, and returning 0 keeps the default handling
      // from moving it elsewhere.
      if (LOWORD(wp) != WA_INACTIVE && ActiveControl && ActiveControl->Handle()) {
        SetFocus(ActiveControl->Handle());
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The form's handler gets keys while the form window itself has focus, and a true result
      // consumes the key.
      if (OnKeyDown && OnKeyDown(static_cast<WORD>(wp), msg == WM_SYSKEYDOWN)) return 0;
      break;
  }
  return TWinControl::WndProc(msg, wp, lp);
}

