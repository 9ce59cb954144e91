#pragma once
// The program's own controls, painted by themselves: labels, images and image buttons, the flat
// and link buttons, panels, tab strip, page control, list box, progress bar and the HTML label.
#include <functional>
#include <string>
#include <vector>

#include "ui/Window.h"

// ---- panels --------------------------------------------------------------------------------------
class TPanel : public TWinControl {
 public:
  TPanel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  COLORREF BorderColor = CLR_NONE;
  void Paint(HDC dc) override;
};

class TShape : public TControl {
 public:
  TShape(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  void Paint(HDC dc) override;
};

// ---- labels and images -------------------------------------------------------------------------------
class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
         const std::wstring& caption, const std::wstring& className = L"TLabel");
  // The caption is also the window text (count headers and status lines are read from there).
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  bool AutoSize = false;
  bool WordWrap = false;
  int Alignment = 0;        // 0 left, 1 right, 2 centre
  bool VCenter = false;
  void Paint(HDC dc) override;

 protected:
  std::wstring WindowText() const override { return caption_; }

 private:
  std::wstring caption_;
};

// A picture. Its published "Caption" is the accessible name (an image has no text of its own), so
// that image buttons can carry a translated name.
class TImage : public TControl {
 public:
  TImage(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
         const std::wstring& className = L"TImage");
  TPicture Picture;
  bool Stretch = false;
  bool Center = false;
  bool AutoSize = false;
  void SetPicture(const TPicture& p);
  // Loads a picture file; an animated GIF plays its frames while `animate` is true (otherwise
  // its first frame stands still).
  bool LoadFromFile(const std::wstring& file, bool animate = true);
  int FrameCount() const { return static_cast<int>(anim_.Frames.size()); }
  int CurrentFrame() const { return frame_; }
  void NextFrame();
  void Paint(HDC dc) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  TAnimationFrames anim_;
  int frame_ = 0;
};

// Image button with three pictures (normal, pointer over it, pressed) that moves while pressed; a
// tab stop.
class TPellamMouseImage3State : public TImage {
 public:
  TPellamMouseImage3State(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w,
                          int h);
  void SetPicture_Normal(const TPicture& p);
  void SetPicture_Highlight(const TPicture& p) { Picture_Highlight = p; }
  void SetPicture_Pressed(const TPicture& p) { Picture_Pressed = p; }
  TPicture Picture_Normal, Picture_Highlight, Picture_Pressed;
  bool Move_If_MousePressed = true;
  // Which picture is shown now: 0 normal, 1 highlight, 2 pressed (for tests).
  int ShownState() const { return shown_; }

 protected:
  void HandleMouseEnter() override;
  void HandleMouseLeave() override;
  void HandleMouseDown(TMouseButton b, int x, int y) override;
  void HandleMouseUp(TMouseButton b, int x, int y) override;

 private:
  void ShowState(int s);
  int shown_ = 0;
};

// ---- own buttons -------------------------------------------------------------------------------------
// Pure layout of the flat button (see TTavoButton2::PaintTo), for painting and tests.
struct TTavoButton2Layout {
  int Width = 0;        // the control width after auto width
  int CaptionX = 0;     // also the x where a glyph/image is drawn
  int GlyphX = 0, GlyphY = 0;
  int ImageX = 0, ImageY = 0;
  int TextY = 0;
  int ArrowX = 0;       // origin X of the arrow
  int ArrowRows[4] = {0, 0, 0, 0};   // rows of the spans X+8..15, X+9..14, X+10..13, X+11..12
};
TTavoButton2Layout CalcTavoButton2Layout(int width, int height, int textWidth, int fontPixelHeight, bool autoWidth,
                                         int autoWidthMin, bool hasCaption, int glyphW, int glyphH, bool dropDownArrow,
                                         bool arrowUp, int imageW, int imageH);

