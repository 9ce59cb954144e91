/*
 * Tests the skin loader: it parses colours from skin.ini, picks and lists skin folders, reads
 * dashboard colours, and cuts the icon stripe into cells that are scaled, greyed, faded and
 * overlaid. A small PNG writer builds stripes in memory from stored, uncompressed deflate blocks,
 * so each test can write exact pixel colours to a scratch folder and load them back through
 * TStripeSkinner. Each stripe test writes the file, calls LoadFromStripeFile, and only then asks
 * GetOnePixels, GetOnePngImage or CombinePixels for cells. The last tests check the shipped skins
 * and a flag bitmap in the distribution folder against fixed lists of keys, pictures and icon
 * indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Str.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"

using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// ---- a minimal PNG writer (stored deflate blocks), so tests can make any stripe -------------

uint32_t Crc32(const std::string& s) {
  // Standard CRC-32 as PNG chunks require. The expression `0u - (c & 1u)` is all ones when the low
  // bit is set and zero otherwise, so the polynomial is XORed in only for odd values, with no
  // branch.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
std::string Be32(uint32_t v) {
  // Writes the value most significant byte first, which is the byte order PNG uses for lengths,
  // sizes and checksums.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Chunk(const std::string& tag, const std::string& data) {
  // A PNG chunk is the data length, the tag, the data, and then a CRC taken over the tag and data
  // only, not over the length.
  return Be32(static_cast<uint32_t>(data.size())) + tag + data + Be32(Crc32(tag + data));
}
// `px` holds straight (not premultiplied) 0xAARRGGBB.
std::string PngBytes(int w, int h, const std::vector<uint32_t>& px) {
  std::string raw;
  // Each row starts with filter byte zero (no filter), followed by the pixels in R, G, B, A order
  // taken from the 0xAARRGGBB input.
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      uint32_t p = px[static_cast<size_t>(y) * w + x];
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
      raw += static_cast<char>(p >> 24);
    }
  }
  std::string z = "\x78\x01";
  uint32_t a = 1, b = 0;
  // Adler-32 over the raw bytes, which closes the zlib stream; 65521 is the modulus that standard
  // uses.
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  // Stored blocks hold at most 65535 bytes. For example, a 640 by 64 stripe has 64 × (1 + 640 × 4)
  // = 163904 raw bytes and becomes blocks of 65535, 65535 and 32834, with only the last one
  // flagged final. The `off == 0` test still writes one empty final block when the raw data is
  // empty.
  for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
    size_t n = std::min<size_t>(65535, raw.size() - off);
    bool last = off + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // The stored-block header puts the length, then its one's complement, each in little-endian
    // order, which is the reverse of the big-endian order used elsewhere.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(off, n);
    if (last) break;
  }
  z += Be32(b << 16 | a);
  std::string ihdr = Be32(w) + Be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z) + Chunk("IEND", "");
}

// A stripe of solid cells: cell i has colour colors[i] (opaque).
std::string SolidStripe(const std::vector<uint32_t>& colors, int cell = 64) {
  int w = cell * static_cast<int>(colors.size());
  std::vector<uint32_t> px(static_cast<size_t>(w) * cell);
  for (int y = 0; y < cell; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = 0xFF000000u | colors[x / cell];
  return PngBytes(w, cell, px);
}

std::vector<uint32_t> TenColors() {
  std::vector<uint32_t> c;
  // The ten colours all differ in each channel, so a pixel taken from the wrong cell cannot match
  // by chance; for i = 9 they give red 225, green 20, blue 63.
  for (uint32_t i = 0; i < 10; ++i) c.push_back((i * 25) << 16 | (200 - i * 20) << 8 | (i * 7));
  return c;
}

// ---- colours and sizes ----------------------------------------------------------------------

TEST(SkinColors, Syntax) {
  ScratchDir dir;
  std::wstring ini = dir / L"skin.ini";
  ASSERT_TRUE(WriteFileBytes(ini,
                             "[A]\r\nweb=$FF0000\r\nweb2=$1E90ff\r\nhigh=$80FF0000\r\nraw=$0000FF\r\nshort=$FF\r\n"
                             "name=clWhite\r\nname2=CLNAVY\r\ndec=255\r\ndec2=16711680\r\nempty=\r\nbad=reddish\r\n"));
  // The expected values show the two forms. Six-digit $ values have their bytes swapped into
  // COLORREF order ($FF0000 gives 0x0000FF). Eight digits keep the top byte ($80FF0000 gives
  // 0x800000FF). "$FF" and plain decimals are taken as the value itself. Colour names ignore case.
  // Empty, missing and unparsable entries all read as 0.
  struct Case {
    const wchar_t* key;
    COLORREF expected;
  } cases[] = {{L"web", 0x0000FF},     {L"web2", 0xFF901E},   {L"high", 0x800000FFu}, {L"raw", 0xFF0000},
               {L"short", 0x0000FF},   {L"name", 0xFFFFFF},   {L"name2", 0x800000},   {L"dec", 0x0000FF},
               {L"dec2", 0xFF0000},    {L"empty", 0},         {L"missing", 0},        {L"bad", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.key));
    EXPECT_EQ(ReadSkinColor(ini, L"A", c.key), c.expected);
  }
  EXPECT_EQ(ReadSkinColor(dir / L"none.ini", L"A", L"web"), 0u);
  COLORREF c = 1;
  EXPECT_FALSE(ParseSkinColor(L"$GG0000", c));
  EXPECT_FALSE(ParseSkinColor(L"reddish", c));
}

TEST(SkinSelection, UseSkinValues) {
  ScratchDir dir;
  // Only default, Light, .hidden and outside get a skin.ini, so "empty" is a skin folder without
  // one.
  for (const wchar_t* f : {L"skins", L"skins\\default", L"skins\\Light", L"skins\\empty", L"skins\\.hidden",
                           L"outside"}) {
    ASSERT_TRUE(CreateDirectoryW((dir / f).c_str(), nullptr));
  }
  for (const wchar_t* f : {L"skins\\default\\skin.ini", L"skins\\Light\\skin.ini", L"skins\\.hidden\\skin.ini",
                           L"outside\\skin.ini"})
    ASSERT_TRUE(WriteFileBytes(dir / f, "[Header]\r\n"));
  std::wstring p = dir.path();
  struct Case {
    const wchar_t* useSkin;
    const wchar_t* folder;
  } cases[] = {{L"", L"default"},       {L"Default", L"default"}, {L"DEFAULT", L"default"},
               {L"Light", L"Light"},    {L"light", L"light"},     {L"empty", L"default"},
               {L"missing", L"default"}, {L"..\\..\\outside", L"default"}, {L"C:\\outside", L"default"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.useSkin));
    EXPECT_EQ(SkinFolderFor(p, c.useSkin), p + L"\\skins\\" + c.folder);
  }
  auto names = ListSkinNames(p + L"\\skins");
  // Ordinal sorting puts "Light" before "default" because upper-case letters sort first. The list
  // leaves out ".hidden" even though it has a skin.ini, and "empty" because it has none.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Light", L"default"}));
}

TEST(SkinDashboard, ColoursWrappersAndShadow) {
  ScratchDir dir;
  std::wstring ini = dir / L"skin.ini";
  ASSERT_TRUE(WriteFileBytes(ini, "[Dashboards]\r\nBackgroundColor=$EEF2F6\r\nTextNormalColor=$404A55\r\n"
                                  "TextInfoColor=$D9690F\r\n[Startpage]\r\nBackgroundColor=clWhite\r\n"));
  auto dark = DashboardColorsFrom(ini, L"C:\\p\\skins\\default");
  EXPECT_EQ(dark.BackgroundColor, RGB(0xEE, 0xF2, 0xF6));
  // The FONT tags carry the ini's hex digits as written, while BackgroundColor is converted to
  // COLORREF.
  EXPECT_EQ(dark.NormalOpen, L"<FONT color=\"#404A55\">");
  EXPECT_EQ(dark.InfoOpen, L"<FONT color=\"#D9690F\">");
  EXPECT_EQ(dark.NormalClose, L"</FONT>");
  EXPECT_EQ(dark.StartpageBackgroundColor, 0xFFFFFFu);
  EXPECT_EQ(dark.ShadowColor, 0u);
  EXPECT_EQ(dark.ShadowOffset, 8);
  // Both folders, whose names contain "light" in different case, get the grey shadow with offset
  // 4; the default folder gets black with offset 8.
  for (const wchar_t* folder : {L"C:\\p\\skins\\Light", L"C:\\p\\skins\\mylight2"}) {
    auto light = DashboardColorsFrom(ini, folder);
    EXPECT_EQ(light.ShadowColor, 0x808080u);
    EXPECT_EQ(light.ShadowOffset, 4);
  }
}

// ---- icon stripe --------------------------------------------------------------------------

TEST(Stripe, CellCountErrorIndexAndNoBleeding) {
  ScratchDir dir;
  auto colors = TenColors();
  ASSERT_TRUE(WriteFileBytes(dir / L"stripe.png", SolidStripe(colors)));
  TStripeSkinner s;
  ASSERT_TRUE(s.LoadFromStripeFile(dir / L"stripe.png"));
  // Ten 64 px cells give ten icons of size 64.
  EXPECT_EQ(s.IconCount(), 10);
  EXPECT_EQ(s.ImageSize(), 64);
  for (int size : {16, 24, 32, 48, 64}) {
    for (int i = 0; i < 10; ++i) {
      TPixels px;
      ASSERT_TRUE(s.GetOnePixels(size, i, false, 1.0, px));
      ASSERT_EQ(px.Width, size);
      // Every pixel, edges included, is the cell's own colour: no neighbour bleeds in.
      for (uint32_t p : px.Data) ASSERT_EQ(p, 0xFF000000u | colors[i]) << "size " << size << " icon " << i;
    }
  }
  testing_support::LogCapture log;
  TPixels err, one;
  // Index 10 is one past the last cell. It still succeeds but returns icon 1's pixels and logs the
  // error line with the stripe's icon count.
  ASSERT_TRUE(s.GetOnePixels(32, 10, false, 1.0, err));
  ASSERT_TRUE(s.GetOnePixels(32, 1, false, 1.0, one));
  EXPECT_EQ(err.Data, one.Data);
  EXPECT_TRUE(log.Contains(L"*** GetOnePngImage -> error 1 ; FImages=10"));
  // Returns a bitmap that the caller owns and must delete.
  HBITMAP bmp = s.GetOnePngImage(24, 3, false, 1.0);
  ASSERT_NE(bmp, nullptr);
  TPixels back;
  ASSERT_TRUE(PixelsFromBitmap(bmp, back));
  DeleteObject(bmp);
  EXPECT_EQ(back.Width, 24);
  EXPECT_EQ(back.At(12, 12), 0xFF000000u | colors[3]);
}

TEST(Stripe, HighQualityScalingGreyAndBlend) {
  ScratchDir dir;
  // Cell 0: one-pixel black/white checkerboard; cell 1: pure red.
  std::vector<uint32_t> px(128 * 64);
  // Cells are 64 px wide: x below 64 is the checkerboard cell, and the rest is red.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      px[y * 128 + x] = x < 64 ? (((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u) : 0xFFFF0000u;
  ASSERT_TRUE(WriteFileBytes(dir / L"s.png", PngBytes(128, 64, px)));
  TStripeSkinner s;
  ASSERT_TRUE(s.LoadFromStripeFile(dir / L"s.png"));
  TPixels small;
  ASSERT_TRUE(s.GetOnePixels(16, 0, false, 1.0, small));
  // A filtered reduction averages the pattern to mid-grey; nearest-neighbour would keep 0 or 255.
  for (uint32_t p : small.Data) {
    int g = static_cast<int>((p >> 8) & 0xFF);
    // Shrinking 64 px to 16 px covers each output pixel with 4 × 4 source pixels, half black and
    // half white.
    EXPECT_NEAR(g, 128, 12);
  }
  TPixels grey, faded;
  ASSERT_TRUE(s.GetOnePixels(32, 1, true, 1.0, grey));
  uint32_t g = grey.At(16, 16);
  EXPECT_EQ(g >> 24, 255u);
  EXPECT_EQ((g >> 16) & 0xFF, g & 0xFF);
  EXPECT_EQ((g >> 8) & 0xFF, g & 0xFF);
  // A luminance weight near 0.3 for red gives 255 × 0.3, which is about 77.
  EXPECT_NEAR(static_cast<int>(g & 0xFF), 77, 2);  // red's luminance
  ASSERT_TRUE(s.GetOnePixels(32, 1, false, 0.5, faded));
  EXPECT_EQ(faded.At(5, 5), 0x80800000u);  // alpha 128, premultiplied red 128
}

TEST(Stripe, HeightsGiveCellSizesAndOverlayCorner) {
  ScratchDir dir;
  struct Case {
    int h, w, size, count;
  } cases[] = {{16, 160, 16, 10}, {30, 90, 24, 3}, {48, 96, 48, 2}, {70, 640, 64, 10}, {100, 300, 100, 3},
               {200, 512, 128, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    ASSERT_TRUE(WriteFileBytes(dir / L"h.png", PngBytes(c.w, c.h, std::vector<uint32_t>(c.w * c.h, 0xFF336699u))));
    TStripeSkinner s;
    ASSERT_TRUE(s.LoadFromStripeFile(dir / L"h.png"));
    EXPECT_EQ(s.ImageSize(), c.size);
    EXPECT_EQ(s.IconCount(), c.count);
  }
  // A stripe of 48 px cells is cut at 48 px steps (a fixed 64 px step would mix two cells).
  ASSERT_TRUE(WriteFileBytes(dir / L"s48.png", SolidStripe({0x0000FF, 0x00FF00, 0xFF0000}, 48)));
  TStripeSkinner s48;
  ASSERT_TRUE(s48.LoadFromStripeFile(dir / L"s48.png"));
  TPixels cell;
  ASSERT_TRUE(s48.GetOnePixels(16, 1, false, 1.0, cell));
  for (uint32_t p : cell.Data) ASSERT_EQ(p, 0xFF00FF00u);

  ASSERT_TRUE(WriteFileBytes(dir / L"s.png", SolidStripe({0x0000FF, 0x00FF00, 0xFF0000})));
  TStripeSkinner s;
  ASSERT_TRUE(s.LoadFromStripeFile(dir / L"s.png"));
  TPixels out;
  // Icon 2 is drawn at half size (24 px) over icon 0 in the bottom-right corner, covering pixels
  // 24 to 47 on each axis, which is why (23, 47) still shows the base.
  ASSERT_TRUE(s.CombinePixels(48, 0, 2, 1.0, 0, 0, out));
  EXPECT_EQ(out.At(10, 10), 0xFF0000FFu);   // base icon
  EXPECT_EQ(out.At(30, 30), 0xFFFF0000u);   // overlay: 24 × 24 in the bottom-right corner
  EXPECT_EQ(out.At(47, 47), 0xFFFF0000u);
  EXPECT_EQ(out.At(23, 47), 0xFF0000FFu);
  // Offsets of 4 shift the overlay to cover 20 to 43, so (46, 46) shows the base again.
  ASSERT_TRUE(s.CombinePixels(48, 0, 2, 1.0, 4, 4, out));
  EXPECT_EQ(out.At(46, 46), 0xFF0000FFu);   // offsets move it in from the corner
  EXPECT_EQ(out.At(42, 42), 0xFFFF0000u);
  // Opacity 0.5 applies only to the overlay, so red over blue comes out about half of each.
  ASSERT_TRUE(s.CombinePixels(48, 0, 2, 0.5, 0, 0, out));
  uint32_t half = out.At(40, 40);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 127, 2);
  testing_support::LogCapture log;
  // With three icons, both out-of-range indices fall back to icon 1 (green) without the log line
  // that GetOnePixels writes.
  ASSERT_TRUE(s.CombinePixels(32, 7, 9, 1.0, 0, 0, out));  // both beyond the stripe: icon 1, no log line
  EXPECT_EQ(out.At(2, 2), 0xFF00FF00u);
  EXPECT_FALSE(log.ContainsPart(L"GetOnePngImage"));
}

TEST(Stripe, DamagedFilesAreRefused) {
  ScratchDir dir;
  std::string good = SolidStripe({0x112233, 0x445566});
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a picture", "just some text"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"header claims a huge width", PngBytes(100000, 1, std::vector<uint32_t>(100000, 0)).substr(0, 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(dir / L"bad.png", c.bytes));
    TStripeSkinner s;
    testing_support::LogCapture log;
    EXPECT_FALSE(s.LoadFromStripeFile(dir / L"bad.png"));
    EXPECT_TRUE(log.ContainsPart(L"*** LoadFromStripeFile"));
    TPixels px;
    // A failed load leaves nothing to draw, so both getters fail instead of returning pixels.
    EXPECT_FALSE(s.GetOnePixels(16, 0, false, 1.0, px));
    EXPECT_EQ(s.GetOnePngImage(16, 0, false, 1.0), nullptr);
  }
  TStripeSkinner missing;
  EXPECT_FALSE(missing.LoadFromStripeFile(dir / L"none.png"));
}

// ---- shipped skins ------------------------------------------------------------------------

const wchar_t* const kSkinPictures[] = {
    L"but_close.png", L"but_close_hover.png", L"but_maximize.png", L"but_maximize_hover.png",
    L"but_unmax_normal.png", L"but_unmax_hover.png", L"but_minimize.png", L"but_minimize_hover.png",
    L"but_help_normal.png", L"but_help_hover.png", L"but_settings_normal.png", L"but_settings_hover.png",
    L"but_internet_normal.png", L"but_internet_hover.png", L"but_feedback_normal.png", L"but_feedback_hover.png",
    L"grip.png", L"breadnavi_logo.bmp", L"breadnavi_down.bmp", L"breadnavi_tile.bmp", L"breadnavi_bottom.png",
    L"navi_options.bmp", L"menu_options_active.png", L"menu_options_hover.png", L"navi.bmp", L"menu_active.png",
    L"menu_hover.png", L"Background_Asker.bmp", L"ToolTips.bmp", L"dialog_bg.bmp", L"about.png", L"Search_DC_dark.gif",
    L"startseite\\header_tile.bmp", L"startseite\\status1.png", L"startseite\\status2.png", L"preview_small.png",
    L"stripe.png"};
const wchar_t* const kSharedPictures[] = {
    L"back.png", L"searchbar_icon.png", L"Search_DC.gif", L"Search_IC.gif", L"delete.gif", L"success.gif",
    L"button_collapse_normal.png", L"button_collapse_hover.png", L"button_expand_normal.png",
    L"button_expand_hover.png", L"stripe.png", L"ToolTips.bmp"};

const std::pair<const wchar_t*, std::vector<const wchar_t*>> kIniKeys[] = {
    {L"Header", {L"Color"}},
    {L"BrotNavi", {L"FontColorNormal", L"FontColorDown"}},
    {L"KV14_MainMenuButton", {L"Color", L"ColorTo", L"ColorMirror", L"ColorMirrorTo"}},
    {L"Navi", {L"Font_Normal", L"Font_Normal_Shadow", L"Font_Down", L"Font_Down_Shadow"}},
    {L"Navi_Options", {L"Font_Normal", L"Font_Normal_Shadow", L"Font_Down", L"Font_Down_Shadow"}},
    {L"TavoButtons2", {L"BorderColor", L"BorderColor_Hover", L"BorderColor_Disabled", L"FontColor_NormalEnabled",
                       L"FontColor_NormalDisabled", L"FontColor_ActionButton", L"FaceColor_Normal",
                       L"FaceColor_Normal_Hover", L"FaceColor_Disabled", L"FaceColor_ActionButton",
                       L"FaceColor_ActionButton_Hover"}},
    {L"TavoButtons2_Startpages", {L"BorderColor", L"BorderColor_Hover", L"BorderColor_Disabled",
                                  L"FontColor_NormalEnabled", L"FontColor_NormalDisabled", L"FontColor_ActionButton",
                                  L"FaceColor_Normal", L"FaceColor_Normal_Hover", L"FaceColor_Disabled",
                                  L"FaceColor_ActionButton", L"FaceColor_ActionButton_Hover"}},
    {L"Dashboards", {L"BackgroundColor", L"BoxStartColor", L"BoxEndColor", L"BoxGlowColor", L"BoxHeaderFontColor",
                     L"TextNormalColor", L"TextInfoColor"}},
    {L"Startpage", {L"BackgroundColor"}},
};

// Every stripe index the program shows.
const int kNamedIcons[] = {1,   2,   3,   5,   13,  15,  20,  21,  22,  23,  24,  25,  26,  29,  30,  31,  37,
                           40,  45,  46,  47,  48,  52,  55,  56,  57,  58,  59,  66,  69,  70,  71,  73,  75,
                           76,  78,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,
                           99,  100, 101, 102, 103, 104, 105, 106, 111, 112, 113, 114, 115, 116, 122, 123, 124,
                           125, 126, 127, 140, 172, 183, 196, 197, 203, 204, 205, 206, 218, 219, 220, 221, 222,
                           223, 224, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241,
                           242, 245, 246, 247, 248, 249, 250, 253, 255};

TEST(ShippedSkins, EveryKeyPictureAndIcon) {
  std::wstring skins = testing_support::DistDir() + L"\\skins";
  auto names = ListSkinNames(skins);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::wstring>{L"default", L"light"}));
  for (const auto& name : names) {
    SCOPED_TRACE(str::WideToUtf8(name));
    std::wstring folder = skins + L"\\" + name, ini = folder + L"\\skin.ini";
    for (const auto& [section, keys] : kIniKeys)
      for (const wchar_t* key : keys) {
        wchar_t buf[64] = {};
        // The default string works as a marker: getting it back means the key is absent, which is
        // told apart from a key that is present but empty.
        GetPrivateProfileStringW(section, key, L"\x1F", buf, 64, ini.c_str());
        SCOPED_TRACE(str::WideToUtf8(std::wstring(section) + L"." + key));
        ASSERT_NE(std::wstring(buf), L"\x1F");
        COLORREF c;
        EXPECT_TRUE(ParseSkinColor(buf, c));
      }
    wchar_t display[64] = {};
    GetPrivateProfileStringW(L"SkinInfo", L"DisplayName", L"", display, 64, ini.c_str());
    EXPECT_NE(display[0], 0);
    for (const wchar_t* pic : kSkinPictures) {
      TPixels px;
      EXPECT_TRUE(LoadImageFile(folder + L"\\" + pic, px)) << str::WideToUtf8(pic);
    }
    TStripeSkinner stripe;
    ASSERT_TRUE(stripe.LoadFromStripeFile(folder + L"\\stripe.png"));
    // Indices up to 255 are listed, and an index past the count would come back as icon 1's pixels
    // and fail the check below.
    EXPECT_GE(stripe.IconCount(), 251);
    EXPECT_EQ(stripe.ImageSize(), 64);
    TPixels error;
    // Icon 1's pixels are what any out-of-range index returns, as the stripe test above shows.
    ASSERT_TRUE(stripe.GetOnePixels(16, 1, false, 1.0, error));
    for (int index : kNamedIcons) {
      TPixels px;
      ASSERT_TRUE(stripe.GetOnePixels(16, index, false, 1.0, px));
      // A legible pictogram: a fair share of opaque pixels at 16 px, and not the error icon.
      int opaque = 0;
      for (uint32_t p : px.Data) opaque += (p >> 24) > 128;
      EXPECT_GT(opaque, 30) << index;
      // Icon 1 is skipped because it is the error icon itself and would always match.
      if (index != 1) {
        EXPECT_NE(px.Data, error.Data) << index;
      }
    }
  }
  // These pictures sit in the skins folder itself and are shared by every skin.
  for (const wchar_t* pic : kSharedPictures) {
    TPixels px;
    EXPECT_TRUE(LoadImageFile(skins + L"\\" + pic, px)) << str::WideToUtf8(pic);
  }
}

TEST(ShippedSkins, FlagsAreSixteenPixelsWithWhiteTransparent) {
  HBITMAP bmp = LoadFlagBitmap(testing_support::DistDir() + L"\\Flags\\de-de.bmp");
  ASSERT_NE(bmp, nullptr);
  TPixels px;
  ASSERT_TRUE(PixelsFromBitmap(bmp, px));
  DeleteObject(bmp);
  ASSERT_EQ(px.Width, 16);
  ASSERT_EQ(px.Height, 16);
  // The white margin is loaded with alpha 0.
  EXPECT_EQ(px.At(0, 0) >> 24, 0u);      // white margin: transparent
  EXPECT_EQ(px.At(8, 4), 0xFF000000u);   // black stripe
  EXPECT_EQ(px.At(8, 12) >> 24, 255u);
}

}  // namespace
