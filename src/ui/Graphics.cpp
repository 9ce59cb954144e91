/*
 * Shared GDI helpers for drawing: solid brushes, fonts and the text-measuring DC are cached in
 * function statics, so callers share the handles and must not delete them. Pictures are held as
 * 32-bit top-down DIB sections of premultiplied BGRA pixels. Files are decoded through WIC,
 * converted to 32bpp PBGRA and copied into DIBs made by CreateDib32. TPicture owns its bitmap, and
 * each of its loaders calls Clear first, so a failed load leaves the picture empty. Draw blends
 * with per-pixel alpha, which is why the loaders ask WIC for premultiplied pixels.
 */
#include "ui/Graphics.h"

#include <wincodec.h>

#include <map>
#include <mutex>

#include "app/Log.h"

// ---- brushes ---------------------------------------------------------------------------------------
HBRUSH SolidBrush(COLORREF c) {
  // One brush per colour, kept for the life of the process; the map grows by one entry for each
  // distinct colour ever asked for.
  static std::map<COLORREF, HBRUSH> brushes;
  auto it = brushes.find(c);
  if (it != brushes.end()) return it->second;
  HBRUSH b = CreateSolidBrush(c);
  brushes[c] = b;
  return b;
}

void FillSolid(HDC dc, const RECT& r, COLORREF c) { FillRect(dc, &r, SolidBrush(c)); }

// ---- fonts ------------------------------------------------------------------------------------------
namespace {
// Called for each matching font; setting the flag and returning 0 stops the enumeration at the
// first match.
int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM p) {
  *reinterpret_cast<bool*>(p) = true;
  return 0;
}
bool FaceInstalled(const std::wstring& face) {
  // Caches negative answers too, so a missing face is enumerated only once.
  static std::map<std::wstring, bool> known;
  auto it = known.find(face);
  if (it != known.end()) return it->second;
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // lstrcpynW truncates long names to LF_FACESIZE including the terminator, so the buffer cannot
  // overflow.
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  bool found = false;
  EnumFontFamiliesExW(dc, &lf, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  known[face] = found;
  return found;
}
}  // namespace

void RegisterUiFonts() {
  static bool done = false;
  if (done) return;
  done = true;
  // The private font files are added only when Tahoma is not already installed; FR_PRIVATE keeps
  // them visible to this process alone.
  if (FaceInstalled(L"Tahoma")) return;
  for (const wchar_t* f : {L"Z:\\usr\\share\\wine\\fonts\\tahoma.ttf", L"Z:\\usr\\share\\wine\\fonts\\tahomabd.ttf"})
    AddFontResourceExW(f, FR_PRIVATE, nullptr);
}

HFONT GetUiFont(const TFontSpec& font) {
  static std::mutex m;
  static std::vector<std::pair<TFontSpec, HFONT>> cache;
  std::lock_guard<std::mutex> lock(m);
  // A linear search comparing all six spec fields; two specs that differ in any of them get
  // separate fonts, which are never deleted.
  for (auto& [s, f] : cache)
    if (s.Name == font.Name && s.Size == font.Size && s.PixelHeight == font.PixelHeight && s.Bold == font.Bold &&
        s.Italic == font.Italic && s.Underline == font.Underline)
      return f;
  // Runs before the first font is created, so the Tahoma fallback below can find the privately
  // added files.
  RegisterUiFonts();
  LOGFONTW lf{};
  // A negative lfHeight asks for a character height in pixels. PixelHeight wins when non-zero;
  // otherwise points are converted at 96 dpi, e.g. Size 9 gives MulDiv(9, 96, 72) = 12, so
  // lfHeight = -12.
  lf.lfHeight = font.PixelHeight ? -font.PixelHeight : -MulDiv(font.Size, 96, 72);
  lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Italic;
  lf.lfUnderline = font.Underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  std::wstring face = FaceInstalled(font.Name) ? font.Name : L"Tahoma";
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  HFONT f = CreateFontIndirectW(&lf);
  cache.emplace_back(font, f);
  return f;
}

SIZE MeasureText(const TFontSpec& font, const std::wstring& text) {
  // One memory DC per thread for all measuring: the HTML labels measure every word when they lay
  // out, and making a DC and realising its font for each word cost more than the measuring.
  struct TMeasureDc {
    HDC dc = CreateCompatibleDC(nullptr);
    // The DC's original font is remembered so it can be selected back before DeleteDC, leaving the
    // cached UI font selected in no DC.
    HGDIOBJ firstFont = dc ? GetCurrentObject(dc, OBJ_FONT) : nullptr;
    ~TMeasureDc() {
      if (!dc) return;
      SelectObject(dc, firstFont);
      DeleteDC(dc);
    }
  };
  // thread_local gives each measuring thread its own DC, so threads never share one.
  thread_local TMeasureDc measure;
  SIZE s{0, 0};
  HDC dc = measure.dc;
  if (!dc) return s;
  SelectObject(dc, GetUiFont(font));
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  // An empty string measures as zero height, so the height comes from the font's metrics instead;
  // a blank line still takes a line's height.
  if (text.empty()) {
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    s.cy = tm.tmHeight;
  }
  return s;
}

