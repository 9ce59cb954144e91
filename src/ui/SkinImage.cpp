/*
 * Decodes images through WIC into TPixels buffers of premultiplied BGRA, converts them to and from
 * 32-bit DIB sections, scales them with a two-pass Lanczos-3 filter and composites them
 * source-over. Both loaders funnel into FromDecoder. Taps computes normalised weights per output
 * pixel for one axis. ResampleLanczos applies them horizontally into a double buffer, then
 * vertically, and clamps the result so colour never exceeds alpha. LoadFlagBitmap chains loading,
 * cropping and DIB creation.
 */
#include "ui/SkinImage.h"

#include <wincodec.h>

#include <algorithm>
#include <cmath>

#include "app/Handles.h"
#include "app/Str.h"

namespace {

ComPtr<IWICImagingFactory> Factory() {
  ComPtr<IWICImagingFactory> f;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, f.put_void());
  return f;
}

// Only frame 0 is read, and the converter turns any source format into 32bpp premultiplied BGRA so
// every later step sees one layout; out is replaced only on success.
bool FromDecoder(IWICImagingFactory* f, IWICBitmapDecoder* dec, TPixels& out) {
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(dec->GetFrame(0, frame.put()))) return false;
  ComPtr<IWICFormatConverter> conv;
  if (FAILED(f->CreateFormatConverter(conv.put()))) return false;
  if (FAILED(conv->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                              WICBitmapPaletteTypeCustom)))
    return false;
  UINT w = 0, h = 0;
  // The 16384 limit keeps w·h·4 within the UINT buffer size passed to CopyPixels (16384·16384·4 =
  // 2^30).
  if (FAILED(conv->GetSize(&w, &h)) || w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  TPixels px(static_cast<int>(w), static_cast<int>(h));
  if (FAILED(conv->CopyPixels(nullptr, w * 4, static_cast<UINT>(px.Data.size() * 4),
                              reinterpret_cast<BYTE*>(px.Data.data()))))
    return false;
  out = std::move(px);
  return true;
}

// Lanczos-3 kernel sinc(x)·sinc(x/3) written out as 3·sin(πx)·sin(πx/3)/(πx)²; the tiny-x branch
// avoids 0/0 at the centre, and the kernel is zero from |x| = 3 on.
double Lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1.0;
  if (x >= 3.0) return 0.0;
  const double pi = 3.14159265358979323846;
  double a = pi * x;
  return 3.0 * std::sin(a) * std::sin(a / 3.0) / (a * a);
}

struct Tap {
  int first = 0;
  std::vector<double> w;
};

// Weights for one axis: output i covers source [offset + i·scale, offset + (i+1)·scale).
std::vector<Tap> Taps(int srcOffset, int srcLen, int dstLen) {
  std::vector<Tap> taps(dstLen);
  double scale = static_cast<double>(srcLen) / dstLen;
  // When shrinking, the kernel is widened by the scale so every source pixel contributes: 48 → 16
  // gives scale 3 and support 9, so output 0 (centre 1.5) takes source −8…11, 20 taps. The sampler
  // clamps indices outside the source.
  double filterScale = std::max(scale, 1.0);
  double support = 3.0 * filterScale;
  for (int i = 0; i < dstLen; ++i) {
    double center = (i + 0.5) * scale;  // in source coordinates relative to srcOffset
    int lo = static_cast<int>(std::floor(center - support)), hi = static_cast<int>(std::ceil(center + support));
    Tap& t = taps[i];
    t.first = lo;
    double sum = 0;
    for (int s = lo; s <= hi; ++s) {
      double w = Lanczos3((s + 0.5 - center) / filterScale);
      t.w.push_back(w);
      sum += w;
    }
    // Normalising to a sum of 1 keeps flat areas at their value despite the truncated kernel and
    // its negative lobes.
    if (sum != 0)
      for (double& w : t.w) w /= sum;
    (void)srcOffset;
  }
  return taps;
}

}  // namespace

