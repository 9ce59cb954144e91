/*
 * Runs the main window: a caption-less, sizable window with its own header buttons, a navigation
 * column on the left and the module area Panel1. A navigation click either remembers itself while
 * module switching is locked, or puts a module form into Panel1, reusing a kept form when its
 * class is listed. A worker thread polls two request flags and performs the main-menu or module
 * change on the GUI thread through Synchronize. Closing waits for a running pass, then frees the
 * kept forms and destroys the window, and WM_DESTROY ends the message loop.
 */
#include "app/shell/MainForm.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/MessagePump.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/shell/Dialogs.h"
#include "app/shell/DialogFrame.h"
#include "app/shell/OnlineServices.h"
#include "app/shell/SkinButtons.h"
#include "app/shell/Options.h"
#include "app/shell/ToolTips.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "i18n/WebEndpoints.h"
#include "ui/Skin.h"
#include "ui/SkinImage.h"
#include "ui/Synchronize.h"

// ---- command line, the main window ---------------------------------------------------------------
namespace {
// The first command-line argument in upper case, read once. g_firstArgSet marks it as read,
// whether by the parse or by the test setter.
std::wstring g_firstArg;
bool g_firstArgSet = false;
TForm_KV7* g_mainForm = nullptr;
}  // namespace

// Parses the command line on the first call only; the result is empty when there is no argument.
// For example, "-task" becomes "-TASK", which NaviLabelClick and INIT_INTERNETMENU compare
// against.
std::wstring FirstArgumentUpper() {
  if (!g_firstArgSet) {
    g_firstArgSet = true;
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc > 1) {
      g_firstArg = argv[1];
      CharUpperBuffW(g_firstArg.data(), static_cast<DWORD>(g_firstArg.size()));
    }
    if (argv) LocalFree(argv);
  }
  return g_firstArg;
}
// Marks the argument as already read, so the real command line is never parsed afterwards.
void SetFirstArgumentForTests(const std::wstring& arg) {
  g_firstArgSet = true;
  g_firstArg = arg;
}

// Null before the constructor runs and after the destructor has finished.
TForm_KV7* MainForm() { return g_mainForm; }

// Rows are 50 pixels high from y 79, and each icon sits centred in its row. For a 24-pixel icon,
// (50 − 24) / 2 = 13, so the rows are 79/92, 129/142, and so on. A 25-pixel icon gives 12.5, which
// rounds to 12.
std::vector<TNaviSlot> CalcNaviLayout(int entryCount, int firstIconHeight) {
  std::vector<TNaviSlot> slots;
  int y = 79;
  for (int i = 0; i < entryCount; ++i) {
    // Rounded half to even, like the layout's round().
    int off = static_cast<int>(std::nearbyint((50 - firstIconHeight) / 2.0));
    slots.push_back(TNaviSlot{y, y + off});
    y += 50;
  }
  return slots;
}

// Allows 12 pixels beyond the work area but stays at least one pixel below the screen height. For
// example, a work area of 1040 on a 1080 screen gives min(1052, 1079) = 1052.
int CalcMaxWindowHeight(int workAreaHeight, int desktopHeight) {
  return std::min(workAreaHeight + 12, desktopHeight - 1);
}

// ---- switcher thread -----------------------------------------------------------------------------------
TMainMenuSwitcherThread::TMainMenuSwitcherThread(TForm_KV7* mainForm) : MainForm(mainForm) {
  InitSynchronize();
  // Polls every 50 ms. Each request flag is cleared inside the synchronised call on the GUI
  // thread, so a flag set twice before the next poll leads to a single change.
  thread_ = std::thread([this] {
    while (!terminate_) {
      Sleep(50);
      if (terminate_) break;
      if (flag_ShowMainMenuNow && MainForm) {
        Synchronize([this] {
          flag_ShowMainMenuNow = false;
          if (MainForm) MainForm->ShowMainmenu_Real();
        });
      }
      if (flag_ChangeModuleNow && MainForm) {
        Synchronize([this] {
          flag_ChangeModuleNow = false;
          if (MainForm) MainForm->ChangeModule_Real(ChangeTo_FormClass, ChangeTo_isStartPage);
          // The form handed over for the change is forgotten once the change has run.
          ChangeTo_DontCreate_use_thisForm = nullptr;
        });
      }
    }
    // The last write of the worker; the destructor waits for it.
    finished_ = true;
  });
}

TMainMenuSwitcherThread::~TMainMenuSwitcherThread() {
  // The worker may be waiting for a synchronised call on this (the GUI) thread: keep serving
  // messages until it has left its loop, then join it, so it never touches a freed object.
  MainForm = nullptr;
  // Any synchronised call still queued finds MainForm null and does nothing. terminate_ ends the
  // loop within one 50 ms sleep.
  terminate_ = true;
  while (!finished_) {
    ProcessMessagesOnce();
    Sleep(5);
  }
  if (thread_.joinable()) thread_.join();
}

