#include "ui/OwnControls.h"

#include <algorithm>
#include <cstring>

TPanel::TPanel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TWinControl(owner, parent, L"TPanel", name, l, t, w, h) {
  CreateHandle();
  sizeCache_w_ = w;
  sizeCache_h_ = h;
}

void TPanel::Paint(HDC dc) {
  TWinControl::Paint(dc);
  if (BorderColor != CLR_NONE) {
    HGDIOBJ op = SelectObject(dc, CreatePen(PS_SOLID, 1, BorderColor));
    HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, ClientWidth(), ClientHeight());
    SelectObject(dc, ob);
    DeleteObject(SelectObject(dc, op));
  }
}

TShape::TShape(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TShape", name, l, t, w, h) {
  CreateHandle();
}
void TShape::Paint(HDC) {}  // the body is the control colour

// ---- TLabel, TImage, TPellamMouseImage3State ---------------------------------------------------------------
TLabel::TLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& caption, const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h), caption_(caption) {
  Transparent = true;
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  Publish(L"AutoSize", [this] { return std::wstring(AutoSize ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { AutoSize = ComponentSameText(v, L"TRUE"); });
  CreateHandle();
}

void TLabel::SetCaption(const std::wstring& c) {
  caption_ = c;
  UpdateWindowText();
  Invalidate();
}

void TLabel::Paint(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled_ ? Font.Color : GetSysColor(COLOR_GRAYTEXT));
  RECT r{0, 0, Width(), Height()};
  UINT fmt = DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE) |
             (Alignment == 1 ? DT_RIGHT : Alignment == 2 ? DT_CENTER : DT_LEFT) | (VCenter && !WordWrap ? DT_VCENTER : 0);
  DrawTextW(dc, caption_.c_str(), -1, &r, fmt);
  SelectObject(dc, old);
}

TImage::TImage(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h) {
  Transparent = true;
  Publish(L"Caption", [this] { return AccessibleName(); }, [this](const std::wstring& v) { SetAccessibleName(v); });
  CreateHandle();
}

void TImage::SetPicture(const TPicture& p) {
  Picture = p;
  if (AutoSize && !Picture.Empty()) SetBounds(Left(), Top(), Picture.Width(), Picture.Height());
  Invalidate();
}

bool TImage::LoadFromFile(const std::wstring& file, bool animate) {
  if (hwnd_) KillTimer(hwnd_, 1);
  anim_ = TAnimationFrames{};
  frame_ = 0;
  std::wstring ext = file.size() >= 4 ? file.substr(file.size() - 4) : L"";
  if (ComponentSameText(ext, L".gif") && LoadGifAnimation(file, anim_)) {
    SetPicture(anim_.Frames[0]);
    if (animate && anim_.Frames.size() > 1 && hwnd_) SetTimer(hwnd_, 1, static_cast<UINT>(anim_.Delays[0]), nullptr);
    else if (!animate) anim_.Frames.resize(1);
    return true;
  }
  TPicture p;
  bool ok = p.LoadFromFile(file);
  SetPicture(p);
  return ok;
}

void TImage::NextFrame() {
  if (anim_.Frames.size() < 2) return;
  frame_ = (frame_ + 1) % static_cast<int>(anim_.Frames.size());
  Picture = anim_.Frames[static_cast<size_t>(frame_)];
  Invalidate();
  if (hwnd_) SetTimer(hwnd_, 1, static_cast<UINT>(anim_.Delays[static_cast<size_t>(frame_)]), nullptr);
}

LRESULT TImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 1) {
    NextFrame();
    return 0;
  }
  return TControl::WndProc(msg, wp, lp);
}

void TImage::Paint(HDC dc) {
  if (Picture.Empty()) return;
  if (Stretch) Picture.Draw(dc, 0, 0, Width(), Height());
  else if (Center) Picture.Draw(dc, (Width() - Picture.Width()) / 2, (Height() - Picture.Height()) / 2);
  else Picture.Draw(dc, 0, 0);
}