bool DecodeImageBytes(const void* data, size_t size, TPixels& out) {
  ComScope com;
  auto f = Factory();
  if (!f || size == 0 || size > 0x7FFFFFFF) return false;
  ComPtr<IWICStream> stream;
  if (FAILED(f->CreateStream(stream.put()))) return false;
  // The stream reads the caller's bytes in place, so they must stay valid until FromDecoder has
  // copied the pixels.
  if (FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size))))
    return false;
  ComPtr<IWICBitmapDecoder> dec;
  if (FAILED(f->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, dec.put())))
    return false;
  return FromDecoder(f.get(), dec.get(), out);
}

bool LoadImageFile(const std::wstring& path, TPixels& out) {
  ComScope com;
  auto f = Factory();
  if (!f) return false;
  ComPtr<IWICBitmapDecoder> dec;
  if (FAILED(f->CreateDecoderFromFilename(str::LongPath(path).c_str(), nullptr, GENERIC_READ,
                                          WICDecodeMetadataCacheOnDemand, dec.put())))
    return false;
  return FromDecoder(f.get(), dec.get(), out);
}

HBITMAP CreatePremultipliedDib(const TPixels& px) {
  if (px.Empty()) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = px.Width;
  // Top-down rows match TPixels, and 32-bit rows need no padding, so one memcpy copies the whole
  // buffer.
  bi.bmiHeader.biHeight = -px.Height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp && bits) memcpy(bits, px.Data.data(), px.Data.size() * 4);
  return bmp;
}