// ---- the window --------------------------------------------------------------------------------------------
namespace {
// Width of the navigation column. The module area Panel1 starts right of it, below the 39-pixel
// header.
constexpr int kNaviWidth = 228;
// Private messages, handled in WndProc, that run work later from the message loop.
constexpr UINT kPendingNaviMessage = WM_APP + 41;
constexpr UINT kRebuildInternetMenuMessage = WM_APP + 42;
constexpr UINT_PTR kCloseRetryTimer = 4141;  // a close that waits for a running pass
constexpr int kHeaderHeight = 39;

// Zero counts as "not set", so a skin colour of pure black is replaced by the fallback as well.
COLORREF OrColor(COLORREF c, COLORREF fallback) { return c ? c : fallback; }

TPicture StripePicture(int size, int index) {
  TPicture p;
  p.TakeBitmap(StripeSkinner().GetOnePngImage(size, index, false, 1.0));
  return p;
}

// A copy of an icon as a premultiplied picture; an icon without alpha channel takes its mask.
TPicture PictureFromIcon(HICON icon, int size) {
  TPicture pic;
  void* bits = nullptr;
  // The icon is drawn into a 32-bit DIB. If any pixel comes out with a nonzero alpha, the drawing
  // is kept as it is. If not, the icon's mask is drawn and decides: a white mask pixel becomes
  // fully transparent 0, and any other pixel gets alpha 255. For example, 0x00336699 under a black
  // mask becomes 0xFF336699.
  HBITMAP bmp = CreateDib32(size, size, &bits);
  if (!bmp || !bits) return pic;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  bool drawn = DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  auto* px = static_cast<uint32_t*>(bits);
  const int n = size * size;
  bool alpha = false;
  for (int i = 0; i < n && !alpha; ++i) alpha = (px[i] >> 24) != 0;
  if (drawn && !alpha) {
    void* maskBits = nullptr;
    if (HBITMAP mask = CreateDib32(size, size, &maskBits)) {
      SelectObject(dc, mask);
      DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_MASK);
      GdiFlush();
      const auto* m = static_cast<const uint32_t*>(maskBits);
      for (int i = 0; i < n; ++i) px[i] = (m[i] & 0x00FFFFFF) ? 0 : (px[i] | 0xFF000000u);
      SelectObject(dc, bmp);
      DeleteObject(mask);
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  // A failed draw gives an empty picture and frees the bitmap.
  if (drawn) pic.TakeBitmap(bmp);
  else DeleteObject(bmp);
  return pic;
}

TPicture SkinPicture(const std::wstring& file) {
  TPicture p;
  p.LoadFromFile(AppContext().SkinFolder + L"\\" + file);
  return p;
}
}  // namespace

// g_mainForm is set first, so MainForm() already answers during DoCreate. The style swap is a
// plain pop-up with a sizing frame, and SWP_FRAMECHANGED makes the new frame take effect at once.
TForm_KV7::TForm_KV7() : TForm(nullptr, L"TForm_KV7", L"Form_KV7", 894, 712) {
  g_mainForm = this;
  BorderStyle = TBorderStyle::bsSizeable;
  Color = RGB(255, 255, 255);
  Font = TFontSpec{L"Tahoma", 8};
  SetCaption(L"Orvanta Lumentra");
  // The window is borderless with a sizing frame: our own title bar covers the caption.
  SetWindowLongW(hwnd_, GWL_STYLE,
                 static_cast<LONG>(WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                   WS_MAXIMIZEBOX));
  SetWindowLongW(hwnd_, GWL_EXSTYLE, WS_EX_STATICEDGE | WS_EX_APPWINDOW);
  SetWindowPos(hwnd_, nullptr, 0, 0, 894, 712, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);

  COLORREF header = RGB(30, 90, 160);
  // The header starts one pixel left of the column's edge, at 227, and reaches the right edge.
  Shape_Header = new TShape(this, this, L"Shape_Header", kNaviWidth - 1, 0, 894 - kNaviWidth + 1, kHeaderHeight);
  Shape_Header->Color = header;
  Shape_Header->Anchors = akLeft | akTop | akRight;
  // The navigation panel begins 5 pixels down and is 10 pixels shorter than the window. The two
  // 6-pixel anti-flicker shapes in the header colour cover the strips above and below it.
  Panel_BreadNavi = new TPanel(this, this, L"Panel_BreadNavi", 0, 5, kNaviWidth, 712 - 10);
  Panel_BreadNavi->Color = RGB(40, 60, 90);
  Panel_BreadNavi->Anchors = akLeft | akTop | akBottom;
  Shape_AntiFlicker1 = new TShape(this, this, L"Shape_AntiFlicker1", 0, 0, 229, 6);
  Shape_AntiFlicker1->Color = header;
  Shape_AntiFlicker2 = new TShape(this, this, L"Shape_AntiFlicker2", 0, 712 - 5, 229, 6);
  Shape_AntiFlicker2->Color = header;
  Shape_AntiFlicker2->Anchors = akLeft | akBottom;
  Image_BreadNavi_Stretch = new TImage(this, Panel_BreadNavi, L"Image_BreadNavi_Stretch", 0, 0, kNaviWidth, 702);
  Image_BreadNavi_Stretch->Stretch = true;
  Image_BreadNavi_Stretch->Align = TAlign::alClient;
  Image_BreadNavi_Logo = new TImage(this, Panel_BreadNavi, L"Image_BreadNavi_Logo", 0, 0, kNaviWidth, 70);
  Image_BreadNavi_Logo->AutoSize = true;
  Image_Navi_Unten = new TImage(this, Panel_BreadNavi, L"Image_Navi_Unten", 0, 600, kNaviWidth, 100);
  Image_Navi_Unten->AutoSize = true;
  Image_Navi_Unten->Anchors = akLeft | akBottom;
  Image_BreadNavi_Down = new TImage(this, Panel_BreadNavi, L"Image_BreadNavi_Down", 0, 77, kNaviWidth, 54);
  Image_BreadNavi_Down->AutoSize = true;
  Image_BreadNavi_Down->SetVisible(false);
  Navi = NavigationEntries();
  // One icon and one label per navigation entry, in 50-pixel rows from 79, with the icon 13 pixels
  // into its row as CalcNaviLayout gives for 24-pixel icons. Both the icon and the label call
  // NaviLabelClick with the entry's index.
  for (int i = 0; i < static_cast<int>(Navi.size()); ++i) {
    const TNaviEntry& e = Navi[static_cast<size_t>(i)].Navi;
    auto* icon = new TImage(this, Panel_BreadNavi, L"Image_BreadNavi" + std::to_wstring(i + 1), 14, 79 + 50 * i + 13,
                            24, 24);
    icon->Cursor = IDC_HAND;
    icon->OnClick = [this, i](TComponent*) { NaviLabelClick(i); };
    auto* label = new TLabel(this, Panel_BreadNavi, e.LabelName, 44, 79 + 50 * i, 176, 50, e.Caption);
    // Big1 and Big2 take their captions from the catalogue.
    std::wstring labelName = e.LabelName;
    label->Tag = (labelName == L"Label_BreadNavi_Big1_LM" || labelName == L"Label_BreadNavi_Big2_LM") ? 0 : 1;
    label->Font = TFontSpec{L"Segoe UI", 12, 0, FontColorNormal};
    label->VCenter = true;
    label->Cursor = IDC_HAND;
    label->SetTabStop(true);  // the navigation works with the keyboard: Tab, then Enter or Space
    label->OnClick = [this, i](TComponent*) { NaviLabelClick(i); };
    NaviIcons.push_back(icon);
    NaviLabels.push_back(label);
  }
  Panel1 = new TPanel(this, this, L"Panel1", kNaviWidth, kHeaderHeight, 894 - kNaviWidth, 712 - kHeaderHeight);
  Panel1->Color = RGB(255, 255, 255);
  Panel1->Anchors = akLeft | akTop | akRight | akBottom;
  Image_SizeGrip = new TImage(this, this, L"Image_SizeGrip", 894 - 26, 712 - 26, 24, 24);
  Image_SizeGrip->Cursor = IDC_SIZENWSE;
  Image_SizeGrip->Anchors = akRight | akBottom;
  Image_Schnellzugriff = new TImage(this, this, L"Image_Schnellzugriff", 600, 8, 24, 24);
  Image_Schnellzugriff->SetVisible(false);
  Image_Schnellzugriff->Cursor = IDC_HAND;
  // Created from left to right, which is their tab order. The captions name them for screen
  // readers (translated; the three with a tool tip get its caption again when it is registered).
  struct B {
    TPellamMouseImage3State** field;
    const wchar_t* name;
    int x;
    const wchar_t* caption;
  };
  // Seven 32 × 32 title buttons, 36 pixels apart from x 642 to 858, anchored top and right so they
  // follow the right edge.
  for (B b : {B{&Image_Feedback, L"Image_Feedback", 642, L"Ihre Meinung"},
              B{&Image_Internet, L"Image_Internet", 678, L"Internet-Menü"},
              B{&Image_Options, L"Image_Options", 714, L"Einstellungen"}, B{&Image_Help, L"Image_Help", 750, L"Hilfe"},
              B{&Image_Minimize, L"Image_Minimize", 786, L"Minimieren"},
              B{&Image_Maximize, L"Image_Maximize", 822, L"Maximieren"},
              B{&Image_Close, L"Image_Close", 858, L"Schließen"}}) {
    auto* img = new TPellamMouseImage3State(this, this, b.name, b.x, 2, 32, 32);
    img->Anchors = akTop | akRight;
    img->Cursor = IDC_HAND;
    img->Color = header;
    img->Tag = 1;
    img->SetAccessibleName(b.caption);
    *b.field = img;
  }
  Image_Close->OnClick = [this](TComponent*) { Close(); };
  // One message round lets the new size arrive before the grip and the button picture follow the
  // zoom state.
  Image_Maximize->OnClick = [this](TComponent*) {
    ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
    ProcessMessagesOnce();
    Update_MaximizeButtons_and_Sizegrip();
  };
  Image_Minimize->OnClick = [this](TComponent*) { ShowWindow(hwnd_, SW_MINIMIZE); };
  // The menu drops below its button: the window's top-left corner plus the button's offset, 32
  // pixels lower.
  auto popupAt = [this](TPopupMenu* m, TControl* b) {
    RECT wr;
    GetWindowRect(hwnd_, &wr);
    m->Popup(hwnd_, wr.left + b->Left(), wr.top + b->Top() + 32);
  };
  Image_Help->OnClick = [this, popupAt](TComponent*) { popupAt(AdvPopupMenu_Help, Image_Help); };
  // The internet menu is rebuilt each time it opens.
  Image_Internet->OnClick = [this, popupAt](TComponent*) {
    INIT_INTERNETMENU();
    popupAt(AdvPopupMenu_IM, Image_Internet);
  };
  Image_Options->OnClick = [this](TComponent*) { OpenOptionsDialog(); };
  Image_Feedback->OnClick = [](TComponent*) { OnlineServices_OpenLinkTarget(kLinkTargetFeedback); };

  AdvPopupMenu_Help = new TPopupMenu(this, L"AdvPopupMenu_Help");
  // A "-" caption is the separator. The click handlers and the translation components below use
  // indexes 0 and 2, so they depend on this order.
  for (const wchar_t* caption : {L"Hilfe", L"-", L"Über diese Software"}) {
    TMenuItem item;
    item.Caption = caption;
    AdvPopupMenu_Help->Items.push_back(item);
  }
  AdvPopupMenu_Help->Items[0].OnClick = [this](TMenuItem&) { OpenHelp(); };
  AdvPopupMenu_Help->Items[2].OnClick = [this](TMenuItem& it) { ShowAbout(it.Caption); };
  // The help menu's two entries translate like controls: each has a component of its own whose
  // caption is the entry's.
  for (auto [index, name] : {std::pair<size_t, const wchar_t*>{0, L"MenuItem_Help"}, {2, L"MenuItem_About"}}) {
    auto* entry = new TComponent(AdvPopupMenu_Help, L"TMenuItem", name);
    entry->Tag = 1;
    entry->Publish(
        L"Caption", [this, index = index] { return AdvPopupMenu_Help->Items[index].Caption; },
        [this, index = index](const std::wstring& v) { AdvPopupMenu_Help->Items[index].Caption = v; });
  }
  AdvPopupMenu_IM = new TPopupMenu(this, L"AdvPopupMenu_IM");

  // A one-shot 400 ms timer: it disables itself and re-applies the window's current rectangle with
  // SWP_SHOWWINDOW. The first OnShow starts it.
  TavoThreadTimer_Redraw = new TTavoThreadTimer(this, L"TavoThreadTimer_Redraw", 400);
  TavoThreadTimer_Redraw->OnTimer = [this](TComponent*) {
    TavoThreadTimer_Redraw->SetEnabled(false);
    RECT r;
    GetWindowRect(hwnd_, &r);
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW | SWP_NOZORDER);
  };

