/*
 * Shows a skinned balloon when the mouse rests on a registered control. AddToList stores a caption
 * and text keyed by the control's name and its parent's class name, and it hooks mouse enter and
 * leave on buttons and images. On enter the balloon is created if needed, placed under the control
 * and filled. A helper thread then shows it after about 600 ms unless another enter or a leave
 * cancels it. Leave cancels the pending show and hides the balloon while holding ToolTipLock.
 */
#include "app/shell/ToolTips.h"

#include <thread>

#include "app/AppContext.h"
#include "app/shell/Shell.h"
#include "ui/Skin.h"
#include "ui/Synchronize.h"

// p is the control's bottom-left corner on screen. The balloon is centred under the control 4 px
// lower, or moved above it if it would pass limitY. Example: bottom 500, control height 20,
// balloon height 130, limit 600. Since 504+130+4 = 638 > 600, y = 504-130-20-8 = 346, and the
// balloon ends 4 px above the control's top at 480.
POINT CalcToolTipPosition(POINT p, int controlWidth, int controlHeight, int w, int h, int limitY) {
  int y = p.y + 4;
  int x = p.x + controlWidth / 2 - w / 2;
  if (y + h + 4 > limitY) y = y - h - controlHeight - 8;
  return POINT{x, y};
}

TFormToolTips::TFormToolTips(TComponent* owner) : TForm(owner, L"TFormToolTips", L"FormToolTips", 360, 130) {
  BorderStyle = TBorderStyle::bsNone;
  TopMost = true;
  CenterOnScreen = false;
  Color = RGB(40, 90, 160);
  SetCaption(L"ToolTip");
  Image_Background = new TImage(this, this, L"Image_Background", 0, 0, 360, 130);
  Image_Background->SetVisible(false);  // drawn as the form background
  Image_Header = new TImage(this, this, L"Image_Header", 4, 52, 24, 24);
  Image_Header->Stretch = true;
  Label_InfoHover_Fixed1 = new TLabel(this, this, L"Label_InfoHover_Fixed1", 36, 8, 316, 24, L"Information");
  Label_InfoHover_Fixed1->Font = TFontSpec{L"Segoe UI", 0, 16, RGB(255, 255, 255)};
  Label_InfoHover_Fixed1->Anchors = akLeft | akTop | akRight;
  HTMLabel1 = new THTMLabel(this, this, L"HTMLabel1", 36, 36, 316, 80);
  HTMLabel1->Font = TFontSpec{L"Segoe UI", 0, 13, RGB(255, 255, 255)};
  HTMLabel1->LineSpacing = 4;
  HTMLabel1->VCenter = true;
  HTMLabel1->Anchors = akLeft | akTop | akRight | akBottom;
  Image_Down = new TImage(this, this, L"Image_Down", 168, 106, 24, 24);
  Image_Down->Stretch = true;
  Image_Down->SetVisible(false);
}

void TFormToolTips::LoadSkin(const std::wstring& skinFolder, const std::wstring& programFolder) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(24, 25, false, 1.0));
  Image_Header->SetPicture(p);
  TPicture d;
  d.TakeBitmap(StripeSkinner().GetOnePngImage(24, 13, false, 1.0));
  Image_Down->SetPicture(d);
  TPicture bg;
  // When the skin folder has no ToolTips.bmp, the copy under the program's skins folder is used.
  if (!bg.LoadFromFile(skinFolder + L"\\ToolTips.bmp")) bg.LoadFromFile(programFolder + L"\\skins\\ToolTips.bmp");
  Image_Background->SetPicture(bg);
  BackgroundPicture = bg;
  TToolTipColors colors = ReadToolTipColors(skinFolder + L"\\skin.ini");
  // The skin's font colour is passed through ReadableTextColor against the loaded background
  // before both labels use it.
  COLORREF text = ReadableTextColor(colors.FontColor, bg);
  Label_InfoHover_Fixed1->Font.Color = text;
  HTMLabel1->Font.Color = text;
  HasBorder = colors.HasBorder;
  BorderColor = colors.BorderColor;
  Invalidate();
}

void TFormToolTips::Paint(HDC dc) {
  TForm::Paint(dc);
  if (!HasBorder) return;
  // The edge keeps a light balloon apart from a light window under it.
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  HBRUSH b = SolidBrush(BorderColor);
  FrameRect(dc, &r, b);
}

TToolTips& ToolTipManager() {
  static TToolTips m;
  return m;
}

std::mutex& ToolTipLock() {
  static std::mutex m;
  return m;
}

