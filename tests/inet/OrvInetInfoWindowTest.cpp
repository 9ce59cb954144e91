// The online-services library's information window, looked at from outside as another process
// or a screen reader would: found by its class, its caption as window text, the heading, text and
// OK button as child windows with their texts; modal over the root window of its owner, closed by
// OK, Enter, Escape, Space or a close request, the owner enabled again afterwards; and the same
// through the shipped DLL loaded, unloaded and loaded again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../shell/ShippedOnlineLibrary.h"
#include "TestSupport.h"
#include "app/Str.h"
#include "inet/OrvInetInfoWindow.h"
#include "inet/orv_inet2.h"

using namespace testing_support;

namespace {

std::wstring ClassOf(HWND w) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  return cls;
}

std::wstring TextOf(HWND w) {
  wchar_t text[4096] = {};
  GetWindowTextW(w, text, 4096);
  return text;
}

// This thread's visible top-level windows of a class.
std::vector<HWND> ThreadWindows(const wchar_t* cls) {
  struct Find {
    const wchar_t* cls;
    std::vector<HWND> found;
    static BOOL CALLBACK Each(HWND w, LPARAM p) {
      auto* f = reinterpret_cast<Find*>(p);
      if (ClassOf(w) == f->cls && IsWindowVisible(w)) f->found.push_back(w);
      return TRUE;
    }
  } f{cls, {}};
  EnumThreadWindows(GetCurrentThreadId(), &Find::Each, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// What the probe saw of the open window.
struct Seen {
  bool shown = false;
  HWND window = nullptr, owner = nullptr, ok = nullptr, focus = nullptr;
  bool rootEnabled = true;
  std::wstring cls, caption, heading, text, okClass, okText;
  LONG style = 0, exStyle = 0;
  RECT rect{}, client{}, textRect{}, okRect{}, shadowRect{};
  int textNeeds = 0;           // the text's height, measured with the window's font at its width
  COLORREF edgePixel = 0, bodyPixel = 0;
  int windowsOfClass = 0;      // after a second call while open
  bool closedByAction = true;
};

// The probe runs from a timer of this thread, which the window's modal loop serves: it looks at
// the window once, then closes it the way the case says; a window still open long after that is
// destroyed (and the case fails) so that no run can hang.
struct Probe {
  std::function<void(HWND window, HWND ok)> close;
  std::function<void()> whileOpen;
  HWND root = nullptr;
  Seen seen;
  int ticksAfterClose = 0;
};
Probe* g_probe = nullptr;

void LookAt(HWND w, Probe& p) {
  Seen& s = p.seen;
  s.shown = true;
  s.window = w;
  s.cls = ClassOf(w);
  s.caption = TextOf(w);
  s.owner = GetWindow(w, GW_OWNER);
  if (p.root) s.rootEnabled = IsWindowEnabled(p.root) != FALSE;
  s.style = GetWindowLongW(w, GWL_STYLE);
  s.exStyle = GetWindowLongW(w, GWL_EXSTYLE);
  GetWindowRect(w, &s.rect);
  GetClientRect(w, &s.client);
  s.heading = TextOf(GetDlgItem(w, kOrvInetInfoHeadingId));
  HWND text = GetDlgItem(w, kOrvInetInfoTextId);
  s.text = TextOf(text);
  GetWindowRect(text, &s.textRect);
  s.ok = GetDlgItem(w, IDOK);
  s.okClass = ClassOf(s.ok);
  s.okText = TextOf(s.ok);
  GetWindowRect(s.ok, &s.okRect);
  s.focus = GetFocus();
  // The text's height as the window's font lays it out at the width it has.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
  HDC dc = GetDC(text);
  HGDIOBJ old = SelectObject(dc, font);
  RECT need{0, 0, s.textRect.right - s.textRect.left, 0};
  DrawTextW(dc, s.text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  s.textNeeds = need.bottom;
  // The edge and the body as they were painted.
  UpdateWindow(w);
  HDC wdc = GetDC(w);
  s.edgePixel = GetPixel(wdc, 0, (s.client.bottom) / 3);
  s.bodyPixel = GetPixel(wdc, 4, (s.client.bottom) / 3);
  ReleaseDC(w, wdc);
  std::vector<HWND> shadows = ThreadWindows(kOrvInetShadowClass);
  if (shadows.size() == 1) GetWindowRect(shadows[0], &s.shadowRect);
}

void CALLBACK ProbeTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_probe) return;
  Probe& p = *g_probe;
  std::vector<HWND> open = ThreadWindows(kOrvInetInfoClass);
  if (open.empty()) return;
  if (!p.seen.shown) {
    LookAt(open[0], p);
    if (p.whileOpen) p.whileOpen();
    p.seen.windowsOfClass = static_cast<int>(ThreadWindows(kOrvInetInfoClass).size());
    p.close(open[0], p.seen.ok);
    return;
  }
  if (++p.ticksAfterClose > 100) {  // 5 s after the close: it did not work
    p.seen.closedByAction = false;
    DestroyWindow(open[0]);
  }
}

// Runs `show` (which opens the window) with the probe answering it.
Seen RunWithProbe(Probe& p, const std::function<void()>& show) {
  g_probe = &p;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, &ProbeTick);
  show();
  KillTimer(nullptr, timer);
  g_probe = nullptr;
  return p.seen;
}