  // Dragging the window by its header and navigation background; sizing by the grip.
  for (TControl* c : std::initializer_list<TControl*>{Shape_Header, Shape_AntiFlicker1, Shape_AntiFlicker2,
                                                      Image_BreadNavi_Stretch, Image_BreadNavi_Logo, Panel_BreadNavi})
    c->OnMouseDown = [this](TComponent*, TMouseButton, int, int) { StartWindowDrag(); };
  // Only a left press on a window that is not maximised starts sizing. Releasing the capture lets
  // the system's sizing loop take the mouse.
  Image_SizeGrip->OnMouseDown = [this](TComponent*, TMouseButton b, int, int) {
    if (b != TMouseButton::mbLeft || IsZoomed(hwnd_)) return;
    ReleaseCapture();
    SendMessageW(hwnd_, WM_SYSCOMMAND, 61448, 0);
  };

  // FormCloseQuery decides the close and also performs it.
  OnCloseQuery = [this] { return FormCloseQuery(); };
  // Runs once, on the first showing, and not at all when termination was already requested.
  OnShow = [this] {
    if (AppContext().TerminateNow == 1 || fFirstOnShowDone) return;
    fFirstOnShowDone = true;
    SetForegroundWindow(hwnd_);
    Log(L"MainForm -> OnShow Done");
    TavoThreadTimer_Redraw->SetEnabled(true);
  };
  // wParam 1 repaints the whole non-client frame after each resize.
  OnResize = [this] {
    if (hwnd_) SendMessageW(hwnd_, WM_NCPAINT, 1, 0);
  };
  // F1 opens help, and true marks the key as handled.
  OnKeyDown = [this](WORD key, bool) {
    if (key == VK_F1) {
      OpenHelp();
      return true;
    }
    return false;
  };
  // Creation handler.
  FSysShadowHandle = 0;
  fFirstOnShowDone = false;
  BreadNavi_Current_BigLabel = nullptr;
  AppContext().TerminateNow = 0;
  DoCreate();
}

