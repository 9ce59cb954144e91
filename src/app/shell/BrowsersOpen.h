#pragma once
// The running-browsers dialog: tells that open browsers stand in the way, lists them, and lets the
// user go on ("Ok") or have the caller end them and try again. The same skinned dialog serves as
// the information box of the first-show tutorials and as the error report of a deletion; those
// uses set its texts, picture and buttons from outside. It never ends a process itself.
#include <cstdint>

#include "ui/Controls.h"

class TForm_BrowsersOpen : public TForm {
 public:
  explicit TForm_BrowsersOpen(TComponent* owner);

  TImage* Image_Background;
  TLabel* Label_Top;
  THTMLabel* HTMLabel_Top;
  TImage* Image_Browser1;
  TImage* Image_Browser2;
  TImage* Image_Browser3;
  THTMLabel* HTMLabel_Browser1;
  THTMLabel* HTMLabel_Browser2;
  THTMLabel* HTMLabel_Browser3;
  TImage* Image_ChromeEdge_Warn;
  THTMLabel* HTMLabel_ChromeEdge_Warn;
  TImage* Image1;
  TCheckBox* CheckBox1;
  TTavoButton2* Button_Ok;
  TTavoButton2* Button_CloseAndRepeat;

  // True when the dialog was closed with Button_CloseAndRepeat; every showing starts false.
  bool REPEAT_CLICKED = false;

  // Fills the browser rows from a set of browser codes (bit n for code n): Chrome, Firefox and
  // Edge (Chromium), in that order, each in the next free row; other browsers get no row.
  void ShowBrowsers(uint8_t browsers);
  // Runs the dialog modally (REPEAT_CLICKED starts false).
  int ShowModalDialog();
};

// Test hook: called with the dialog just before its modal run; a hook that closes it (a button
// click) ends the run before the modal loop starts.
extern std::function<void(TForm_BrowsersOpen&)> g_BrowsersOpenShownHook;
