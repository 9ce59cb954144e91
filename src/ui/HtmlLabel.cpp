// The HTML label: a small mark-up renderer for the program's message texts.
#include <algorithm>
#include <cwctype>

#include "ui/OwnControls.h"

namespace {

std::wstring LowerAscii(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Attribute value of `name` inside a tag body (after the tag name), or empty.
std::wstring Attr(const std::wstring& body, const std::wstring& name) {
  // Matches on a lower-cased copy so names ignore case, but cuts the value from the original body,
  // so the value keeps its case. The indices agree because towlower maps each character to exactly
  // one character.
  std::wstring lower = LowerAscii(body);
  size_t p = 0;
  while ((p = lower.find(name, p)) != std::wstring::npos) {
    size_t e = p + name.size();
    // The name counts only at the start of the body or after a non-alphanumeric character, so
    // "size" inside "xsize=3" is skipped.
    bool boundary = p == 0 || !std::iswalnum(lower[p - 1]);
    while (e < lower.size() && lower[e] == L' ') ++e;
    if (boundary && e < lower.size() && lower[e] == L'=') {
      ++e;
      while (e < lower.size() && lower[e] == L' ') ++e;
      if (e < body.size() && (body[e] == L'"' || body[e] == L'\'')) {
        wchar_t q = body[e];
        size_t end = body.find(q, e + 1);
        // A quoted value runs to the matching quote, or to the end of the body if it is never
        // closed. An unquoted value stops at a space or '>'.
        return body.substr(e + 1, end == std::wstring::npos ? std::wstring::npos : end - e - 1);
      }
      size_t end = e;
      while (end < body.size() && body[end] != L' ' && body[end] != L'>') ++end;
      return body.substr(e, end - e);
    }
    p = e;
  }
  return L"";
}

bool ParseColor(const std::wstring& v, COLORREF& out) {
  std::wstring s = LowerAscii(v);
  static const std::pair<const wchar_t*, COLORREF> named[] = {
      {L"black", RGB(0, 0, 0)},       {L"white", RGB(255, 255, 255)}, {L"red", RGB(255, 0, 0)},
      {L"green", RGB(0, 128, 0)},     {L"blue", RGB(0, 0, 255)},      {L"navy", RGB(0, 0, 128)},
      {L"gray", RGB(128, 128, 128)},  {L"grey", RGB(128, 128, 128)},  {L"silver", RGB(192, 192, 192)},
      {L"maroon", RGB(128, 0, 0)},    {L"olive", RGB(128, 128, 0)},   {L"teal", RGB(0, 128, 128)},
      {L"purple", RGB(128, 0, 128)},  {L"yellow", RGB(255, 255, 0)},  {L"orange", RGB(255, 165, 0)},
      {L"clblack", RGB(0, 0, 0)},     {L"clwhite", RGB(255, 255, 255)}, {L"clred", RGB(255, 0, 0)},
      {L"clnavy", RGB(0, 0, 128)},    {L"clgray", RGB(128, 128, 128)}, {L"clblue", RGB(0, 0, 255)}};
  for (auto& [n, c] : named)
    if (s == n) {
      out = c;
      return true;
    }
  // Only the exact form "#rrggbb" is accepted. For example, "#FF8000" is lower-cased, read as
  // 0xFF8000, and gives RGB(255,128,0).
  if (s.size() == 7 && s[0] == L'#') {
    unsigned v2 = 0;
    for (size_t i = 1; i < 7; ++i) {
      if (!std::iswxdigit(s[i])) return false;
      v2 = v2 * 16 + static_cast<unsigned>(std::iswdigit(s[i]) ? s[i] - L'0' : s[i] - L'a' + 10);
    }
    out = RGB((v2 >> 16) & 255, (v2 >> 8) & 255, v2 & 255);
    return true;
  }
  return false;
}

std::wstring DecodeEntities(const std::wstring& s) {
  std::wstring o;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'&') {
      size_t e = s.find(L';', i);
      // Only names of up to seven characters between '&' and ';' are tried. Unknown names such as
      // "&copy;" are copied through as written.
      if (e != std::wstring::npos && e - i <= 8) {
        std::wstring n = LowerAscii(s.substr(i + 1, e - i - 1));
        wchar_t c = 0;
        if (n == L"amp") c = L'&';
        else if (n == L"lt") c = L'<';
        else if (n == L"gt") c = L'>';
        else if (n == L"quot") c = L'"';
        else if (n == L"nbsp") c = 0xA0;
        else if (n == L"bull") c = 0x2022;
        if (c) {
          o += c;
          i = e;
          continue;
        }
      }
    }
    o += s[i];
  }
  return o;
}

}  // namespace

THTMLabel::THTMLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                     const std::wstring& className)
    : TControl(owner, parent, className, name, l, t, w, h) {
  Transparent = true;
  Publish(L"HTMLText", [this] { return HTMLText(); }, [this](const std::wstring& v) { SetHTMLText(v); });
  CreateHandle();
}

std::wstring THTMLabel::HTMLText() const {
  std::wstring s;
  // Each line gets CRLF appended, including the last one.
  for (const auto& l : HTMLLines) s += l + L"\r\n";
  return s;
}

