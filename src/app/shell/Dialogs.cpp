/*
 * Builds and runs the program's modal message dialog in two shapes: yes/no, and a single Ok.
 * Prepare fills one TForm_YesNo with the skin's background, an icon, the HTML text, the button
 * captions and the optional check box. ShowYesNoDialog and ShowOkDialog then hide the buttons
 * their shape does not use and put the rest on the bottom row, and RunModal shows the dialog. The
 * short entry points add a stripe icon and use the product's display name as the title.
 */
#include "app/shell/Dialogs.h"

#include "app/AppContext.h"
#include "app/shell/Shell.h"
#include "i18n/Messages.h"
#include "ui/Skin.h"

// When set, RunModal shows the dialog without a modal loop and hands it to this hook first.
std::function<void(TForm_YesNo&)> g_DialogShownHook;

namespace {
// Loaded at most once per process. tried is set before the attempt, so a missing skin folder or
// file leaves the picture empty for good, and Prepare then keeps the form's plain white.
TPicture& AskerBackground() {
  static TPicture pic;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (!AppContext().SkinFolder.empty()) pic.LoadFromFile(AppContext().SkinFolder + L"\\Background_Asker.bmp");
  }
  return pic;
}

// An empty catalogue text falls back to the built-in German caption.
std::wstring OrDefault(const std::wstring& s, const wchar_t* fallback) { return s.empty() ? fallback : s; }

// Skin colours apply only when the skin gives a border or normal face colour, since both zero
// means nothing was read. The font and the fixed width always apply, so the three 96-pixel buttons
// keep their layout.
void StyleButton(TTavoButton2* b) {
  TTavoButtonColors c = ReadTavoButtonColors(L"TavoButtons2");
  if (c.BorderColor || c.FaceColor_Normal) {
    b->BorderColor = c.BorderColor;
    b->BorderColor_Hover = c.BorderColor_Hover;
    b->BorderColorDisabled = c.BorderColor_Disabled;
    b->FontColor_NormalEnabled = c.FontColor_NormalEnabled;
    b->FontColor_NormalDisabled = c.FontColor_NormalDisabled;
    b->FontColor_ActionButtonEnabled = c.FontColor_ActionButton;
    b->FaceColor_Normal = c.FaceColor_Normal;
    b->FaceColor_Normal_Hover = c.FaceColor_Normal_Hover;
    b->FaceColor_Disabled = c.FaceColor_Disabled;
    b->FaceColor_ActionButton = c.FaceColor_ActionButton;
    b->FaceColor_ActionButton_Hover = c.FaceColor_ActionButton_Hover;
  }
  b->Font = TFontSpec{L"Segoe UI", 10};
  b->AutoWidth = false;
}

// The picture is used twice: in the hidden Image_Back, and as the form's BackgroundPicture, which
// is what gets painted.
void Prepare(TForm_YesNo& f, const TPicture* icon, const std::wstring& text, const std::wstring& caption,
             bool showCheckBox, const std::wstring& checkBoxText) {
  if (!AskerBackground().Empty()) {
    f.Image_Back->SetPicture(AskerBackground());
    f.BackgroundPicture = AskerBackground();
  }
  if (icon && !icon->Empty()) f.Image1->SetPicture(*icon);
  f.HTMLabel1->SetHTMLText(text);
  f.CheckBox_Remember->SetVisible(showCheckBox);
  f.CheckBox_Remember->SetCaption(checkBoxText);
  // The check box is narrowed to its caption but never made wider than its 361-pixel slot, even
  // when it is hidden.
  FitCheckBoxToCaption(*f.CheckBox_Remember, 361);
  // Without the check box the text takes its row: 16 + 113 ends at 129, just above the button row
  // at 140.
  if (!showCheckBox) f.HTMLabel1->SetHeight(113);
  f.SetCaption(caption);
  f.Button_Ja->SetCaption(OrDefault(MESSAGE_ASKER_YES, L"Ja"));
  f.Button_Nein->SetCaption(OrDefault(MESSAGE_ASKER_NO, L"Nein"));
  f.Button_Ok->SetCaption(OrDefault(MESSAGE_ASKER_OK, L"Ok"));
  f.OwnerWindow = MainFormHandle();
}

// With the test hook, the dialog is first shown without a modal loop. If the hook pressed a button
// (RESULT no longer 0), its answer is returned at once; otherwise ShowModal runs on the form
// already shown.
int RunModal(TForm_YesNo& f) {
  if (g_DialogShownHook) {
    f.ShowForm();
    g_DialogShownHook(f);
    if (f.RESULT != 0) return static_cast<int>(f.RESULT);
  }
  f.ShowModal();
  return static_cast<int>(f.RESULT);
}
}  // namespace