TPellamMouseImage3State::TPellamMouseImage3State(TComponent* owner, TWinControl* parent, const std::wstring& name,
                                                 int l, int t, int w, int h)
    : TImage(owner, parent, name, l, t, w, h, L"TPellamMouseImage3State") {
  Stretch = true;
  SetTabStop(true);
}

void TPellamMouseImage3State::SetPicture_Normal(const TPicture& p) {
  Picture_Normal = p;
  ShowState(0);
}

void TPellamMouseImage3State::ShowState(int s) {
  shown_ = s;
  Picture = s == 0 ? Picture_Normal : s == 1 ? Picture_Highlight : Picture_Pressed;
  Invalidate();
}

void TPellamMouseImage3State::HandleMouseEnter() {
  mouseInside_ = true;
  if (!enabled_) return;
  if (OnMouseEnter) OnMouseEnter(this);
  ShowState(1);
}
void TPellamMouseImage3State::HandleMouseLeave() {
  mouseInside_ = false;
  if (!enabled_) return;
  if (OnMouseLeave) OnMouseLeave(this);
  ShowState(0);
}
void TPellamMouseImage3State::HandleMouseDown(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  if (Move_If_MousePressed) SetBounds(Left() + 1, Top() + 1, Width(), Height());
  ShowState(2);
  TControl::HandleMouseDown(b, x, y);
}
void TPellamMouseImage3State::HandleMouseUp(TMouseButton b, int x, int y) {
  if (!enabled_) return;
  if (Move_If_MousePressed) SetBounds(Left() - 1, Top() - 1, Width(), Height());
  if (mouseInside_) ShowState(1);
  else Invalidate();
  TControl::HandleMouseUp(b, x, y);
}

// ---- TTavoButton2 ---------------------------------------------------------------------------------------------
TTavoButton2Layout CalcTavoButton2Layout(int width, int height, int tw, int fontPixelHeight, bool autoWidth,
                                         int autoWidthMin, bool hasCaption, int glyphW, int glyphH, bool arrow,
                                         bool arrowUp, int imageW, int imageH) {
  TTavoButton2Layout L;
  if (!hasCaption) tw = 0;
  L.TextY = (height - (fontPixelHeight < 0 ? -fontPixelHeight : fontPixelHeight)) / 2 - 2;
  // The arrow's room counts towards the minimum: "Filter" with an arrow stays 80 wide.
  if (autoWidth) width = std::max(autoWidthMin, tw + glyphW + 4 + 16 + (arrow ? 16 : 0));
  L.Width = width;
  int x = (width - tw) / 2;
  if (arrow) x -= 8;
  if (glyphW > 0) {
    if (hasCaption) x += glyphW / 2;
    else x = (width - glyphW) / 2;
  }
  if (imageW > 0) {
    if (hasCaption) x += imageW / 2;
    else x = (width - imageW) / 2;
  }
  if (x < 0) x = 0;
  int gx = x;
  if (!hasCaption && arrow) gx -= 8;
  L.GlyphX = gx;
  L.GlyphY = (height - glyphH) / 2;
  int ix = gx;
  if (imageW > 0 && !hasCaption && arrow) ix -= 8;
  L.ImageX = ix;
  L.ImageY = (height - imageH) / 2;
  L.CaptionX = x;
  L.ArrowX = hasCaption ? x + tw : glyphW + 2;
  int m = height / 2;
  for (int i = 0; i < 4; ++i) L.ArrowRows[i] = arrowUp ? m + 3 - i : m - 1 + i;
  return L;
}

TTavoButton2::TTavoButton2(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                           int h, const std::wstring& caption, const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h), caption_(caption) {
  Font = TFontSpec{L"Segeo UI", 10, 0, 0};
  Cursor = IDC_HAND;
  Transparent = true;
  tabStop_ = true;
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  CreateHandle();
}

void TTavoButton2::SetCaption(const std::wstring& c) {
  if (c == caption_) return;
  caption_ = c;
  UpdateWindowText();
  Invalidate();
}