// The flat button; a tab stop. A button without caption (a picture only) is named for screen
// readers by its accessible name.
class TTavoButton2 : public TControl {
 public:
  TTavoButton2(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& caption = L"", const std::wstring& className = L"TTavoButton2");
  std::wstring Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  TPicture Glyph;
  bool AutoWidth = true;
  int AutoWidthMin = 80;
  bool DropDownArrow = false, DropDownArrowUp = false;
  int ImageIndex = -1;
  std::vector<TPicture>* ImageList = nullptr;
  COLORREF BorderColor = 13421772, BorderColorDisabled = 13421772, BorderColor_Hover = 13421772;
  bool ActionButton = false;
  COLORREF FontColor_ActionButtonEnabled = RGB(255, 255, 255), FontColor_NormalEnabled = 0,
           FontColor_NormalDisabled = RGB(192, 192, 192);
  COLORREF FaceColor_Normal = RGB(255, 255, 255), FaceColor_Normal_Hover = 15263976,
           FaceColor_Disabled = 16250871, FaceColor_ActionButton = 12609280,
           FaceColor_ActionButton_Hover = 10509086;
  int RoundingX = 10, RoundingY = 10;
  void PaintTo(HDC dc, int left, int top);
  void Paint(HDC dc) override;
  void SetEnabled(bool e) override;

 protected:
  void HandleMouseEnter() override;
  void HandleMouseLeave() override;
  void HandleMouseUp(TMouseButton b, int x, int y) override;
  std::wstring WindowText() const override { return caption_.empty() ? accessibleName_ : caption_; }
  void PaintFocusMark(HDC dc) override;

 private:
  std::wstring caption_;
};

// The glow button of the tool bars: the flat button under its own class name (its translated
// width rule differs).
class TAdvGlowButton : public TTavoButton2 {
 public:
  TAdvGlowButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                 const std::wstring& caption)
      : TTavoButton2(owner, parent, name, l, t, w, h, caption, L"TAdvGlowButton") {
    AutoWidth = false;
  }
};

// A caption drawn as a link, with a second font while the pointer is over it; a tab stop.
class TTavoUnicodeSTButton : public TControl {
 public:
  TTavoUnicodeSTButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                       const std::wstring& caption = L"xxxxxx");
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  TFontSpec FontHOT;
  TPicture Glyph, GlyphRightSide;
  int GlyphRightSide_OffsetX = 0, GlyphRightSide_OffsetY = 0;
  bool AutoWidth = true;
  int Alignment = 0;   // 0 left, 1 right, 2 centre
  bool Shadow = false;
  COLORREF ShadowColor = 0;
  void Paint(HDC dc) override;

 protected:
  void HandleMouseEnter() override;
  void HandleMouseLeave() override;
  std::wstring WindowText() const override { return caption_; }

 private:
  std::wstring caption_;
};

// ---- pages, tabs, lists -------------------------------------------------------------------------
// A page of a page control; its caption is what a tab strip shows for it.
class TTabSheet : public TWinControl {
 public:
  TTabSheet(TComponent* owner, TWinControl* parent, const std::wstring& name, const std::wstring& caption, int l,
            int t, int w, int h);
  std::wstring Caption;
};