void THTMLabel::SetHTMLText(const std::wstring& text) {
  HTMLLines = SplitLines(text);
  UpdateWindowText();
  Invalidate();
}

std::vector<THTMLabel::Run> THTMLabel::Layout(int width, int* heightOut) const {
  std::wstring src;
  // Source lines are joined with single spaces, so line breaks in the text are only word gaps. New
  // lines come only from br, p, ul, li and wrapping.
  for (size_t i = 0; i < HTMLLines.size(); ++i) src += (i ? L" " : L"") + HTMLLines[i];
  std::vector<Run> runs;
  // The bottom entry is the label's own Font, and closing font tags never pop it.
  std::vector<TFontSpec> fontStack{Font};
  // These are counters, so nested tags work: in <b><b>x</b>y, the text y is still bold. Extra
  // closing tags drive a counter below zero, which reads as off.
  int bold = 0, italic = 0, underline = 0, sup = 0;
  std::wstring href;
  int align = 0;  // 0 left, 1 right, 2 centre
  int x = 0, y = 0, lineStart = 0, lineH = 0, indent = 0;
  size_t lineFirst = 0;
  bool lineCut = false;  // Ellipsis: the line has reached the edge, the rest of it is not shown
  // The effective font at the current position. Links are always underlined and blue. Superscript
  // is two thirds of the height, at least 6 px: Size 8 gives MulDiv(8,96,72)=10 px, then 6 px.
  auto font = [&] {
    TFontSpec f = fontStack.back();
    f.Bold = f.Bold || bold > 0;
    f.Italic = f.Italic || italic > 0;
    f.Underline = f.Underline || underline > 0 || !href.empty();
    if (!href.empty()) f.Color = RGB(0, 0, 255);
    if (sup > 0) {
      int px = f.PixelHeight ? f.PixelHeight : MulDiv(f.Size, 96, 72);
      f.PixelHeight = std::max(6, px * 2 / 3);
    }
    return f;
  };
  // Shifts the current line's runs for alignment and bottom-aligns each run to the tallest one.
  // Runs with a set PixelHeight below three quarters of the line height stay at the top. It then
  // advances y by the line height plus LineSpacing.
  auto finishLine = [&] {
    int used = x;
    // A line wider than width gives a negative shift, which is clamped to 0 below.
    int shift = align == 1 ? width - used : align == 2 ? (width - used) / 2 : 0;
    if (lineH == 0) lineH = MeasureText(font(), L"").cy;
    for (size_t i = lineFirst; i < runs.size(); ++i) {
      runs[i].x += std::max(0, shift);
      int raise = 0;
      if (runs[i].font.PixelHeight && runs[i].h < lineH * 3 / 4) raise = 0;  // superscript stays high
      else raise = lineH - runs[i].h;
      runs[i].y = y + raise;
    }
    y += lineH + LineSpacing;
    x = indent;
    lineH = 0;
    lineCut = false;
    lineFirst = runs.size();
    (void)lineStart;
  };
  // With Ellipsis on, a word that overflows is cut to its longest prefix that fits together with
  // "…". The rest of the line is then dropped until finishLine clears lineCut.
  auto addWord = [&](const std::wstring& word, bool spaceBefore) {
    if (lineCut) return;
    TFontSpec f = font();
    SIZE sp = MeasureText(f, L" ");
    SIZE s = MeasureText(f, word);
    int gap = spaceBefore && x > indent ? sp.cx : 0;
    if (Ellipsis && x + gap + s.cx > width) {
      // The longest start of the word that fits with the ellipsis (none: the ellipsis alone).
      const int room = width - x - gap;
      size_t lo = 0, hi = word.size();
      while (lo < hi) {
        // mid is rounded up so lo always advances, and the loop ends with lo == hi.
        const size_t mid = (lo + hi + 1) / 2;
        if (MeasureText(f, word.substr(0, mid) + L"\u2026").cx <= room) lo = mid;
        else hi = mid - 1;
      }
      const std::wstring shown = word.substr(0, lo) + L"\u2026";
      const SIZE e = MeasureText(f, shown);
      // If even "…" alone does not fit, nothing is added, but the line is still cut.
      if (e.cx <= room) {
        runs.push_back(Run{shown, f, x + gap, 0, e.cx, e.cy, href});
        x += gap + e.cx;
        lineH = std::max(lineH, static_cast<int>(e.cy));
      }
      lineCut = true;
      return;
    }
    // Wraps only when the line already holds something, so a word wider than width on an empty
    // line is placed anyway and overflows.
    if (x + gap + s.cx > width && x > indent) {
      finishLine();
      gap = 0;
    }
    runs.push_back(Run{word, f, x + gap, 0, s.cx, s.cy, href});
    x += gap + s.cx;
    lineH = std::max(lineH, static_cast<int>(s.cy));
  };
  bool pendingSpace = false;
  std::wstring word;
  auto flushWord = [&] {
    if (!word.empty()) {
      addWord(DecodeEntities(word), pendingSpace);
      pendingSpace = false;
      word.clear();
    }
  };
  for (size_t i = 0; i < src.size(); ++i) {
    wchar_t c = src[i];
    if (c == L'<') {
      size_t e = src.find(L'>', i);
      if (e == std::wstring::npos) break;  // an unclosed tag ends the text
      flushWord();
      std::wstring body = src.substr(i + 1, e - i - 1);
      i = e;
      bool closing = !body.empty() && body[0] == L'/';
      std::wstring name = LowerAscii(body.substr(closing ? 1 : 0));
      // The tag name ends at the first space or slash, so "<br/>" is read as br.
      size_t sp = name.find_first_of(L" /");
      if (sp != std::wstring::npos) name = name.substr(0, sp);
      if (name == L"b") bold += closing ? -1 : 1;
      else if (name == L"i") italic += closing ? -1 : 1;
      else if (name == L"u") underline += closing ? -1 : 1;
      else if (name == L"sup") sup += closing ? -1 : 1;
      else if (name == L"br") finishLine();
      else if (name == L"a") href = closing ? L"" : Attr(body, L"href");
      else if (name == L"font") {
        if (closing) {
          if (fontStack.size() > 1) fontStack.pop_back();
        } else {
          TFontSpec f = fontStack.back();
          COLORREF col;
          if (ParseColor(Attr(body, L"color"), col)) f.Color = col;
          std::wstring face = Attr(body, L"face");
          if (!face.empty()) f.Name = face;
          std::wstring size = Attr(body, L"size");
          if (!size.empty()) {
            int v = _wtoi(size.c_str());
            // Only sizes 1 to 99 are taken. PixelHeight is reset so that the point size applies.
            if (v > 0 && v < 100) {
              f.Size = v;
              f.PixelHeight = 0;
            }
          }
          fontStack.push_back(f);
        }
      } else if (name == L"p") {
        // Both p and /p end a started line. Closing resets the alignment to left.
        if (x > indent || !runs.empty()) finishLine();
        std::wstring a = LowerAscii(Attr(body, L"align"));
        align = closing ? 0 : a == L"right" ? 1 : a == L"center" ? 2 : 0;
      } else if (name == L"ind") {
        int v = _wtoi(Attr(body, L"x").c_str());
        // The ind tag only moves the pen right, never back left.
        if (v >= 0 && v < 10000) x = std::max(x, v);
      } else if (name == L"ul") {
        if (x > indent) finishLine();
        // Each ul indents by 16 px, and each /ul removes 16 px, never below 0.
        indent = closing ? std::max(0, indent - 16) : indent + 16;
        x = indent;
      } else if (name == L"li" && !closing) {
        if (x > indent) finishLine();
        // The bullet goes 12 px left of the indent, or at 0. The pen then returns to the indent so
        // item text lines up.
        x = std::max(0, indent - 12);
        addWord(std::wstring(1, 0x2022), false);
        x = indent;
      }
      continue;
    }
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
      flushWord();
      pendingSpace = true;
      continue;
    }
    word += c;
  }
  flushWord();
  // The last line is finished if it has runs, or if it was cut.
  if (x > indent || lineFirst < runs.size() || lineCut) finishLine();
  if (heightOut) *heightOut = y;
  return runs;
}