void TTavoButton2::PaintFocusMark(HDC dc) {
  RECT fr{3, 3, Width() - 3, Height() - 3};
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &fr);
}

void TTavoButton2::SetEnabled(bool e) { TControl::SetEnabled(e); }

void TTavoButton2::PaintTo(HDC dc, int left, int top) {
  HGDIOBJ oldFont = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  SIZE ts{0, 0};
  GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &ts);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  int imgW = 0, imgH = 0;
  const TPicture* img = nullptr;
  if (ImageList && ImageIndex >= 0 && ImageIndex < static_cast<int>(ImageList->size())) {
    img = &(*ImageList)[static_cast<size_t>(ImageIndex)];
    imgW = img->Width();
    imgH = img->Height();
  }
  TTavoButton2Layout L = CalcTavoButton2Layout(Width(), Height(), ts.cx, tm.tmHeight - tm.tmInternalLeading, AutoWidth,
                                               AutoWidthMin, !caption_.empty(), Glyph.Width(), Glyph.Height(),
                                               DropDownArrow, DropDownArrowUp, imgW, imgH);
  if (L.Width != Width() && left == 0 && top == 0) SetBounds(Left(), Top(), L.Width, Height());
  COLORREF pen, brush, text;
  if (!enabled_) {
    pen = BorderColorDisabled;
    brush = FaceColor_Disabled;
    text = FontColor_NormalDisabled;
  } else if (ActionButton) {
    pen = brush = mouseInside_ ? FaceColor_ActionButton_Hover : FaceColor_ActionButton;
    text = FontColor_ActionButtonEnabled;
  } else {
    pen = mouseInside_ ? BorderColor_Hover : BorderColor;
    brush = mouseInside_ ? FaceColor_Normal_Hover : FaceColor_Normal;
    text = FontColor_NormalEnabled;
  }
  HPEN hp = CreatePen(PS_SOLID, 1, pen);
  HBRUSH hb = CreateSolidBrush(brush);
  HGDIOBJ op = SelectObject(dc, hp), ob = SelectObject(dc, hb);
  RoundRect(dc, left, top, left + L.Width, top + Height(), RoundingX, RoundingY);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(hp);
  DeleteObject(hb);
  if (!Glyph.Empty()) Glyph.Draw(dc, left + L.GlyphX, top + L.GlyphY);
  if (img) img->Draw(dc, left + L.ImageX, top + L.ImageY);
  SetTextColor(dc, text);
  if (!caption_.empty()) TextOutW(dc, left + L.CaptionX, top + L.TextY, caption_.c_str(), static_cast<int>(caption_.size()));
  if (DropDownArrow) {
    HPEN ap = CreatePen(PS_SOLID, 1, text);
    HGDIOBJ oap = SelectObject(dc, ap);
    for (int i = 0; i < 4; ++i) {
      MoveToEx(dc, left + L.ArrowX + 8 + i, top + L.ArrowRows[i], nullptr);
      LineTo(dc, left + L.ArrowX + 16 - i, top + L.ArrowRows[i]);
    }
    SelectObject(dc, oap);
    DeleteObject(ap);
  }
  SelectObject(dc, oldFont);
}

void TTavoButton2::Paint(HDC dc) {
  if (visible_) PaintTo(dc, 0, 0);
}

void TTavoButton2::HandleMouseEnter() {
  mouseInside_ = true;
  if (!enabled_) return;
  if (OnMouseEnter) OnMouseEnter(this);
  Invalidate();
}
void TTavoButton2::HandleMouseLeave() {
  mouseInside_ = false;
  if (!enabled_) return;
  if (OnMouseLeave) OnMouseLeave(this);
  Invalidate();
}
void TTavoButton2::HandleMouseUp(TMouseButton b, int x, int y) { TControl::HandleMouseUp(b, x, y); }

// ---- TTavoUnicodeSTButton ------------------------------------------------------------------------------------
TTavoUnicodeSTButton::TTavoUnicodeSTButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l,
                                           int t, int w, int h, const std::wstring& caption)
    : TControl(owner, parent, L"TTavoUnicodeSTButton", name, l, t, w, h), caption_(caption) {
  Cursor = IDC_HAND;
  Transparent = true;
  tabStop_ = true;
  FontHOT = Font;
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  CreateHandle();
}