void HideToolTips() { ToolTipManager().OnCustomOnMouseLeave(nullptr); }

namespace {
// Only these three classes get the hover handlers; other registered controls get an entry and an
// accessible name but never show a balloon.
bool HookableClass(TComponent* c) {
  return c && (c->IsClass(L"TTavoButton2") || c->IsClass(L"TImage") || c->IsClass(L"TPellamMouseImage3State"));
}
// Part of the key, so controls with the same name under different parent classes keep separate
// tips; a control with no parent uses an empty class name.
std::wstring ParentClassOf(TControl* c) { return c && c->Parent() ? c->Parent()->ClassName() : L""; }
}  // namespace

const TToolTip* TToolTips::Find(const std::wstring& controlName, const std::wstring& parentClass) const {
  for (const TToolTip& t : FToolTipList)
    if (t.ControlName == controlName && t.ParentClassName == parentClass) return &t;
  return nullptr;
}

void TToolTips::AddToList(TControl* c, const std::wstring& caption, const std::wstring& text) {
  if (!c) return;
  // When an Enabled predicate is set and returns false, the control gets no entry, no accessible
  // name and no hooks.
  if (Enabled && !Enabled()) return;
  std::wstring parentClass = ParentClassOf(c);
  c->SetAccessibleName(caption);  // a picture button is named by its tip for screen readers
  // The first registration of a key wins.
  if (!Find(c->Name, parentClass)) FToolTipList.push_back(TToolTip{parentClass, c->Name, caption, text});
  if (HookableClass(c)) {
    // These assignments replace any enter or leave handlers the control already had.
    c->OnMouseEnter = [this](TComponent* s) { OnCustomOnMouseEnter(s); };
    c->OnMouseLeave = [this](TComponent* s) { OnCustomOnMouseLeave(s); };
  }
}

bool TToolTips::BalloonVisible() const { return window_ && window_->Handle() && IsWindowVisible(window_->Handle()); }

void TToolTips::OnCustomOnMouseEnter(TComponent* sender) {
  if (FToolTipList.empty() || !HookableClass(sender) || sender->Name.empty()) return;
  auto* c = dynamic_cast<TControl*>(sender);
  if (!c) return;
  const TToolTip* t = Find(c->Name, ParentClassOf(c));
  if (!t) return;
  InitSynchronize();
  if (!window_) {
    window_ = std::make_unique<TFormToolTips>(nullptr);
    window_->OwnerWindow = MainFormHandle();
    window_->LoadSkin(AppContext().SkinFolder, AppContext().ProgramFolder);
  }
  // Placement in screen coordinates.
  int limit = 1 << 30;
  if (HWND main = MainFormHandle()) {
    RECT cr;
    GetClientRect(main, &cr);
    POINT lim{cr.right, cr.bottom};
    ClientToScreen(main, &lim);
    limit = lim.y;
  }
  POINT bl{0, c->Height()};
  if (c->Handle()) ClientToScreen(c->Handle(), &bl);
  POINT pos = CalcToolTipPosition(bl, c->Width(), c->Height(), window_->Width(), window_->Height(), limit);
  SetWindowPos(window_->Handle(), HWND_TOPMOST, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  window_->Label_InfoHover_Fixed1->SetCaption(t->Caption);
  window_->HTMLabel1->SetHTMLText(t->Text);
  // A new hover cancels the earlier pending show, so only the latest control's balloon can appear.
  if (pending_) pending_->terminate = true;
  auto pending = std::make_shared<Pending>();
  pending_ = pending;
  HWND balloon = window_->Handle();
  std::thread([pending, balloon] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    // The wait is at most 15 × 40 ms = 600 ms, and it checks for cancellation every 40 ms.
    for (int i = 0; i < 15 && !pending->terminate; ++i) Sleep(40);
    if (pending->terminate) return;
    Synchronize([pending, balloon] {
      // Checked again on the GUI thread, because a leave can come between the wait and this call,
      // and the balloon window may be gone by then.
      if (pending->terminate || !IsWindow(balloon)) return;
      std::lock_guard<std::mutex> lock(ToolTipLock());
      ShowWindow(balloon, SW_SHOWNOACTIVATE);
    });
  }).detach();
}

void TToolTips::OnCustomOnMouseLeave(TComponent*) {
  if (!window_) return;
  if (pending_) {
    pending_->terminate = true;
    pending_.reset();
  }
  std::lock_guard<std::mutex> lock(ToolTipLock());
  if (window_->Handle() && IsWindowVisible(window_->Handle())) ShowWindow(window_->Handle(), SW_HIDE);
}
