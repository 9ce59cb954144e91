#pragma once
// Drawing resources shared by every control: fonts made once and cached, pictures with alpha, and
// brushes of plain colours.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- fonts -------------------------------------------------------------------------------------
struct TFontSpec {
  std::wstring Name = L"Tahoma";
  int Size = 8;          // points (used when PixelHeight is 0)
  int PixelHeight = 0;   // character height in pixels, when set
  COLORREF Color = 0;
  bool Bold = false, Italic = false, Underline = false;
  bool operator==(const TFontSpec&) const = default;
};
// A cached font handle (never delete it). Faces that are not installed fall back to Tahoma.
HFONT GetUiFont(const TFontSpec& font);
// Makes Tahoma available where the system lacks it (Wine): registered privately for this process.
void RegisterUiFonts();
// Width and height of a text in a font (single line).
SIZE MeasureText(const TFontSpec& font, const std::wstring& text);

// ---- pictures ----------------------------------------------------------------------------------
// A 32-bit premultiplied-alpha picture (top-down DIB section), owned.
class TPicture {
 public:
  TPicture() = default;
  ~TPicture() { Clear(); }
  TPicture(const TPicture& o) { Assign(o); }
  TPicture& operator=(const TPicture& o) { if (this != &o) Assign(o); return *this; }
  bool LoadFromFile(const std::wstring& file);   // PNG, BMP, JPEG, GIF (first frame) via WIC
  void TakeBitmap(HBITMAP premultiplied);        // takes ownership (from the skin's icon stripe)
  void Assign(const TPicture& o);
  void Clear();
  bool Empty() const { return bmp_ == nullptr; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  HBITMAP Bitmap() const { return bmp_; }
  void Draw(HDC dc, int x, int y) const { Draw(dc, x, y, w_, h_); }
  void Draw(HDC dc, int x, int y, int w, int h) const;
  // Pixel (premultiplied BGRA) for tests.
  uint32_t PixelAt(int x, int y) const;
  // A picture from premultiplied BGRA pixels (top-down rows).
  static TPicture FromPixels(int w, int h, const uint32_t* pixels);

 private:
  HBITMAP bmp_ = nullptr;
  int w_ = 0, h_ = 0;
};
// The frames of an animated GIF, composed onto its logical screen; delays in milliseconds.
struct TAnimationFrames {
  std::vector<TPicture> Frames;
  std::vector<int> Delays;
};
bool LoadGifAnimation(const std::wstring& file, TAnimationFrames& out);

// A new premultiplied 32-bit DIB section of that size (pixels zeroed); bits returned when asked.
HBITMAP CreateDib32(int w, int h, void** bits = nullptr);


// ---- brushes -----------------------------------------------------------------------------------
// A cached brush of one colour (never delete it).
HBRUSH SolidBrush(COLORREF c);
void FillSolid(HDC dc, const RECT& r, COLORREF c);