// Deleting the switcher first waits for its worker to leave its loop and join, while the global
// main-form pointer is still set.
TForm_KV7::~TForm_KV7() {
  if (Switcher) {
    delete Switcher;
    Switcher = nullptr;
  }
  if (g_mainForm == this) g_mainForm = nullptr;
}

// Releasing the capture lets the system's move loop, started by the system command, take the
// mouse.
void TForm_KV7::StartWindowDrag() {
  ReleaseCapture();
  SendMessageW(hwnd_, WM_SYSCOMMAND, 61458, 0);
}

void TForm_KV7::LoadTitleButton(TPellamMouseImage3State* b, const std::wstring& normal, const std::wstring& hover,
                                const std::wstring& pressed) {
  // Most buttons look pressed as they look normally: their file is read once.
  const TPicture normalPicture = SkinPicture(normal);
  b->SetPicture_Highlight(SkinPicture(hover));
  b->SetPicture_Pressed(pressed == normal ? normalPicture : SkinPicture(pressed));
  b->SetPicture_Normal(normalPicture);
}

// Looks for the stripe in the skin folder, then in the program's skins folder. The helper thread
// writes stripeDecoded and stripePixels by reference, so the join must stay before UseStripePixels
// reads them.
void TForm_KV7::Perform_EveryThingAfterOnCreate() {
  std::wstring stripe = AppContext().SkinFolder + L"\\stripe.png";
  if (!FileExistsW(stripe))
    stripe = AppContext().ProgramFolder + L"\\skins\\stripe.png";
  // The stripe is the skin's largest picture: a helper thread decodes it while the translation,
  // the title bar and the navigation take their texts and pictures here; it is put in place
  // before the first icon.
  TPixels stripePixels;
  bool stripeDecoded = false;
  std::jthread stripeReader([&] { stripeDecoded = TStripeSkinner::DecodeStripeFile(stripe, stripePixels); });
  CurrentModuleForm = nullptr;
  LastHelpKeyword.clear();
  SetCaption(L"Orvanta Lumentra (Version " + AppContext().ProductVersion + L")");
  LOAD_TRANSLATION_TO_FORM(*this);
  TPicture grip = SkinPicture(L"grip.png");
  Image_SizeGrip->SetPicture(grip);
  APPLY_Translation_and_Skin();
  // Navigation skin.
  std::wstring ini = AppContext().SkinFolder + L"\\skin.ini";
  // Both navigation font colours fall back to white when the skin gives none.
  FontColorNormal = OrColor(ReadSkinColor(ini, L"BrotNavi", L"FontColorNormal"), RGB(255, 255, 255));
  FontColorDown = OrColor(ReadSkinColor(ini, L"BrotNavi", L"FontColorDown"), RGB(255, 255, 255));
  Image_BreadNavi_Logo->SetPicture(SkinPicture(L"breadnavi_logo.bmp"));
  Image_BreadNavi_Down->SetPicture(SkinPicture(L"breadnavi_down.bmp"));
  Image_BreadNavi_Stretch->SetPicture(SkinPicture(L"breadnavi_tile.bmp"));
  Panel_BreadNavi->BackgroundPicture = Image_BreadNavi_Stretch->Picture;
  Image_Navi_Unten->SetPicture(SkinPicture(L"breadnavi_bottom.png"));
  // The bottom picture is pinned to the panel's bottom edge using its own loaded height.
  Image_Navi_Unten->SetBounds(0, Panel_BreadNavi->ClientHeight() - Image_Navi_Unten->Height(),
                              Image_Navi_Unten->Width(), Image_Navi_Unten->Height());
  // The order Stretch, Down, Stretch leaves the tile picture lowest, the highlight picture right
  // above it, and everything else above both.
  Image_BreadNavi_Stretch->SendToBack();
  Image_BreadNavi_Down->SendToBack();
  Image_BreadNavi_Stretch->SendToBack();
  for (size_t i = 0; i < NaviLabels.size(); ++i) NaviLabels[i]->Font.Color = FontColorNormal;
  for (TLabel* label : NaviLabels) {
    // Catalogue texts replace the two big labels' captions only when they are not empty.
    if (label->Name == L"Label_BreadNavi_Big1_LM" && !MESSAGE_MAINMENU_LM_START.empty())
      label->SetCaption(MESSAGE_MAINMENU_LM_START);
    if (label->Name == L"Label_BreadNavi_Big2_LM" && !MESSAGE_MAINMENU_LM_WEBSITES.empty())
      label->SetCaption(MESSAGE_MAINMENU_LM_WEBSITES);
  }
  stripeReader.join();
  StripeSkinner().UseStripePixels(stripe, stripeDecoded, stripePixels);
  // The cache keys on the icon index alone, so clearing it makes every icon be scaled again from
  // the new stripe.
  naviIconShown_.clear();  // the skin's stripe may be another one now
  for (size_t i = 0; i < NaviIcons.size(); ++i) SetNaviIcon(i, Navi[i].Navi.IconNormal);
  // The bottom anti-flicker shape moves to the panel's bottom edge. Both shapes take the header
  // colour that APPLY_Translation_and_Skin just read from the skin.
  Shape_AntiFlicker2->SetTop(Panel_BreadNavi->Top() + Panel_BreadNavi->Height());
  Shape_AntiFlicker1->Color = Shape_AntiFlicker2->Color = Shape_Header->Color;
  // The switcher is created only once, however often this runs.
  if (!Switcher) Switcher = new TMainMenuSwitcherThread(this);
  LayoutStep();
}

