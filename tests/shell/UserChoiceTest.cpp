/*
 * Checks how account entries join a filter popup menu beside its all-users item. An empty list
 * adds nothing, and two names add two items at the end. Those items share the all-users radio
 * group and its click handler. For each group index, the selected entry reads back with ampersands
 * removed, and a click in another group leaves it alone.
 */
#include <gtest/gtest.h>

#include "app/shell/UserChoice.h"
#include "i18n/Messages.h"
#include "ui/Controls.h"
#include "ui/PopupMenus.h"

namespace {

TEST(UserChoice, AccountItemsJoinTheAllUsersGroupAndTheChoiceReadsBackWithoutAmpersands) {
  TComponent owner(nullptr, L"TForm");
  auto* menu = new TAdvPopupMenu(&owner, L"AdvPopupMenu_Filter");
  TMenuEntry* chrome = menu->Add(L"MenuItem_Filter_Browser_Chrome", L"Chrome");
  chrome->RadioItem = chrome->AutoCheck = true;
  chrome->GroupIndex = 1;
  TMenuEntry* all = menu->Add(L"MenuItem_Filter_AllUsers", L"x");
  all->RadioItem = all->AutoCheck = true;
  all->GroupIndex = 2;
  all->Checked = true;
  int clicks = 0;
  all->OnClick = [&](TMenuEntry&) { ++clicks; };

  AddUsersToMenu({}, menu, all);
  EXPECT_EQ(menu->Items.size(), 2u) << "an empty list adds nothing";
  AddUsersToMenu({L"Dr&Who", L"bob"}, menu, all);
  ASSERT_EQ(menu->Items.size(), 4u);
  // When the catalogue message is empty, the expected caption is the design text instead.
  EXPECT_EQ(all->Caption, MESSAGE_MULTIUSER_ALLUSERS.empty() ? L"Alle Benutzer" : MESSAGE_MULTIUSER_ALLUSERS);
  EXPECT_EQ(GetSelectedUser(menu, 2), all->Caption);

  menu->Items[2]->Click();
  EXPECT_EQ(clicks, 1) << "the account items share the all-users handler";
  EXPECT_FALSE(all->Checked);
  EXPECT_EQ(GetSelectedUser(menu, 2), L"DrWho");
  chrome->Click();
  EXPECT_EQ(GetSelectedUser(menu, 2), L"DrWho") << "another group leaves the account alone";
  EXPECT_EQ(GetSelectedUser(menu, 1), L"Chrome");
  menu->Items[3]->Click();
  EXPECT_FALSE(menu->Items[2]->Checked);
  EXPECT_EQ(GetSelectedUser(menu, 2), L"bob");
  // A group index that no item carries reads back as an empty string.
  EXPECT_EQ(GetSelectedUser(menu, 7), L"");
  EXPECT_EQ(menu->Find(L"menuitem_filter_allusers"), all);
}

}  // namespace
