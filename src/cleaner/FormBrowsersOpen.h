#pragma once
// The dialog that names the browsers standing in the way of a search or a deletion and lets the
// user go on ("Ok") or have them ended and the work repeated. It never ends a process itself: the
// caller reads REPEAT_CLICKED. The same dialog is the skinned information box of the first-show
// tutorial (the caller hides Button_CloseAndRepeat, sets the texts and shows CheckBox1).
#include <functional>
#include <string>

#include "browserdata/nogui_CommonWebStuff.h"
#include "ui/Controls.h"

class TForm_BrowsersOpen : public TForm {
 public:
  explicit TForm_BrowsersOpen(TComponent* owner);

  TImage* Image_Background;
  TLabel* Label_Top;
  THTMLabel* HTMLabel_Top;
  TImage* Image_Browser[3];
  THTMLabel* HTMLabel_Browser[3];
  TImage* Image_ChromeEdge_Warn;
  THTMLabel* HTMLabel_ChromeEdge_Warn;
  TImage* Image1;
  TCheckBox* CheckBox1;
  TTavoButton2* Button_Ok;
  TTavoButton2* Button_CloseAndRepeat;

  // True when the dialog was closed with Button_CloseAndRepeat (every showing starts false).
  bool REPEAT_CLICKED = false;

  // Fills the browser rows in the fixed order Chrome, Firefox, Edge (Chromium); other browsers of
  // the set get no row. Edge (Chromium) also shows the note on hidden Edge processes.
  void ShowBrowsers(const TBrowserSet& browsers);
  // The browsers of the filled rows, top to bottom (for tests and the window text).
  std::vector<TBrowser> ShownBrowsers() const { return shown_; }
  // Runs the dialog modally; REPEAT_CLICKED is false at the start of each run.
  int Run();

 private:
  std::vector<TBrowser> shown_;
};

// Hook for tests: called with the dialog once it is shown, before the modal loop; a hook that
// clicks a button ends the run without the loop.
extern std::function<void(TForm_BrowsersOpen&)> g_BrowsersOpenShownHook;
