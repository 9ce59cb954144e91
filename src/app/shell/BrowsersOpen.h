#pragma once
// The dialog that tells the user which running browsers stand in the way of a search or a
// deletion, and lets them choose between going on ("Ok") and having the program end those
// browsers and try again. It never ends a process itself: the caller reads REPEAT_CLICKED and
// does the rest. The same dialog serves as the skinned information box of the modules' first-run
// explanations (close-and-retry hidden, a check box shown) and as an error report.
#include <cstdint>
#include <functional>
#include <string>

#include "app/shell/DialogFrame.h"
#include "ui/Controls.h"

// Browser codes of the set the dialog is given (bit n for code n, as the readers report the
// browsers that refused): Firefox 2, Chrome 3, Edge (Chromium) 5. The shell knows no module, so
// the set travels as its byte.
inline constexpr uint8_t kBrowsersOpen_FireFox = 1u << 2;
inline constexpr uint8_t kBrowsersOpen_Chrome = 1u << 3;
inline constexpr uint8_t kBrowsersOpen_EdgeChrome = 1u << 5;

// Borderless, centred over the main window's module area, with the skin's edge and shadow.
class TForm_BrowsersOpen : public TSkinnedDialog {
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

  // True when the dialog was closed with close-and-retry; false after Ok and from creation on.
  bool REPEAT_CLICKED = false;

  // Fills the browser rows: Chrome, Firefox, Edge in that order, each taking the next free row;
  // other browsers of the set get none. Edge also shows the note on its hidden processes.
  void ShowBrowsers(uint8_t browserBits);
  // The information-box use: a module's first-run explanation with the "don't show again" box
  // checked below the text, no close-and-retry button.
  void PrepareAsInfo(const std::wstring& caption, const std::wstring& html, const std::wstring& checkBoxText);
  // The report use: a title and a message with Ok alone (the jump lists' failed deletions).
  void PrepareAsReport(const std::wstring& caption, const std::wstring& html);

  // Information and report uses carry a message and no browser rows: the dialog is as high as
  // the message needs, between these client heights and no higher than the main window's module
  // area (a longer message is cut above the buttons).
  static constexpr int kMessageMinHeight = 160;
  static constexpr int kMessageMaxHeight = 600;
  // Space between the message and the row of the check box and the buttons.
  static constexpr int kMessageGap = 20;
  // Fits the height to the message: the check box and the buttons right below it, the picture
  // centred beside the space above them.
  void FitToMessage();

  // Shows the dialog modally (or hands it to the test hook) and returns REPEAT_CLICKED. Each
  // showing starts with REPEAT_CLICKED false.
  bool Run();

 private:
  void StartMove();
  bool answered_ = false;
};

// Hook for tests: called with the dialog, set up and shown, in place of the modal run. The hook
// presses a button (or leaves it unanswered, and the modal loop runs).
extern std::function<void(TForm_BrowsersOpen&)> g_BrowsersOpenShownHook;

// The refusal use in one call: the dialog with the default texts and the set; true when the user
// asked to close the browsers and try again.
bool AskCloseBrowsersAndRetry(uint8_t browserBits);
// The information-box use in one call; returns the final state of the check box.
bool ShowBrowsersOpenInfo(const std::wstring& caption, const std::wstring& html, const std::wstring& checkBoxText);
// The report use in one call.
void ShowBrowsersOpenReport(const std::wstring& caption, const std::wstring& html);
