#pragma once
// Borderless dialogs of the main window: placed centred over its module area, with an edge and a
// shadow in the skin's colours drawn by a window of their own behind the dialog, so that a dialog
// never looks cut against the navigation column and reads as one piece on any window manager.
#include <windows.h>

#include <memory>

#include "ui/Controls.h"

// Top-left corner (screen coordinates) of a dialog of that size centred over `area`; integer halves
// rounded towards zero.
POINT CalcDialogPosition(const RECT& area, int dialogWidth, int dialogHeight);
// The main window's module area on the screen; false when there is no main window.
bool ModuleAreaOnScreen(RECT& area);
// Moves a top-level form (not shown yet) over the module area; without a main window it stays
// centred on the screen.
void PlaceOverModuleArea(TForm& dialog);
// The main window's frame on the screen; false when there is no main window.
bool MainWindowOnScreen(RECT& area);

struct TDialogFrameColors {
  COLORREF Edge = RGB(174, 184, 194);
  COLORREF Shadow = RGB(0, 0, 0);
  int ShadowOffset = 8;
};
// The skin's colours for dialog frames: the flat buttons' border for the edge, the start page's
// box shadow (its colour halfway to the page's background, as a soft shadow over it would look)
// and offset.
TDialogFrameColors DialogFrameColors();

// The edge (one pixel around the dialog) and the shadow (offset to the right and below) of a
// borderless dialog: a disabled window that never takes the focus, shaped to exactly these two
// parts and kept right behind the dialog while it is shown.
class TDialogBackdrop : public TForm {
 public:
  explicit TDialogBackdrop(const TDialogFrameColors& colors);
  // Puts the backdrop around the dialog's window and shows it behind it.
  void ShowBehind(HWND dialog);
  void HideBackdrop();
  void Paint(HDC dc) override;
  const TDialogFrameColors& Colors() const { return colors_; }

 private:
  TDialogFrameColors colors_;
  int dialogW_ = 0, dialogH_ = 0;
};

// Where a dialog of the main window appears: centred over the whole main window or over its module
// area (right of the navigation column). Without a main window it is centred on the screen.
enum class TDialogPlace { MainWindow, ModuleArea };

// A dialog of the main window drawn as one piece with it: no frame or caption bar of the system's
// (which not every window manager draws), the skin's edge and shadow behind it (a TDialogBackdrop
// that follows it when it is moved, resized, shown or hidden), centred over the main window or its
// module area each time it is shown. Pressing the mouse on its background drags it.
class TSkinnedDialog : public TForm {
 public:
  TSkinnedDialog(TComponent* owner, const std::wstring& className, const std::wstring& name, int clientWidth,
                 int clientHeight);
  ~TSkinnedDialog() override;

  TDialogPlace Place = TDialogPlace::MainWindow;
  // Resizable by its size grip (the system's sizing command) although it shows no sizing frame.
  bool Sizeable = false;

  // The backdrop; none before the dialog was first shown.
  TDialogBackdrop* Backdrop() const { return backdrop_.get(); }
  // Moves the dialog (shown or not) to its place.
  void MoveToPlace();

  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  std::unique_ptr<TDialogBackdrop> backdrop_;
  bool following_ = false;
};

// Narrows a check box to what its box and caption need (at most `maxWidth`), so that the system's
// control paints no plain strip beside its caption over a dialog's background picture.
void FitCheckBoxToCaption(TCheckBox& box, int maxWidth);
