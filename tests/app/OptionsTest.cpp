/*
 * Checks how the option checkboxes are loaded from and saved to the program's Options registry
 * key, along with skin, language, reset to defaults and the animation switch. The OptionsKey
 * fixture deletes the key before and after each test, so every test starts from a missing key.
 * Loading starts from DefaultOptionValues and changes only boxes in the stored set whose value
 * reads as 0 or 1. Warning boxes are stored inverted, as hide-message values.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Options.h"
#include "app/Registry.h"

using namespace testing_support;

namespace {

// The Options key is the program's own; the test prefix is a scratch copy, and each test
// starts from a deleted key.
struct OptionsKey : ::testing::Test {
  void SetUp() override { Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey); }
  void TearDown() override { Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey); }
};

TEST_F(OptionsKey, LoadConvertsAndIgnoresOtherNumbers) {
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome_Cache", L"0");
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_FireFox_Cache", L"yes");
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_Undeleter_DontShowLost", 1);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_Other_Tooltips", 2);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"IC_Hide_Message_Chrome", 1);
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Opera", 1);  // not a stored box
  // Loading only overwrites: a box with no usable value keeps what DefaultOptionValues gave it.
  TOptionValues v = DefaultOptionValues();
  LoadOptionValues(v);
  EXPECT_FALSE(v.Get(L"CheckBox_IC_Chrome_Cache")) << "REG_SZ \"0\" unchecks";
  EXPECT_TRUE(v.Get(L"CheckBox_IC_FireFox_Cache")) << "\"yes\" leaves the state";
  EXPECT_TRUE(v.Get(L"CheckBox_Undeleter_DontShowLost"));
  EXPECT_TRUE(v.Get(L"CheckBox_Other_Tooltips")) << "2 is ignored";
  EXPECT_FALSE(v.Get(L"CheckBox_IC_Chrome_Warning")) << "hide-message 1 unchecks the warning";
  EXPECT_TRUE(v.Get(L"CheckBox_IC_EdgeChrome_Warning")) << "missing means warn";
  EXPECT_FALSE(v.Get(L"CheckBox_IC_Opera")) << "not stored: keeps its designed state";
}

TEST_F(OptionsKey, SaveWritesEveryStoredBoxAndInvertsWarnings) {
  TOptionValues v = DefaultOptionValues();
  // Unchecking a warning box makes save write its hide-message value as 1, and nothing under the
  // box's own name.
  v.Set(L"CheckBox_IC_Firefox_Warning", false);
  v.Set(L"CheckBox_IC_Chrome", false);
  SaveOptionValues(v);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"IC_Hide_Message_FireFox"), 1);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"IC_Hide_Message_Chrome"), 0);
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Firefox_Warning"));
  // Plain boxes are written as REG_DWORD 0 or 1.
  EXPECT_EQ(Reg_ValueInfo(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome").Type, (DWORD)REG_DWORD);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome"), 0);
  EXPECT_EQ(Reg_ReadInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_Chrome_Cache"), 1)
      << "boxes of an unchecked browser are still written";
  // A box outside the stored set is not written at all.
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"CheckBox_IC_IE"));
  TOptionValues back = DefaultOptionValues();
  // Setting the box to true first shows that loading overwrites it with the saved 0.
  back.Set(L"CheckBox_IC_Chrome", true);
  LoadOptionValues(back);
  EXPECT_EQ(back.Checked, v.Checked) << "what is saved loads back the same";
}

TEST_F(OptionsKey, SkinLanguageAndReset) {
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin", L"old");
  SaveSkinChoice(L"light", true);
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin"), L"light");
  // With no name and the second argument false, the value is deleted rather than written empty.
  SaveSkinChoice(L"", false);
  EXPECT_FALSE(Reg_ValueExists(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"UseSkin")) << "an empty skin list leaves none";
  // The language is stored as the given text.
  SaveLanguageChoice(L"fr-fr");
  EXPECT_EQ(Reg_ReadString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ForceLanguage_LCID"), L"fr-fr");

  ScratchDir program;
  CreateDirectoryW((program / L"data").c_str(), nullptr);
  WriteFileBytes(program / L"data\\DC-Files2.txt", "user list");
  WriteFileBytes(program / L"data\\DC-Files2_default.txt", "default list");
  WriteFileBytes(program / L"data\\DC-Folders2.txt", "user folders");  // no default copy
  // Reset deletes the whole key and copies each list's _default file over the list; a list with no
  // default copy stays as the user left it.
  EXPECT_TRUE(ResetOptionsToDefaults(program.path()));
  EXPECT_FALSE(Reg_KeyExists(HKEY_LOCAL_MACHINE, kOptionsRegKey));
  EXPECT_EQ(ReadFileBytes(program / L"data\\DC-Files2.txt"), "default list");
  EXPECT_EQ(ReadFileBytes(program / L"data\\DC-Folders2.txt"), "user folders");
}

TEST_F(OptionsKey, ShowAnimations) {
  // A missing value means animations on; any nonzero number turns them on, and 0 or non-numeric
  // text turns them off.
  EXPECT_TRUE(ReadShowAnimations());
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ShowAnimations", 0);
  EXPECT_FALSE(ReadShowAnimations());
  Reg_WriteString(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ShowAnimations", L"abc");
  EXPECT_FALSE(ReadShowAnimations()) << "a text that is no number reads as 0";
  Reg_WriteInt(HKEY_LOCAL_MACHINE, kOptionsRegKey, L"ShowAnimations", 7);
  EXPECT_TRUE(ReadShowAnimations());
}

}  // namespace
