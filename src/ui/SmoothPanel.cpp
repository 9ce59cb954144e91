/*
 * Paints the start-page box into a cached opaque 32-bit picture: the parent's page colour (white
 * without a parent), a stepped shadow down and right, a vertical gradient and a one-pixel glow
 * outline. Paint refreshes the picture first. UpdateBackground redraws only when the size, colours
 * or offset differ from the stored key.
 */
#include "ui/SmoothPanel.h"

#include <algorithm>

TAdvSmoothPanel::TAdvSmoothPanel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                                 int h)
    : TWinControl(owner, parent, L"TAdvSmoothPanel", name, l, t, w, h) {
  CreateHandle();
}

void TAdvSmoothPanel::DrawBox(HDC dc, int w, int h) const {
  const COLORREF page = Parent() ? Parent()->Color : RGB(255, 255, 255);
  HBRUSH pageBrush = CreateSolidBrush(page);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, pageBrush);
  DeleteObject(pageBrush);
  const int off = std::max(0, ShadowOffset);
  const int bw = std::max(0, w - off), bh = std::max(0, h - off);
  // A soft shadow: the box's outline shifted, darker towards the box.
  for (int i = off; i >= 1; --i) {
    const int share = 50 * (off - i + 1) / off;  // percent of the shadow colour over the page
    auto mix = [&](int c, int p) { return (c * share + p * (100 - share)) / 100; };
    HBRUSH b = CreateSolidBrush(RGB(mix(GetRValue(ShadowColor), GetRValue(page)),
                                    mix(GetGValue(ShadowColor), GetGValue(page)),
                                    mix(GetBValue(ShadowColor), GetBValue(page))));
    RECT r{i, i, bw + i, bh + i};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  TRIVERTEX v[2] = {};
  // TRIVERTEX channels are 16-bit, so each 8-bit value moves into the high byte.
  v[0].Red = static_cast<COLOR16>(GetRValue(StartColor) << 8);
  v[0].Green = static_cast<COLOR16>(GetGValue(StartColor) << 8);
  v[0].Blue = static_cast<COLOR16>(GetBValue(StartColor) << 8);
  v[1].x = bw;
  v[1].y = bh;
  v[1].Red = static_cast<COLOR16>(GetRValue(EndColor) << 8);
  v[1].Green = static_cast<COLOR16>(GetGValue(EndColor) << 8);
  v[1].Blue = static_cast<COLOR16>(GetBValue(EndColor) << 8);
  GRADIENT_RECT gr{0, 1};
  GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V);
  HGDIOBJ op = SelectObject(dc, CreatePen(PS_SOLID, 1, GlowColor));
  // The null brush leaves the gradient inside the outline untouched.
  HGDIOBJ ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 0, bw, bh);
  SelectObject(dc, ob);
  DeleteObject(SelectObject(dc, op));
}

void TAdvSmoothPanel::UpdateBackground() {
  const TKey key{Width(), Height(), StartColor, EndColor, GlowColor, ShadowColor,
                 Parent() ? Parent()->Color : RGB(255, 255, 255), ShadowOffset};
  // An empty picture is redrawn even when the key matches, so a failed DIB creation is retried.
  if (key == drawn_ && !BackgroundPicture.Empty()) return;
  drawn_ = key;
  const int w = std::max(1, Width()), h = std::max(1, Height());
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    if (bmp) DeleteObject(bmp);
    return;
  }
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, bmp);
  DrawBox(mem, w, h);
  // Flushing GDI's batched drawing before writing the bits directly keeps its output from landing
  // after the alpha fix.
  GdiFlush();
  // GDI leaves the alpha bytes at zero: the picture is opaque.
  auto* px = static_cast<uint32_t*>(bits);
  for (int i = 0; i < w * h; ++i) px[i] |= 0xFF000000u;
  SelectObject(mem, old);
  DeleteDC(mem);
  BackgroundPicture.TakeBitmap(bmp);
}

void TAdvSmoothPanel::Paint(HDC dc) {
  UpdateBackground();
  TWinControl::Paint(dc);
}
