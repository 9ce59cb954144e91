#pragma once
// The thin window layer: every control is a TComponent with a window of its own (child windows
// for controls, top-level or embedded windows for forms). Colours, fonts and pictures are plain
// properties so that the skinning can set them before the first painting.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Component.h"

class TWinControl;
class TForm;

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

// ---- mouse and event types ----------------------------------------------------------------------
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using TNotifyEvent = std::function<void(TComponent* sender)>;
using TMouseEvent = std::function<void(TComponent* sender, TMouseButton button, int x, int y)>;
using TKeyEvent = std::function<void(TComponent* sender, WORD& key)>;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

LRESULT CALLBACK LmControlProc(HWND, UINT, WPARAM, LPARAM);

// ---- the control base ----------------------------------------------------------------------------
class TControl : public TComponent {
 public:
  // Creates the window at once when `parent` has one.
  TControl(TComponent* owner, TWinControl* parent, const std::wstring& className, const std::wstring& name,
           int left, int top, int width, int height);
  ~TControl() override;

  HWND Handle() const { return hwnd_; }
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  static TControl* FromHandle(HWND h);

  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const;
  int ClientHeight() const;

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool e);
  void BringToFront();
  void SendToBack();
  void Invalidate();
  void Repaint() override { Invalidate(); }
  void Update();

  COLORREF Color = RGB(255, 255, 255);
  bool Transparent = false;     // paints the parent's colour (or picture) under itself
  TFontSpec Font;
  std::wstring Hint;
  LPCWSTR Cursor = IDC_ARROW;   // a system cursor id
  TAlign Align = TAlign::alNone;
  unsigned Anchors = akLeft | akTop;
  bool MouseIsInside() const { return mouseInside_; }

  TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;

  // Simulated input for tests and code that presses buttons (same paths as real messages).
  virtual void Click();
  void SimulateMouseEnter() { HandleMouseEnter(); }
  void SimulateMouseLeave() { HandleMouseLeave(); }
  void SimulateMouseDown(TMouseButton b, int x, int y) { HandleMouseDown(b, x, y); }
  void SimulateMouseUp(TMouseButton b, int x, int y) { HandleMouseUp(b, x, y); }

  // Painting hook of own-drawn controls (the DC is a memory buffer of the client size).
  virtual void Paint(HDC) {}
  // Paints what lies under a transparent control: the parent's colour and picture.
  void PaintParentBackground(HDC dc);

  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  // Called by the parent for WM_COMMAND / WM_NOTIFY coming from this (native) control.
  virtual LRESULT Notify(UINT, WPARAM, LPARAM) { return 0; }

 protected:
  virtual void CreateHandle();
  void DestroyHandle();
  // Native controls: class and styles of the window made by CreateHandle.
  virtual const wchar_t* WindowClass() const;
  virtual DWORD WindowStyle() const { return WS_CHILD | WS_CLIPSIBLINGS; }
  virtual DWORD WindowExStyle() const { return 0; }
  virtual std::wstring WindowText() const { return L""; }
  bool IsNative() const { return oldProc_ != nullptr; }
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  virtual void HandleMouseEnter();
  virtual void HandleMouseLeave();
  virtual void HandleMouseDown(TMouseButton b, int x, int y);
  virtual void HandleMouseUp(TMouseButton b, int x, int y);

  HWND hwnd_ = nullptr;
  TWinControl* parent_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouseInside_ = false;
  bool pressed_ = false;
  WNDPROC oldProc_ = nullptr;   // native controls: the class procedure
  friend class TWinControl;
  friend LRESULT CALLBACK LmControlProc(HWND, UINT, WPARAM, LPARAM);
};

// A control that holds others: panels and forms.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Lays out children with Align/Anchors after a size change.
  void Realign(int oldWidth, int oldHeight);
  void Paint(HDC dc) override;
  TPicture BackgroundPicture;   // painted stretched over the client area when set
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  std::vector<TControl*> controls_;
  int sizeCache_w_ = 0, sizeCache_h_ = 0;   // client size before the last WM_SIZE
  friend class TControl;
  friend class TForm;
};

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