void TTavoUnicodeSTButton::SetCaption(const std::wstring& c) {
  caption_ = c;
  UpdateWindowText();
  Invalidate();
}

void TTavoUnicodeSTButton::Paint(HDC dc) {
  const TFontSpec& f = mouseInside_ ? FontHOT : Font;
  HGDIOBJ old = SelectObject(dc, GetUiFont(f));
  SetBkMode(dc, TRANSPARENT);
  SIZE ts{0, 0};
  GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &ts);
  int tw = ts.cx + (Shadow ? 1 : 0);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  int ty = (Height() - (tm.tmHeight - tm.tmInternalLeading)) / 2 - 2;
  int gw = Glyph.Width();
  if (AutoWidth && Width() != tw + gw + 4) SetBounds(Left(), Top(), tw + gw + 4, Height());
  int x = gw + 4;
  if (Alignment == 1) x = Width() - tw;
  else if (Alignment == 2) x = std::max(0, (Width() - tw) / 2 + gw / 2);
  if (!Glyph.Empty()) Glyph.Draw(dc, x - gw - 4, (Height() - Glyph.Height()) / 2);
  if (!GlyphRightSide.Empty()) GlyphRightSide.Draw(dc, GlyphRightSide_OffsetX, GlyphRightSide_OffsetY);
  if (!caption_.empty()) {
    if (Shadow) {
      SetTextColor(dc, ShadowColor);
      TextOutW(dc, x + 1, ty + 1, caption_.c_str(), static_cast<int>(caption_.size()));
    }
    SetTextColor(dc, f.Color);
    TextOutW(dc, x, ty, caption_.c_str(), static_cast<int>(caption_.size()));
  }
  SelectObject(dc, old);
}

void TTavoUnicodeSTButton::HandleMouseEnter() {
  mouseInside_ = true;
  if (!enabled_) return;
  if (OnMouseEnter) OnMouseEnter(this);
  Invalidate();
}
void TTavoUnicodeSTButton::HandleMouseLeave() {
  mouseInside_ = false;
  if (!enabled_) return;
  if (OnMouseLeave) OnMouseLeave(this);
  Invalidate();
}


