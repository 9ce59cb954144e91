#include "cleaner/FormBrowsersOpen.h"

#include "app/AppContext.h"
#include "app/shell/MainForm.h"
#include "app/shell/SkinButtons.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Skin.h"

std::function<void(TForm_BrowsersOpen&)> g_BrowsersOpenShownHook;

namespace {

constexpr int kW = 640, kH = 440;

std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

TPicture Stripe(int index, int size) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

}  // namespace

TForm_BrowsersOpen::TForm_BrowsersOpen(TComponent* owner)
    : TForm(owner, L"TForm_BrowsersOpen", L"Form_BrowsersOpen", kW, kH) {
  BorderStyle = TBorderStyle::bsDialog;
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Segoe UI", 12};
  SetMinMax(kW, kH, kW, kH);
  SetCaption(L"Warnung");
  Image_Background = new TImage(this, this, L"Image_Background", 0, 0, kW, kH);
  Image_Background->Stretch = true;
  Image_Background->SetVisible(false);  // painted as the form's background under the other controls
  Label_Top = new TLabel(this, this, L"Label_Top", 106, 12, kW - 120, 34, L"Ein oder mehrere Browser sind aktiv");
  Label_Top->Font = TFontSpec{L"Segoe UI", 16, 0, RGB(30, 40, 55)};
  Label_Top->Transparent = true;
  HTMLabel_Top = new THTMLabel(this, this, L"HTMLabel_Top", 106, 64, 526, 80);
  HTMLabel_Top->Transparent = true;
  for (int i = 0; i < 3; ++i) {
    const int y = 152 + i * 38;
    Image_Browser[i] = new TImage(this, this, L"Image_Browser" + std::to_wstring(i + 1), 106, y, 32, 32);
    Image_Browser[i]->SetVisible(false);
    Image_Browser[i]->Transparent = true;
    HTMLabel_Browser[i] = new THTMLabel(this, this, L"HTMLabel_Browser" + std::to_wstring(i + 1), 144, y, 488, 32);
    HTMLabel_Browser[i]->VCenter = true;
    HTMLabel_Browser[i]->Transparent = true;
    HTMLabel_Browser[i]->SetVisible(false);
  }
  Image_ChromeEdge_Warn = new TImage(this, this, L"Image_ChromeEdge_Warn", 106, 304, 32, 32);
  Image_ChromeEdge_Warn->SetVisible(false);
  Image_ChromeEdge_Warn->Transparent = true;
  HTMLabel_ChromeEdge_Warn = new THTMLabel(this, this, L"HTMLabel_ChromeEdge_Warn", 144, 296, 488, 56);
  HTMLabel_ChromeEdge_Warn->SetVisible(false);
  HTMLabel_ChromeEdge_Warn->Transparent = true;
  Image1 = new TImage(this, this, L"Image1", 16, 170, 64, 64);
  Image1->Transparent = true;
  CheckBox1 = new TCheckBox(this, this, L"CheckBox1", 106, 368, 400, 20, L"");
  CheckBox1->SetVisible(false);
  Button_CloseAndRepeat = new TTavoButton2(this, this, L"Button_CloseAndRepeat", 106, 400, 260, 32,
                                           L"Browser beenden und erneut versuchen");
  Button_CloseAndRepeat->AutoWidth = true;
  Button_CloseAndRepeat->AutoWidthMin = 80;
  Button_Ok = new TTavoButton2(this, this, L"Button_Ok", 528, 400, 103, 32, L"Ok");
  Button_Ok->AutoWidth = false;
  Button_Ok->ActionButton = true;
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
  auto drag = [this](TComponent*, TMouseButton b, int, int) {
    if (b != TMouseButton::mbLeft || !hwnd_) return;
    ReleaseCapture();
    SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  };
  Label_Top->OnMouseDown = drag;
  OnMouseDown = drag;

  LOAD_TRANSLATION_TO_FORM(*this);
  REPEAT_CLICKED = false;
  SetCaption(Or(MESSAGE_WARNING, L"Warnung"));
  Label_Top->SetCaption(Or(MESSAGE_LM_BROWSERWARN_HEADER, L"Ein oder mehrere Browser sind aktiv"));
  Button_Ok->SetCaption(Or(MESSAGE_OK, L"Ok"));
  Button_CloseAndRepeat->SetCaption(Or(MESSAGE_LM_BROWSERWARN_CLOSEREPEAT, L"Browser beenden und erneut versuchen"));
  HTMLabel_Top->SetHTMLText(Or(MESSAGEHTML_LM_BROWSERWARN_TOP,
                               L"Die folgenden Browser sind noch geöffnet und sperren ihre Daten:"));
  HTMLabel_ChromeEdge_Warn->SetHTMLText(
      Or(MESSAGEHTML_LM_BROWSERWARN_EDGECHROME,
         L"Hinweis: Der Windows Store und Windows Update können Edge-Prozesse unsichtbar im Hintergrund ausführen."));
  Image1->SetPicture(Stripe(95, 64));
  Image_ChromeEdge_Warn->SetPicture(Stripe(25, 32));
  TPicture bg;
  if (!AppContext().SkinFolder.empty() && bg.LoadFromFile(AppContext().SkinFolder + L"\\dialog_bg.bmp")) {
    Image_Background->SetPicture(bg);
    BackgroundPicture = bg;
  }
  SkinButtonsOnForm(*this);
  ActiveControl = Button_Ok;
  DefaultButton = Button_Ok;
  CancelButton = Button_Ok;
  DoCreate();
}

void TForm_BrowsersOpen::ShowBrowsers(const TBrowserSet& browsers) {
  struct Row {
    TBrowser b;
    const std::wstring* text;
    const wchar_t* fallback;
    int icon;
  };
  const Row rows[] = {{browser_Chrome, &MESSAGE_IC_FILTER_BROWSER4, L"Chrome", 115},
                      {browser_FireFox, &MESSAGE_IC_FILTER_BROWSER2, L"Firefox", 112},
                      {browser_EdgeChrome, &MESSAGE_IC_FILTER_BROWSER7, L"Edge (Chromium)", 250}};
  const bool edge = browsers.Contains(browser_EdgeChrome);
  Image_ChromeEdge_Warn->SetVisible(edge);
  HTMLabel_ChromeEdge_Warn->SetVisible(edge);
  shown_.clear();
  for (const Row& r : rows) {
    if (!browsers.Contains(r.b) || shown_.size() >= 3) continue;
    const size_t i = shown_.size();
    Image_Browser[i]->SetPicture(Stripe(r.icon, 32));
    Image_Browser[i]->SetVisible(true);
    HTMLabel_Browser[i]->SetHTMLText(Or(*r.text, r.fallback));
    HTMLabel_Browser[i]->SetVisible(true);
    shown_.push_back(r.b);
  }
}

int TForm_BrowsersOpen::Run() {
  REPEAT_CLICKED = false;
  // Centred over the main window's module area.
  if (TForm_KV7* m = MainForm(); m && m->Panel1 && m->Panel1->Handle()) {
    RECT r;
    GetWindowRect(m->Panel1->Handle(), &r);
    OwnerWindow = m->Handle();
    CreateWindowNow();
    RECT own;
    GetWindowRect(hwnd_, &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    SetWindowPos(hwnd_, nullptr, r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterOnScreen = false;
  }
  if (g_BrowsersOpenShownHook) {
    ShowForm();
    ModalResult = 0;
    g_BrowsersOpenShownHook(*this);
    if (ModalResult != 0) return ModalResult;
  }
  return ShowModal();
}
