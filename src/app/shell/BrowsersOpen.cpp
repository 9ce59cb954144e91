#include "app/shell/BrowsersOpen.h"

#include <algorithm>

#include "app/AppContext.h"
#include "app/shell/MainForm.h"
#include "app/shell/Shell.h"
#include "i18n/Messages.h"
#include "ui/Skin.h"

std::function<void(TForm_BrowsersOpen&)> g_BrowsersOpenShownHook;

namespace {

constexpr int kW = 640, kH = 440;
// The browser codes of the result records (bit n of a set for code n); the shell knows no module,
// so the three it names are spelled out here.
constexpr int kCodeFireFox = 2, kCodeChrome = 3, kCodeEdgeChrome = 5;

std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

TPicture Stripe(int size, int index) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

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
}

}  // namespace

TForm_BrowsersOpen::TForm_BrowsersOpen(TComponent* owner)
    : TForm(owner, L"TForm_BrowsersOpen", L"Form_BrowsersOpen", kW, kH) {
  BorderStyle = TBorderStyle::bsNone;
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Segoe UI", 0, 12};
  SetMinMax(kW, kH, kW, kH);
  REPEAT_CLICKED = false;

  Image_Background = new TImage(this, this, L"Image_Background", 0, 0, kW, kH);
  Image_Background->Stretch = true;
  Image_Background->SetVisible(false);  // painted as the form's background, under the other controls
  Label_Top = new TLabel(this, this, L"Label_Top", 106, 12, kW - 106 - 8, 32, L"Ein oder mehrere Browser sind aktiv");
  Label_Top->Font = TFontSpec{L"Segoe UI", 0, 21, RGB(30, 40, 55)};
  Label_Top->Transparent = true;
  HTMLabel_Top = new THTMLabel(this, this, L"HTMLabel_Top", 106, 64, 526, 80);
  HTMLabel_Top->Transparent = true;
  TImage** images[3] = {&Image_Browser1, &Image_Browser2, &Image_Browser3};
  THTMLabel** labels[3] = {&HTMLabel_Browser1, &HTMLabel_Browser2, &HTMLabel_Browser3};
  for (int i = 0; i < 3; ++i) {
    const std::wstring n = std::to_wstring(i + 1);
    *images[i] = new TImage(this, this, L"Image_Browser" + n, 106, 152 + 38 * i, 32, 32);
    (*images[i])->SetVisible(false);
    *labels[i] = new THTMLabel(this, this, L"HTMLabel_Browser" + n, 144, 152 + 38 * i, 488, 32);
    (*labels[i])->VCenter = true;
    (*labels[i])->Transparent = true;
    (*labels[i])->SetVisible(false);
  }
  Image_ChromeEdge_Warn = new TImage(this, this, L"Image_ChromeEdge_Warn", 106, 304, 32, 32);
  Image_ChromeEdge_Warn->SetVisible(false);
  HTMLabel_ChromeEdge_Warn = new THTMLabel(this, this, L"HTMLabel_ChromeEdge_Warn", 144, 296, 488, 48);
  HTMLabel_ChromeEdge_Warn->Transparent = true;
  HTMLabel_ChromeEdge_Warn->SetVisible(false);
  Image1 = new TImage(this, this, L"Image1", 16, 170, 64, 64);
  Image1->Transparent = true;
  CheckBox1 = new TCheckBox(this, this, L"CheckBox1", 106, 368, 420, 20, L"");
  CheckBox1->SetVisible(false);
  Button_Ok = new TTavoButton2(this, this, L"Button_Ok", 528, 400, 103, 32, L"Ok");
  Button_Ok->AutoWidth = false;
  Button_Ok->ActionButton = true;
  Button_CloseAndRepeat =
      new TTavoButton2(this, this, L"Button_CloseAndRepeat", 106, 400, 80, 32, L"Browser beenden und erneut versuchen");
  Button_CloseAndRepeat->AutoWidth = true;
  Button_CloseAndRepeat->AutoWidthMin = 80;

  // Texts from the catalogue; the designed German ones stay where it has none.
  SetCaption(Or(MESSAGE_WARNING, L"Warnung"));
  Label_Top->SetCaption(Or(MESSAGE_LM_BROWSERWARN_HEADER, L"Ein oder mehrere Browser sind aktiv"));
  Button_Ok->SetCaption(Or(MESSAGE_OK, L"Ok"));
  Button_CloseAndRepeat->SetCaption(Or(MESSAGE_LM_BROWSERWARN_CLOSEREPEAT, L"Browser beenden und erneut versuchen"));
  HTMLabel_Top->SetHTMLText(MESSAGEHTML_LM_BROWSERWARN_TOP);
  HTMLabel_ChromeEdge_Warn->SetHTMLText(MESSAGEHTML_LM_BROWSERWARN_EDGECHROME);
  Image1->SetPicture(Stripe(64, 95));
  Image_ChromeEdge_Warn->SetPicture(Stripe(32, 25));
  TPicture back;
  if (!AppContext().SkinFolder.empty() && back.LoadFromFile(AppContext().SkinFolder + L"\\dialog_bg.bmp")) {
    Image_Background->SetPicture(back);
    BackgroundPicture = back;
  }
  StyleButton(Button_Ok);
  StyleButton(Button_CloseAndRepeat);

  Button_Ok->OnClick = [this](TComponent*) {
    REPEAT_CLICKED = false;
    ModalResult = 1;
    Close();
  };
  Button_CloseAndRepeat->OnClick = [this](TComponent*) {
    REPEAT_CLICKED = true;
    ModalResult = 1;
    Close();
  };
  // No caption bar: the background and the title drag the window.
  auto drag = [this](TComponent*, TMouseButton b, int, int) {
    if (b != TMouseButton::mbLeft || !Handle()) return;
    ReleaseCapture();
    SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  };
  Label_Top->OnMouseDown = drag;
  OnMouseDown = drag;

  ActiveControl = Button_Ok;
  DefaultButton = Button_Ok;
  CancelButton = Button_Ok;
  DoCreate();
}