// Re-applies the translation and skin to the header. The header spans from the column to the right
// edge in the skin's colour, or in the built-in blue, and each title button takes that colour and
// reloads its pictures.
void TForm_KV7::APPLY_Translation_and_Skin() {
  LOAD_TRANSLATION_TO_FORM(*this);
  Shape_Header->SetBounds(kNaviWidth - 1, 0, ClientWidth() - kNaviWidth + 1, kHeaderHeight);
  Shape_Header->Color = OrColor(SkinColor(L"Header", L"Color"), RGB(30, 90, 160));
  Shape_Header->SendToBack();
  for (TControl* b : std::initializer_list<TControl*>{Image_Close, Image_Maximize, Image_Minimize, Image_Help,
                                                      Image_Options, Image_Internet, Image_Feedback})
    b->Color = Shape_Header->Color;
  Image_Schnellzugriff->BringToFront();
  LoadTitleButton(Image_Close, L"but_close.png", L"but_close_hover.png", L"but_close.png");
  LoadTitleButton(Image_Maximize, L"but_maximize.png", L"but_maximize_hover.png", L"but_maximize.png");
  LoadTitleButton(Image_Minimize, L"but_minimize.png", L"but_minimize_hover.png", L"but_minimize.png");
  LoadTitleButton(Image_Help, L"but_help_normal.png", L"but_help_hover.png", L"but_help_normal.png");
  LoadTitleButton(Image_Options, L"but_settings_normal.png", L"but_settings_hover.png", L"but_settings_normal.png");
  LoadTitleButton(Image_Internet, L"but_internet_normal.png", L"but_internet_hover.png", L"but_internet_normal.png");
  LoadTitleButton(Image_Feedback, L"but_feedback_normal.png", L"but_feedback_hover.png", L"but_feedback_normal.png");
  Invalidate();
}

// Only raises the flag. The worker sees it within about 50 ms and runs ShowMainmenu_Real on the
// GUI thread, so the menu changes after this returns.
void TForm_KV7::ShowMainmenu() {
  HideToolTips();
  if (Switcher && !Switcher->flag_ShowMainMenuNow) Switcher->flag_ShowMainMenuNow = true;
}

// Clicks the current big label's entry again, or entry 0 when no label matches.
void TForm_KV7::ShowMainmenu_Real() {
  int entry = 0;
  for (size_t i = 0; i < NaviLabels.size(); ++i)
    if (NaviLabels[i] == BreadNavi_Current_BigLabel) entry = static_cast<int>(i);
  NaviLabelClick(entry);
}

// The module-switch lock is the enabled state of the hidden Image_Schnellzugriff.
bool TForm_KV7::ModuleSwitchEnabled() const { return Image_Schnellzugriff->Enabled(); }

// Unlocking posts the pending click instead of running it here, so it starts only after the caller
// that unlocked has returned.
void TForm_KV7::EnableDisable_Modulwechsel(bool enable) {
  HideToolTips();
  Image_Schnellzugriff->SetEnabled(enable);
  Image_Schnellzugriff->Cursor = enable ? IDC_HAND : IDC_ARROW;
  // A click that waited for the lock runs from the message loop, after whatever unlocked it.
  if (enable && PendingNaviEntry >= 0 && hwnd_) PostMessageW(hwnd_, kPendingNaviMessage, 0, 0);
  ProcessMessagesOnce();
}

// Ignores indexes out of range and any click when started with -TASK. While locked, only the
// latest entry is remembered, overwriting earlier ones. An entry without a help keyword keeps the
// previous keyword.
void TForm_KV7::NaviLabelClick(int entry) {
  if (entry < 0 || entry >= static_cast<int>(Navi.size())) return;
  if (FirstArgumentUpper() == L"-TASK") return;
  if (!ModuleSwitchEnabled()) {
    PendingNaviEntry = entry;
    return;
  }
  PendingNaviEntry = -1;
  AppContext().StopRequested = 0;
  const TModuleForm& e = Navi[static_cast<size_t>(entry)];
  BreadNavi_SetBig(NaviLabels[static_cast<size_t>(entry)]);
  ChangeModule_Real(e.FormClass, true);
  if (e.Navi.HelpKeyword) LastHelpKeyword = e.Navi.HelpKeyword;
  EnableDisable_Modulwechsel(true);
}

// The cache is sized lazily with −1 for "no icon", so the first call for each entry always scales
// its icon.
void TForm_KV7::SetNaviIcon(size_t i, int icon) {
  if (naviIconShown_.size() != NaviIcons.size()) naviIconShown_.assign(NaviIcons.size(), -1);
  if (naviIconShown_[i] == icon) return;
  NaviIcons[i]->SetPicture(StripePicture(24, icon));
  naviIconShown_[i] = icon;
}

// A label that is not in the list leaves sel at −1: every entry is drawn as normal, and the
// highlight picture is not moved. The layout uses the first icon's height for all rows.
void TForm_KV7::BreadNavi_SetBig(TLabel* label) {
  BreadNavi_Current_BigLabel = label;
  int sel = -1;
  for (size_t i = 0; i < NaviLabels.size(); ++i) {
    // Each icon is scaled from the stripe only when it changes: the chosen entry's and the one
    // chosen before.
    SetNaviIcon(i, NaviLabels[i] == label ? Navi[i].Navi.IconSelected : Navi[i].Navi.IconNormal);
    NaviLabels[i]->Font.Color = FontColorNormal;
    NaviLabels[i]->Invalidate();
    if (NaviLabels[i] == label) sel = static_cast<int>(i);
  }
  if (NaviLabels.empty()) return;
  std::vector<TNaviSlot> slots = CalcNaviLayout(static_cast<int>(NaviLabels.size()), NaviIcons[0]->Height());
  for (size_t i = 0; i < NaviLabels.size(); ++i) {
    NaviLabels[i]->SetBounds(NaviLabels[i]->Left(), slots[i].LabelTop, NaviLabels[i]->Width(), 50);
    NaviIcons[i]->SetTop(slots[i].IconTop);
  }
  if (sel < 0) return;
  NaviLabels[static_cast<size_t>(sel)]->Font.Color = FontColorDown;
  // The highlight picture sits 2 pixels above the chosen label and is then sent behind, with the
  // tile picture under it again.
  Image_BreadNavi_Down->SetBounds(0, label->Top() - 2, Image_BreadNavi_Down->Width(), Image_BreadNavi_Down->Height());
  Image_BreadNavi_Down->SetVisible(true);
  Image_BreadNavi_Down->SendToBack();
  Image_BreadNavi_Stretch->SendToBack();
}