// ---- pictures ----------------------------------------------------------------------------------------
HBITMAP CreateDib32(int w, int h, void** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row 0 is the top row; this matches the order
  // WIC's CopyPixels writes and the y * w_ + x indexing in PixelAt.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  // Zeroed pixels are transparent black, which the GIF compositor relies on for undrawn areas.
  if (b && p) ZeroMemory(p, static_cast<size_t>(w) * h * 4);
  if (bits) *bits = p;
  return b;
}

bool TPicture::LoadFromFile(const std::wstring& file) {
  Clear();
  // S_FALSE, returned when COM is already initialised on this thread, also counts as SUCCEEDED, so
  // each successful call is balanced by the CoUninitialize below.
  HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool ok = false;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* conv = nullptr;
  // The && chain stops at the first failed step; only the interfaces obtained so far are non-null
  // and are released below.
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&conv)) &&
      SUCCEEDED(conv->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                 WICBitmapPaletteTypeCustom))) {
    UINT w = 0, h = 0;
    conv->GetSize(&w, &h);
    // Caps each side at 16384, which also keeps w * h * 4 within a UINT (at most 1 GiB).
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384) {
      void* bits = nullptr;
      HBITMAP b = CreateDib32(static_cast<int>(w), static_cast<int>(h), &bits);
      if (b && SUCCEEDED(conv->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
        bmp_ = b;
        w_ = static_cast<int>(w);
        h_ = static_cast<int>(h);
        ok = true;
      } else if (b) {
        DeleteObject(b);
      }
    }
  }
  if (conv) conv->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(co)) CoUninitialize();
  if (!ok) Log(L"** picture not loaded: " + file);
  return ok;
}

TPicture TPicture::FromPixels(int w, int h, const uint32_t* pixels) {
  TPicture p;
  void* bits = nullptr;
  HBITMAP b = CreateDib32(w, h, &bits);
  if (!b) return p;
  memcpy(bits, pixels, static_cast<size_t>(w) * h * 4);
  p.TakeBitmap(b);
  return p;
}

namespace {
// Only unsigned 1-, 2- and 4-byte values are read; any other type or a failed query returns the
// fallback.
int MetaInt(IWICMetadataQueryReader* q, const wchar_t* name, int fallback) {
  if (!q) return fallback;
  PROPVARIANT v;
  PropVariantInit(&v);
  int r = fallback;
  if (SUCCEEDED(q->GetMetadataByName(name, &v))) {
    if (v.vt == VT_UI1) r = v.bVal;
    else if (v.vt == VT_UI2) r = v.uiVal;
    else if (v.vt == VT_UI4) r = static_cast<int>(v.ulVal);
  }
  PropVariantClear(&v);
  return r;
}
}  // namespace