void TForm_BrowsersOpen::ShowBrowsers(uint8_t browsers) {
  auto has = [browsers](int code) { return (browsers >> code) & 1; };
  const bool edge = has(kCodeEdgeChrome);
  Image_ChromeEdge_Warn->SetVisible(edge);
  HTMLabel_ChromeEdge_Warn->SetVisible(edge);
  struct Row {
    int code;
    const std::wstring* text;
    const wchar_t* fallback;
    int icon;
  } const rows[] = {{kCodeChrome, &MESSAGE_IC_FILTER_BROWSER4, L"Chrome", 115},
                    {kCodeFireFox, &MESSAGE_IC_FILTER_BROWSER2, L"Firefox", 112},
                    {kCodeEdgeChrome, &MESSAGE_IC_FILTER_BROWSER7, L"Edge (Chromium)", 250}};
  TImage* images[3] = {Image_Browser1, Image_Browser2, Image_Browser3};
  THTMLabel* labels[3] = {HTMLabel_Browser1, HTMLabel_Browser2, HTMLabel_Browser3};
  int next = 0;
  for (const Row& r : rows) {
    if (!has(r.code)) continue;
    images[next]->SetPicture(Stripe(32, r.icon));
    images[next]->SetVisible(true);
    labels[next]->SetHTMLText(Or(*r.text, r.fallback));
    labels[next]->SetVisible(true);
    ++next;
  }
}

int TForm_BrowsersOpen::ShowModalDialog() {
  REPEAT_CLICKED = false;
  OwnerWindow = MainFormHandle();
  // Centred over the main window's module area (the screen's middle without a main window).
  CreateWindowNow();
  TForm_KV7* m = MainForm();
  CenterOnScreen = !(m && m->Handle() && m->Panel1 && Handle());
  if (!CenterOnScreen) {
    RECT wr;
    GetWindowRect(m->Handle(), &wr);
    SetWindowPos(Handle(), nullptr, wr.left + m->Panel1->Left() + (m->Panel1->ClientWidth() - kW) / 2,
                 wr.top + m->Panel1->Top() + (m->Panel1->ClientHeight() - kH) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (g_BrowsersOpenShownHook) {
    ShowForm();
    g_BrowsersOpenShownHook(*this);
    if (ModalResult != 0 || !Visible()) return ModalResult;
  }
  return ShowModal();
}