// The old form is hidden if it is kept, otherwise closed and deleted. The new one comes from the
// keep list or is created, is embedded client-filling in Panel1, and is activated. Three message
// rounds with repaints run before its OnShow. The time taken is logged in milliseconds.
void TForm_KV7::ChangeModule_Real(const std::wstring& formClass, bool isStartPage) {
  HideToolTips();
  DWORD t0 = GetTickCount();
  if (CurrentModuleForm) {
    if (KeepFormLoaded_isKeepForm(CurrentModuleForm) >= 0) {
      Log(L"DO NOT Close: " + CurrentModuleForm->ClassName());
      CurrentModuleForm->SetVisible(false);
    } else {
      Log(L"Close: " + CurrentModuleForm->ClassName());
      CurrentModuleForm->Close();
      delete CurrentModuleForm;
      CurrentModuleForm = nullptr;
    }
  }
  CurrentModuleForm_isStartPage = isStartPage;
  int kept = KeepFormLoaded_isKeepFormClass(formClass);
  if (kept >= 0) {
    CurrentModuleForm = KeepFormsLoaded[static_cast<size_t>(kept)].Form;
    Log(L"KeepForm found: " + formClass + L" ; FormName=" + CurrentModuleForm->Name);
  } else {
    CurrentModuleForm = CreateModuleForm(formClass, this);
    Log(L"Created: " + formClass + L" ; FormName=" + CurrentModuleForm->Name);
  }
  TForm* f = CurrentModuleForm;
  f->BorderStyle = TBorderStyle::bsNone;
  f->SetParent(Panel1);
  f->Align = TAlign::alClient;
  f->SetBounds(0, 0, Panel1->ClientWidth(), Panel1->ClientHeight());
  f->SetVisible(true);
  f->BringToFront();
  if (f->OnActivate) f->OnActivate();
  Update_MaximizeButtons_and_Sizegrip();
  LayoutStep();
  for (int i = 0; i < 3; ++i) {
    ProcessMessagesOnce();
    Invalidate();
  }
  if (CurrentModuleForm && CurrentModuleForm->OnShow) CurrentModuleForm->OnShow();
  Log(L"ms for Creating new Module = " + std::to_wstring(GetTickCount() - t0));
}

// Sets the minimum size to 1122 × 737 and caps the height. A window smaller than the minimum grows
// unless it is maximised. Panel1 is then refitted below the header and right of the column.
void TForm_KV7::LayoutStep() {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int desktopH = GetSystemMetrics(SM_CYSCREEN);
  SetMinMax(1122, 737, 0, CalcMaxWindowHeight(work.bottom - work.top, desktopH));
  RECT wr;
  GetWindowRect(hwnd_, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (!IsZoomed(hwnd_) && (w < 1122 || h < 737))
    SetWindowPos(hwnd_, nullptr, 0, 0, std::max(w, 1122), std::max(h, 737), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Panel1->SetBounds(kNaviWidth, kHeaderHeight, ClientWidth() - kNaviWidth, ClientHeight() - kHeaderHeight);
}

// The grip goes 2 pixels in from the bottom-right corner and is hidden while maximised, and so is
// the module's own grip if one is found. The maximise button swaps to its restore pictures when
// zoomed.
void TForm_KV7::Update_MaximizeButtons_and_Sizegrip() {
  bool zoomed = hwnd_ && IsZoomed(hwnd_);
  Image_SizeGrip->SetBounds(ClientWidth() - Image_SizeGrip->Width() - 2, ClientHeight() - Image_SizeGrip->Height() - 2,
                            Image_SizeGrip->Width(), Image_SizeGrip->Height());
  Image_SizeGrip->SetVisible(!zoomed);
  Image_SizeGrip->BringToFront();
  // The module's own grip: the first image with the diagonal cursor, searching into panels only.
  if (CurrentModuleForm) {
    std::function<TImage*(TComponent*)> find = [&](TComponent* c) -> TImage* {
      for (TComponent* k : c->Components()) {
        if (auto* img = dynamic_cast<TImage*>(k); img && img->Cursor == IDC_SIZENWSE) return img;
        if (dynamic_cast<TPanel*>(k))
          if (TImage* d = find(k)) return d;
      }
      return nullptr;
    };
    if (TImage* g = find(CurrentModuleForm)) g->SetVisible(!zoomed);
  }
  if (zoomed)
    LoadTitleButton(Image_Maximize, L"but_unmax_normal.png", L"but_unmax_hover.png", L"but_unmax_normal.png");
  else
    LoadTitleButton(Image_Maximize, L"but_maximize.png", L"but_maximize_hover.png", L"but_maximize.png");
  Image_Maximize->SetEnabled(true);
  ProcessMessagesOnce();
}

// Reuses the last freed slot, searching from the end, or else appends. Adding a class twice keeps
// both entries, and the class lookup returns the lower index.
void TForm_KV7::KeepFormLoaded_Add(const std::wstring& formClass, TForm* form) {
  auto it = std::find_if(KeepFormsLoaded.rbegin(), KeepFormsLoaded.rend(),
                         [](const TKeepForm& k) { return k.Form == nullptr; });
  if (it != KeepFormsLoaded.rend()) *it = TKeepForm{formClass, form};
  else KeepFormsLoaded.push_back(TKeepForm{formClass, form});
  Log(L"KeepFormLoaded_Add ; Form=" + (form ? form->Name : std::wstring()));
}

// A null form never matches, even against freed slots.
int TForm_KV7::KeepFormLoaded_isKeepForm(TForm* form) const {
  for (size_t i = 0; i < KeepFormsLoaded.size(); ++i)
    if (KeepFormsLoaded[i].Form == form && form) return static_cast<int>(i);
  return -1;
}

int TForm_KV7::KeepFormLoaded_isKeepFormClass(const std::wstring& formClass) const {
  for (size_t i = 0; i < KeepFormsLoaded.size(); ++i)
    if (KeepFormsLoaded[i].Form && KeepFormsLoaded[i].FormClass == formClass) return static_cast<int>(i);
  return -1;
}

// Works from last to first. CurrentModuleForm is cleared before its form is deleted, and anything
// thrown by a close or delete is swallowed. The slot is nulled and the list is emptied at the end.
void TForm_KV7::KeepFormLoaded_ClearAll() {
  Log(L"KeepFormLoaded_ClearAll");
  for (size_t i = KeepFormsLoaded.size(); i-- > 0;) {
    TForm* f = KeepFormsLoaded[i].Form;
    if (!f) continue;
    Log(L"KeepFormLoaded_ClearAll ; Close=" + f->Name);
    if (f == CurrentModuleForm) {
      Log(L"KeepFormLoaded_ClearAll ; this is the current MainForm ; clear currentmainform");
      CurrentModuleForm = nullptr;
    }
    try {
      f->Close();
      delete f;
    } catch (...) {
    }
    KeepFormsLoaded[i].Form = nullptr;
  }
  KeepFormsLoaded.clear();
}

// The stop flags are raised first, so a running pass ends; the 100 ms timer then posts WM_CLOSE
// again. Before freeing, a current TForm_UNDELETE gets its stop button clicked. False is returned
// even on success, because DestroyWindow has already ended the window.
bool TForm_KV7::FormCloseQuery() {
  Log(L"KV16: FormCloseQuery");
  AppContext().TerminateNow = 1;
  AppContext().StopRequested = 1;
  if (BusyPassRunning()) {
    // A view reads or deletes further down this thread's stack: freeing it now would pull its
    // lists away from under it. The stop flags end the pass soon; the close is tried again.
    Log(L"KV16: FormCloseQuery waits for a running pass");
    SetTimer(hwnd_, kCloseRetryTimer, 100, nullptr);
    return false;
  }
  Sleep(50);
  if (CurrentModuleForm && CurrentModuleForm->IsClass(L"TForm_UNDELETE")) {
    if (auto* stop = dynamic_cast<TControl*>(CurrentModuleForm->FindComponentDeep(L"TavoButton_Stop"))) {
      stop->Click();
      Sleep(100);
    }
  }
  KeepFormLoaded_ClearAll();
  Log(L"KV16: FormCloseQuery DONE");
  // The close always proceeds: the window goes and the message loop ends.
  DestroyWindow(hwnd_);
  return false;
}

// The option lives under HKLM, and it is written only when the user checked the box.
void TForm_KV7::Show_Reboot_Hinweis() {
  if (Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"HideNeedRebootMessage") == 1) return;
  if (Show_InfoWithCheckBox(3, MESSAGEHTML_REBOOT_NEEDED_V2, MESSAGE_REBOOT_NEEDED_CHECKBOX))
    Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"HideNeedRebootMessage", 1);
}