// ---- TAdvOfficeTabSet ----------------------------------------------------------------------------------------
TAdvOfficeTabSet::TAdvOfficeTabSet(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t,
                                   int w, int h)
    : TControl(owner, parent, L"TAdvOfficeTabSet", name, l, t, w, h) {
  Cursor = IDC_HAND;
  tabStop_ = true;
  CreateHandle();
}
std::wstring TAdvOfficeTabSet::TabText(int i) const {
  return i >= 0 && i < TabCount() ? Tabs[static_cast<size_t>(i)] : L"";
}
void TAdvOfficeTabSet::SetTabText(int i, const std::wstring& t) {
  if (i < 0 || i >= TabCount()) return;
  Tabs[static_cast<size_t>(i)] = t;
  Invalidate();
}
void TAdvOfficeTabSet::SetActiveTabIndex(int i) {
  if (i < 0 || i >= TabCount() || i == ActiveTabIndex) return;
  ActiveTabIndex = i;
  UpdateWindowText();
  Invalidate();
  if (OnChange) OnChange(this);
}
RECT TAdvOfficeTabSet::TabRect(int i) const {
  int x = 4;
  for (int k = 0; k < TabCount(); ++k) {
    bool vis = k >= static_cast<int>(TabVisible.size()) || TabVisible[static_cast<size_t>(k)];
    if (!vis) {
      if (k == i) return RECT{0, 0, 0, 0};
      continue;
    }
    int w = MeasureText(Font, Tabs[static_cast<size_t>(k)]).cx + 24;
    if (k == i) return RECT{x, 2, x + w, Height()};
    x += w + 2;
  }
  return RECT{0, 0, 0, 0};
}
void TAdvOfficeTabSet::Paint(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  RECT line{0, Height() - 2, Width(), Height()};
  FillSolid(dc, line, SelectedColor);
  for (int i = 0; i < TabCount(); ++i) {
    RECT r = TabRect(i);
    if (r.right <= r.left) continue;
    bool sel = i == ActiveTabIndex;
    FillSolid(dc, r, sel ? SelectedColor : RGB(240, 240, 240));
    SetTextColor(dc, sel ? TextColorSelected : Font.Color);
    DrawTextW(dc, Tabs[static_cast<size_t>(i)].c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  SyncWindowText();  // the tabs are a public list that callers refill and repaint
}
LRESULT TAdvOfficeTabSet::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && (wp == VK_LEFT || wp == VK_RIGHT || wp == VK_HOME || wp == VK_END)) {
    // The next visible tab in that direction (Home and End: from the far side).
    auto visible = [this](int k) {
      return k >= static_cast<int>(TabVisible.size()) || TabVisible[static_cast<size_t>(k)];
    };
    int step = wp == VK_LEFT || wp == VK_END ? -1 : 1;
    int k = wp == VK_HOME ? 0 : wp == VK_END ? TabCount() - 1 : ActiveTabIndex + step;
    while (k >= 0 && k < TabCount() && !visible(k)) k += step;
    if (k >= 0 && k < TabCount() && enabled_) SetActiveTabIndex(k);
    return 0;
  }
  return TControl::WndProc(msg, wp, lp);
}
void TAdvOfficeTabSet::HandleMouseDown(TMouseButton b, int x, int y) {
  TControl::HandleMouseDown(b, x, y);
  for (int i = 0; i < TabCount(); ++i) {
    RECT r = TabRect(i);
    POINT p{x, y};
    if (PtInRect(&r, p)) SetActiveTabIndex(i);
  }
}

// ---- TProgressBar ------------------------------------------------------------------------------------------
TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                           int h)
    : TControl(owner, parent, L"TAdvProgressBar", name, l, t, w, h) {
  Color = RGB(230, 230, 230);
  CreateHandle();
}
void TProgressBar::SetPosition(int p) {
  Position = p;
  UpdateWindowText();
  Invalidate();
}
std::wstring TProgressBar::WindowText() const {
  int range = Max - Min;
  int pos = std::clamp(Position, Min, Max) - Min;
  return std::to_wstring(range > 0 ? static_cast<int>(static_cast<long long>(pos) * 100 / range) : 0) + L" %";
}
void TProgressBar::Paint(HDC dc) {
  int range = Max - Min;
  int pos = std::clamp(Position, Min, Max) - Min;
  int w = range > 0 ? static_cast<int>(static_cast<long long>(Width()) * pos / range) : 0;
  RECT r{0, 0, w, Height()};
  FillSolid(dc, r, BarColor);
}