int THTMLabel::LayoutHeight(int width) {
  int h = 0;
  Layout(width, &h);
  return h;
}

std::wstring THTMLabel::PlainText() const {
  int h = 0;
  std::wstring s;
  // Laid out 100000 px wide when Ellipsis is on or the width is 0, so no word is cut. Runs are
  // joined with single spaces.
  for (const Run& r : Layout(Width() > 0 && !Ellipsis ? Width() : 100000, &h)) s += (s.empty() ? L"" : L" ") + r.text;
  return s;
}

void THTMLabel::Paint(HDC dc) {
  int h = 0;
  // runs_ is kept for HandleMouseUp, so link hit tests use the positions from the last paint.
  runs_ = Layout(Width(), &h);
  int dy = VCenter ? std::max(0, (Height() - h) / 2) : 0;
  SetBkMode(dc, TRANSPARENT);
  for (const Run& r : runs_) {
    HGDIOBJ old = SelectObject(dc, GetUiFont(r.font));
    SetTextColor(dc, r.font.Color);
    TextOutW(dc, r.x, r.y + dy, r.text.c_str(), static_cast<int>(r.text.size()));
    SelectObject(dc, old);
  }
}

LRESULT THTMLabel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Enter or Space follows the first link in layout order.
  if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_SPACE) && OnAnchorClick && Enabled()) {
    int h = 0;
    for (const Run& r : Layout(Width(), &h))
      if (!r.href.empty()) {
        OnAnchorClick(r.href);
        return 0;
      }
  }
  return TControl::WndProc(msg, wp, lp);
}

void THTMLabel::HandleMouseUp(TMouseButton b, int x, int y) {
  TControl::HandleMouseUp(b, x, y);
  // Only the first run under the point is considered.
  for (const Run& r : runs_)
    if (!r.href.empty() && x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
      if (OnAnchorClick) OnAnchorClick(r.href);
      break;
    }
}
