/*
 * A skinned dialog that lists the browsers still open and offers to close them and retry; the same
 * form also serves as a plain report and as an info box with a check box. The constructor lays out
 * every control, loads the translation and fills texts from message variables, using German
 * fallbacks when a message is empty. One of ShowBrowsers, PrepareAsReport or PrepareAsInfo then
 * adjusts it, and Run shows it; the three free functions each do this on a dialog on the stack.
 * REPEAT_CLICKED carries the answer, and g_BrowsersOpenShownHook can answer the dialog in place of
 * the user.
 */
#include "app/shell/BrowsersOpen.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/shell/MainForm.h"
#include "app/shell/Shell.h"
#include "app/shell/SkinButtons.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Skin.h"

// When set, Run shows the form without a modal loop and calls this; if the hook presses a button,
// the modal show is skipped.
std::function<void(TForm_BrowsersOpen&)> g_BrowsersOpenShownHook;

namespace {

// The designed client size; the constructor pins the minimum and maximum to it, and only
// FitToMessage changes the height.
constexpr int kW = 640, kH = 440;

// An empty message text falls back to the built-in text; any non-empty translation is kept.
std::wstring OrDefault(const std::wstring& s, const wchar_t* fallback) { return s.empty() ? fallback : s; }

TPicture StripePicture(int index, int size) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

}  // namespace