// ---- TListBox ------------------------------------------------------------------------------------------------
TListBox::TListBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TListBox", name, l, t, w, h) {
  tabStop_ = true;
  CreateHandle();
}
void TListBox::SetItems(const std::vector<std::wstring>& items) {
  Items = items;
  if (ItemIndex >= static_cast<int>(Items.size())) ItemIndex = -1;
  TopIndex = 0;
  UpdateWindowText();
  Invalidate();
}
std::wstring TListBox::WindowText() const {
  return ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size()) ? Items[static_cast<size_t>(ItemIndex)] : L"";
}
// Selects an item, scrolls it into view and tells the owner.
void TListBox::Choose(int i) {
  if (i < 0 || i >= static_cast<int>(Items.size()) || i == ItemIndex) return;
  ItemIndex = i;
  int rows = std::max(1, Height() / std::max(1, ItemHeight));
  if (i < TopIndex) TopIndex = i;
  else if (i >= TopIndex + rows) TopIndex = i - rows + 1;
  UpdateWindowText();
  Invalidate();
  if (OnChange) OnChange(this);
}
void TListBox::Paint(HDC dc) {
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  int ih = std::max(1, ItemHeight);
  for (int i = TopIndex, y = 0; i < static_cast<int>(Items.size()) && y < Height(); ++i, y += ih) {
    RECT r{0, y, Width(), y + ih};
    bool sel = i == ItemIndex;
    if (OnDrawItem) {
      OnDrawItem(*this, dc, i, r, sel);
      continue;
    }
    if (sel) FillSolid(dc, r, RGB(204, 232, 255));
    SetTextColor(dc, Font.Color);
    RECT tr{r.left + 4, r.top, r.right - 2, r.bottom};
    DrawTextW(dc, Items[static_cast<size_t>(i)].c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  SyncWindowText();  // Items and ItemIndex are public fields
}
void TListBox::HandleMouseDown(TMouseButton b, int x, int y) {
  TControl::HandleMouseDown(b, x, y);
  if (hwnd_) SetFocus(hwnd_);
  Choose(TopIndex + y / std::max(1, ItemHeight));
}
LRESULT TListBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  int count = static_cast<int>(Items.size());
  switch (msg) {
    // What a system list box answers, so that screen readers and other processes can read it.
    case LB_GETCOUNT: return count;
    case LB_GETCURSEL: return ItemIndex >= 0 && ItemIndex < count ? ItemIndex : LB_ERR;
    case LB_GETTEXTLEN:
      return static_cast<int>(wp) >= 0 && static_cast<int>(wp) < count
                 ? static_cast<LRESULT>(Items[static_cast<size_t>(wp)].size()) : LB_ERR;
    case LB_GETTEXT: {
      if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return LB_ERR;
      const std::wstring& t = Items[static_cast<size_t>(wp)];
      memcpy(reinterpret_cast<wchar_t*>(lp), t.c_str(), (t.size() + 1) * sizeof(wchar_t));
      return static_cast<LRESULT>(t.size());
    }
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_DOWN || wp == VK_HOME || wp == VK_END) {
        if (enabled_ && count > 0)
          Choose(wp == VK_HOME ? 0 : wp == VK_END ? count - 1
                 : std::clamp(ItemIndex + (wp == VK_UP ? -1 : 1), 0, count - 1));
        return 0;
      }
      break;
  }
  if (msg == WM_MOUSEWHEEL) {
    int rows = std::max(1, Height() / std::max(1, ItemHeight));
    int maxTop = std::max(0, static_cast<int>(Items.size()) - rows);
    TopIndex = std::clamp(TopIndex - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3, 0, maxTop);
    Invalidate();
    return 0;
  }
  return TControl::WndProc(msg, wp, lp);
}

// ---- TTabSheet / TPageControl ----------------------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* owner, TWinControl* parent, const std::wstring& name, const std::wstring& caption,
                     int l, int t, int w, int h)
    : TWinControl(owner, parent, L"TTabSheet", name, l, t, w, h), Caption(caption) {
  Publish(L"Caption", [this] { return Caption; }, [this](const std::wstring& v) { Caption = v; });
  CreateHandle();
  sizeCache_w_ = w;
  sizeCache_h_ = h;
}

TPageControl::TPageControl(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                           int h)
    : TWinControl(owner, parent, L"TPageControl", name, l, t, w, h) {
  CreateHandle();
  sizeCache_w_ = w;
  sizeCache_h_ = h;
}

TTabSheet* TPageControl::AddPage(const std::wstring& name, const std::wstring& caption) {
  auto* p = new TTabSheet(Owner() ? Owner() : this, this, name, caption, 0, 0, Width(), Height());
  p->Align = TAlign::alClient;
  p->Color = Color;
  pages_.push_back(p);
  p->SetVisible(PageCount() - 1 == (active_ < 0 ? 0 : active_));
  if (active_ < 0) active_ = 0;
  return p;
}

void TPageControl::SetActivePageIndex(int i) {
  if (i < 0 || i >= PageCount() || i == active_) return;
  active_ = i;
  for (int k = 0; k < PageCount(); ++k) pages_[static_cast<size_t>(k)]->SetVisible(k == i);
  if (OnChange) OnChange(this);
}