// ---- forms -----------------------------------------------------------------------------------------
enum class TBorderStyle { bsNone, bsSingle, bsDialog, bsSizeable, bsToolWindow };
enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TForm : public TWinControl {
 public:
  // `className` is also the window class name of the top-level window (e.g. "TForm_KV7").
  TForm(TComponent* owner, const std::wstring& className, const std::wstring& name, int clientWidth,
        int clientHeight);
  ~TForm() override;

  std::wstring Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  bool TopMost = false;
  bool CenterOnScreen = true;
  HWND OwnerWindow = nullptr;

  // Creates the top-level window (once); forms re-parented into a panel become child windows.
  void CreateWindowNow();
  void SetParent(TWinControl* parent) override;   // embeds (child window) or makes top level again
  void ShowForm();                                 // shows, runs OnShow
  void Close();                                    // CloseQuery, then hides (modal: ends the loop)
  int ShowModal();                                 // returns ModalResult
  int ModalResult = 0;
  bool IsModal() const { return modal_; }
  TControl* ActiveControl = nullptr;               // gets the focus on showing
  void SetMinMax(int minW, int minH, int maxW, int maxH) { minW_ = minW; minH_ = minH; maxW_ = maxW; maxH_ = maxH; }
  int MinWidth() const { return minW_; }
  int MinHeight() const { return minH_; }
  int MaxHeight() const { return maxH_; }

  // Events (the names of the designer).
  std::function<void()> OnCreate, OnShow, OnActivate, OnResize, OnDestroy;
  std::function<bool()> OnCloseQuery;              // false refuses the close
  std::function<bool(WORD key, bool alt)> OnKeyDown;  // true: handled

  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Runs OnCreate (call at the end of a derived constructor: the designed controls exist then).
  void DoCreate() { if (OnCreate) OnCreate(); }

 protected:
  void CreateHandle() override;
  const wchar_t* WindowClass() const override { return windowClass_.c_str(); }
  std::wstring caption_;
  std::wstring windowClass_;
  bool modal_ = false;
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
  bool createdTopLevel_ = false;
};

// Pumps the GUI thread's queue once.
void ProcessMessagesOnce();

// ---- simple controls -------------------------------------------------------------------------------
class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
         const std::wstring& caption, const std::wstring& className = L"TLabel");
  std::wstring Caption;
  bool AutoSize = false;
  bool WordWrap = false;
  int Alignment = 0;        // 0 left, 1 right, 2 centre
  bool VCenter = false;
  void SetCaption(const std::wstring& c) { Caption = c; Invalidate(); }
  void Paint(HDC dc) override;
};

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

// Image button with three pictures (normal, pointer over it, pressed) that moves while pressed.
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

// A caption drawn as a link, with a second font while the pointer is over it.
class TTavoUnicodeSTButton : public TControl {
 public:
  TTavoUnicodeSTButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                       const std::wstring& caption = L"xxxxxx");
  std::wstring Caption;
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
};

// ---- native controls ---------------------------------------------------------------------------------
class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
            const std::wstring& caption, bool radio = false);
  bool Checked() const;
  void SetChecked(bool c);
  std::wstring Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  TNotifyEvent OnChange;
  int GroupIndex = 0;   // radio buttons: one checked per group and parent
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;
  void Click() override;

 protected:
  const wchar_t* WindowClass() const override { return L"BUTTON"; }
  DWORD WindowStyle() const override;
  std::wstring WindowText() const override { return caption_; }
  void CreateHandle() override;

 private:
  bool radio_;
  bool checked_ = false;
  std::wstring caption_;
};

class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& caption)
      : TCheckBox(owner, parent, name, l, t, w, h, caption, true) {}
};

// The standard push button (dialogs that do not use the flat button).
class TButton : public TControl {
 public:
  TButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
          const std::wstring& caption);
  std::wstring Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  bool Default = false;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  const wchar_t* WindowClass() const override { return L"BUTTON"; }
  DWORD WindowStyle() const override { return WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON; }
  std::wstring WindowText() const override { return caption_; }

 private:
  std::wstring caption_;
};