// Page control whose own tabs are hidden: exactly one page is visible; a tab strip or code
// switches pages.
class TPageControl : public TWinControl {
 public:
  TPageControl(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  TTabSheet* AddPage(const std::wstring& name, const std::wstring& caption);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TTabSheet* Page(int i) const { return i >= 0 && i < PageCount() ? pages_[static_cast<size_t>(i)] : nullptr; }
  int ActivePageIndex() const { return active_; }
  void SetActivePageIndex(int i);
  TNotifyEvent OnChange;

 private:
  std::vector<TTabSheet*> pages_;
  int active_ = -1;
};

// Tab strip (office tab set): painted tabs; only the captions and the selected index matter. A tab
// stop: Left and Right (Home, End) choose the tab; the window text is the chosen tab's caption.
class TAdvOfficeTabSet : public TControl {
 public:
  TAdvOfficeTabSet(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  std::vector<std::wstring> Tabs;
  std::vector<bool> TabVisible;
  int ActiveTabIndex = 0;
  COLORREF SelectedColor = RGB(0, 103, 192), TextColorSelected = RGB(255, 255, 255);
  TNotifyEvent OnChange;
  int TabCount() const override { return static_cast<int>(Tabs.size()); }
  std::wstring TabText(int i) const override;
  void SetTabText(int i, const std::wstring& t) override;
  void SetActiveTabIndex(int i);
  void Paint(HDC dc) override;
  RECT TabRect(int i) const;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  void HandleMouseDown(TMouseButton b, int x, int y) override;
  std::wstring WindowText() const override { return TabText(ActiveTabIndex); }
};

// Owner-drawn list box: the items are texts; OnDrawItem paints one (default: the text). A tab stop:
// Up, Down, Home and End choose an item. Other processes read it like a system list box (count,
// item texts, selection); the window text is the chosen item.
class TListBox : public TControl {
 public:
  TListBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  std::vector<std::wstring> Items;
  int ItemHeight = 20;
  int ItemIndex = -1;
  int TopIndex = 0;
  std::function<void(TListBox& box, HDC dc, int index, const RECT& r, bool selected)> OnDrawItem;
  TNotifyEvent OnChange;
  void SetItems(const std::vector<std::wstring>& items);
  void Paint(HDC dc) override;

 protected:
  void HandleMouseDown(TMouseButton b, int x, int y) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  std::wstring WindowText() const override;

 private:
  void Choose(int index);
};


// ---- HTML label ----------------------------------------------------------------------------------------
// The mark-up subset of the program's texts: FONT (color, face, size), B, I, U, IND x=, SUP, P
// align=, BR, A href=, UL/LI bullet lists. Other tags are skipped. The window text is the plain
// text (status lines and count headers are read from there).
class THTMLabel : public TControl {
 public:
  THTMLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
            const std::wstring& className = L"THTMLabel");
  std::vector<std::wstring> HTMLLines;
  std::wstring HTMLText() const;           // lines, each followed by CR LF
  void SetHTMLText(const std::wstring& text);
  int LineSpacing = 0;
  bool VCenter = false;
  // A line too long for the width ends in "…" where it reaches the edge instead of wrapping (the
  // window text keeps the whole text).
  bool Ellipsis = false;
  std::function<void(const std::wstring& href)> OnAnchorClick;
  void Paint(HDC dc) override;
  // A label that is a tab stop opens its first link with Enter or Space.
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Lays the text out into `width` pixels; returns the height used.
  int LayoutHeight(int width);
  // The plain text without tags (for tests and accessibility).
  std::wstring PlainText() const;

 protected:
  void HandleMouseUp(TMouseButton b, int x, int y) override;
  std::wstring WindowText() const override { return PlainText(); }

 private:
  struct Run { std::wstring text; TFontSpec font; int x, y, w, h; std::wstring href; };
  std::vector<Run> Layout(int width, int* heightOut) const;
  std::vector<Run> runs_;
};

// Smooth label: a caption with its own font (the designer's "caption text").
class TAdvSmoothLabel : public TLabel {
 public:
  TAdvSmoothLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                  const std::wstring& caption)
      : TLabel(owner, parent, name, l, t, w, h, caption, L"TAdvSmoothLabel") {}
};

// Progress bar drawn flat; its window text is the share done ("42 %").
class TProgressBar : public TControl {
 public:
  TProgressBar(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  int Min = 0, Max = 100, Position = 0;
  COLORREF BarColor = RGB(0, 103, 192);
  void SetPosition(int p);
  void Paint(HDC dc) override;

 protected:
  std::wstring WindowText() const override;
};

