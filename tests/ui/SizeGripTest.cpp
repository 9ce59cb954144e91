// The resize grip a module form copies from the main window.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/SizeGrip.h"

namespace {

TEST(SizeGrip, ACopySitsInTheCornerKeepsTheTemplatesBehaviourAndFollowsTheSize) {
  EXPECT_EQ(SizeGripPosition({800, 600}, {24, 24}).x, 774);
  EXPECT_EQ(SizeGripPosition({800, 600}, {24, 24}).y, 574);

  TForm main(nullptr, L"TForm_TestMain", L"Form_TestMain", 400, 300);
  auto* templ = new TImage(&main, &main, L"Image_SizeGrip", 374, 274, 24, 24);
  std::vector<uint32_t> px(24 * 24, 0xFF808080u);
  templ->SetPicture(TPicture::FromPixels(24, 24, px.data()));
  templ->Cursor = IDC_SIZENWSE;
  int pressed = 0;
  templ->OnMouseDown = [&](TComponent*, TMouseButton, int, int) { ++pressed; };

  TForm module(nullptr, L"TForm_TestModule", L"Form_TestModule", 600, 400);
  auto* bottom = new TPanel(&module, &module, L"Panel_Unten", 0, 342, 600, 58);
  bottom->Anchors = akLeft | akRight | akBottom;
  TImage* grip = AddSizeGrip(*bottom, *templ);
  ASSERT_NE(grip, nullptr);
  EXPECT_EQ(grip->Owner(), bottom);
  EXPECT_EQ(grip->Parent(), bottom);
  EXPECT_EQ(grip->Left(), 600 - 24 - 2);
  EXPECT_EQ(grip->Top(), 58 - 24 - 2);
  EXPECT_EQ(grip->Cursor, IDC_SIZENWSE) << "the main window finds the copy by this cursor";
  EXPECT_EQ(grip->Picture.PixelAt(3, 3), 0xFF808080u);
  EXPECT_TRUE(grip->Visible());
  grip->SimulateMouseDown(TMouseButton::mbLeft, 3, 3);
  EXPECT_EQ(pressed, 1) << "pressing the copy starts what the template starts";
  // The form grows: the panel follows its bottom and right edge, the grip the panel's corner.
  module.SetBounds(0, 0, 800, 500);
  EXPECT_EQ(bottom->Width(), 800);
  EXPECT_EQ(grip->Left(), 800 - 24 - 2);
  EXPECT_EQ(grip->Top(), 58 - 24 - 2);
  // A form itself: its client size counts.
  TImage* onForm = AddSizeGrip(module, *templ);
  EXPECT_EQ(onForm->Left(), module.ClientWidth() - 26);
  EXPECT_EQ(onForm->Top(), module.ClientHeight() - 26);
}

}  // namespace