// Under -SAVE the menu is left as it was. Each rebuild drops the previous items and pictures. Each
// icon is copied to a 16-pixel picture and then destroyed. Empty text becomes a separator, and the
// item's id travels in HelpContext.
void TForm_KV7::INIT_INTERNETMENU() {
  if (FirstArgumentUpper() == L"-SAVE") return;
  AdvPopupMenu_IM->Items.clear();
  ImageList_IM.clear();
  for (TInternetMenuItem& item : OnlineServices_MenuItems()) {
    TMenuItem entry;
    entry.Caption = item.Text.empty() ? L"-" : item.Text;
    entry.HelpContext = item.Id;
    if (item.Icon) {
      TPicture picture = PictureFromIcon(item.Icon, 16);
      DestroyIcon(item.Icon);
      if (!picture.Empty()) {
        ImageList_IM.push_back(picture);
        entry.Picture = picture;
      }
    }
    entry.OnClick = [this](TMenuItem& chosen) { InternetMenuItemClick(chosen.HelpContext); };
    AdvPopupMenu_IM->Items.push_back(std::move(entry));
  }
}

// When the handler's result orders the end, the window closes. Otherwise the rebuild is posted,
// not run here.
void TForm_KV7::InternetMenuItemClick(int id) {
  const int result = OnlineServices_ProcessMenuItem(hwnd_, id);
  if (OrvInetOrdersEnd(result)) {
    Close();
    return;
  }
  // The menu is rebuilt once the chosen entry's handler has returned (it belongs to the menu).
  if (hwnd_) PostMessageW(hwnd_, kRebuildInternetMenuMessage, 0, 0);
}

// The topic is "main" when there is no module or no keyword. A set OpenHelpTopic hook takes
// precedence over online help, which gets the topic in ANSI.
void TForm_KV7::OpenHelp() {
  std::wstring topic = !LastHelpKeyword.empty() && CurrentModuleForm ? LastHelpKeyword : L"main";
  if (OpenHelpTopic) OpenHelpTopic(topic);
  else OpenOnlineHelp(str::WideToAnsi(topic));
}

// The dialog lives on the stack and owns its controls. The menu caption loses its '&' markers, so
// "&Help" gives "Help", and an empty result falls back to the English title.
void TForm_KV7::ShowAbout(const std::wstring& menuCaption) {
  // Borderless over the main window with the skin's edge and shadow, like the other dialogs.
  TSkinnedDialog about(nullptr, L"TForm_About", L"Form_About", 417, 372);
  about.TopMost = true;
  about.Color = RGB(255, 255, 255);
  about.OwnerWindow = hwnd_;
  std::wstring cap;
  for (wchar_t c : menuCaption)
    if (c != L'&') cap += c;
  about.SetCaption(cap.empty() ? L"About this Software" : cap);
  TPicture bg;
  if (bg.LoadFromFile(AppContext().SkinFolder + L"\\about.png")) about.BackgroundPicture = bg;
  auto* ver = new TLabel(&about, &about, L"Label_Version", 301, 60, 100, 16,
                         L"Version: " + AppContext().ProductVersion);
  ver->Alignment = 1;
  // The version text is white over the skin's picture and black without one.
  ver->Font.Color = bg.Empty() ? RGB(0, 0, 0) : RGB(255, 255, 255);
  // Right-aligned in a 160-pixel box that ends at 401, so x is 241.
  ver->SetBounds(401 - 160, 60, 160, 16);
  auto* html = new THTMLabel(&about, &about, L"HTMLabel1", 20, 100, 373, 157);
  // The texts follow the chosen language (the catalogue), the form itself is not translated.
  html->SetHTMLText(MESSAGEHTML_ABOUT_TEXT.empty()
                        ? L"<b>" + AppContext().ProductDisplayName +
                              L"</b><br><br>Zeigt die Spuren, die ein Computer über seine Benutzer aufbewahrt, und "
                              L"entfernt sie auf Wunsch sicher.<br><br>Orvanta Software"
                        : MESSAGEHTML_ABOUT_TEXT);
  TFontSpec link{L"Tahoma", 8, 0, RGB(0, 0, 128)};
  TFontSpec linkHot = link;
  linkHot.Underline = true;
  auto* eula = new TTavoUnicodeSTButton(&about, &about, L"TavoUnicodeSTButton_EULA", 20, 312, 180, 20,
                                        MESSAGE_ABOUT_EULA.empty() ? L"Lizenzvertrag (EULA)" : MESSAGE_ABOUT_EULA);
  auto* priv = new TTavoUnicodeSTButton(&about, &about, L"TavoUnicodeSTButton_Privacy", 20, 334, 180, 20,
                                        MESSAGE_ABOUT_PRIVACYPOLICY.empty() ? L"Datenschutzerklärung"
                                                                            : MESSAGE_ABOUT_PRIVACYPOLICY);
  for (auto* b : {eula, priv}) {
    b->Font = link;
    b->FontHOT = linkHot;
  }
  eula->OnClick = [](TComponent*) { OnlineServices_OpenLinkTarget(kLinkTargetEula); };
  priv->OnClick = [](TComponent*) { OnlineServices_OpenLinkTarget(kLinkTargetPrivacyPolicy); };
  auto* ok = new TTavoButton2(&about, &about, L"Button_Ok", 309, 324, 96, 29, L"Ok");
  ok->AutoWidth = false;
  // Setting ModalResult to 1 ends the modal loop.
  ok->OnClick = [&about](TComponent*) {
    about.ModalResult = 1;
  };
  SkinButtonsOnForm(about);
  about.ActiveControl = about.DefaultButton = about.CancelButton = ok;
  about.ShowModal();
}