bool LoadGifAnimation(const std::wstring& file, TAnimationFrames& out) {
  out = TAnimationFrames{};
  HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                   &decoder))) {
    UINT count = 0;
    decoder->GetFrameCount(&count);
    IWICMetadataQueryReader* gq = nullptr;
    decoder->GetMetadataQueryReader(&gq);
    // The logical screen size becomes the size of every output frame; each frame is composited
    // onto a full canvas.
    int W = MetaInt(gq, L"/logscrdesc/Width", 0), H = MetaInt(gq, L"/logscrdesc/Height", 0);
    if (gq) gq->Release();
    // Sizes come from the file: keep them sane before allocating.
    if (count > 0 && count <= 2000 && W > 0 && H > 0 && W <= 4096 && H <= 4096) {
      std::vector<uint32_t> canvas(static_cast<size_t>(W) * H, 0), saved;
      for (UINT i = 0; i < count; ++i) {
        IWICBitmapFrameDecode* frame = nullptr;
        IWICFormatConverter* conv = nullptr;
        if (FAILED(decoder->GetFrame(i, &frame))) break;
        IWICMetadataQueryReader* q = nullptr;
        frame->GetMetadataQueryReader(&q);
        int left = MetaInt(q, L"/imgdesc/Left", 0), top = MetaInt(q, L"/imgdesc/Top", 0);
        // GIF delays are in hundredths of a second; times 10 gives milliseconds, e.g. Delay 5
        // gives 50 ms.
        int delay = MetaInt(q, L"/grctlext/Delay", 10) * 10;
        int disposal = MetaInt(q, L"/grctlext/Disposal", 0);
        if (q) q->Release();
        UINT fw = 0, fh = 0;
        frame->GetSize(&fw, &fh);
        std::vector<uint32_t> px(static_cast<size_t>(fw) * fh);
        bool got = fw > 0 && fh > 0 && fw <= 4096 && fh <= 4096 && SUCCEEDED(factory->CreateFormatConverter(&conv)) &&
                   SUCCEEDED(conv->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                              0, WICBitmapPaletteTypeCustom)) &&
                   SUCCEEDED(conv->CopyPixels(nullptr, fw * 4, fw * fh * 4, reinterpret_cast<BYTE*>(px.data())));
        if (conv) conv->Release();
        frame->Release();
        if (!got) break;
        // Disposal 3 means restore to the previous state, so the canvas is saved before this frame
        // draws over it.
        if (disposal == 3) saved = canvas;
        for (UINT y = 0; y < fh; ++y)
          for (UINT x = 0; x < fw; ++x) {
            int cx = left + static_cast<int>(x), cy = top + static_cast<int>(y);
            uint32_t p = px[static_cast<size_t>(y) * fw + x];
            // Pixels with alpha 0 are skipped, so earlier content shows through, and pixels past
            // the canvas's right or bottom edge are dropped.
            if (cx < W && cy < H && (p >> 24) != 0) canvas[static_cast<size_t>(cy) * W + cx] = p;
          }
        out.Frames.push_back(TPicture::FromPixels(W, H, canvas.data()));
        // Delay 1 gives 10 ms, below 20, so it becomes 100; Delay 2 gives 20 and is kept.
        out.Delays.push_back(delay < 20 ? 100 : delay);  // 0 or 1 means "as fast as possible": browsers use 100 ms
        // Disposal 2 clears this frame's area to transparent after it has been stored, ready for
        // the next frame.
        if (disposal == 2) {
          for (UINT y = 0; y < fh; ++y)
            for (UINT x = 0; x < fw; ++x) {
              int cx = left + static_cast<int>(x), cy = top + static_cast<int>(y);
              if (cx < W && cy < H) canvas[static_cast<size_t>(cy) * W + cx] = 0;
            }
        } else if (disposal == 3 && !saved.empty()) {
          canvas = saved;
        }
      }
      // Stops at the first frame that fails, and succeeds if at least one frame was produced.
      ok = !out.Frames.empty();
    }
  }
  if (decoder) decoder->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(co)) CoUninitialize();
  return ok;
}

// Takes ownership: the bitmap is deleted by a later Clear.
void TPicture::TakeBitmap(HBITMAP b) {
  Clear();
  if (!b) return;
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  bmp_ = b;
  w_ = bm.bmWidth;
  // A top-down DIB reports a negative height, so the absolute value is stored.
  h_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
}

void TPicture::Assign(const TPicture& o) {
  Clear();
  if (o.Empty()) return;
  void* dst = nullptr;
  HBITMAP b = CreateDib32(o.w_, o.h_, &dst);
  if (!b) return;
  BITMAP src{};
  GetObjectW(o.bmp_, sizeof src, &src);
  // Fast path for a 32-bit DIB section whose bits can be read directly; other bitmaps are copied
  // by BitBlt between two memory DCs.
  if (src.bmBits && src.bmBitsPixel == 32) {
    memcpy(dst, src.bmBits, static_cast<size_t>(o.w_) * o.h_ * 4);
  } else {
    HDC a = CreateCompatibleDC(nullptr), c = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, o.bmp_), oc = SelectObject(c, b);
    BitBlt(c, 0, 0, o.w_, o.h_, a, 0, 0, SRCCOPY);
    SelectObject(a, oa);
    SelectObject(c, oc);
    DeleteDC(a);
    DeleteDC(c);
  }
  bmp_ = b;
  w_ = o.w_;
  h_ = o.h_;
}

void TPicture::Clear() {
  if (bmp_) DeleteObject(bmp_);
  bmp_ = nullptr;
  w_ = h_ = 0;
}

void TPicture::Draw(HDC dc, int x, int y, int w, int h) const {
  if (!bmp_ || w <= 0 || h <= 0) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp_);
  // AC_SRC_ALPHA blends with each pixel's own alpha, which AlphaBlend expects premultiplied; the
  // whole bitmap is stretched to w by h.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  SetStretchBltMode(dc, HALFTONE);
  AlphaBlend(dc, x, y, w, h, mem, 0, 0, w_, h_, bf);
  SelectObject(mem, old);
  DeleteDC(mem);
}

uint32_t TPicture::PixelAt(int x, int y) const {
  if (!bmp_ || x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  BITMAP bm{};
  GetObjectW(bmp_, sizeof bm, &bm);
  // Bitmaps without DIB memory return 0, as do points outside the picture; 32-bit rows have no
  // padding, so the row stride is w_ pixels.
  if (!bm.bmBits) return 0;
  return static_cast<const uint32_t*>(bm.bmBits)[static_cast<size_t>(y) * w_ + x];
}

