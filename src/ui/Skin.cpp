/*
 * Reads the active skin's settings and turns them into colours and pictures for the interface.
 * Colours come from skin.ini in the selected skin folder, and ParseSkinColor gives black for
 * anything missing or unreadable. SelectSkinFolder must therefore run before the readers, and
 * before the two function-level caches (navigation pictures and dashboard colours) are first
 * filled. Icons are cut from one stripe image held by the shared TStripeSkinner, then resampled,
 * greyed, faded or combined with a smaller add-on icon. Contrast checks pick black or white text
 * when a tool tip's colour would not read over its picture.
 */
#include "ui/Skin.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "ui/Graphics.h"
#include "ui/SkinImage.h"

// ---- colours ----------------------------------------------------------------

namespace {

// One entry of the name table; with sysIndex below zero the fixed value is used.
struct NamedColor {
  const wchar_t* name;
  COLORREF value;
  int sysIndex;  // ≥ 0: a system colour, resolved when read
};

// The toolkit's colour names: fixed colours and the system colours.
const NamedColor kColorNames[] = {
    {L"clBlack", 0x000000, -1}, {L"clMaroon", 0x000080, -1}, {L"clGreen", 0x008000, -1},
    {L"clOlive", 0x008080, -1}, {L"clNavy", 0x800000, -1}, {L"clPurple", 0x800080, -1},
    {L"clTeal", 0x808000, -1}, {L"clGray", 0x808080, -1}, {L"clSilver", 0xC0C0C0, -1},
    {L"clRed", 0x0000FF, -1}, {L"clLime", 0x00FF00, -1}, {L"clYellow", 0x00FFFF, -1},
    {L"clBlue", 0xFF0000, -1}, {L"clFuchsia", 0xFF00FF, -1}, {L"clAqua", 0xFFFF00, -1},
    {L"clLtGray", 0xC0C0C0, -1}, {L"clDkGray", 0x808080, -1}, {L"clWhite", 0xFFFFFF, -1},
    {L"clMoneyGreen", 0xC0DCC0, -1}, {L"clSkyBlue", 0xF0CAA6, -1}, {L"clCream", 0xF0FBFF, -1},
    {L"clMedGray", 0xA4A0A0, -1}, {L"clNone", 0x1FFFFFFF, -1}, {L"clDefault", 0x20000000, -1},
    {L"clScrollBar", 0, COLOR_SCROLLBAR}, {L"clBackground", 0, COLOR_BACKGROUND},
    {L"clActiveCaption", 0, COLOR_ACTIVECAPTION}, {L"clInactiveCaption", 0, COLOR_INACTIVECAPTION},
    {L"clMenu", 0, COLOR_MENU}, {L"clWindow", 0, COLOR_WINDOW}, {L"clWindowFrame", 0, COLOR_WINDOWFRAME},
    {L"clMenuText", 0, COLOR_MENUTEXT}, {L"clWindowText", 0, COLOR_WINDOWTEXT},
    {L"clCaptionText", 0, COLOR_CAPTIONTEXT}, {L"clActiveBorder", 0, COLOR_ACTIVEBORDER},
    {L"clInactiveBorder", 0, COLOR_INACTIVEBORDER}, {L"clAppWorkSpace", 0, COLOR_APPWORKSPACE},
    {L"clHighlight", 0, COLOR_HIGHLIGHT}, {L"clHighlightText", 0, COLOR_HIGHLIGHTTEXT},
    {L"clBtnFace", 0, COLOR_BTNFACE}, {L"clBtnShadow", 0, COLOR_BTNSHADOW}, {L"clGrayText", 0, COLOR_GRAYTEXT},
    {L"clBtnText", 0, COLOR_BTNTEXT}, {L"clInactiveCaptionText", 0, COLOR_INACTIVECAPTIONTEXT},
    {L"clBtnHighlight", 0, COLOR_BTNHIGHLIGHT}, {L"cl3DDkShadow", 0, COLOR_3DDKSHADOW},
    {L"cl3DLight", 0, COLOR_3DLIGHT}, {L"clInfoText", 0, COLOR_INFOTEXT}, {L"clInfoBk", 0, COLOR_INFOBK},
    {L"clHotLight", 0, COLOR_HOTLIGHT}, {L"clGradientActiveCaption", 0, COLOR_GRADIENTACTIVECAPTION},
    {L"clGradientInactiveCaption", 0, COLOR_GRADIENTINACTIVECAPTION}, {L"clMenuHighlight", 0, COLOR_MENUHILIGHT},
    {L"clMenuBar", 0, COLOR_MENUBAR},
};

// At most eight digits, so the result always fits 32 bits; on a bad digit it returns false with v
// partly built, and callers then ignore v.
bool ParseHex(std::wstring_view s, uint32_t& v) {
  if (s.empty() || s.size() > 8) return false;
  v = 0;
  for (wchar_t c : s) {
    int d;
    if (c >= L'0' && c <= L'9') d = c - L'0';
    else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
    else return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

std::wstring IniString(const std::wstring& iniFile, const std::wstring& section, const std::wstring& key,
                       const wchar_t* def = L"") {
  // Values longer than the buffer come back cut short by GetPrivateProfileStringW.
  std::wstring buf(1024, L'\0');
  DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), def, buf.data(), static_cast<DWORD>(buf.size()),
                                     iniFile.c_str());
  // n counts the characters copied without the terminator, so the string ends exactly at the
  // value.
  buf.resize(n);
  return buf;
}

// Built from SkinFolder on each call, so it follows whatever SelectSkinFolder last chose.
std::wstring SkinIni() { return AppContext().SkinFolder + L"\\skin.ini"; }

}  // namespace