// The dialog is shown again whenever it asks to be recreated. The old skin is the last part of the
// skin path, so a folder ending in "\Blue" gives "Blue". An empty registry value never counts as a
// change.
void TForm_KV7::OpenOptionsDialog() {
  OnlineServices_AddFeature(L"KV12.OTHER.OPTIONS", 1);
  std::wstring oldLang = AppContext().LanguageFile;
  std::wstring skinFolder = AppContext().SkinFolder;
  std::wstring oldSkin = skinFolder.substr(skinFolder.find_last_of(L'\\') + 1);
  for (;;) {
    TForm_Options* d = OptionsDialog();
    if (!d) return;
    d->Current_Sender = Image_Options;
    d->OwnerWindow = hwnd_;
    PlaceOverModuleArea(*d);
    d->ShowModal();
    d->Current_Sender = nullptr;
    if (d->SIGNAL_RECREATE_FORM) {
      RecreateOptionsDialog();
      continue;
    }
    std::wstring lang = Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID");
    std::wstring skin = Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin");
    if ((!skin.empty() && skin != oldSkin) || (!lang.empty() && lang != oldLang))
      Show_Info(MESSAGEHTML_OPTIONS_SKINORLANG_CHANGED);
    return;
  }
}

LRESULT TForm_KV7::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kRebuildInternetMenuMessage:
      INIT_INTERNETMENU();
      return 0;
    case WM_TIMER:
      // The close retry: one WM_CLOSE is posted per timer tick, and FormCloseQuery sets the timer
      // again if the pass is still running.
      if (wp == kCloseRetryTimer) {
        KillTimer(hwnd_, kCloseRetryTimer);
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    // The lock is checked again, because a click that finds it closed stays pending.
    case kPendingNaviMessage: {
      const int entry = PendingNaviEntry;
      if (entry >= 0 && ModuleSwitchEnabled()) NaviLabelClick(entry);
      return 0;
    }
    // When not maximised, the client rectangle grows up over the top frame so that only 2 pixels
    // of it stay. Outside Windows 10 it also grows over the side and bottom frames, leaving 2 and
    // 1 pixels. For example, a frame height of 8 moves the top up by 6.
    case WM_NCCALCSIZE:
      if (wp) {
        LRESULT r = DefWindowProcW(hwnd_, msg, wp, lp);
        if (!IsZoomed(hwnd_)) {
          auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
          RECT fr{0, 0, 0, 0};
          AdjustWindowRectEx(&fr, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)) & ~WS_CAPTION, FALSE, 0);
          int fh = -fr.top, fw = -fr.left;
          p->rgrc[0].top -= fh;
          p->rgrc[0].top += 2;
          if (!AppContext().IsWindows10) {
            p->rgrc[0].left -= fw - 2;
            p->rgrc[0].right += fw - 1;
            p->rgrc[0].bottom += fh - 1;
          }
        }
        (void)r;
        return 0;
      }
      break;
    // WS_EX_COMPOSITED is set only around this frame repaint. An lParam of −1 tells DefWindowProc
    // not to repaint the non-client area itself.
    case WM_NCACTIVATE: {
      LONG ex = GetWindowLongW(hwnd_, GWL_EXSTYLE);
      SetWindowLongW(hwnd_, GWL_EXSTYLE, ex | WS_EX_COMPOSITED);
      SendMessageW(hwnd_, WM_NCPAINT, 1, 0);
      SetWindowLongW(hwnd_, GWL_EXSTYLE, ex & ~WS_EX_COMPOSITED);
      return DefWindowProcW(hwnd_, msg, wp, -1);
    }
    // WS_EX_COMPOSITED stays on during an interactive move or resize and is removed when it ends.
    case WM_ENTERSIZEMOVE: {
      LRESULT r = TForm::WndProc(msg, wp, lp);
      SetWindowLongW(hwnd_, GWL_EXSTYLE, GetWindowLongW(hwnd_, GWL_EXSTYLE) | WS_EX_COMPOSITED);
      return r;
    }
    case WM_EXITSIZEMOVE: {
      LRESULT r = TForm::WndProc(msg, wp, lp);
      LONG ex = GetWindowLongW(hwnd_, GWL_EXSTYLE);
      if (ex & WS_EX_COMPOSITED) SetWindowLongW(hwnd_, GWL_EXSTYLE, ex & ~WS_EX_COMPOSITED);
      return r;
    }
    // lParam carries the new client size. For example, a client width of 1122 gives Panel1 a width
    // of 894, and the module form follows Panel1.
    case WM_SIZE: {
      LRESULT r = TForm::WndProc(msg, wp, lp);
      if (Panel1) {
        Panel1->SetBounds(kNaviWidth, kHeaderHeight, LOWORD(lp) - kNaviWidth, HIWORD(lp) - kHeaderHeight);
        if (CurrentModuleForm) CurrentModuleForm->SetBounds(0, 0, Panel1->ClientWidth(), Panel1->ClientHeight());
      }
      return r;
    }
    // Only the registered main form ends the message loop.
    case WM_DESTROY:
      if (g_mainForm == this) PostQuitMessage(0);
      break;
  }
  return TForm::WndProc(msg, wp, lp);
}
