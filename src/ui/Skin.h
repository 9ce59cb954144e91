#pragma once
// The active skin: colours from skin.ini, the icon stripe.
// Pictures cross module borders as 32-bit top-down DIB sections with premultiplied alpha (HBITMAP);
// whoever receives one owns it (DeleteObject).
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

struct TPixels;  // ui/SkinImage.h
class TPicture;  // ui/Graphics.h

// Colour of `key` in `section` of the ini file, by the skin colour syntax; 0 when the file is
// missing or the key is empty.
COLORREF ReadSkinColor(const std::wstring& iniFile, const std::wstring& section, const std::wstring& key);
// The same from SkinFolder + "\skin.ini".
COLORREF SkinColor(const std::wstring& section, const std::wstring& key);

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
  // Icon shown for an index beyond the stripe (the main window sets 1).
  int ErrorIndex = 1;
  TStripeSkinner();
  ~TStripeSkinner();
  TStripeSkinner(const TStripeSkinner&) = delete;
  TStripeSkinner& operator=(const TStripeSkinner&) = delete;
  bool LoadFromStripeFile(const std::wstring& fileName);
  // LoadFromStripeFile in two steps, for a caller that decodes the file on another thread while
  // it does other work: the decoding touches nothing shared, UseStripePixels takes its result on
  // the GUI thread (a file that could not be decoded is logged and changes nothing).
  static bool DecodeStripeFile(const std::wstring& fileName, TPixels& out);
  bool UseStripePixels(const std::wstring& fileName, bool decoded, TPixels& pixels);
  int IconCount() const;   // Fimages
  int ImageSize() const;   // FImageSize, the cell size derived from the stripe's height
  // A new targetSize × targetSize picture of icon `index` (see the class comment for ownership).
  HBITMAP GetOnePngImage(int targetSize, int index, bool grayscale, double blendFactor);
  // Icon `index` with the smaller icon `addonIndex` over its bottom-right corner.
  HBITMAP CombineToPicture(int targetSize, int index, int addonIndex, bool grayscaleAddon, double blendFactor,
                           int offx, int offy);
  // Appends icon `index` at the list's image width; returns its position (-1 on failure).
  int AddOneToImageList(HIMAGELIST list, int index, bool grayscale, double blendFactor);
  // The same pictures as pixel buffers (premultiplied BGRA), for callers that compose further.
  bool GetOnePixels(int targetSize, int index, bool grayscale, double blendFactor, TPixels& out);
  bool CombinePixels(int targetSize, int index, int addonIndex, double blendFactor, int offx, int offy,
                     TPixels& out);

 private:
  struct Impl;
  Impl* impl_;
};
// The process-wide stripe of the active skin.
TStripeSkinner& StripeSkinner();

// ---- tool tips ----------------------------------------------------------------
// Contrast of two colours as the accessibility guidelines define it: (L1 + 0.05) / (L2 + 0.05) of
// their relative luminances, lighter over darker, 1 … 21. Text needs 4.5 to be read easily.
double ContrastRatio(COLORREF a, COLORREF b);
inline constexpr double kReadableContrast = 4.5;
// The lowest contrast of `text` against any opaque pixel of the picture (0 for an empty picture).
double LowestContrastOver(COLORREF text, const TPicture& background);
// Section ToolTips of skin.ini: FontColor (the balloon's caption and text) and BorderColor (its
// one-pixel edge). A skin without the section keeps the designed white text and gets no edge.
struct TToolTipColors {
  COLORREF FontColor = RGB(255, 255, 255);
  bool HasBorder = false;
  COLORREF BorderColor = 0;
};
TToolTipColors ReadToolTipColors(const std::wstring& iniFile);
// `wanted` when it reads at `minimum` on every pixel of the background; otherwise black or white,
// whichever reads better there (a skin whose colours do not go together still shows a readable tip).
COLORREF ReadableTextColor(COLORREF wanted, const TPicture& background, double minimum = kReadableContrast);

// ---- colour syntax ------------------------------------------------------------
// Parses one skin.ini colour value; false when the text is none of the accepted forms.
bool ParseSkinColor(const std::wstring& value, COLORREF& color);

// ---- skin selection and the Options dialog's skin list -------------------------
// SkinFolder for a UseSkin value (pure; SelectSkinFolder reads the option).
std::wstring SkinFolderFor(const std::wstring& programFolder, const std::wstring& useSkin);
// The start sequence's choice of the skin: sets SkinFolder from the UseSkin option.
void SelectSkinFolder();
// Skin folder names below ProgramFolder\skins (those with a skin.ini), in file-system order.
std::vector<std::wstring> ListSkinNames(const std::wstring& skinsFolder);
inline constexpr int kSkinListItemHeight = 92;
// Fills an owner-drawn list box and selects the active skin.
void FillSkinList(HWND listBox);
// Paints entry `index` of that list box into `rect` of `dc`.
void DrawSkinListItem(HWND listBox, HDC dc, int index, const RECT& rect);

// ---- navigation buttons -------------------------------------------------------------
enum class TNaviVariant { Privacy, Options };
struct TNaviButtonPictures {
  HBITMAP Normal = nullptr, Highlight = nullptr, Pressed = nullptr;  // caller owns them
};
// The three pictures of a navigation button lying at `buttonRect` on `background`.
TNaviButtonPictures PaintNaviButton(HBITMAP background, const RECT& buttonRect, const std::wstring& caption,
                                    int iconIndex, TNaviVariant variant);

// ---- start-page colours -------------------------------------------------------------
struct TDashboardColors {
  COLORREF BackgroundColor = 0, BoxStartColor = 0, BoxEndColor = 0, BoxGlowColor = 0, BoxHeaderFontColor = 0;
  COLORREF TextNormalColor = 0, TextInfoColor = 0;
  COLORREF StartpageBackgroundColor = 0;
  // HTML wrappers for normal and informative text: <FONT color="#…"> … </FONT>.
  std::wstring NormalOpen, NormalClose, InfoOpen, InfoClose;
  COLORREF ShadowColor = 0;
  int ShadowOffset = 8;
};
TDashboardColors DashboardColorsFrom(const std::wstring& iniFile, const std::wstring& skinFolder);
// Read once per process from the active skin.
const TDashboardColors& ReadDashboardColors();