TForm_BrowsersOpen::TForm_BrowsersOpen(TComponent* owner)
    : TSkinnedDialog(owner, L"TForm_BrowsersOpen", L"Form_BrowsersOpen", kW, kH) {
  Place = TDialogPlace::ModuleArea;
  TopMost = true;
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Segoe UI", 0, 12};
  SetMinMax(kW, kH, kW, kH);
  SetCaption(L"Warnung");
  Image_Background = new TImage(this, this, L"Image_Background", 0, 0, kW, kH);
  Image_Background->Stretch = true;
  Image_Background->SetVisible(false);  // painted as the form's background, under the transparent controls
  Label_Top = new TLabel(this, this, L"Label_Top", 106, 12, kW - 106 - 8, 34, L"Ein oder mehrere Browser sind aktiv");
  Label_Top->Font = TFontSpec{L"Segoe UI", 0, 21, RGB(30, 40, 55)};
  HTMLabel_Top = new THTMLabel(this, this, L"HTMLabel_Top", 106, 64, 526, 80);
  HTMLabel_Top->Font = TFontSpec{L"Segoe UI", 0, 12};
  TImage** images[] = {&Image_Browser1, &Image_Browser2, &Image_Browser3};
  THTMLabel** labels[] = {&HTMLabel_Browser1, &HTMLabel_Browser2, &HTMLabel_Browser3};
  // Three rows 38 pixels apart, with tops at 152, 190 and 228, all hidden until ShowBrowsers fills
  // them.
  for (int i = 0; i < 3; ++i) {
    const std::wstring n = std::to_wstring(i + 1);
    *images[i] = new TImage(this, this, L"Image_Browser" + n, 106, 152 + 38 * i, 32, 32);
    *labels[i] = new THTMLabel(this, this, L"HTMLabel_Browser" + n, 144, 152 + 38 * i, 488, 32);
    (*labels[i])->VCenter = true;
    (*labels[i])->Font = TFontSpec{L"Segoe UI", 0, 14};
    (*images[i])->SetVisible(false);
    (*labels[i])->SetVisible(false);
  }
  Image_ChromeEdge_Warn = new TImage(this, this, L"Image_ChromeEdge_Warn", 106, 304, 32, 32);
  HTMLabel_ChromeEdge_Warn = new THTMLabel(this, this, L"HTMLabel_ChromeEdge_Warn", 144, 296, 488, 64);
  HTMLabel_ChromeEdge_Warn->Font = TFontSpec{L"Segoe UI", 0, 12};
  // Anchored to the bottom and hidden; ShowBrowsers shows them only for kBrowsersOpen_EdgeChrome.
  for (TControl* c : {static_cast<TControl*>(Image_ChromeEdge_Warn), static_cast<TControl*>(HTMLabel_ChromeEdge_Warn)}) {
    c->Anchors = akLeft | akBottom;
    c->SetVisible(false);
  }
  Image1 = new TImage(this, this, L"Image1", 16, 170, 64, 64);
  CheckBox1 = new TCheckBox(this, this, L"CheckBox1", 106, 368, 420, 20, L"");
  CheckBox1->Anchors = akLeft | akBottom;
  CheckBox1->SetVisible(false);
  Button_Ok = new TTavoButton2(this, this, L"Button_Ok", 528, 400, 103, 32, L"Ok");
  Button_Ok->ActionButton = true;
  Button_Ok->AutoWidth = false;
  Button_CloseAndRepeat = new TTavoButton2(this, this, L"Button_CloseAndRepeat", 106, 400, 80, 32,
                                           L"Browser beenden und erneut versuchen");
  Button_CloseAndRepeat->AutoWidth = true;
  Button_CloseAndRepeat->AutoWidthMin = 80;
  for (TTavoButton2* b : {Button_Ok, Button_CloseAndRepeat}) {
    b->Font = TFontSpec{L"Segoe UI", 10};
    b->Anchors = akLeft | akBottom;
  }

  // Both buttons set answered_, so Run can tell whether the hook answered; they differ only in
  // REPEAT_CLICKED.
  Button_Ok->OnClick = [this](TComponent*) {
    REPEAT_CLICKED = false;
    answered_ = true;
    ModalResult = 1;
    Close();
  };
  Button_CloseAndRepeat->OnClick = [this](TComponent*) {
    REPEAT_CLICKED = true;
    answered_ = true;
    ModalResult = 1;
    Close();
  };
  // Caption-less: the picture and the title drag the window.
  auto move = [this](TComponent*, TMouseButton b, int, int) {
    if (b == TMouseButton::mbLeft) StartMove();
  };
  Label_Top->OnMouseDown = move;
  OnKeyDown = nullptr;

  // Set-up: position (over the module area, each time it is shown), texts, pictures, colours.
  REPEAT_CLICKED = false;
  // The main window becomes the dialog's owner window only once it has a handle.
  if (TForm_KV7* main = MainForm(); main && main->Handle()) OwnerWindow = main->Handle();
  MoveToPlace();
  LOAD_TRANSLATION_TO_FORM(*this);
  // These calls come after the translation load, so these controls show the message variables'
  // texts or their fallbacks.
  SetCaption(OrDefault(MESSAGE_WARNING, L"Warnung"));
  Label_Top->SetCaption(OrDefault(MESSAGE_LM_BROWSERWARN_HEADER, L"Ein oder mehrere Browser sind aktiv"));
  Button_Ok->SetCaption(OrDefault(MESSAGE_OK, L"Ok"));
  Button_CloseAndRepeat->SetCaption(
      OrDefault(MESSAGE_LM_BROWSERWARN_CLOSEREPEAT, L"Browser beenden und erneut versuchen"));
  HTMLabel_Top->SetHTMLText(OrDefault(
      MESSAGEHTML_LM_BROWSERWARN_TOP,
      L"Die folgenden Browser sind noch geöffnet und sperren ihre Daten. Diese Daten konnten deshalb <B>nicht "
      L"gelöscht</B> werden:"));
  HTMLabel_ChromeEdge_Warn->SetHTMLText(OrDefault(
      MESSAGEHTML_LM_BROWSERWARN_EDGECHROME,
      L"Windows Store und Windows Update können Edge-Prozesse im Hintergrund laufen lassen."));
  Image1->SetPicture(StripePicture(95, 64));
  Image_ChromeEdge_Warn->SetPicture(StripePicture(25, 32));
  // The background bitmap is used only when a skin folder is set and the file loads; otherwise the
  // white form colour stays.
  if (!AppContext().SkinFolder.empty()) {
    TPicture bg;
    if (bg.LoadFromFile(AppContext().SkinFolder + L"\\dialog_bg.bmp")) {
      Image_Background->SetPicture(bg);
      BackgroundPicture = bg;
    }
  }
  SkinButtonsOnForm(*this);
  ActiveControl = Button_Ok;
  DefaultButton = Button_Ok;
  // Ok also serves as the cancel button, so cancelling gives the same answer as Ok: REPEAT_CLICKED
  // false.
  CancelButton = Button_Ok;
  DoCreate();
}