class TListView : public TControl {
 public:
  TListView(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  int AddColumn(const std::wstring& caption, int width);
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::wstring ColumnText(int i) const override;
  void SetColumnText(int i, const std::wstring& t) override;
  int AddItem(const std::vector<std::wstring>& texts);
  void ClearItems();
  int ItemCount() const;
  int Selected() const;
  void SetSelected(int index);
  TNotifyEvent OnSelectItem;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  const wchar_t* WindowClass() const override;
  DWORD WindowStyle() const override { return WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS; }
  void CreateHandle() override;

 private:
  struct Col { std::wstring text; int width; };
  std::vector<Col> columns_;
};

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

// Tab strip (office tab set): painted tabs; only the captions and the selected index matter.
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

 protected:
  void HandleMouseDown(TMouseButton b, int x, int y) override;
};

// Edit box with an optional icon at its left end and a hint shown while it is empty.
class TEdit : public TWinControl {
 public:
  TEdit(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  std::wstring Text() const;
  void SetText(const std::wstring& t);
  std::wstring EmptyText;   // shown grey while the box is empty and not focused
  TPicture Icon;            // drawn at the left end, when set
  TNotifyEvent OnChange;
  void Paint(HDC dc) override;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  HWND EditHandle() const { return edit_; }

 private:
  void Place();
  HWND edit_ = nullptr;
};

class TComboBox : public TControl {
 public:
  TComboBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  void AddItem(const std::wstring& text);
  void ClearItems();
  int ItemCount() const;
  int ItemIndex() const;
  void SetItemIndex(int i);
  std::wstring Text() const;
  TNotifyEvent OnChange;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  const wchar_t* WindowClass() const override { return L"COMBOBOX"; }
  DWORD WindowStyle() const override { return WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST; }
};

// Owner-drawn list box: the items are texts; OnDrawItem paints one (default: the text).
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
};

// ---- HTML label ----------------------------------------------------------------------------------------
// The mark-up subset of the program's texts: FONT (color, face, size), B, I, U, IND x=, SUP, P
// align=, BR, A href=, UL/LI bullet lists. Other tags are skipped.
class THTMLabel : public TControl {
 public:
  THTMLabel(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
            const std::wstring& className = L"THTMLabel");
  std::vector<std::wstring> HTMLLines;
  std::wstring HTMLText() const;           // lines, each followed by CR LF
  void SetHTMLText(const std::wstring& text);
  int LineSpacing = 0;
  bool VCenter = false;
  std::function<void(const std::wstring& href)> OnAnchorClick;
  void Paint(HDC dc) override;
  // Lays the text out into `width` pixels; returns the height used.
  int LayoutHeight(int width);
  // The plain text without tags (for tests and accessibility).
  std::wstring PlainText() const;

 protected:
  void HandleMouseUp(TMouseButton b, int x, int y) override;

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

// Progress bar drawn flat.
class TProgressBar : public TControl {
 public:
  TProgressBar(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  int Min = 0, Max = 100, Position = 0;
  COLORREF BarColor = RGB(0, 103, 192);
  void SetPosition(int p) { Position = p; Invalidate(); }
  void Paint(HDC dc) override;
};

// ---- pop-up menus --------------------------------------------------------------------------------------
struct TMenuItem {
  std::wstring Caption;        // "-" is a separator
  TPicture Picture;            // shown left of the caption when set (32-bit with alpha)
  int Tag = 0;
  int HelpContext = 0;
  bool Checked = false, RadioItem = false, Enabled = true;
  std::function<void(TMenuItem&)> OnClick;
};
class TPopupMenu : public TComponent {
 public:
  TPopupMenu(TComponent* owner, const std::wstring& name) : TComponent(owner, L"TAdvPopupMenu", name) {}
  std::vector<TMenuItem> Items;
  // Shows the menu at screen (x, y) and runs the chosen item's handler.
  void Popup(HWND owner, int x, int y);
};
