// The base window: how a control's window leads to it, how controls let go of each other, and
// what a transparent control shows under itself.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "ui/Controls.h"

namespace {

struct WindowHost : ::testing::Test {
  void SetUp() override { RegisterUiFonts(); }
  TForm form{nullptr, L"TForm_TestHost", L"Form_TestHost", 600, 400};
};

TEST_F(WindowHost, ChildrenOwnedElsewhereForgetAFreedParent) {
  // The form owns both; the label only sits on the panel. Freeing the panel first leaves the
  // label alive, and it must not keep the panel's address.
  auto* panel = new TPanel(&form, &form, L"Panel_Unten", 0, 300, 600, 100);
  auto* label = new TLabel(&form, panel, L"Label_Status", 10, 10, 200, 20, L"Bereit");
  ASSERT_EQ(label->Parent(), panel);
  delete panel;
  ASSERT_EQ(label->Parent(), nullptr);
  label->SetBounds(0, 0, 100, 20);
  label->SetVisible(false);
  delete label;  // leaves no list of a freed parent to edit
  EXPECT_EQ(form.Controls().size(), 0u);
}

// Records what a window's control was while the system destroyed the window.
HWND g_watched = nullptr;
bool g_sawDestroy = false;
TControl* g_controlDuringDestroy = nullptr;
LRESULT CALLBACK WatchDestroy(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<CWPSTRUCT*>(lp);
  if (code == HC_ACTION && m->hwnd == g_watched && m->message == WM_DESTROY) {
    g_sawDestroy = true;
    g_controlDuringDestroy = TControl::FromHandle(m->hwnd);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(WindowHost, ADestroyedControlIsNoLongerReachedThroughItsWindow) {
  // While the window goes, the messages the system sends (WM_DESTROY, focus loss, ...) must not
  // reach an object whose destructor already runs.
  for (bool native : {false, true}) {
    SCOPED_TRACE(native ? "system check box" : "own label");
    TControl* c = native ? static_cast<TControl*>(new TCheckBox(&form, &form, L"CheckBox1", 10, 10, 200, 20, L"x"))
                         : new TLabel(&form, &form, L"Label1", 10, 10, 200, 20, L"x");
    g_watched = c->Handle();
    g_sawDestroy = false;
    g_controlDuringDestroy = reinterpret_cast<TControl*>(1);
    ASSERT_NE(g_watched, nullptr);
    EXPECT_EQ(TControl::FromHandle(g_watched), c);
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchDestroy, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    delete c;
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(g_sawDestroy);
    EXPECT_EQ(g_controlDuringDestroy, nullptr);
    EXPECT_FALSE(IsWindow(g_watched));
  }

  // A window that outlives its control (DestroyWindow refuses a window of another thread) must not
  // lead to the freed object either.
  std::atomic<int> step{0};
  TForm* other = nullptr;
  TLabel* label = nullptr;
  std::thread owner([&] {
    other = new TForm(nullptr, L"TForm_OtherThread", L"Form_OtherThread", 200, 100);
    label = new TLabel(other, other, L"Label1", 0, 0, 100, 20, L"x");
    step = 1;
    while (step != 2) Sleep(5);
    delete other;  // destroys the window the label left behind
    step = 3;
  });
  while (step != 1) Sleep(5);
  HWND h = label->Handle();
  delete label;
  EXPECT_TRUE(IsWindow(h)) << "the other thread's window stays";
  EXPECT_EQ(TControl::FromHandle(h), nullptr);
  step = 2;
  owner.join();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowHost, ATransparentControlShowsTheShapesBelowIt) {
  // The title-bar buttons: light pictures with transparent surroundings over the dark header
  // shape, on a white form.
  form.Color = RGB(255, 255, 255);
  const COLORREF header = RGB(30, 40, 55);
  auto* shape = new TShape(&form, &form, L"Shape_Header", 0, 0, 600, 40);
  shape->Color = header;
  auto* button = new TPellamMouseImage3State(&form, &form, L"Image_Close", 560, 2, 32, 32);
  std::vector<uint32_t> px(32 * 32, 0);
  for (int y = 12; y < 20; ++y)
    for (int x = 12; x < 20; ++x) px[static_cast<size_t>(y) * 32 + x] = 0xFFE6EBF0u;
  button->SetPicture_Normal(TPicture::FromPixels(32, 32, px.data()));
  shape->SendToBack();
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(32, 32, &bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  button->PaintAsShown(dc);
  GdiFlush();
  auto at = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 32 + x] & 0xFFFFFFu; };
  const uint32_t headerBgr = (GetRValue(header) << 16) | (GetGValue(header) << 8) | GetBValue(header);
  EXPECT_EQ(at(1, 1), headerBgr) << "the corner shows the header, not the form's white";
  EXPECT_EQ(at(30, 30), headerBgr);
  EXPECT_EQ(at(16, 16), 0xE6EBF0u) << "the picture itself";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

}  // namespace