// A plain top-level window standing in for the main window or the Options dialog, with a child
// control that the caller may hand over instead of the window itself.
struct TestOwner {
  HWND window = nullptr, child = nullptr;
  TestOwner(int x, int y, int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TOrvInetTestOwner";
    RegisterClassW(&wc);  // once; later calls fail harmlessly
    window = CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                             wc.hInstance, nullptr);
    child = CreateWindowExW(0, L"BUTTON", L"Button_ConfigChannels", WS_CHILD | WS_VISIBLE, 10, 10, 120, 26, window,
                            nullptr, wc.hInstance, nullptr);
  }
  ~TestOwner() {
    if (window) DestroyWindow(window);
  }
};

const wchar_t kCaption[] = L"Orvanta Lumentra – services and privacy";
const wchar_t kText[] =
    L"Orvanta Lumentra sends nothing to the internet.\r\n\r\nHow often you use single functions is counted on "
    L"this computer only and never sent:\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Orvanta_Lumentra_without_any_"
    L"space_in_it\\orv_inet\\Features";

// ---- geometry --------------------------------------------------------------------------------------------------

TEST(OrvInetInfoWindow, PositionIsCentredOverTheOwnerAndStaysOnTheScreen) {
  const RECT work{0, 0, 1600, 1000};
  struct Case {
    RECT over;
    SIZE size;
    POINT want;
  } cases[] = {
      {{100, 100, 1100, 700}, {400, 200}, {400, 300}},     // centred
      {{0, 0, 1600, 1000}, {481, 201}, {559, 399}},        // halves rounded towards zero
      {{-900, -500, -100, 100}, {400, 200}, {0, 0}},       // an owner off the screen: pulled in
      {{1400, 900, 2400, 1500}, {400, 200}, {1200, 800}},  // past the right and bottom edges
      {{0, 0, 1600, 1000}, {2000, 1200}, {0, 0}},          // larger than the screen: top-left shows
  };
  for (const Case& c : cases) {
    POINT p = OrvInetInfoPosition(c.over, c.size, work);
    EXPECT_EQ(p.x, c.want.x) << c.over.left << "," << c.over.top;
    EXPECT_EQ(p.y, c.want.y) << c.over.left << "," << c.over.top;
  }
}

