/*
 * Exercises the window controls hosted on a form. The flat button's layout arithmetic is checked
 * first, without any window. Then come three-state images, auto-width buttons, the HTML label,
 * edit, combo and list boxes, the edit field's grey hint, animated GIFs, and the virtual draw
 * tree's painting, sorting, column and row geometry. The Host fixture registers the UI fonts and
 * builds a fresh 600×400 form per test; controls are created with new on that form and never
 * deleted here. GIF input is built byte by byte by BuildGif and read back through a scratch
 * directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "TestSupport.h"
#include "ui/Controls.h"
#include "ui/DrawTree.h"

namespace {

// ---- flat button geometry ----------------------------------------------------------------------
struct ButtonCase {
  // Label printed with each failed expectation, so a failing row of the table can be told apart.
  const char* what;
  // Button size, caption text width tw and font height; the wanted values follow from these by the
  // arithmetic in the table's comments.
  int width, height, tw, fontH;
  bool autoWidth;
  int min;
  bool caption;
  int glyphW, glyphH;
  bool arrow, arrowUp;
  // wantRows holds the Y of the arrow's four rows in the order the layout lists them: M-1 .. M+2
  // for a down arrow, M+3 .. M for an up arrow, with M = 16 for height 33 and 14 for height 29.
  int wantWidth, wantCaptionX, wantGlyphX, wantArrowX;
  int wantRows[4];
};

TEST(TavoButton2, LayoutTable) {
  // In the captioned rows ArrowX is CaptionX plus tw: 17+30 = 47, 10+120 = 130, 38+20 = 58 and
  // 10+70 = 80. The fixed-width row centres at (96-20)/2 = 38.
  const ButtonCase cases[] = {
      // "Filter" with arrow, tw 30: 30+4+16+16 = 66 < 80; caption at (80-30)/2-8 = 17; arrow X = 47,
      // widest row 47+8 .. 47+15 = 55 .. 62, pointing down on rows M-1 .. M+2 (M = 16).
      {"filter arrow", 100, 33, 30, 13, true, 80, true, 0, 0, true, false, 80, 17, 17, 47, {15, 16, 17, 18}},
      // The same pointing up: rows M+3 .. M.
      {"arrow up", 100, 33, 30, 13, true, 80, true, 0, 0, true, true, 80, 17, 17, 47, {19, 18, 17, 16}},
      // Caption-less 16-pixel glyph: width 80, glyph at (80-16)/2 = 32, vertically centred.
      {"glyph only", 100, 33, 0, 13, true, 80, false, 16, 16, false, false, 80, 32, 32, 18, {15, 16, 17, 18}},
      // Long caption grows past the minimum: tw + 20.
      {"long caption", 100, 33, 120, 13, true, 80, true, 0, 0, false, false, 140, 10, 10, 130, {15, 16, 17, 18}},
      // Without auto width the width stays; caption centred.
      {"fixed width", 96, 29, 20, 13, false, 80, true, 0, 0, false, false, 96, 38, 38, 58, {13, 14, 15, 16}},
      // Glyph-only with arrow: the glyph moves 8 left of the centred place.
      {"glyph arrow", 100, 33, 0, 13, true, 80, false, 16, 16, true, false, 80, 32, 24, 18, {15, 16, 17, 18}},
      // An arrow button whose caption needs more than the minimum: tw + 20 + 16.
      {"wide arrow", 100, 33, 70, 13, true, 80, true, 0, 0, true, false, 106, 10, 10, 80, {15, 16, 17, 18}},
  };
  for (const ButtonCase& c : cases) {
    TTavoButton2Layout L = CalcTavoButton2Layout(c.width, c.height, c.tw, c.fontH, c.autoWidth, c.min, c.caption,
                                                 c.glyphW, c.glyphH, c.arrow, c.arrowUp, 0, 0);
    EXPECT_EQ(L.Width, c.wantWidth) << c.what;
    EXPECT_EQ(L.CaptionX, c.wantCaptionX) << c.what;
    EXPECT_EQ(L.GlyphX, c.wantGlyphX) << c.what;
    EXPECT_EQ(L.ArrowX, c.wantArrowX) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(L.ArrowRows[i], c.wantRows[i]) << c.what << " row " << i;
  }
  // Widest arrow span of the "Filter" example.
  TTavoButton2Layout f = CalcTavoButton2Layout(100, 33, 30, 13, true, 80, true, 0, 0, true, false, 0, 0);
  EXPECT_EQ(f.ArrowX + 8, 55);
  EXPECT_EQ(f.ArrowX + 15, 62);
  // Glyph-only: the glyph is centred vertically, (33-16)/2 = 8 with integer division.
  TTavoButton2Layout g = CalcTavoButton2Layout(100, 33, 0, 13, true, 80, false, 16, 16, false, false, 0, 0);
  EXPECT_EQ(g.GlyphY, (33 - 16) / 2);
}

// ---- windows: a host form for the controls -------------------------------------------------------
struct Host : ::testing::Test {
  // Fonts are registered before any control measures or paints text.
  void SetUp() override { RegisterUiFonts(); }
  TForm form{nullptr, L"TForm_TestHost", L"Form_TestHost", 600, 400};
};

TEST_F(Host, ThreeStateImagePictureSequence) {
  auto* img = new TPellamMouseImage3State(&form, &form, L"Image_Close", 100, 50, 32, 32);
  TPicture n, h, p;
  // Each picture gets a 4×4 32-bit bitmap filled with one colour, so a single pixel read tells
  // which picture is shown.
  for (auto [pic, colour] : {std::pair{&n, 0xFF0000FFu}, std::pair{&h, 0xFF00FF00u}, std::pair{&p, 0xFFFF0000u}}) {
    void* bits = nullptr;
    HBITMAP b = CreateDib32(4, 4, &bits);
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(bits)[i] = colour;
    pic->TakeBitmap(b);
  }
  // ShownState is 0 for normal, 1 for highlight and 2 for pressed, as the sequence checked below
  // shows.
  img->SetPicture_Highlight(h);
  img->SetPicture_Pressed(p);
  img->SetPicture_Normal(n);
  int clicks = 0, enters = 0;
  img->OnClick = [&](TComponent*) { ++clicks; };
  img->OnMouseEnter = [&](TComponent*) { ++enters; };
  // Trace: start 0, enter 1, press 2 with the image shifted one pixel right and down, release
  // inside back to 1 at 100, 50.
  std::vector<int> states{img->ShownState()};
  img->SimulateMouseEnter();
  states.push_back(img->ShownState());
  img->SimulateMouseDown(TMouseButton::mbLeft, 5, 5);
  states.push_back(img->ShownState());
  EXPECT_EQ(img->Left(), 101) << "moves one pixel while pressed";
  EXPECT_EQ(img->Top(), 51);
  img->SimulateMouseUp(TMouseButton::mbLeft, 5, 5);
  states.push_back(img->ShownState());
  EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(img->Left(), 100);
  EXPECT_EQ(img->Top(), 50);
  EXPECT_EQ(img->Picture.PixelAt(1, 1), 0xFF00FF00u) << "the highlight picture is shown";
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(enters, 1);
  // Disabled: hover state is tracked, but nothing fires and the picture stays.
  img->SimulateMouseLeave();
  img->SetEnabled(false);
  img->SimulateMouseEnter();
  EXPECT_TRUE(img->MouseIsInside());
  EXPECT_EQ(img->ShownState(), 0);
  EXPECT_EQ(enters, 1);
}

TEST_F(Host, FlatButtonAutoWidthFollowsCaptionAndDisabledClickIsIgnored) {
  auto* b = new TTavoButton2(&form, &form, L"TavoButton_Delete", 10, 10, 100, 33, L"Jetzt löschen");
  int clicks = 0;
  b->OnClick = [&](TComponent*) { ++clicks; };
  // The width is read after each Paint into a 300×40 DIB selected into a memory DC; the GDI
  // objects are restored and freed afterwards.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDib32(300, 40);
  HGDIOBJ old = SelectObject(dc, bmp);
  b->Paint(dc);
  SIZE ts = MeasureText(b->Font, b->Caption());
  // Same rule as the layout table's long caption: tw + 20, never below 80.
  EXPECT_EQ(b->Width(), std::max(80, static_cast<int>(ts.cx) + 20));
  b->SetCaption(L"Ok");
  b->Paint(dc);
  EXPECT_EQ(b->Width(), 80) << "short captions keep the minimum width";
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  // Press and release at (3, 3) inside the 80-pixel button click once; releasing at x = 500,
  // outside it, does not.
  b->SimulateMouseDown(TMouseButton::mbLeft, 3, 3);
  b->SimulateMouseUp(TMouseButton::mbLeft, 3, 3);
  EXPECT_EQ(clicks, 1);
  b->SimulateMouseDown(TMouseButton::mbLeft, 3, 3);
  b->SimulateMouseUp(TMouseButton::mbLeft, 500, 3);
  EXPECT_EQ(clicks, 1) << "released outside: no click";
  // Disabled, press and release are ignored and the count stays 1, while the Caption property
  // still reflects SetCaption.
  b->SetEnabled(false);
  b->SimulateMouseDown(TMouseButton::mbLeft, 3, 3);
  b->SimulateMouseUp(TMouseButton::mbLeft, 3, 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->PropertyOr(L"Caption"), L"Ok");
}

TEST_F(Host, HtmlLabelSubsetAndHostileMarkup) {
  auto* l = new THTMLabel(&form, &form, L"HTMLabel1", 10, 10, 300, 200);
  // Mixes tags, entities and a list. In the plain text, line breaks and list items become single
  // spaces, each item led by a bullet; &nbsp; becomes U+00A0 and &amp; becomes &.
  l->SetHTMLText(L"<P align=\"center\"><FONT color=\"#FF0000\" size=\"12\">Rot</FONT> <B>fett</B>"
                 L"<BR>zweite&nbsp;Zeile &amp; mehr<UL><LI>eins<LI>zwei</UL><A href=\"x\">Link</A><SUP>2</SUP>");
  EXPECT_EQ(l->PlainText(), L"Rot fett zweite\u00A0Zeile & mehr \u2022 eins \u2022 zwei Link 2");
  // HTMLText gives the markup back as set, with CRLF appended.
  EXPECT_EQ(l->HTMLText(), L"<P align=\"center\"><FONT color=\"#FF0000\" size=\"12\">Rot</FONT> <B>fett</B>"
                           L"<BR>zweite&nbsp;Zeile &amp; mehr<UL><LI>eins<LI>zwei</UL><A href=\"x\">Link</A>"
                           L"<SUP>2</SUP>\r\n");
  // Height of one line, measured on a separate owner-less label that lives only inside this
  // lambda.
  int oneLine = [&] {
    THTMLabel probe(nullptr, nullptr, L"p", 0, 0, 300, 50);
    probe.SetHTMLText(L"eins");
    return probe.LayoutHeight(300);
  }();
  EXPECT_GT(l->LayoutHeight(300), 3 * oneLine) << "BR and the list items start new lines";
  // Broken or unknown mark-up renders what it can and never crashes.
  for (const wchar_t* bad : {L"<B><I><U>unclosed", L"text <unknown tag=1> more", L"<FONT color=>x</FONT></FONT>",
                             L"<IND x=-5>a", L"<IND x=999999999>b", L"<", L"a < b", L"&;&#;&amp", L"</UL></UL>x",
                             L"<P align=>", L"<A href='unterminated>z</A>"}) {
    l->SetHTMLText(bad);
    l->LayoutHeight(300);
    l->PlainText();
  }
  l->SetHTMLText(L"a < b");
  EXPECT_EQ(l->PlainText(), L"a") << "an unclosed tag ends the text";
}

TEST_F(Host, HtmlLabelWithEllipsisKeepsEveryLineOnOneLine) {
  auto* l = new THTMLabel(&form, &form, L"HTMLabel2", 10, 10, 120, 200);
  // Three lines separated by BR, the first with an IND at x = 48 and far too wide for 120 pixels.
  l->SetHTMLText(L"<b>2</b><IND x=\"48\">[Bookmark] https://mail125.example/news/2000<br>"
                 L"www.search.example and more words<br>x");
  THTMLabel probe(nullptr, nullptr, L"p", 0, 0, 300, 50);
  probe.SetHTMLText(L"eins");
  const int oneLine = probe.LayoutHeight(300);
  const int wrapped = l->LayoutHeight(120);
  // Without Ellipsis the lines wrap at 120 pixels and the height exceeds three lines; with it,
  // each BR-separated line stays a single line.
  l->Ellipsis = true;
  EXPECT_EQ(l->LayoutHeight(120), 3 * oneLine) << "each line ends at the edge";
  EXPECT_GT(wrapped, 3 * oneLine);
  EXPECT_EQ(l->PlainText(), L"2 [Bookmark] https://mail125.example/news/2000 www.search.example and more words x")
      << "the window text is the whole text";
  // Widths with no room even for the ellipsis still lay out.
  for (int w : {0, 1, 5, 48, 49})
    EXPECT_EQ(l->LayoutHeight(w), 3 * oneLine) << w;
}

TEST_F(Host, EditComboAndListBoxKeepTheirValues) {
  auto* e = new TEdit(&form, &form, L"Edit_Filter", 10, 10, 200, 24);
  e->EmptyText = L"Filter";
  int changes = 0;
  // OnChange fires once for this SetText, and the Text property reads the same value.
  e->OnChange = [&](TComponent*) { ++changes; };
  e->SetText(L"chrome");
  EXPECT_EQ(e->Text(), L"chrome");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(e->PropertyOr(L"Text"), L"chrome");
  auto* c = new TComboBox(&form, &form, L"ComboBox_Drive", 10, 40, 200, 200);
  c->AddItem(L"C:");
  c->AddItem(L"D:");
  // Index 1 picks the second item, so the combo's Text becomes D:.
  c->SetItemIndex(1);
  EXPECT_EQ(c->Text(), L"D:");
  auto* l = new TListBox(&form, &form, L"ListBox_Cookies", 10, 80, 200, 100);
  l->SetItems({L"a.org", L"b.org", L"c.org"});
  int picked = 0;
  l->OnChange = [&](TComponent*) { ++picked; };
  // ItemHeight*2+3 falls inside the third item; ItemHeight*7 lies past the three items, so neither
  // the index nor the OnChange count moves.
  l->SimulateMouseDown(TMouseButton::mbLeft, 5, l->ItemHeight * 2 + 3);
  EXPECT_EQ(l->ItemIndex, 2);
  l->SimulateMouseDown(TMouseButton::mbLeft, 5, l->ItemHeight * 7);
  EXPECT_EQ(l->ItemIndex, 2) << "below the last item nothing changes";
  EXPECT_EQ(picked, 1);
}

// What the edit field paints of itself (the system control's painting and the hint over it), as
// the pixels of its client area.
std::vector<uint32_t> PaintedField(TEdit& e) {
  // GetClientRect gives a rect at (0, 0), so right and bottom are the width and height of the DIB.
  RECT rc;
  GetClientRect(e.EditHandle(), &rc);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDib32(rc.right, rc.bottom, &bits);
  HGDIOBJ old = SelectObject(dc, bmp);
  // White background first, so pixels the field leaves untouched cannot pass for the hint's grey.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &rc, white);
  DeleteObject(white);
  // WM_PRINTCLIENT makes the edit window paint its client area, background included, into the
  // memory DC instead of the screen.
  SendMessageW(e.EditHandle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  // GDI may batch drawing; flushing makes the DIB bits complete before they are copied.
  GdiFlush();
  // 32-bit rows need no padding, so the client area is exactly width × height pixels.
  std::vector<uint32_t> px(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + rc.right * rc.bottom);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return px;
}
// Pixels in the hint's grey (text smoothing may lighten edges, never darken the hint).
bool HasHintGrey(const std::vector<uint32_t>& px) {
  // The hint colour is compared as a grey, so its red channel stands for all three.
  const int want = GetRValue(TEdit::kEmptyTextColor);
  return std::any_of(px.begin(), px.end(), [&](uint32_t p) {
    int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    // A pixel counts when its three channels are equal and within 12 of that grey; the red typed
    // text never matches.
    return r == g && g == b && std::abs(r - want) <= 12;
  });
}

TEST_F(Host, EditHintIsPaintedByTheFieldWhileEmptyAndUnfocused) {
  auto* other = new TEdit(&form, &form, L"Edit_Other", 10, 50, 200, 26);
  auto* e = new TEdit(&form, &form, L"Edit_Filter", 10, 10, 200, 26);
  e->EmptyText = L"Suchen \u2026";
  e->Font.Color = RGB(200, 0, 0);  // typed text: never in the hint's grey, smoothed or not
  // The form is shown so focus can move between the two fields; ProcessMessagesOnce lets each
  // focus change arrive before the state is read.
  form.ShowForm();
  SetFocus(other->EditHandle());
  ProcessMessagesOnce();
  EXPECT_TRUE(e->ShowsEmptyText());
  EXPECT_TRUE(HasHintGrey(PaintedField(*e))) << "the empty, unfocused field shows the hint";

  SetFocus(e->EditHandle());
  ProcessMessagesOnce();
  EXPECT_FALSE(e->ShowsEmptyText());
  EXPECT_FALSE(HasHintGrey(PaintedField(*e))) << "typing into the field: no hint under the caret";

  SetFocus(other->EditHandle());
  e->SetText(L"chrome");
  EXPECT_FALSE(e->ShowsEmptyText());
  EXPECT_FALSE(HasHintGrey(PaintedField(*e))) << "a text replaces the hint";
  e->SetText(L"");
  EXPECT_TRUE(HasHintGrey(PaintedField(*e))) << "cleared again, the hint is back";

  // Hint text removed while the field is empty and unfocused.
  e->EmptyText.clear();
  EXPECT_FALSE(HasHintGrey(PaintedField(*e))) << "without a hint text nothing is drawn";

  // A search icon given after the box was made: the field moves right of it at the next painting.
  TPicture icon;
  // With a 16-pixel icon the field's left edge is expected at 16 + 8 = 24 in the control's client
  // coordinates.
  icon.TakeBitmap(CreateDib32(16, 16));
  e->Icon = icon;
  // Invalidate plus Update forces the painting that moves the field.
  e->Invalidate();
  e->Update();
  RECT field;
  GetWindowRect(e->EditHandle(), &field);
  // Screen coordinates of the edit window are mapped into the control's own window; the RECT is
  // passed as its two corner points.
  MapWindowPoints(nullptr, e->Handle(), reinterpret_cast<POINT*>(&field), 2);
  EXPECT_EQ(field.left, 16 + 8) << "the icon is not covered by the text field";
}

// A GIF written by hand: 4-colour table (red, green, blue, white), literal LZW codes only.
struct GifFrame {
  // Position and size inside the logical screen, delay in hundredths of a second, and disposal
  // method; idx holds one palette index (0..3) per pixel, row by row.
  int left, top, w, h, delayCs, disposal;
  std::vector<uint8_t> idx;
};
// Writes a GIF89a stream: the W×H logical screen and four-colour global table, then for each frame
// a block with its delay and disposal, an image descriptor and LZW data. Each frame's data goes
// into a single sub-block, so it must stay under 256 bytes.
std::string BuildGif(int W, int H, const std::vector<GifFrame>& frames) {
  std::string g = "GIF89a";
  // Little-endian 16-bit values, as GIF stores them.
  auto u16 = [&](int v) { g += char(v & 255); g += char((v >> 8) & 255); };
  u16(W);
  u16(H);
  g += char(0x81);  // global table, 2 bits per colour entry count (4 colours)
  g += '\0';
  g += '\0';
  g += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
  for (const GifFrame& f : frames) {
    g += std::string("\x21\xF9\x04", 3);
    // Disposal sits in bits 2..4 of the packed byte; disposal 1 leaves a frame in place under the
    // next one.
    g += char((f.disposal & 7) << 2);
    u16(f.delayCs);
    g += '\0';
    g += '\0';
    g += ',';
    u16(f.left);
    u16(f.top);
    u16(f.w);
    u16(f.h);
    g += '\0';
    g += char(2);  // minimum code size
    // Codes of 3 bits: a clear code before every two pixels keeps the width at 3.
    std::vector<int> codes;
    for (size_t i = 0; i < f.idx.size(); ++i) {
      // Code 4 is the clear code and 5 the end code for minimum code size 2.
      if (i % 2 == 0) codes.push_back(4);
      codes.push_back(f.idx[i]);
    }
    codes.push_back(5);
    std::string data;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed least significant bit first: 16 pixels give 8 clear codes, 16 pixel codes
    // and one end code, 75 bits, stored as 10 bytes.
    for (int c : codes) {
      acc |= static_cast<uint32_t>(c) << bits;
      bits += 3;
      while (bits >= 8) {
        data += char(acc & 255);
        acc >>= 8;
        bits -= 8;
      }
    }
    // The remaining bits go out in a last, partly filled byte.
    if (bits > 0) data += char(acc & 255);
    // One sub-block behind its length byte, then the zero-length terminator.
    g += char(data.size());
    g += data;
    g += '\0';
  }
  // Trailer ending the stream.
  g += ';';
  return g;
}

TEST_F(Host, AnimatedGifFramesAreComposed) {
  testing_support::ScratchDir dir;
  std::wstring file = dir / L"busy.gif";
  // Frame 1 fills 4×4 with index 0 for 5 cs; frame 2 paints a 2×2 corner at (2, 2) with index 2
  // for 7 cs; both keep the previous frame.
  GifFrame full{0, 0, 4, 4, 5, 1, std::vector<uint8_t>(16, 0)};
  GifFrame corner{2, 2, 2, 2, 7, 1, {2, 2, 2, 2}};
  ASSERT_TRUE(testing_support::WriteFileBytes(file, BuildGif(4, 4, {full, corner})));
  TAnimationFrames a;
  ASSERT_TRUE(LoadGifAnimation(file, a));
  ASSERT_EQ(a.Frames.size(), 2u);
  // Delays come back in milliseconds: 5 and 7 hundredths become 50 and 70.
  EXPECT_EQ(a.Delays, (std::vector<int>{50, 70}));
  EXPECT_EQ(a.Frames[0].PixelAt(3, 3), 0xFFFF0000u) << "red (BGRA)";
  EXPECT_EQ(a.Frames[1].PixelAt(0, 0), 0xFFFF0000u) << "the first frame stays under the second";
  EXPECT_EQ(a.Frames[1].PixelAt(3, 3), 0xFF0000FFu) << "blue corner";
  auto* img = new TImage(&form, &form, L"Image_Busy", 0, 0, 4, 4);
  // The last argument chooses whether the frames animate; false keeps only the first frame.
  ASSERT_TRUE(img->LoadFromFile(file, false));
  EXPECT_EQ(img->FrameCount(), 1) << "animations off: the first frame stands still";
  ASSERT_TRUE(img->LoadFromFile(file, true));
  img->NextFrame();
  EXPECT_EQ(img->CurrentFrame(), 1);
  EXPECT_EQ(img->Picture.PixelAt(3, 3), 0xFF0000FFu);
  // NextFrame wraps: after frame 1 the next step returns to frame 0.
  img->NextFrame();
  EXPECT_EQ(img->CurrentFrame(), 0);
  // A damaged file is refused without a crash.
  std::string bytes = BuildGif(4, 4, {full});
  // Half a file: the result is not checked; the call only has to return.
  testing_support::WriteFileBytes(file, bytes.substr(0, bytes.size() / 2));
  LoadGifAnimation(file, a);
  // A header followed by garbage in the screen fields must be refused.
  testing_support::WriteFileBytes(file, "GIF89a\xFF\xFF\xFF\xFF");
  EXPECT_FALSE(LoadGifAnimation(file, a));
}

// ---- the draw tree ----------------------------------------------------------------------------------
struct Rec {
  int n;
};

struct TreeHost : Host {
  TDrawTreeControl* view = nullptr;
  int drawn = 0;
  void SetUp() override {
    Host::SetUp();
    // Height 22 + 10×18 is a 22-pixel header plus ten 18-pixel rows.
    view = new TDrawTreeControl(&form, &form, L"VirtualDrawTree1", 0, 0, 400, 22 + 10 * 18);
    TVirtualDrawTree& t = view->Tree();
    t.Header.AddColumn(L"A", 150);
    t.Header.AddColumn(L"B", 100);
    t.Header.AddColumn(L"C", 80);
    for (int i = 0; i < 1000; ++i) {
      // Keys (i×37) mod 1000: since 37 and 1000 share no factor, each of 0..999 appears exactly
      // once in a scrambled order, so an ascending sort gives Key(row) == row.
      TVirtualNode* n = t.AddChild(nullptr, Rec{(i * 37) % 1000});
      n->CheckType = TCheckType::ctCheckBox;
    }
    // Sorting compares the stored keys; the column argument is ignored.
    t.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int) {
      return CompareInt(tr.GetNodeData<Rec>(a)->n, tr.GetNodeData<Rec>(b)->n);
    };
    // Counts every draw callback; the tests reset it before painting.
    t.OnDrawNode = [this](TVirtualDrawTree&, const TVTPaintInfo&) { ++drawn; };
  }
  // Key of the node shown at a display row.
  int Key(int row) { return view->Tree().GetNodeData<Rec>(view->NodeAtRow(row))->n; }
  void PaintOnce() {
    HDC dc = CreateCompatibleDC(nullptr);
    // Paints into a DIB of the view's size through a memory DC, then restores and frees the GDI
    // objects.
    HBITMAP bmp = CreateDib32(view->Width(), view->Height());
    HGDIOBJ old = SelectObject(dc, bmp);
    view->PaintTo(dc, view->ClientWidth(), view->ClientHeight());
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

TEST_F(TreeHost, PaintsOnlyTheRowsInView) {
  drawn = 0;
  PaintOnce();
  int rows = view->LastPaintedRows();
  EXPECT_GE(rows, 8);
  EXPECT_LE(rows, 12) << "1000 rows, about ten in view";
  EXPECT_EQ(drawn, rows * 3) << "one callback per visible column of each painted row";
  // Hiding column B leaves A and C, display order {0, 2}.
  view->Tree().Header.Columns[1].Visible = false;
  drawn = 0;
  PaintOnce();
  EXPECT_EQ(drawn, view->LastPaintedRows() * 2) << "hidden columns are not drawn";
  EXPECT_EQ(view->DisplayColumns(), (std::vector<int>{0, 2}));
}

TEST_F(TreeHost, HeaderClickSortsAndTogglesDirection) {
  // A first click on a column sorts ascending, so Key(0) = 0 and Key(999) = 999; a second click on
  // the same column flips to descending.
  view->HeaderClick(1);
  EXPECT_EQ(view->Tree().Header.SortColumn, 1);
  EXPECT_EQ(Key(0), 0);
  EXPECT_EQ(Key(999), 999);
  view->HeaderClick(1);
  EXPECT_EQ(view->Tree().Header.SortDirection, TSortDirection::sdDescending);
  EXPECT_EQ(Key(0), 999);
  view->HeaderClick(2);
  EXPECT_EQ(view->Tree().Header.SortDirection, TSortDirection::sdAscending) << "another column starts ascending";
}

TEST_F(TreeHost, ColumnsMoveAndResizeWithinLimits) {
  // Moving column 2 to the front gives display order 2, 0, 1, so column 0 starts at C's width, 80,
  // and x = 85 falls inside it.
  view->MoveColumn(2, 0);
  EXPECT_EQ(view->DisplayColumns(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(view->ColumnLeft(0), 80);
  EXPECT_EQ(view->ColumnAtX(85), 0);
  // Widths are clamped at MinWidth, so 3 pixels becomes the minimum; at 200, column 1 starts at 80
  // + 200 = 280.
  view->ResizeColumn(0, 3);
  EXPECT_EQ(view->Tree().Header.Columns[0].Width, view->Tree().Header.Columns[0].MinWidth);
  view->ResizeColumn(0, 200);
  EXPECT_EQ(view->ColumnLeft(1), 280);
}

TEST_F(TreeHost, ClicksSelectRowsAndToggleCheckBoxes) {
  TVirtualDrawTree& t = view->Tree();
  // Rows start below the 22-pixel header, 18 each: row 2 spans y 58..75, and 63 lies inside it.
  int y = 22 + 2 * 18 + 5;  // third row
  view->SimulateMouseDown(TMouseButton::mbRight, 200, y);
  EXPECT_EQ(t.SelectedCount(), 1u) << "right click selects";
  EXPECT_EQ(t.GetFirstSelected(), view->NodeAtRow(2));
  view->SimulateMouseUp(TMouseButton::mbRight, 200, y);
  // Clicking inside row 4's check box checks that node, and CheckedCount counts just that one.
  RECT cb = view->CheckBoxRect(4);
  view->SimulateMouseDown(TMouseButton::mbLeft, cb.left + 3, cb.top + 3);
  view->SimulateMouseUp(TMouseButton::mbLeft, cb.left + 3, cb.top + 3);
  EXPECT_TRUE(t.IsChecked(view->NodeAtRow(4)));
  EXPECT_EQ(t.GetFirstSelected(), view->NodeAtRow(2)) << "a check-box click does not move the selection";
  EXPECT_EQ(t.CheckedCount(), 1u);
  // Hidden nodes drop out of the rows; the list follows the store lazily.
  t.SetVisible(view->NodeAtRow(0), false);
  EXPECT_EQ(view->RowCount(), 999);
  t.AddChild(nullptr, Rec{5000});
  EXPECT_EQ(view->RowCount(), 1000);
  // A top row past the end is clamped so the last page is full.
  view->SetTopRow(5000);
  EXPECT_EQ(view->TopRow(), 1000 - view->VisibleRowCapacity());
}

TEST_F(TreeHost, RowsOfDifferentHeightsAreHitAndScrolledWhereTheyArePainted) {
  // Every tenth row is a 48-pixel header; the others keep the tree's height (18).
  view->NodeHeight = [this](TVirtualNode* n) { return view->Tree().GetNodeData<Rec>(n)->n % 10 == 0 ? 48 : 18; };
  view->Tree().Header.Height = 22;
  int y = 22;
  // Walks the first 12 rows down from the header's bottom edge: each row's check box lies within
  // its band, and the band's first and last pixel both hit that row.
  for (int row = 0; row < 12; ++row) {
    const int h = Key(row) % 10 == 0 ? 48 : 18;
    const RECT r = view->CheckBoxRect(row);
    EXPECT_GE(r.top, y) << row;
    EXPECT_LE(r.bottom, y + h) << row;
    EXPECT_EQ(view->RowAtY(y), row);
    EXPECT_EQ(view->RowAtY(y + h - 1), row);
    y += h;
  }
  // The last page: the rows from the top row on fill the view without running past the end.
  view->SetTopRow(100000);
  int used = 0;
  for (int row = view->TopRow(); row < view->RowCount(); ++row) used += Key(row) % 10 == 0 ? 48 : 18;
  const int room = view->ClientHeight() - 22;
  EXPECT_LE(used, room);
  // Key(TopRow() - 1) needs TopRow > 0, which holds because 1000 rows cannot fit the view.
  EXPECT_GT(used + (Key(view->TopRow() - 1) % 10 == 0 ? 48 : 18), room) << "one row more would not fit";
  PaintOnce();
  EXPECT_GT(drawn, 0);
}

TEST(DrawTree, ComponentModelSeesHeaderColumns) {
  // Created on the stack with no owner or parent; the header columns are reachable through the
  // component model.
  TDrawTreeControl v(nullptr, nullptr, L"VirtualDrawTree1", 0, 0, 100, 100);
  v.Tree().Header.AddColumn(L"Datum", 80);
  v.Tree().Header.AddColumn(L"Name", 80);
  // IsClass matches without regard to case.
  EXPECT_TRUE(v.IsClass(L"TVIRTUALDRAWTREE"));
  EXPECT_EQ(v.ColumnCount(), 2);
  v.SetColumnText(1, L"Titel");
  EXPECT_EQ(v.Tree().Header.Columns[1].Text, L"Titel");
  v.SetHeaderFontName(L"Tahoma");
  EXPECT_EQ(v.HeaderFontName(), L"Tahoma");
  // A translated caption longer than its column's designed width widens the column; a short one
  // leaves the width alone.
  v.Tree().Header.AddColumn(L"Endung", 64);
  v.SetColumnText(2, L"Extension of the file");
  // The widened width is at least 5 + text width + 14, measured with the default font spec; "Tag"
  // fits into 80, so that width stays.
  EXPECT_GE(v.Tree().Header.Columns[2].Width, 5 + static_cast<int>(MeasureText(TFontSpec{}, L"Extension of the file").cx) + 14);
  v.SetColumnText(0, L"Tag");
  EXPECT_EQ(v.Tree().Header.Columns[0].Width, 80);
}

}  // namespace
