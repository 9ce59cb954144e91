#pragma once
// The active skin: colours from skin.ini, the icon stripe, size texts.
// Pictures cross module borders as 32-bit top-down DIB sections with premultiplied alpha (HBITMAP);
// whoever receives one owns it (DeleteObject).
#include <windows.h>

#include <cstdint>
#include <string>

// Colour of `key` in `section` of the ini file, by the skin colour syntax; 0 when the file is
// missing or the key is empty.
COLORREF ReadSkinColor(const std::wstring& iniFile, const std::wstring& section, const std::wstring& key);
// The same from SkinFolder + "\skin.ini".
COLORREF SkinColor(const std::wstring& section, const std::wstring& key);

// Size text ("1,5 MB" style, with MESSAGE_BYTE / MESSAGE_BYTES for small sizes).
std::wstring FormatByteSize(int64_t bytes);

// Flat-button colours of one skin section ("TavoButtons2" or "TavoButtons2_Startpages").
struct TTavoButtonColors {
  COLORREF BorderColor = 0, BorderColor_Hover = 0, BorderColor_Disabled = 0;
  COLORREF FontColor_NormalEnabled = 0, FontColor_NormalDisabled = 0, FontColor_ActionButton = 0;
  COLORREF FaceColor_Normal = 0, FaceColor_Normal_Hover = 0, FaceColor_Disabled = 0;
  COLORREF FaceColor_ActionButton = 0, FaceColor_ActionButton_Hover = 0;
};
TTavoButtonColors ReadTavoButtonColors(const std::wstring& section);

// The icon stripe: one row of square icons with alpha, scaled down with a high-quality filter.
class TStripeSkinner {
 public:
  TStripeSkinner();
  ~TStripeSkinner();
  TStripeSkinner(const TStripeSkinner&) = delete;
  TStripeSkinner& operator=(const TStripeSkinner&) = delete;
  bool LoadFromStripeFile(const std::wstring& fileName);
  int IconCount() const;
  // A new targetSize × targetSize picture of icon `index` (see the class comment for ownership).
  HBITMAP GetOnePngImage(int targetSize, int index, bool grayscale, double blendFactor);
  // Icon `index` with the smaller icon `addonIndex` over its bottom-right corner.
  HBITMAP CombineToPicture(int targetSize, int index, int addonIndex, bool grayscaleAddon, double blendFactor,
                           int offx, int offy);

 private:
  struct Impl;
  Impl* impl_;
};
// The process-wide stripe of the active skin.
TStripeSkinner& StripeSkinner();