TEST(OrvInetInfoWindow, LayoutGrowsWithTheTextAndKeepsTheBandAndOkInside) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    TOrvInetInfoLayout small = TOrvInetInfoLayout::Make(dpi, 20, 15, 20, 0);
    TOrvInetInfoLayout tall = TOrvInetInfoLayout::Make(dpi, 20, 400, 20, 0);
    EXPECT_EQ(small.Width, tall.Width) << "the width is fixed, the text wraps to it";
    EXPECT_EQ(tall.Height - small.Height, tall.Text.bottom - small.Icon.bottom)
        << "the height follows the text once it is taller than the picture";
    for (const TOrvInetInfoLayout* l : {&small, &tall}) {
      EXPECT_EQ(l->Text.right - l->Text.left, TOrvInetInfoLayout::TextWidth(dpi));
      EXPECT_GT(l->Text.left, l->Icon.right) << "the text beside the picture";
      EXPECT_LE(l->Text.right, l->Width - 1);
      EXPECT_GE(l->Text.top, l->Heading.bottom);
      EXPECT_LE(l->Text.bottom, l->Band.top);
      EXPECT_EQ(l->Band.bottom, l->Height - 1) << "the band ends at the one-pixel edge";
      EXPECT_GE(l->Ok.top, l->Band.top);
      EXPECT_LE(l->Ok.bottom, l->Band.bottom);
      EXPECT_EQ(l->Ok.left + l->Ok.right, l->Width) << "OK centred";
    }
    EXPECT_GE(small.Height, small.Icon.bottom + (small.Band.bottom - small.Band.top)) << "room for the picture";
    // A caption wider than the button's least width widens it.
    TOrvInetInfoLayout wide = TOrvInetInfoLayout::Make(dpi, 20, 15, 300, 0);
    EXPECT_GT(wide.Ok.right - wide.Ok.left, 300);
    // Taller than the screen allows: the text is cut, the band stays whole.
    TOrvInetInfoLayout capped = TOrvInetInfoLayout::Make(dpi, 20, 4000, 20, 700);
    EXPECT_EQ(capped.Height, 700);
    EXPECT_EQ(capped.Band.bottom - capped.Band.top, small.Band.bottom - small.Band.top);
    EXPECT_LE(capped.Text.bottom, capped.Band.top);
  }
}

// ---- the window ------------------------------------------------------------------------------------------------

