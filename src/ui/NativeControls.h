#pragma once
// Controls that wrap the system's own windows (check box, push button, list view, edit, combo box)
// and the pop-up menu. Their window text and class are the system's.
#include <functional>
#include <string>
#include <vector>

#include "ui/Window.h"

// ---- native controls ---------------------------------------------------------------------------------
class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
            const std::wstring& caption, bool radio = false);
  bool Checked() const;
  void SetChecked(bool c);
  std::wstring Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  TNotifyEvent OnChange;
  int GroupIndex = 0;   // radio buttons: one checked per group and parent
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;
  void Click() override;

 protected:
  const wchar_t* WindowClass() const override { return L"BUTTON"; }
  DWORD WindowStyle() const override;
  std::wstring WindowText() const override { return caption_; }
  void CreateHandle() override;

 private:
  bool radio_;
  bool checked_ = false;
  std::wstring caption_;
};

class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
               const std::wstring& caption)
      : TCheckBox(owner, parent, name, l, t, w, h, caption, true) {}
};

// The standard push button (dialogs that do not use the flat button).
class TButton : public TControl {
 public:
  TButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
          const std::wstring& caption);
  std::wstring Caption() const { return caption_; }
  void SetCaption(const std::wstring& c);
  bool Default = false;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  const wchar_t* WindowClass() const override { return L"BUTTON"; }
  DWORD WindowStyle() const override { return WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON; }
  std::wstring WindowText() const override { return caption_; }

 private:
  std::wstring caption_;
};

class TListView : public TControl {
 public:
  TListView(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  int AddColumn(const std::wstring& caption, int width);
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::wstring ColumnText(int i) const override;
  void SetColumnText(int i, const std::wstring& t) override;
  int AddItem(const std::vector<std::wstring>& texts);
  // With a picture of the small-image list before the first column's text (-1: none).
  int AddItem(const std::vector<std::wstring>& texts, int imageIndex);
  // The list takes over the image list (the control frees it with itself, or when replaced).
  void SetSmallImages(HIMAGELIST images);
  HIMAGELIST SmallImages() const;
  int ItemImage(int item) const;  // -1 without a picture
  void ClearItems();
  int ItemCount() const;
  int Selected() const;
  void SetSelected(int index);
  // A thin frame around the list (an empty list is still seen as one) and the column header.
  void SetBorder(bool on);
  void SetHeaderVisible(bool on);
  TNotifyEvent OnSelectItem;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  const wchar_t* WindowClass() const override;
  DWORD WindowStyle() const override { return WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS; }
  void CreateHandle() override;

 private:
  struct Col { std::wstring text; int width; };
  std::vector<Col> columns_;
};

// Edit box with an optional icon at its left end and a hint shown while it is empty.
class TEdit : public TWinControl {
 public:
  TEdit(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  std::wstring Text() const;
  void SetText(const std::wstring& t);
  std::wstring EmptyText;   // shown grey while the box is empty and not focused
  TPicture Icon;            // drawn at the left end, when set
  TNotifyEvent OnChange;
  void Paint(HDC dc) override;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  HWND EditHandle() const { return edit_; }
  // The hint shows while the box is empty and its field does not have the focus; the field
  // paints it over its own painting.
  bool ShowsEmptyText() const;
  void PaintEmptyText(HDC dc, const RECT& field);
  static constexpr COLORREF kEmptyTextColor = RGB(150, 150, 150);

 private:
  void Place();
  HWND edit_ = nullptr;
};

class TComboBox : public TControl {
 public:
  TComboBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h);
  void AddItem(const std::wstring& text);
  void ClearItems();
  int ItemCount() const;
  int ItemIndex() const;
  void SetItemIndex(int i);
  std::wstring Text() const;
  TNotifyEvent OnChange;
  LRESULT Notify(UINT msg, WPARAM wp, LPARAM lp) override;

 protected:
  const wchar_t* WindowClass() const override { return L"COMBOBOX"; }
  DWORD WindowStyle() const override { return WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST; }
};

// ---- pop-up menus --------------------------------------------------------------------------------------
struct TMenuItem {
  std::wstring Caption;        // "-" is a separator
  TPicture Picture;            // shown left of the caption when set (32-bit with alpha)
  int Tag = 0;
  int HelpContext = 0;
  bool Checked = false, RadioItem = false, Enabled = true;
  std::function<void(TMenuItem&)> OnClick;
};
class TPopupMenu : public TComponent {
 public:
  TPopupMenu(TComponent* owner, const std::wstring& name) : TComponent(owner, L"TAdvPopupMenu", name) {}
  std::vector<TMenuItem> Items;
  // Shows the menu at screen (x, y) and runs the chosen item's handler.
  void Popup(HWND owner, int x, int y);
};

