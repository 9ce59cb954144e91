#pragma once
// The base window: every control is a TComponent with a window of its own (child windows for
// controls, top-level or embedded windows for forms). One window procedure serves them all; the
// window finds its control through a window property, which is removed before the window goes.
// Colours, fonts and pictures are plain properties so that the skinning can set them before the
// first painting.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/Graphics.h"

class TWinControl;
class TForm;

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

  // Keyboard: a tab stop is reached with Tab and Shift+Tab (in creation order, into panels and
  // embedded forms), shows a focus mark while it has the focus, and an own control is clicked by
  // Enter and Space.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool t);
  // What screen readers and other processes read as the window text of a control that has no
  // caption of its own (an image button: its tool-tip caption). A control with a caption shows
  // the caption, and every caption change reaches the window text at once.
  const std::wstring& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(const std::wstring& name);
  // The text the window carries now.
  std::wstring CurrentWindowText() const { return WindowText(); }

  // Simulated input for tests and code that presses buttons (same paths as real messages).
  virtual void Click();
  void SimulateMouseEnter() { HandleMouseEnter(); }
  void SimulateMouseLeave() { HandleMouseLeave(); }
  void SimulateMouseDown(TMouseButton b, int x, int y) { HandleMouseDown(b, x, y); }
  void SimulateMouseUp(TMouseButton b, int x, int y) { HandleMouseUp(b, x, y); }

  // Painting hook of own-drawn controls (the DC is a memory buffer of the client size).
  virtual void Paint(HDC) {}
  // Paints what lies under a transparent control: the parent's colour and picture and the
  // own-drawn siblings below it.
  void PaintParentBackground(HDC dc);
  // The whole control as its window shows it: background (own colour, or what lies under a
  // transparent control), Paint, and the focus mark while a tab stop has the focus.
  void PaintAsShown(HDC dc);

  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  // Called by the parent for WM_COMMAND / WM_NOTIFY coming from this (native) control.
  virtual LRESULT Notify(UINT, WPARAM, LPARAM) { return 0; }

 protected:
  virtual void CreateHandle();
  void DestroyHandle();
  // The window class of a system control; own controls give none and get a class of their own
  // named after their kind ("TLabel", "TTavoButton2", ...), so that other processes can tell
  // them apart.
  virtual const wchar_t* WindowClass() const { return nullptr; }
  virtual DWORD WindowStyle() const { return WS_CHILD | WS_CLIPSIBLINGS; }
  virtual DWORD WindowExStyle() const { return 0; }
  // The window text: the caption, for controls that have one.
  virtual std::wstring WindowText() const { return accessibleName_; }
  // Callers of caption setters: brings the window text up to date.
  void UpdateWindowText();
  // The same for controls whose text follows public fields: only when it differs (from Paint).
  void SyncWindowText();
  // Drawn over a focused tab stop (default: a dotted rectangle inside the edge).
  virtual void PaintFocusMark(HDC dc);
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
  bool tabStop_ = false;
  std::wstring accessibleName_;
  WNDPROC oldProc_ = nullptr;   // native controls: the class procedure
  friend class TWinControl;
  friend LRESULT CALLBACK LmControlProc(HWND, UINT, WPARAM, LPARAM);
};

// A control that holds others: panels and forms.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  ~TWinControl() override;
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Lays out children with Align/Anchors after a size change.
  void Realign(int oldWidth, int oldHeight);
  void Paint(HDC dc) override;
  TPicture BackgroundPicture;   // painted stretched over the client area when set
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  // Tab and Shift+Tab walk into the children.
  DWORD WindowExStyle() const override { return WS_EX_CONTROLPARENT; }
  std::vector<TControl*> controls_;
  int sizeCache_w_ = 0, sizeCache_h_ = 0;   // client size before the last WM_SIZE
  friend class TControl;
  friend class TForm;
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
  // Keyboard: Enter clicks the default button unless the focused control takes Enter itself (a
  // button); Escape clicks the cancel button. Either may be left unset.
  TControl* DefaultButton = nullptr;
  TControl* CancelButton = nullptr;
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
  std::wstring WindowText() const override { return caption_; }
  std::wstring caption_;
  std::wstring windowClass_;
  bool modal_ = false;
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
  bool createdTopLevel_ = false;
};

// Pumps the GUI thread's queue once.
void ProcessMessagesOnce();
// Moves the keyboard focus from `from` to the next (or previous) tab stop of its top-level window;
// false when there is none.
bool MoveFocusToNextTabStop(HWND from, bool backwards);