bool PixelsFromBitmap(HBITMAP bmp, TPixels& out) {
  BITMAP bm{};
  if (!bmp || !GetObjectW(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  TPixels px(bm.bmWidth, bm.bmHeight);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  // GetDIBits converts whatever the bitmap holds into 32-bit rows; reading fewer rows than the
  // height counts as failure.
  int lines = GetDIBits(dc, bmp, 0, bm.bmHeight, px.Data.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (lines != bm.bmHeight) return false;
  // Bitmaps of other depths come back with zero alpha bytes, so each pixel is made opaque.
  if (bm.bmBitsPixel != 32)
    for (auto& p : px.Data) p |= 0xFF000000u;
  out = std::move(px);
  return true;
}

TPixels ResampleLanczos(const TPixels& src, int sx, int sy, int sw, int sh, int dw, int dh) {
  TPixels dst(std::max(dw, 0), std::max(dh, 0));
  if (dst.Empty() || sw <= 0 || sh <= 0 || src.Empty()) return dst;
  // Samples outside the rectangle repeat its edge, so a neighbouring cell never bleeds in.
  auto sample = [&](int x, int y) -> uint32_t {
    x = std::clamp(x, 0, sw - 1) + sx;
    y = std::clamp(y, 0, sh - 1) + sy;
    if (x < 0 || y < 0 || x >= src.Width || y >= src.Height) return 0;
    return src.At(x, y);
  };
  auto tx = Taps(sx, sw, dw), ty = Taps(sy, sh, dh);
  // Each source row's channels are taken apart once, with the repeated edges the taps reach, and
  // not again for every tap that reads them.
  int reachLeft = 0, reachRight = sw;
  // Taps may start before 0 and end past sw; the row buffer spans the widest reach, so the inner
  // loop indexes it without bounds checks.
  for (const Tap& t : tx) {
    reachLeft = std::min(reachLeft, t.first);
    reachRight = std::max(reachRight, t.first + static_cast<int>(t.w.size()));
  }
  const int rowLength = reachRight - reachLeft;
  std::vector<double> row(static_cast<size_t>(rowLength) * 4);
  // Holds the horizontal pass: dw columns by sh source rows, four doubles per pixel, with channel
  // 0 blue through channel 3 alpha.
  std::vector<double> tmp(static_cast<size_t>(dw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    for (int i = 0; i < rowLength; ++i) {
      const uint32_t p = sample(reachLeft + i, y);
      for (int c = 0; c < 4; ++c) row[static_cast<size_t>(i) * 4 + c] = (p >> (8 * c)) & 0xFF;
    }
    for (int x = 0; x < dw; ++x) {
      double acc[4] = {0, 0, 0, 0};
      const Tap& t = tx[x];
      const double* p = &row[static_cast<size_t>(t.first - reachLeft) * 4];
      for (size_t k = 0; k < t.w.size(); ++k, p += 4)
        for (int c = 0; c < 4; ++c) acc[c] += t.w[k] * p[c];
      std::copy(acc, acc + 4, &tmp[(static_cast<size_t>(y) * dw + x) * 4]);
    }
  }
  // Vertical pass; clamping yy repeats the top and bottom rows, as the sampler does for columns.
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      double acc[4] = {0, 0, 0, 0};
      const Tap& t = ty[y];
      for (size_t k = 0; k < t.w.size(); ++k) {
        int yy = std::clamp(t.first + static_cast<int>(k), 0, sh - 1);
        const double* p = &tmp[(static_cast<size_t>(yy) * dw + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += t.w[k] * p[c];
      }
      // Lanczos lobes can overshoot, so alpha is clamped to 0…255 and each colour to 0…alpha,
      // which keeps the pixel valid as premultiplied.
      int a = std::clamp(static_cast<int>(std::lround(acc[3])), 0, 255);
      uint32_t out = static_cast<uint32_t>(a) << 24;
      for (int c = 0; c < 3; ++c) {
        int v = std::clamp(static_cast<int>(std::lround(acc[c])), 0, a);  // premultiplied: colour ≤ alpha
        out |= static_cast<uint32_t>(v) << (8 * c);
      }
      dst.At(x, y) = out;
    }
  return dst;
}

// Each channel, alpha included, becomes src·m + dst·(1 − srcAlpha·m), with m = masterAlpha/255 and
// +127 rounding. For example, opaque white over a channel of 200 at masterAlpha 128 gives sa = 128
// and 128 + 100 = 228. Pixels falling outside dst are skipped.
void BlendOver(TPixels& dst, const TPixels& over, int x0, int y0, int masterAlpha) {
  masterAlpha = std::clamp(masterAlpha, 0, 255);
  for (int y = 0; y < over.Height; ++y)
    for (int x = 0; x < over.Width; ++x) {
      int dx = x0 + x, dy = y0 + y;
      if (dx < 0 || dy < 0 || dx >= dst.Width || dy >= dst.Height) continue;
      uint32_t s = over.At(x, y), d = dst.At(dx, dy);
      uint32_t sa = ((s >> 24) * masterAlpha + 127) / 255;
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        uint32_t sc = (((s >> (8 * c)) & 0xFF) * masterAlpha + 127) / 255;
        uint32_t dc = (d >> (8 * c)) & 0xFF;
        uint32_t v = sc + (dc * (255 - sa) + 127) / 255;
        out |= std::min<uint32_t>(v, 255) << (8 * c);
      }
      dst.At(dx, dy) = out;
    }
}

HBITMAP LoadFlagBitmap(const std::wstring& file) {
  TPixels src;
  if (!LoadImageFile(file, src)) return nullptr;
  TPixels flag(16, 16);
  // A 20-pixel-wide source gives ox = −2, so flag column 0 reads source column 2 and the middle 16
  // columns survive; a smaller source leaves transparent margins.
  int ox = (16 - src.Width) / 2, oy = (16 - src.Height) / 2;  // centred, cut when larger
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int sx = x - ox, sy = y - oy;
      if (sx < 0 || sy < 0 || sx >= src.Width || sy >= src.Height) continue;
      uint32_t p = src.At(sx, sy);
      // Only the colour bits are tested; a skipped pixel stays 0, fully transparent.
      if ((p & 0x00FFFFFF) == 0x00FFFFFF) continue;  // white is the transparent colour
      flag.At(x, y) = p;
    }
  return CreatePremultipliedDib(flag);
}