// Tries, in order, the dollar-hex forms, the colour names, a decimal number and a 0x-prefixed hex
// number; an empty value counts as valid black.
bool ParseSkinColor(const std::wstring& raw, COLORREF& color) {
  std::wstring v = str::Trim(raw);
  if (v.empty()) {
    color = 0;
    return true;
  }
  uint32_t n = 0;
  if (v[0] == L'$') {
    std::wstring_view hex = std::wstring_view(v).substr(1);
    if (!ParseHex(hex, n)) return false;
    if (hex.size() == 6) {  // web order: RR GG BB
      // For example $FF8000 gives RGB(255, 128, 0), that is COLORREF 0x000080FF.
      color = RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    } else if (hex.size() == 8) {  // HH RR GG BB: the high byte stays
      color = (n & 0xFF000000u) | RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
    } else {
      // One to five or seven digits are taken as the number itself, with no reordering.
      color = n;  // the toolkit's own order: $BBGGRR
    }
    return true;
  }
  for (const auto& c : kColorNames)
    if (str::SameText(v, c.name)) {
      // Names match case-insensitively, and system colours are looked up at read time, so they
      // follow the current system scheme.
      color = c.sysIndex >= 0 ? GetSysColor(c.sysIndex) : c.value;
      return true;
    }
  int64_t d = 0;
  // Negative decimals wrap into 32 bits, so "-1" gives 0xFFFFFFFF.
  if (str::TryToInt64(v, d) && d >= INT32_MIN && d <= UINT32_MAX) {
    color = static_cast<COLORREF>(static_cast<uint32_t>(d));
    return true;
  }
  if ((v.size() > 2 && v[0] == L'0' && (v[1] == L'x' || v[1] == L'X')) && ParseHex(std::wstring_view(v).substr(2), n)) {
    color = n;
    return true;
  }
  return false;
}

COLORREF ReadSkinColor(const std::wstring& iniFile, const std::wstring& section, const std::wstring& key) {
  // A missing file gives black quietly; a missing key reads as empty, which ParseSkinColor also
  // turns into black without a log line.
  if (!FileExistsW(iniFile)) return 0;
  std::wstring value = IniString(iniFile, section, key);
  COLORREF c = 0;
  if (!ParseSkinColor(value, c)) {
    // A broken value would otherwise abort the whole skinning step; black keeps the rest usable.
    Log(L"*** Skin: not a colour: [" + section + L"] " + key + L"=" + value);
    return 0;
  }
  return c;
}

COLORREF SkinColor(const std::wstring& section, const std::wstring& key) { return ReadSkinColor(SkinIni(), section, key); }