TEST(OrvInetInfoWindow, ShowsModallyOverTheOwnersRootReadableFromOutsideAndEveryKeyClosesIt) {
  TestOwner owner(150, 90, 1000, 700);
  ASSERT_NE(owner.window, nullptr);
  RECT ownerRect;
  GetWindowRect(owner.window, &ownerRect);
  struct Case {
    const char* name;
    HWND given;  // the window handed over: the root itself or a control on it
    std::function<void(HWND window, HWND ok)> close;
  } cases[] = {
      {"Escape", owner.window, [](HWND w, HWND) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"Enter on OK", owner.child, [](HWND, HWND ok) { PostMessageW(ok, WM_KEYDOWN, VK_RETURN, 0); }},
      {"Space on OK", owner.window, [](HWND, HWND ok) { PostMessageW(ok, WM_KEYDOWN, VK_SPACE, 0); }},
      {"OK clicked", owner.child, [](HWND, HWND ok) { SendMessageW(ok, BM_CLICK, 0, 0); }},
      {"close request", owner.window, [](HWND w, HWND) { PostMessageW(w, WM_CLOSE, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p;
    p.root = owner.window;
    p.close = c.close;
    // A second call while the window is open only brings it to the front.
    p.whileOpen = [&] { ShowOrvInetInformation(owner.window, L"second", L"second", L"OK"); };
    Seen s = RunWithProbe(p, [&] { ShowOrvInetInformation(c.given, kText, kCaption, L"OK"); });
    ASSERT_TRUE(s.shown);
    EXPECT_TRUE(s.closedByAction);
    EXPECT_EQ(s.cls, kOrvInetInfoClass);
    EXPECT_EQ(s.caption, kCaption) << "the window's text is its caption";
    EXPECT_EQ(s.heading, kCaption);
    EXPECT_EQ(s.text, kText);
    EXPECT_EQ(s.okClass, L"Button");
    EXPECT_EQ(s.okText, L"OK");
    EXPECT_EQ(s.focus, s.ok) << "the keyboard focus on OK";
    EXPECT_EQ(s.windowsOfClass, 1);
    // Modal over the root window: owned by it, which is disabled meanwhile and enabled again after.
    EXPECT_EQ(s.owner, owner.window);
    EXPECT_FALSE(s.rootEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner.window));
    EXPECT_TRUE(ThreadWindows(kOrvInetInfoClass).empty());
    EXPECT_TRUE(ThreadWindows(kOrvInetShadowClass).empty()) << "the shadow goes with it";
    EXPECT_FALSE(IsWindow(s.window));
    // Centred over the root.
    POINT a = Centre(s.rect), b = Centre(ownerRect);
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
    // No caption bar or frame of the system's, but an edge of its own and a shadow behind it.
    EXPECT_TRUE(s.style & WS_POPUP);
    EXPECT_FALSE(s.style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME | WS_SYSMENU));
    EXPECT_FALSE(s.exStyle & (WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_STATICEDGE));
    EXPECT_EQ(s.rect.right - s.rect.left, s.client.right) << "the whole window is its client area";
    EXPECT_EQ(s.rect.bottom - s.rect.top, s.client.bottom);
    EXPECT_NE(s.edgePixel, s.bodyPixel) << "a visible edge";
    EXPECT_EQ(s.bodyPixel, RGB(255, 255, 255)) << "a white body";
    EXPECT_LT(GetRValue(s.edgePixel) + GetGValue(s.edgePixel) + GetBValue(s.edgePixel), 3 * 230);
    EXPECT_GT(s.shadowRect.right, s.rect.right) << "the shadow reaches out right";
    EXPECT_GT(s.shadowRect.bottom, s.rect.bottom) << "and below";
    // The text fits: its control is as tall as the text needs, inside the window, above OK.
    EXPECT_GE(s.textRect.bottom - s.textRect.top, s.textNeeds);
    EXPECT_GT(s.textNeeds, 0);
    EXPECT_GE(s.textRect.left, s.rect.left + 1);
    EXPECT_LE(s.textRect.right, s.rect.right - 1);
    EXPECT_LT(s.textRect.bottom, s.okRect.top);
    EXPECT_LT(s.okRect.bottom, s.rect.bottom);
  }
  // The height follows the text.
  Probe shortText;
  shortText.root = owner.window;
  shortText.close = [](HWND w, HWND) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); };
  Seen shortSeen = RunWithProbe(shortText, [&] { ShowOrvInetInformation(owner.window, L"Short.", kCaption, L"OK"); });
  Probe longText;
  longText.root = owner.window;
  longText.close = shortText.close;
  std::wstring many;
  for (int i = 0; i < 12; ++i) many += L"Line " + std::to_wstring(i) + L"\r\n";
  Seen longSeen = RunWithProbe(longText, [&] { ShowOrvInetInformation(owner.window, many, kCaption, L"OK"); });
  EXPECT_GT(longSeen.rect.bottom - longSeen.rect.top, shortSeen.rect.bottom - shortSeen.rect.top);
  EXPECT_EQ(longSeen.rect.right - longSeen.rect.left, shortSeen.rect.right - shortSeen.rect.left);
}

TEST(OrvInetInfoWindow, WithoutAUsableOwnerItStandsAloneCentredOnTheScreen) {
  HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  struct Case {
    const char* name;
    HWND owner;
  } cases[] = {{"none", nullptr}, {"destroyed", gone}, {"desktop", GetDesktopWindow()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OrvInetInfoOwnerRoot(c.owner), nullptr);
    Probe p;
    p.close = [](HWND w, HWND) { PostMessageW(w, WM_KEYDOWN, VK_RETURN, 0); };
    Seen s = RunWithProbe(p, [&] { ShowOrvInetInformation(c.owner, kText, kCaption, L"OK"); });
    ASSERT_TRUE(s.shown);
    EXPECT_TRUE(s.closedByAction);
    EXPECT_EQ(s.owner, nullptr);
    POINT a = Centre(s.rect), b = Centre(mi.rcWork);
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
    EXPECT_TRUE(IsWindowEnabled(GetDesktopWindow()));
  }
}

