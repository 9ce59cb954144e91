#pragma once
// The boxes of the start page: a panel filled with a vertical gradient, a thin glow line along its
// edge and a shadow below and to the right.
#include <cstdint>

#include "ui/OwnControls.h"

class TAdvSmoothPanel : public TWinControl {
 public:
  TAdvSmoothPanel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  COLORREF StartColor = RGB(52, 72, 98), EndColor = RGB(32, 46, 66), GlowColor = RGB(90, 120, 160);
  COLORREF ShadowColor = RGB(0, 0, 0);
  int ShadowOffset = 8;
  void Paint(HDC dc) override;
  // Draws the box into the panel's background picture, which the transparent labels inside it
  // show through (done when the size or the colours changed since the last time).
  void UpdateBackground();
  // The part of the panel inside its shadow, where the contents stand.
  int BoxWidth() const { return Width() - ShadowOffset; }
  int BoxHeight() const { return Height() - ShadowOffset; }

 private:
  void DrawBox(HDC dc, int w, int h) const;
  struct TKey {
    int w = -1, h = -1;
    COLORREF start = 0, end = 0, glow = 0, shadow = 0, page = 0;
    int offset = 0;
    bool operator==(const TKey&) const = default;
  } drawn_;
};
