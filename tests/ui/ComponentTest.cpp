/*
 * Checks the component model with gtest. Owners keep their children in creation order and free
 * them. Name lookup ignores case and searches either the direct children or the whole tree.
 * Properties are published by name through getter and setter callbacks. Plain components keep tab
 * lists, and multi-line text is split on any line ending.
 */
#include <gtest/gtest.h>

#include "ui/Component.h"

namespace {

TEST(Component, OwnershipOrderLookupAndFreeing) {
  // Static because a local class's destructor cannot capture; it counts every Counted freed and is
  // reset below so each run starts at zero.
  static int freed = 0;
  struct Counted : TComponent {
    using TComponent::TComponent;
    ~Counted() override { ++freed; }
  };
  freed = 0;
  {
    TComponent form(nullptr, L"TForm_Options", L"Form_Options");
    auto* panel = new Counted(&form, L"TPanel", L"Panel1");
    new Counted(panel, L"TCheckBox", L"CheckBox_A");
    new Counted(&form, L"TLabel", L"Label_B");
    ASSERT_EQ(form.ComponentCount(), 2);
    EXPECT_EQ(form.Component(0)->Name, L"Panel1");
    EXPECT_EQ(form.Component(1)->Name, L"Label_B");
    EXPECT_EQ(form.Component(2), nullptr);
    EXPECT_EQ(form.FindComponent(L"checkbox_a"), nullptr) << "not owned directly";
    // The deep search reaches the check box through the panel and, like the flat lookup, ignores
    // case.
    ASSERT_NE(form.FindComponentDeep(L"checkbox_a"), nullptr);
    EXPECT_TRUE(form.FindComponentDeep(L"CheckBox_A")->IsClass(L"TCHECKBOX"));
    EXPECT_EQ(form.ClassName(), L"TForm_Options");
    delete panel;  // frees its own child too and leaves the form's list
    EXPECT_EQ(freed, 2);
    ASSERT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Component(0)->Name, L"Label_B");
  }
  // Leaving the scope destroys the form, which frees Label_B as its last child: 2 + 1 = 3.
  EXPECT_EQ(freed, 3);
}

TEST(Component, PublishedPropertiesByName) {
  struct Label : TComponent {
    std::wstring caption = L"Hallo";
    int repaints = 0;
    explicit Label(TComponent* o) : TComponent(o, L"TLabel", L"Label1") {
      // Names match without regard to case, as the lowercase and uppercase calls below show; each
      // set through this setter counts one repaint.
      Publish(L"Caption", [this] { return caption; }, [this](const std::wstring& v) { caption = v; ++repaints; });
      PublishValue(L"AutoSize", L"FALSE");
      // A null setter makes the property read-only, so SetProperty on it returns false.
      Publish(L"ReadOnly", [] { return std::wstring(L"x"); }, nullptr);
    }
  };
  Label l(nullptr);
  std::wstring v;
  ASSERT_TRUE(l.GetProperty(L"caption", v));
  EXPECT_EQ(v, L"Hallo");
  EXPECT_TRUE(l.SetProperty(L"CAPTION", L"Welt"));
  EXPECT_EQ(l.caption, L"Welt");
  EXPECT_EQ(l.repaints, 1);
  EXPECT_EQ(l.PropertyOr(L"AutoSize"), L"FALSE");
  EXPECT_TRUE(l.SetProperty(L"AutoSize", L"TRUE"));
  EXPECT_EQ(l.PropertyOr(L"AutoSize"), L"TRUE");
  EXPECT_FALSE(l.SetProperty(L"ReadOnly", L"y"));
  EXPECT_FALSE(l.HasProperty(L"HTMLText"));
  EXPECT_FALSE(l.SetProperty(L"HTMLText", L"<b>x</b>"));
  // A failed lookup must leave the output string as it was.
  v = L"unchanged";
  EXPECT_FALSE(l.GetProperty(L"HTMLText", v));
  EXPECT_EQ(v, L"unchanged");
  // Bounds are published too: Width reads 30 after SetBounds, and setting it to 77 changes only
  // the width.
  l.SetBounds(1, 2, 30, 40);
  EXPECT_EQ(l.PropertyOr(L"Width"), L"30");
  EXPECT_TRUE(l.SetProperty(L"Width", L"77"));
  EXPECT_EQ(l.Width(), 77);
  EXPECT_EQ(l.Left(), 1);
}

TEST(Component, ListTextsOfPlainComponents) {
  TComponent tabs(nullptr, L"TAdvOfficeTabSet", L"Tabs");
  tabs.SetTabs({L"a", L"b"});
  tabs.SetTabText(1, L"B");
  // Index 5 is past the two tabs and is ignored, just as TabText(2) past the end gives an empty
  // string.
  tabs.SetTabText(5, L"ignored");
  EXPECT_EQ(tabs.TabCount(), 2);
  EXPECT_EQ(tabs.TabText(1), L"B");
  EXPECT_EQ(tabs.TabText(2), L"");
  EXPECT_EQ(tabs.ColumnCount(), 0);
  // CRLF, LF and a lone CR each end a line, and a final terminator adds no empty line; two CRLFs
  // in a row keep an empty line between them.
  EXPECT_EQ(SplitLines(L"a\r\nb\nc\r"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(SplitLines(L"a\r\n\r\nb"), (std::vector<std::wstring>{L"a", L"", L"b"}));
}

}  // namespace