namespace {
// Channels are 0–255; each is linearised, and the weighted sum gives a luminance from 0 for black
// to 1 for white.
double RelativeLuminance(double r, double g, double b) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(r / 255.0) + 0.7152 * lin(g / 255.0) + 0.0722 * lin(b / 255.0);
}
double Luminance(COLORREF c) { return RelativeLuminance(GetRValue(c), GetGValue(c), GetBValue(c)); }
// Order-independent ratio from 1 (equal) to 21: white over black gives (1 + 0.05) / (0 + 0.05) =
// 21.
double RatioOf(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }
}  // namespace

double ContrastRatio(COLORREF a, COLORREF b) { return RatioOf(Luminance(a), Luminance(b)); }

// Returns the worst ratio over every non-transparent pixel, or 0 when the picture is empty or
// fully transparent, so callers treat that as no readable contrast.
double LowestContrastOver(COLORREF text, const TPicture& background) {
  if (background.Empty()) return 0;
  const double lt = Luminance(text);
  // 21 is the highest possible ratio, so any visible pixel lowers it.
  double lowest = 21;
  bool any = false;
  for (int y = 0; y < background.Height(); ++y)
    for (int x = 0; x < background.Width(); ++x) {
      uint32_t p = background.PixelAt(x, y);  // premultiplied BGRA
      unsigned a = p >> 24;
      if (a == 0) continue;
      // An opaque picture is the common case; a translucent pixel is taken as drawn on black.
      double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      lowest = std::min(lowest, RatioOf(lt, RelativeLuminance(r, g, b)));
      any = true;
    }
  return any ? lowest : 0;
}

TToolTipColors ReadToolTipColors(const std::wstring& iniFile) {
  TToolTipColors c;
  if (!FileExistsW(iniFile)) return c;
  // Only keys that are present and non-empty override the defaults of TToolTipColors, and only a
  // BorderColor key turns HasBorder on.
  if (!IniString(iniFile, L"ToolTips", L"FontColor").empty()) c.FontColor = ReadSkinColor(iniFile, L"ToolTips", L"FontColor");
  if (!IniString(iniFile, L"ToolTips", L"BorderColor").empty()) {
    c.HasBorder = true;
    c.BorderColor = ReadSkinColor(iniFile, L"ToolTips", L"BorderColor");
  }
  return c;
}

COLORREF ReadableTextColor(COLORREF wanted, const TPicture& background, double minimum) {
  // With no picture, or with enough contrast everywhere, the wanted colour is kept as it is.
  if (background.Empty() || LowestContrastOver(wanted, background) >= minimum) return wanted;
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // The better of black and white is chosen even if it also stays below the minimum; on a tie
  // black wins.
  COLORREF better = LowestContrastOver(black, background) >= LowestContrastOver(white, background) ? black : white;
  Log(L"** Skin: the tool tips' text colour does not read on their picture; using " +
      std::wstring(better == black ? L"black" : L"white"));
  return better;
}

// Each absent key leaves its colour black.
TTavoButtonColors ReadTavoButtonColors(const std::wstring& section) {
  std::wstring ini = SkinIni();
  TTavoButtonColors c;
  c.BorderColor = ReadSkinColor(ini, section, L"BorderColor");
  c.BorderColor_Hover = ReadSkinColor(ini, section, L"BorderColor_Hover");
  c.BorderColor_Disabled = ReadSkinColor(ini, section, L"BorderColor_Disabled");
  c.FontColor_NormalEnabled = ReadSkinColor(ini, section, L"FontColor_NormalEnabled");
  c.FontColor_NormalDisabled = ReadSkinColor(ini, section, L"FontColor_NormalDisabled");
  c.FontColor_ActionButton = ReadSkinColor(ini, section, L"FontColor_ActionButton");
  c.FaceColor_Normal = ReadSkinColor(ini, section, L"FaceColor_Normal");
  c.FaceColor_Normal_Hover = ReadSkinColor(ini, section, L"FaceColor_Normal_Hover");
  c.FaceColor_Disabled = ReadSkinColor(ini, section, L"FaceColor_Disabled");
  c.FaceColor_ActionButton = ReadSkinColor(ini, section, L"FaceColor_ActionButton");
  c.FaceColor_ActionButton_Hover = ReadSkinColor(ini, section, L"FaceColor_ActionButton_Hover");
  return c;
}

