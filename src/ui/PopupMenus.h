#pragma once
// Pop-up menus whose items are named components of their form: the translation finds their
// captions by name, radio items form groups (one checked item per group index), items can be
// hidden, and the menu is shown as a system pop-up menu built from the visible items. Tests and
// code press an item with Click, the same path a choice from the shown menu takes.
#include <functional>
#include <string>
#include <vector>

#include "ui/Window.h"

class TAdvPopupMenu;

class TMenuEntry : public TComponent {
 public:
  // Appended to `menu`'s items; owned (and freed) by the menu.
  TMenuEntry(TAdvPopupMenu* menu, const std::wstring& name, const std::wstring& caption);
  std::wstring Caption;  // "-" is a separator; published as "Caption"
  bool Checked = false;
  bool RadioItem = false;
  bool AutoCheck = false;  // a click checks a radio item (unchecking its group) or toggles a check item
  bool Visible = true;
  bool Enabled = true;
  int GroupIndex = 0;
  std::function<void(TMenuEntry&)> OnClick;
  // Checks this item; a radio item unchecks the other radio items of its group in the menu.
  void SetChecked(bool c);
  // What choosing the item does: the automatic check, then OnClick.
  void Click();
  TAdvPopupMenu* Menu() const { return menu_; }

 private:
  TAdvPopupMenu* menu_;
};

class TAdvPopupMenu : public TComponent {
 public:
  TAdvPopupMenu(TComponent* owner, const std::wstring& name);
  // The items in menu order (owned components).
  std::vector<TMenuEntry*> Items;
  TMenuEntry* Add(const std::wstring& name, const std::wstring& caption);
  TMenuEntry* AddSeparator();
  TMenuEntry* Find(const std::wstring& name) const;
  // Shows the visible items at screen (x, y) and runs the chosen item's Click.
  void Popup(HWND owner, int x, int y);
  // Below a control, aligned with its left edge.
  void PopupBelow(TControl& control);
  void ComponentRemoved(TComponent* c) override;
};