TEST(OrvInetInfoWindow, AMinimisedOrHiddenOwnerStillOwnsItButItIsCentredOnTheScreen) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  for (int show : {SW_MINIMIZE, SW_HIDE}) {
    SCOPED_TRACE(show);
    TestOwner owner(40, 30, 600, 400);
    ShowWindow(owner.window, show);
    Probe p;
    p.root = owner.window;
    p.close = [](HWND w, HWND) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); };
    Seen s = RunWithProbe(p, [&] { ShowOrvInetInformation(owner.window, kText, kCaption, L"OK"); });
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.owner, owner.window);
    EXPECT_FALSE(s.rootEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner.window));
    POINT a = Centre(s.rect), b = Centre(mi.rcWork);
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
  }
}

TEST(OrvInetInfoWindow, AnOwnerDisabledBeforeStaysDisabled) {
  TestOwner owner(200, 100, 800, 600);
  EnableWindow(owner.window, FALSE);  // as the main window under the Options dialog
  Probe p;
  p.root = owner.window;
  p.close = [](HWND, HWND ok) { SendMessageW(ok, BM_CLICK, 0, 0); };
  Seen s = RunWithProbe(p, [&] { ShowOrvInetInformation(owner.window, kText, kCaption, L"OK"); });
  ASSERT_TRUE(s.shown);
  EXPECT_FALSE(IsWindowEnabled(owner.window));
}

// The shipped DLL, as the program and the tests load it: its texts in the language it is told, its
// window class registered by the loaded library and gone with it, and the same again after a reload.
TEST(OrvInetInfoWindow, TheShippedLibraryShowsItAgainAfterAReload) {
  TestOwner owner(120, 60, 1100, 760);
  struct Case {
    const wchar_t* lang;
    const wchar_t* caption;
    const wchar_t* ok;
    const wchar_t* textStart;
  } cases[] = {{L"en-us", L"Orvanta Lumentra – services and privacy", L"OK", L"Orvanta Lumentra sends nothing"},
               {L"de-de", L"Orvanta Lumentra – Dienste und Datenschutz", L"Ok", L"Orvanta Lumentra sendet nichts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(str::WideToUtf8(c.lang));
    HMODULE lib = LoadLibraryW((DistDir() + L"\\orv_inet2.dll").c_str());
    ASSERT_NE(lib, nullptr);
    TOrvInetCalls calls = OrvInetCallsOf(lib);
    ASSERT_TRUE(calls.Complete());
    calls.Init(3);
    calls.SetBaseFolder((DistDir() + L"\\").c_str());
    calls.SetProductName(L"Orvanta Lumentra");
    calls.SetProductLang(c.lang);
    Probe p;
    p.root = owner.window;
    p.close = [](HWND w, HWND) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); };
    int result = 0;
    Seen s = RunWithProbe(p, [&] { result = calls.StartInfoChannelsConfig(owner.child); });
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(s.shown);
    EXPECT_TRUE(s.closedByAction);
    EXPECT_EQ(s.caption, c.caption);
    EXPECT_EQ(s.okText, c.ok);
    EXPECT_EQ(s.text.rfind(c.textStart, 0), 0u) << str::WideToUtf8(s.text);
    EXPECT_EQ(s.owner, owner.window);
    EXPECT_TRUE(IsWindowEnabled(owner.window));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    EXPECT_TRUE(GetClassInfoExW(lib, kOrvInetInfoClass, &wc)) << "the library's own class";
    calls.Destroy();
    ASSERT_TRUE(FreeLibrary(lib));
    EXPECT_FALSE(GetModuleHandleW(L"orv_inet2.dll")) << "unloaded";
    EXPECT_FALSE(GetClassInfoExW(lib, kOrvInetInfoClass, &wc)) << "unregistered with the library";
    EXPECT_FALSE(GetClassInfoExW(lib, kOrvInetShadowClass, &wc));
  }
}

}  // namespace