// ---- skin selection ---------------------------------------------------------

std::wstring SkinFolderFor(const std::wstring& programFolder, const std::wstring& useSkin) {
  // Both the fallback and every candidate sit directly under the program folder's skins directory.
  std::wstring skins = programFolder + L"\\skins";
  std::wstring folder = skins + L"\\default";
  // "default" is matched case-insensitively, so "Default" also picks the default folder without a
  // lookup.
  if (useSkin.empty() || str::Upper(useSkin) == L"DEFAULT") return folder;
  std::wstring candidate = skins + L"\\" + useSkin;
  // The option names a folder below skins\; anything that leads elsewhere is ignored.
  if (!str::IsPathBelow(candidate, skins)) return folder;
  // A folder counts as a skin only when it contains skin.ini; otherwise the default is used.
  if (FileExistsW(candidate + L"\\skin.ini")) folder = candidate;
  return folder;
}

void SelectSkinFolder() {
  TAppContext& ctx = AppContext();
  // The UseSkin option is read from the machine-wide options key; an empty value selects the
  // default skin.
  ctx.SkinFolder = SkinFolderFor(ctx.ProgramFolder, Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin"));
  Log(L"SkinFolder=" + ctx.SkinFolder);
}

// Returns the folder names below skinsFolder that contain skin.ini, in the order FindNextFileW
// yields them, or an empty list when the folder cannot be searched.
std::vector<std::wstring> ListSkinNames(const std::wstring& skinsFolder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd{};
  HANDLE h = FindFirstFileW((str::IncludeTrailingBackslash(skinsFolder) + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    // Files and any name starting with a dot, including "." and "..", are skipped.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == L'.') continue;
    if (FileExistsW(str::IncludeTrailingBackslash(skinsFolder) + fd.cFileName + L"\\skin.ini")) names.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

void FillSkinList(HWND listBox) {
  SendMessageW(listBox, LB_RESETCONTENT, 0, 0);
  // The active skin is matched by the last part of SkinFolder, case-insensitively.
  std::wstring active = str::Upper(str::ExtractFileName(AppContext().SkinFolder));
  for (const auto& name : ListSkinNames(AppContext().ProgramFolder + L"\\skins")) {
    auto pos = SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // LB_ADDSTRING returns the position the item actually took, which in a sorted list box may
    // differ from the add order; a negative result means it was not added.
    if (pos >= 0 && str::Upper(name) == active) SendMessageW(listBox, LB_SETCURSEL, static_cast<WPARAM>(pos), 0);
  }
}

void DrawSkinListItem(HWND listBox, HDC dc, int index, const RECT& rect) {
  // The background is painted even for index -1, so an empty list box still gets a clean item
  // area.
  FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
  if (index < 0) return;
  auto len = SendMessageW(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len <= 0) return;
  // One extra character makes room for the terminator that LB_GETTEXT writes; the resize then
  // drops it.
  std::wstring name(static_cast<size_t>(len) + 1, L'\0');
  name.resize(static_cast<size_t>(SendMessageW(listBox, LB_GETTEXT, static_cast<WPARAM>(index),
                                               reinterpret_cast<LPARAM>(name.data()))));
  std::wstring folder = AppContext().ProgramFolder + L"\\skins\\" + name;
  std::wstring ini = folder + L"\\skin.ini";
  // A key that is absent gives the sentinel, so an empty DisplayName still replaces the name.
  std::wstring display = IniString(ini, L"SkinInfo", L"DisplayName", L"\x1F");
  if (display == L"\x1F") display = name;
  int old = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  TextOutW(dc, rect.left + 140, rect.top + 20, display.c_str(), static_cast<int>(display.size()));
  std::wstring d1 = IniString(ini, L"SkinInfo", L"Display1"), d2 = IniString(ini, L"SkinInfo", L"Display2");
  TextOutW(dc, rect.left + 140, rect.top + 36, d1.c_str(), static_cast<int>(d1.size()));
  TextOutW(dc, rect.left + 140, rect.top + 52, d2.c_str(), static_cast<int>(d2.size()));
  SetTextColor(dc, oldColor);
  SetBkMode(dc, old);
  TPixels preview;
  // The preview is drawn at its own size with per-pixel alpha; a missing or unreadable file leaves
  // the text alone.
  if (FileExistsW(folder + L"\\preview_small.png") && LoadImageFile(folder + L"\\preview_small.png", preview)) {
    HBITMAP bmp = CreatePremultipliedDib(preview);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ prev = SelectObject(mem, bmp);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, rect.left + 4, rect.top + 4, preview.Width, preview.Height, mem, 0, 0, preview.Width,
               preview.Height, bf);
    SelectObject(mem, prev);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
}

// ---- icon stripe ------------------------------------------------------------

struct TStripeSkinner::Impl {
  // Number of whole cells across the stripe, the cell size in pixels, and the stripe's pixels.
  int Fimages = 0;
  int FImageSize = 0;
  TPixels FBitmap;
};

// The destructor deletes impl_; no copy operations are shown.
TStripeSkinner::TStripeSkinner() : impl_(new Impl) {}
TStripeSkinner::~TStripeSkinner() { delete impl_; }

// Decoding and adopting are split, so the adopting step can be driven with pixels that did not
// come from a file.
bool TStripeSkinner::LoadFromStripeFile(const std::wstring& fileName) {
  TPixels px;
  const bool decoded = DecodeStripeFile(fileName, px);
  return UseStripePixels(fileName, decoded, px);
}

bool TStripeSkinner::DecodeStripeFile(const std::wstring& fileName, TPixels& out) { return LoadImageFile(fileName, out); }

bool TStripeSkinner::UseStripePixels(const std::wstring& fileName, bool decoded, TPixels& px) {
  if (!decoded) {
    Log(L"*** LoadFromStripeFile: cannot read " + fileName);
    return false;
  }
  // The height picks the cell size: 16–23 gives 16, 24–31 gives 24, up to 64–79 gives 64, and 128
  // or more gives 128. Any other height, such as 10 or 100, is used as it is. A stripe 640 wide
  // and 70 high therefore holds ten 64-px cells.
  int h = px.Height, size;
  if (h >= 16 && h < 24) size = 16;
  else if (h >= 24 && h < 32) size = 24;
  else if (h >= 32 && h < 48) size = 32;
  else if (h >= 48 && h < 64) size = 48;
  else if (h >= 64 && h < 80) size = 64;
  else if (h >= 128) size = 128;
  else size = h;
  impl_->FImageSize = size;
  // A zero height gives zero icons, which makes later requests fail rather than divide by zero.
  impl_->Fimages = size > 0 ? px.Width / size : 0;
  impl_->FBitmap = std::move(px);
  return true;
}

int TStripeSkinner::IconCount() const { return impl_->Fimages; }
int TStripeSkinner::ImageSize() const { return impl_->FImageSize; }

namespace {
// The weights add up to 256 and the +128 rounds, so white 255 stays (255 × 256 + 128) >> 8 = 255
// and alpha is kept.
uint32_t Grey(uint32_t p) {
  uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
  uint32_t y = (r * 77 + g * 150 + b * 29 + 128) >> 8;  // premultiplied in, premultiplied out
  return (p & 0xFF000000u) | y << 16 | y << 8 | y;
}
// Scales all four bytes, alpha included, so a premultiplied pixel stays premultiplied: with f =
// 0.5 a byte of 200 becomes 100.
uint32_t Fade(uint32_t p, double f) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    auto v = static_cast<uint32_t>(std::lround(((p >> (8 * c)) & 0xFF) * f));
    out |= std::min<uint32_t>(v, 255) << (8 * c);
  }
  return out;
}
}  // namespace

bool TStripeSkinner::GetOnePixels(int targetSize, int index, bool grayscale, double blendFactor, TPixels& out) {
  // Sizes above 1024 px and an empty stripe are refused.
  if (targetSize <= 0 || targetSize > 1024 || impl_->Fimages <= 0) return false;
  if (index < 0 || index >= impl_->Fimages) {
    Log(L"*** GetOnePngImage -> error 1 ; FImages=" + str::IntToStr(impl_->Fimages));
    // An out-of-range index falls back to ErrorIndex; if that is out of range too, nothing is
    // produced.
    index = ErrorIndex;
    if (index < 0 || index >= impl_->Fimages) return false;
  }
  // Cells are square at the stripe's cell size (64 px in every shipped stripe).
  int cell = impl_->FImageSize;
  // Cell i is the square at x = cell × i, y = 0, resampled to targetSize on each side.
  out = ResampleLanczos(impl_->FBitmap, cell * index, 0, cell, cell, targetSize, targetSize);
  double f = std::clamp(blendFactor, 0.0, 1.0);
  for (auto& p : out.Data) {
    if (grayscale) p = Grey(p);
    // A factor of 1 skips the fade; values outside 0–1 are clamped first.
    if (f != 1.0) p = Fade(p, f);
  }
  return true;
}

HBITMAP TStripeSkinner::GetOnePngImage(int targetSize, int index, bool grayscale, double blendFactor) {
  TPixels px;
  // Returns null when the pixels cannot be produced.
  return GetOnePixels(targetSize, index, grayscale, blendFactor, px) ? CreatePremultipliedDib(px) : nullptr;
}

bool TStripeSkinner::CombinePixels(int targetSize, int index, int addonIndex, double blendFactor, int offx, int offy,
                                   TPixels& out) {
  if (targetSize <= 0 || targetSize > 1024 || impl_->Fimages <= 0) return false;
  // Each index out of range falls back to ErrorIndex, which is then checked as well.
  auto valid = [&](int i) { return i >= 0 && i < impl_->Fimages ? i : ErrorIndex; };
  index = valid(index);
  addonIndex = valid(addonIndex);
  if (index < 0 || index >= impl_->Fimages || addonIndex < 0 || addonIndex >= impl_->Fimages) return false;
  int cell = impl_->FImageSize;
  out = ResampleLanczos(impl_->FBitmap, cell * index, 0, cell, cell, targetSize, targetSize);
  // The add-on is half the target size, rounded: 32 gives 16, 25 gives 13.
  int e = static_cast<int>(std::lround(targetSize * 50 / 100.0));
  TPixels addon = ResampleLanczos(impl_->FBitmap, cell * addonIndex, 0, cell, cell, e, e);
  // The add-on is placed in the bottom-right corner, moved left by offx and up by offy. The blend
  // factor becomes an opacity of 0–255: 0.5 gives 128.
  BlendOver(out, addon, targetSize - e - offx, targetSize - e - offy,
            static_cast<int>(std::lround(std::clamp(blendFactor, 0.0, 1.0) * 255)));
  return true;
}

HBITMAP TStripeSkinner::CombineToPicture(int targetSize, int index, int addonIndex, bool /*grayscaleAddon*/,
                                         double blendFactor, int offx, int offy) {
  TPixels px;
  return CombinePixels(targetSize, index, addonIndex, blendFactor, offx, offy, px) ? CreatePremultipliedDib(px)
                                                                                   : nullptr;
}

int TStripeSkinner::AddOneToImageList(HIMAGELIST list, int index, bool grayscale, double blendFactor) {
  int cx = 0, cy = 0;
  // The icon is made at the image list's own width and height.
  if (!list || !ImageList_GetIconSize(list, &cx, &cy)) return -1;
  HBITMAP bmp = GetOnePngImage(cx, index, grayscale, blendFactor);
  if (!bmp) return -1;
  int pos = ImageList_Add(list, bmp, nullptr);
  // The bitmap is freed here whether or not the add succeeded; the position is -1 on failure.
  DeleteObject(bmp);
  return pos;
}

TStripeSkinner& StripeSkinner() {
  // One shared stripe for the whole program, created on first use; it is empty until
  // LoadFromStripeFile succeeds.
  static TStripeSkinner stripe;
  return stripe;
}

// ---- navigation buttons -----------------------------------------------------

namespace {
struct NaviPictures {
  bool loaded = false;
  TPixels active, hover;
};

// The caption at (x, y); with `wrapRight` > x it is broken into lines that end before
// wrapRight and the block is centred vertically instead (y is then ignored).
void DrawCaption(TPixels& px, const std::wstring& caption, COLORREF shadow, COLORREF text, int x, int y,
                 int wrapRight = 0) {
  // The text is drawn by GDI on a DIB copy of the pixels and then read back into px; if either
  // step fails, px stays unchanged.
  HBITMAP bmp = CreatePremultipliedDib(px);
  if (!bmp) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ prevBmp = SelectObject(dc, bmp);
  // A negative height asks GDI for a character height of 13 px.
  HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
  HGDIOBJ prevFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  if (wrapRight > x) {
    const UINT flags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
    RECT box{x, 0, wrapRight, px.Height};
    // DT_CALCRECT only measures the wrapped block; nothing is drawn by this call.
    DrawTextW(dc, caption.c_str(), -1, &box, flags | DT_CALCRECT);
    int textH = box.bottom - box.top;
    // Centred vertically: with a 40 px picture and 32 px of text, the block starts at y = 4.
    RECT at{x, (px.Height - textH) / 2, wrapRight, (px.Height - textH) / 2 + textH};
    // The shadow goes 1 px down and right and is drawn first, so the text lies over it.
    RECT shadowAt{at.left + 1, at.top + 1, at.right + 1, at.bottom + 1};
    SetTextColor(dc, shadow);
    DrawTextW(dc, caption.c_str(), -1, &shadowAt, flags);
    SetTextColor(dc, text);
    DrawTextW(dc, caption.c_str(), -1, &at, flags);
  } else {
    SetTextColor(dc, shadow);
    TextOutW(dc, x + 1, y + 1, caption.c_str(), static_cast<int>(caption.size()));
    SetTextColor(dc, text);
    TextOutW(dc, x, y, caption.c_str(), static_cast<int>(caption.size()));
  }
  // Batched GDI drawing must be finished before the bitmap's bits are read back.
  GdiFlush();
  SelectObject(dc, prevFont);
  DeleteObject(font);
  SelectObject(dc, prevBmp);
  DeleteDC(dc);
  TPixels back;
  if (PixelsFromBitmap(bmp, back)) {
    // GDI text clears the alpha byte; the picture lies on an opaque background.
    for (auto& p : back.Data) p |= 0xFF000000u;
    px = std::move(back);
  }
  DeleteObject(bmp);
}
}  // namespace

TNaviButtonPictures PaintNaviButton(HBITMAP background, const RECT& r, const std::wstring& caption, int iconIndex,
                                    TNaviVariant variant) {
  // One slot per variant; the pictures are loaded only on the first call for that variant and are
  // never reloaded, even after a skin change.
  static NaviPictures cache[2];
  bool options = variant == TNaviVariant::Options;
  NaviPictures& pics = cache[options ? 1 : 0];
  if (!pics.loaded) {
    const std::wstring& f = AppContext().SkinFolder;
    LoadImageFile(f + (options ? L"\\menu_options_active.png" : L"\\menu_active.png"), pics.active);
    LoadImageFile(f + (options ? L"\\menu_options_hover.png" : L"\\menu_hover.png"), pics.hover);
    pics.loaded = true;
  }
  TNaviButtonPictures result;
  int w = r.right - r.left, h = r.bottom - r.top;
  TPixels bg;
  if (w <= 0 || h <= 0 || !PixelsFromBitmap(background, bg)) return result;
  TPixels base(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = r.left + x, sy = r.top + y;
      // The chosen part of the background is copied opaque; pixels outside the background become
      // opaque black.
      base.At(x, y) = sx >= 0 && sy >= 0 && sx < bg.Width && sy < bg.Height ? bg.At(sx, sy) | 0xFF000000u : 0xFF000000u;
    }
  TPixels normal = base, highlight = base, pressed = base;
  // A hover or active picture that stays empty is skipped, so that state looks like the normal
  // one.
  if (!pics.active.Empty())
    BlendOver(pressed, ResampleLanczos(pics.active, 0, 0, pics.active.Width, pics.active.Height, w, h), 0, 0, 255);
  if (!pics.hover.Empty())
    BlendOver(highlight, ResampleLanczos(pics.hover, 0, 0, pics.hover.Width, pics.hover.Height, w, h), 0, 0, 255);
  TPixels icon;
  // The 32 px icon goes at (8, 5) on all three states; if the icon cannot be produced, the buttons
  // carry only the caption.
  if (StripeSkinner().GetOnePixels(32, iconIndex, false, 1.0, icon))
    for (TPixels* p : {&normal, &highlight, &pressed}) BlendOver(*p, icon, 8, 5, 255);
  std::wstring ini = SkinIni(), section = options ? L"Navi_Options" : L"Navi";
  COLORREF fn = ReadSkinColor(ini, section, L"Font_Normal"), fns = ReadSkinColor(ini, section, L"Font_Normal_Shadow");
  COLORREF fd = ReadSkinColor(ini, section, L"Font_Down"), fds = ReadSkinColor(ini, section, L"Font_Down_Shadow");
  // The Options dialog's buttons are tall: the caption goes under the icon. The privacy entries
  // are 40 pixels high, so there it goes beside the icon, centred, in two lines where needed.
  const int tx = options ? 11 : 46, ty = 42, wrap = options ? 0 : w - 4;
  DrawCaption(normal, caption, fns, fn, tx, ty, wrap);
  DrawCaption(highlight, caption, fns, fn, tx, ty, wrap);
  // Only the pressed state uses the Font_Down colours; hover keeps the normal ones.
  DrawCaption(pressed, caption, fds, fd, tx, ty, wrap);
  result.Normal = CreatePremultipliedDib(normal);
  result.Highlight = CreatePremultipliedDib(highlight);
  result.Pressed = CreatePremultipliedDib(pressed);
  return result;
}

// ---- start page -------------------------------------------------------------

TDashboardColors DashboardColorsFrom(const std::wstring& ini, const std::wstring& skinFolder) {
  TDashboardColors c;
  c.BackgroundColor = ReadSkinColor(ini, L"Dashboards", L"BackgroundColor");
  c.BoxStartColor = ReadSkinColor(ini, L"Dashboards", L"BoxStartColor");
  c.BoxEndColor = ReadSkinColor(ini, L"Dashboards", L"BoxEndColor");
  c.BoxGlowColor = ReadSkinColor(ini, L"Dashboards", L"BoxGlowColor");
  c.BoxHeaderFontColor = ReadSkinColor(ini, L"Dashboards", L"BoxHeaderFontColor");
  c.TextNormalColor = ReadSkinColor(ini, L"Dashboards", L"TextNormalColor");
  c.TextInfoColor = ReadSkinColor(ini, L"Dashboards", L"TextInfoColor");
  c.StartpageBackgroundColor = ReadSkinColor(ini, L"Startpage", L"BackgroundColor");
  // The raw ini text is used with its dollar signs dropped: $1A2B3C becomes <FONT
  // color="#1A2B3C">.
  auto wrapper = [&](const wchar_t* key) {
    return L"<FONT color=\"#" + str::ReplaceAll(IniString(ini, L"Dashboards", key), L"$", L"") + L"\">";
  };
  c.NormalOpen = wrapper(L"TextNormalColor");
  c.InfoOpen = wrapper(L"TextInfoColor");
  c.NormalClose = c.InfoClose = L"</FONT>";
  // "LIGHT" anywhere in the folder path, in any case, selects the softer grey shadow with the
  // smaller offset.
  if (str::Upper(skinFolder).find(L"LIGHT") != std::wstring::npos) {
    c.ShadowColor = 0x808080;
    c.ShadowOffset = 4;
  } else {
    c.ShadowColor = 0;
    c.ShadowOffset = 8;
  }
  return c;
}

const TDashboardColors& ReadDashboardColors() {
  // Read once, on the first call, from the skin selected at that moment.
  static const TDashboardColors colors = DashboardColorsFrom(SkinIni(), AppContext().SkinFolder);
  return colors;
}