// Laid out at 460 × 180 for the yes/no shape. Button_Ok starts inside the text area at 79, and
// ShowOkDialog moves it to the button row.
TForm_YesNo::TForm_YesNo(TComponent* owner) : TSkinnedDialog(owner, L"TForm_YesNo", L"Form_YesNo", 460, 180) {
  TopMost = true;
  Color = RGB(255, 255, 255);
  SetCaption(L"Frage");
  Image_Back = new TImage(this, this, L"Image_Back", 0, 0, 460, 180);
  Image_Back->Stretch = true;
  Image_Back->Align = TAlign::alClient;
  Image_Back->SetVisible(false);  // painted as the form's background, under the transparent controls
  Image1 = new TImage(this, this, L"Image1", 8, 16, 64, 64);
  Image1->AutoSize = true;
  HTMLabel1 = new THTMLabel(this, this, L"HTMLabel1", 88, 16, 368, 92);
  CheckBox_Remember = new TCheckBox(this, this, L"CheckBox_Remember", 88, 114, 361, 17, L"");
  Button_Ja = new TTavoButton2(this, this, L"Button_Ja", 133, 140, 96, 29, L"Ja");
  Button_Nein = new TTavoButton2(this, this, L"Button_Nein", 237, 140, 96, 29, L"Nein");
  Button_Ok = new TTavoButton2(this, this, L"Button_Ok", 185, 79, 96, 27, L"Ok");
  for (TTavoButton2* b : {Button_Ja, Button_Nein, Button_Ok}) StyleButton(b);
  // RESULT is set before Close, so OnCloseQuery lets the close through.
  Button_Ja->OnClick = [this](TComponent*) { RESULT = 6; Close(); };
  Button_Nein->OnClick = [this](TComponent*) { RESULT = 7; Close(); };
  Button_Ok->OnClick = [this](TComponent*) { RESULT = 99; Close(); };
  // Only the buttons close the dialog: Alt+F4 and the close command are refused while RESULT is 0.
  OnCloseQuery = [this] { return RESULT != 0; };
  ActiveControl = Button_Ja;
  // Keyboard alone: Tab between the buttons, Enter or Space presses one, Escape answers no.
  DefaultButton = Button_Ja;
  CancelButton = Button_Nein;
  RESULT = 0;
  DoCreate();
}

// A defaultAnswer other than 6 or 7 keeps Yes as the focused and default button set by the
// constructor. For example, 7 makes Enter answer no. Escape answers no in every case.
TYesNoAnswer ShowYesNoDialog(const TPicture* icon, const std::wstring& text, const std::wstring& caption,
                             int defaultAnswer, bool showCheckBox, const std::wstring& checkBoxText) {
  TForm_YesNo f(nullptr);
  Prepare(f, icon, text, caption, showCheckBox, checkBoxText);
  f.Button_Ok->SetVisible(false);
  f.Button_Nein->SetTop(f.Button_Ja->Top());
  if (defaultAnswer == 7) f.ActiveControl = f.Button_Nein;
  else if (defaultAnswer == 6) f.ActiveControl = f.Button_Ja;
  f.DefaultButton = f.ActiveControl;
  TYesNoAnswer a;
  a.Answer = RunModal(f);
  a.Checked = f.CheckBox_Remember->Checked();
  return a;
}

// Returns only the check box's state; the Ok result is dropped. Ok moves up to the row at 140 and
// serves as focus, default and cancel button, so Enter, Space and Escape all close the dialog.
bool ShowOkDialog(const TPicture* icon, const std::wstring& text, const std::wstring& caption, bool showCheckBox,
                  const std::wstring& checkBoxText) {
  TForm_YesNo f(nullptr);
  Prepare(f, icon, text, caption, showCheckBox, checkBoxText);
  f.Button_Ok->SetTop(f.Button_Ja->Top());
  f.Button_Ja->SetVisible(false);
  f.Button_Nein->SetVisible(false);
  f.Button_Ok->SetVisible(true);
  f.ActiveControl = f.DefaultButton = f.CancelButton = f.Button_Ok;
  RunModal(f);
  return f.CheckBox_Remember->Checked();
}

namespace {
// A square picture of the given edge length, scaled from the skin's stripe at that index.
TPicture StripeIcon(int index, int size) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}
}  // namespace

// AskerBackground runs before the dialog is built; Prepare would also load it on first use.
// Returns whatever RESULT the dialog ended with, which is 6 or 7 from the buttons.
int AskYesOrNo(const std::wstring& text, int defaultAnswer) {
  AskerBackground();
  TPicture icon = StripeIcon(2, 64);
  return ShowYesNoDialog(&icon, text, AppContext().ProductDisplayName, defaultAnswer, false, L"").Answer;
}

void Show_Info(const std::wstring& text) {
  AskerBackground();
  TPicture icon = StripeIcon(3, 64);
  ShowOkDialog(&icon, text, AppContext().ProductDisplayName, false, L"");
}

void Show_Error(const std::wstring& text) {
  AskerBackground();
  TPicture icon = StripeIcon(5, 64);
  ShowOkDialog(&icon, text, AppContext().ProductDisplayName, false, L"");
}

// The caller picks the stripe icon. The return value is the check box's state when Ok closed the
// dialog.
bool Show_InfoWithCheckBox(int stripeIcon, const std::wstring& text, const std::wstring& checkBoxText) {
  AskerBackground();
  TPicture icon = StripeIcon(stripeIcon, 64);
  return ShowOkDialog(&icon, text, AppContext().ProductDisplayName, true, checkBoxText);
}
