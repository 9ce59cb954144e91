/*
 * Pop-up menus built from entries that register themselves in their menu's Items when they are
 * constructed; the menu drops an entry from Items when it is told that component was removed.
 * Popup builds a new system menu from the visible entries on every call and skips separators that
 * would come first or repeat. It then waits for the choice and passes it to that entry's Click.
 * Click applies AutoCheck and the radio-group unchecking before OnClick runs.
 */
#include "ui/PopupMenus.h"

#include <algorithm>

TMenuEntry::TMenuEntry(TAdvPopupMenu* menu, const std::wstring& name, const std::wstring& caption)
    : TComponent(menu, L"TMenuItem", name), Caption(caption), menu_(menu) {
  Publish(L"Caption", [this] { return Caption; }, [this](const std::wstring& v) { Caption = v; });
  // Registration order is menu order, so entries show in the order they were created.
  if (menu) menu->Items.push_back(this);
}

void TMenuEntry::SetChecked(bool c) {
  // Only checking a radio item clears its group; unchecking touches nothing else, and items of
  // another GroupIndex or non-radio items keep their state.
  if (c && RadioItem && menu_)
    for (TMenuEntry* e : menu_->Items)
      if (e != this && e->RadioItem && e->GroupIndex == GroupIndex) e->Checked = false;
  Checked = c;
}

void TMenuEntry::Click() {
  if (!Enabled) return;
  // A radio item is only ever checked by a click, never unchecked, while a check item toggles.
  if (AutoCheck) SetChecked(RadioItem ? true : !Checked);
  if (OnClick) OnClick(*this);
}

TAdvPopupMenu::TAdvPopupMenu(TComponent* owner, const std::wstring& name) : TComponent(owner, L"TAdvPopupMenu", name) {}

TMenuEntry* TAdvPopupMenu::Add(const std::wstring& name, const std::wstring& caption) {
  return new TMenuEntry(this, name, caption);
}

TMenuEntry* TAdvPopupMenu::AddSeparator() { return new TMenuEntry(this, L"", L"-"); }

TMenuEntry* TAdvPopupMenu::Find(const std::wstring& name) const {
  for (TMenuEntry* e : Items)
    if (ComponentSameText(e->Name, name)) return e;
  return nullptr;
}

void TAdvPopupMenu::ComponentRemoved(TComponent* c) {
  // Items holds TMenuEntry pointers, so it is compared against the removed component's address
  // only.
  Items.erase(std::remove(Items.begin(), Items.end(), c), Items.end());
}

void TAdvPopupMenu::Popup(HWND owner, int x, int y) {
  HMENU m = CreatePopupMenu();
  std::vector<TMenuEntry*> shown;
  bool lastWasSeparator = true;  // no separator at the top or twice in a row
  for (TMenuEntry* e : Items) {
    if (!e->Visible) continue;
    if (e->Caption == L"-") {
      if (!lastWasSeparator) AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
      lastWasSeparator = true;
      continue;
    }
    lastWasSeparator = false;
    shown.push_back(e);
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
    mi.fType = MFT_STRING | (e->RadioItem ? MFT_RADIOCHECK : 0);
    mi.fState = (e->Checked ? MFS_CHECKED : 0) | (e->Enabled ? 0 : MFS_DISABLED);
    // Ids are 1-based positions in shown, so the 0 that TrackPopupMenu returns when nothing is
    // chosen matches no entry.
    mi.wID = static_cast<UINT>(shown.size());
    mi.dwTypeData = const_cast<wchar_t*>(e->Caption.c_str());
    InsertMenuItemW(m, static_cast<UINT>(GetMenuItemCount(m)), TRUE, &mi);
  }
  UINT cmd = static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr));
  DestroyMenu(m);
  // Click runs after DestroyMenu, so an OnClick that reopens or changes the menu never meets the
  // old handle.
  if (cmd >= 1 && cmd <= shown.size()) shown[cmd - 1]->Click();
}

void TAdvPopupMenu::PopupBelow(TControl& control) {
  RECT r{};
  // Without a window handle the rectangle stays zero and the menu opens at screen (0, 0).
  if (control.Handle()) GetWindowRect(control.Handle(), &r);
  Popup(control.Handle(), r.left, r.bottom);
}
