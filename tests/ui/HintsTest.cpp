// Control hints: relayed to the one tool-tip window, with the control's current text, shown for
// ten seconds, and gone with the control.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Controls.h"
#include "ui/Hints.h"

namespace {

std::wstring TipText(HWND tips, TControl* c) {
  wchar_t buf[128] = {};
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = GetParent(c->Handle());
  ti.uId = reinterpret_cast<UINT_PTR>(c->Handle());
  ti.lpszText = buf;
  SendMessageW(tips, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&ti));
  return buf;
}

int ToolCount(HWND tips) { return static_cast<int>(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0)); }

TEST(Hints, AHintFollowsItsControlsTextAndStaysTenSeconds) {
  RegisterUiFonts();
  TForm form(nullptr, L"TForm_HintHost", L"Form_HintHost", 400, 300);
  form.ShowForm();
  auto* withHint = new TImage(&form, &form, L"Image_Hint", 10, 10, 32, 32);
  auto* plain = new TImage(&form, &form, L"Image_Plain", 60, 10, 32, 32);
  withHint->Hint = L"Öffnet die Einstellungen";
  SendMessageW(plain->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
  SendMessageW(withHint->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
  HWND tips = HintWindow();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageW(tips, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 10000);
  const int before = ToolCount(tips);
  EXPECT_GE(before, 1);
  EXPECT_EQ(TipText(tips, withHint), L"Öffnet die Einstellungen");
  EXPECT_EQ(TipText(tips, plain), L"") << "a control without hint has no tool";
  withHint->Hint = L"Neuer Text";
  SendMessageW(withHint->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(TipText(tips, withHint), L"Neuer Text");
  EXPECT_EQ(ToolCount(tips), before) << "updated, not added twice";
  withHint->Hint.clear();
  SendMessageW(withHint->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
  EXPECT_EQ(ToolCount(tips), before - 1) << "an emptied hint is gone";
  withHint->Hint = L"Wieder da";
  SendMessageW(withHint->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
  EXPECT_EQ(ToolCount(tips), before);
  delete withHint;
  EXPECT_EQ(ToolCount(tips), before - 1) << "the tool goes with its control";
}

}  // namespace
