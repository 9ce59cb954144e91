#pragma once
// Choosing an account in the views: the accounts as radio items of a filter menu or as the entries
// of a combo box, and the account chosen in a menu.
#include <string>
#include <vector>

class TAdvPopupMenu;
class TMenuEntry;
class TComboBox;

// Nothing when the list is empty or a control is missing. AllUsersItem gets the all-accounts text;
// one radio item per name is appended to the menu, in the group and with the click handler of
// AllUsersItem, checked automatically when chosen.
void AddUsersToMenu(const std::vector<std::wstring>& list, TAdvPopupMenu* menu, TMenuEntry* allUsersItem);
// Nothing when the list is empty or the box is missing. Clears the box; the all-accounts entry
// first when asked, then every name.
void AddUsersToComboBox(bool withAllUsers, const std::vector<std::wstring>& list, TComboBox* box);
// Caption of the first checked item of that group, every "&" removed; empty when none is checked.
std::wstring GetSelectedUser(const TAdvPopupMenu* menu, int groupIndex);
