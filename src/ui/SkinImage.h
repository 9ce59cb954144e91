#pragma once
// Pixel buffers for the skin pictures: premultiplied BGRA (0xAARRGGBB per pixel), top-down.
// Decoding goes through WIC; scaling uses our own Lanczos filter, because the system scalers
// under some platforms fall back to nearest-neighbour and make the small icons ragged.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TPixels {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Data;
  TPixels() = default;
  TPixels(int w, int h) : Width(w), Height(h), Data(static_cast<size_t>(w) * h, 0) {}
  uint32_t& At(int x, int y) { return Data[static_cast<size_t>(y) * Width + x]; }
  uint32_t At(int x, int y) const { return Data[static_cast<size_t>(y) * Width + x]; }
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Any format WIC reads (PNG, BMP, GIF first frame, JPEG), converted to premultiplied BGRA.
bool LoadImageFile(const std::wstring& path, TPixels& out);
bool DecodeImageBytes(const void* data, size_t size, TPixels& out);
// A 32-bit top-down DIB section holding the pixels (premultiplied, ready for AlphaBlend).
HBITMAP CreatePremultipliedDib(const TPixels& px);
// Reads a 32-bit DIB section back (any other bitmap is drawn onto opaque black first).
bool PixelsFromBitmap(HBITMAP bmp, TPixels& out);

// Resamples the rectangle (sx, sy, sw, sh) of `src` into a dw × dh picture with a Lanczos-3
// kernel on premultiplied channels (so transparent borders do not bleed dark fringes).
TPixels ResampleLanczos(const TPixels& src, int sx, int sy, int sw, int sh, int dw, int dh);
// `over` drawn onto `dst` at (x, y) with an extra opacity 0…255 (source-over compositing).
void BlendOver(TPixels& dst, const TPixels& over, int x, int y, int masterAlpha);

// A 16 × 16 picture of a language flag file, centred and not stretched, white made transparent
// (32-bit premultiplied DIB); null when the file cannot be read.
HBITMAP LoadFlagBitmap(const std::wstring& file);
