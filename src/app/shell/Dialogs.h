#pragma once
// The program's modal message dialog and its entry points.
#include <string>

#include "app/shell/DialogFrame.h"
#include "ui/Controls.h"

// Borderless, centred over the main window, with the skin's edge and shadow (TSkinnedDialog).
class TForm_YesNo : public TSkinnedDialog {
 public:
  explicit TForm_YesNo(TComponent* owner);
  TImage* Image_Back;
  TImage* Image1;
  THTMLabel* HTMLabel1;
  TCheckBox* CheckBox_Remember;
  TTavoButton2* Button_Ja;
  TTavoButton2* Button_Nein;
  TTavoButton2* Button_Ok;
  unsigned RESULT = 0;   // 6 yes, 7 no, 99 ok; 0 while no button was pressed
};

struct TYesNoAnswer {
  int Answer = 0;        // 6 yes, 7 no
  bool Checked = false;  // the check box's final state
};

// Hook for tests: called with the dialog after it is set up, just before it is shown modally.
// The hook may press buttons or send keys; when it leaves RESULT at 0 the modal loop runs.
extern std::function<void(TForm_YesNo&)> g_DialogShownHook;

TYesNoAnswer ShowYesNoDialog(const TPicture* icon, const std::wstring& text, const std::wstring& caption,
                             int defaultAnswer, bool showCheckBox, const std::wstring& checkBoxText);
bool ShowOkDialog(const TPicture* icon, const std::wstring& text, const std::wstring& caption, bool showCheckBox,
                  const std::wstring& checkBoxText);

// The main window's dialogs (usable before the main window exists as well).
int AskYesOrNo(const std::wstring& text, int defaultAnswer);
void Show_Info(const std::wstring& text);
void Show_Error(const std::wstring& text);
// The information dialog with a check box (reboot hint); returns the box's final state.
bool Show_InfoWithCheckBox(int stripeIcon, const std::wstring& text, const std::wstring& checkBoxText);
