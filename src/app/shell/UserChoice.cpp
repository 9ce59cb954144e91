/*
 * Puts the account names into a view's filter menu or combo box and reads back the account checked
 * in a menu. Each name item takes the group and click handler of the all-accounts item, so it
 * forms one radio group with it, and GetSelectedUser finds the checked item by that group.
 */
#include "app/shell/UserChoice.h"

#include "i18n/Messages.h"
#include "ui/NativeControls.h"
#include "ui/PopupMenus.h"

namespace {
// The catalogue's text when it is filled, else the German fallback.
std::wstring AllUsersText() { return MESSAGE_MULTIUSER_ALLUSERS.empty() ? L"Alle Benutzer" : MESSAGE_MULTIUSER_ALLUSERS; }
}  // namespace

void AddUsersToMenu(const std::vector<std::wstring>& list, TAdvPopupMenu* menu, TMenuEntry* allUsersItem) {
  if (list.empty() || !menu || !allUsersItem) return;
  allUsersItem->Caption = AllUsersText();
  for (const std::wstring& name : list) {
    TMenuEntry* e = menu->Add(L"", name);
    e->Tag = 0;  // an account name is never translated
    e->RadioItem = true;
    e->AutoCheck = true;
    e->GroupIndex = allUsersItem->GroupIndex;
    e->OnClick = allUsersItem->OnClick;
  }
}

void AddUsersToComboBox(bool withAllUsers, const std::vector<std::wstring>& list, TComboBox* box) {
  if (list.empty() || !box) return;
  box->ClearItems();
  if (withAllUsers) box->AddItem(AllUsersText());
  for (const std::wstring& name : list) box->AddItem(name);
}

std::wstring GetSelectedUser(const TAdvPopupMenu* menu, int groupIndex) {
  if (!menu) return L"";
  for (const TMenuEntry* e : menu->Items) {
    if (!e->Checked || e->GroupIndex != groupIndex) continue;
    // Accelerator marks are stripped so that the result equals the plain account name.
    std::wstring s;
    for (wchar_t c : e->Caption)
      if (c != L'&') s += c;
    return s;
  }
  return L"";
}