void TForm_BrowsersOpen::StartMove() {
  // The capture is released and a caption-move command is sent, so the system's move loop drags
  // the window as if its caption had been grabbed.
  ReleaseCapture();
  SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

// Set bits fill the rows from the top in the fixed order of the table below; for example,
// kBrowsersOpen_FireFox | kBrowsersOpen_EdgeChrome puts the FireFox row into row 1 and the
// EdgeChrome row into row 2, leaving row 3 hidden.
void TForm_BrowsersOpen::ShowBrowsers(uint8_t browserBits) {
  const bool edge = (browserBits & kBrowsersOpen_EdgeChrome) != 0;
  Image_ChromeEdge_Warn->SetVisible(edge);
  HTMLabel_ChromeEdge_Warn->SetVisible(edge);
  struct Row {
    uint8_t bit;
    const std::wstring* text;
    const wchar_t* fallback;
    int icon;
  };
  const Row rows[] = {{kBrowsersOpen_Chrome, &MESSAGE_IC_FILTER_BROWSER4, L"Google Chrome", 115},
                      {kBrowsersOpen_FireFox, &MESSAGE_IC_FILTER_BROWSER2, L"Mozilla Firefox", 112},
                      {kBrowsersOpen_EdgeChrome, &MESSAGE_IC_FILTER_BROWSER7, L"Microsoft Edge", 250}};
  TImage* images[] = {Image_Browser1, Image_Browser2, Image_Browser3};
  THTMLabel* labels[] = {HTMLabel_Browser1, HTMLabel_Browser2, HTMLabel_Browser3};
  // Counts the rows filled; there are three bits and three rows, so it never passes the arrays'
  // end.
  int next = 0;
  for (const Row& r : rows) {
    if (!(browserBits & r.bit)) continue;
    images[next]->SetPicture(StripePicture(r.icon, 32));
    images[next]->SetVisible(true);
    labels[next]->SetHTMLText(OrDefault(*r.text, r.fallback));
    labels[next]->SetVisible(true);
    ++next;
  }
}

void TForm_BrowsersOpen::PrepareAsInfo(const std::wstring& caption, const std::wstring& html,
                                       const std::wstring& checkBoxText) {
  // The info form gets a different picture and no retry button; its check box sits on the button
  // row, left of Ok, and starts checked.
  Image1->SetPicture(StripePicture(3, 64));
  Button_CloseAndRepeat->SetVisible(false);
  SetCaption(caption);
  Label_Top->SetCaption(caption);
  HTMLabel_Top->SetHTMLText(html);
  CheckBox1->SetBounds(HTMLabel_Top->Left(), Button_Ok->Top() + 2, CheckBox1->Width(), CheckBox1->Height());
  CheckBox1->SetCaption(checkBoxText);
  // The check box may grow only up to 8 pixels short of Ok's left edge.
  FitCheckBoxToCaption(*CheckBox1, Button_Ok->Left() - HTMLabel_Top->Left() - 8);
  CheckBox1->SetChecked(true);
  CheckBox1->SetVisible(true);
  FitToMessage();
}

void TForm_BrowsersOpen::PrepareAsReport(const std::wstring& caption, const std::wstring& html) {
  Button_CloseAndRepeat->SetVisible(false);
  SetCaption(caption);
  Label_Top->SetCaption(caption);
  HTMLabel_Top->SetHTMLText(html);
  FitToMessage();
}

// The height is the text's top, plus its laid-out height, plus kMessageGap, plus the band below
// the buttons, clamped between kMessageMinHeight and the limit; at 440 with Ok at 400 the band is
// 40.
void TForm_BrowsersOpen::FitToMessage() {
  // The row of the buttons keeps its designed distance from the bottom edge.
  const int bottomBand = Height() - Button_Ok->Top();
  const int textTop = HTMLabel_Top->Top();
  const int textH = HTMLabel_Top->LayoutHeight(HTMLabel_Top->Width());
  // Never higher than the module area it is centred over (less a margin for the shadow).
  int maxH = kMessageMaxHeight;
  if (RECT area; ModuleAreaOnScreen(area))
    maxH = std::max(kMessageMinHeight, std::min(maxH, static_cast<int>(area.bottom - area.top) - 24));
  const int h = std::clamp(textTop + textH + kMessageGap + bottomBand, kMessageMinHeight, maxH);
  // The limits apply to the whole window, which still has the system's frame until it is first
  // shown: lifted while the client area takes its new size, then set to it.
  SetMinMax(0, 0, 0, 0);
  SetBounds(Left(), Top(), kW, h);
  SetMinMax(kW, h, kW, h);
  // Placed outright rather than left to the anchors, which move nothing while the window has
  // not had its first size yet.
  const int buttonTop = h - bottomBand;
  Button_Ok->SetBounds(Button_Ok->Left(), buttonTop, Button_Ok->Width(), Button_Ok->Height());
  Button_CloseAndRepeat->SetBounds(Button_CloseAndRepeat->Left(), buttonTop, Button_CloseAndRepeat->Width(),
                                   Button_CloseAndRepeat->Height());
  CheckBox1->SetBounds(CheckBox1->Left(), buttonTop + 2, CheckBox1->Width(), CheckBox1->Height());
  // The text label is cut to the space above the buttons and never gets a negative height.
  HTMLabel_Top->SetBounds(HTMLabel_Top->Left(), textTop, HTMLabel_Top->Width(),
                          std::max(0, std::min(textH, buttonTop - kMessageGap - textTop)));
  // The picture centred beside the part above the buttons (where the design has it), never
  // above the title's line.
  Image1->SetBounds(Image1->Left(), std::max(Label_Top->Top(), (buttonTop - Image1->Height()) / 2), Image1->Width(),
                    Image1->Height());
  Image_Background->SetBounds(0, 0, kW, h);
}

// Returns true only when the retry button was pressed; both flags are reset so an earlier answer
// is not reused.
bool TForm_BrowsersOpen::Run() {
  REPEAT_CLICKED = false;
  answered_ = false;
  if (g_BrowsersOpenShownHook) {
    ShowForm();
    g_BrowsersOpenShownHook(*this);
    if (answered_) {
      // A hook that answered closes the form here, and no modal loop is entered.
      Close();
      return REPEAT_CLICKED;
    }
  }
  ShowModal();
  return REPEAT_CLICKED;
}

// The dialog lives on the stack and is destroyed when the answer is returned.
bool AskCloseBrowsersAndRetry(uint8_t browserBits) {
  TForm_BrowsersOpen f(nullptr);
  f.ShowBrowsers(browserBits);
  return f.Run();
}

void ShowBrowsersOpenReport(const std::wstring& caption, const std::wstring& html) {
  TForm_BrowsersOpen f(nullptr);
  f.PrepareAsReport(caption, html);
  f.Run();
}

bool ShowBrowsersOpenInfo(const std::wstring& caption, const std::wstring& html, const std::wstring& checkBoxText) {
  TForm_BrowsersOpen f(nullptr);
  f.PrepareAsInfo(caption, html, checkBoxText);
  f.Run();
  // The check box state is read after the dialog closed; it starts checked, so leaving it
  // untouched returns true.
  return f.CheckBox1->Checked();
}
