/*
 * Wraps system controls in the program's TControl classes: check and radio boxes, buttons, a list
 * view, a popup menu, an edit box and a combo box. Each constructor publishes its properties and
 * creates its window. State held on the object, such as caption, check mark and columns, is pushed
 * to the window whenever a handle exists. System notifications arrive through Notify as WM_COMMAND
 * or WM_NOTIFY and are turned into Click, OnChange or OnSelectItem. TEdit is a painted rounded box
 * that holds a child system edit field, and that field draws the empty-text hint itself.
 */
#include "ui/NativeControls.h"

#include <commctrl.h>

#include <algorithm>

// ---- TCheckBox / TRadioButton / TButton ------------------------------------------------------------------------
TCheckBox::TCheckBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                     const std::wstring& caption, bool radio)
    : TControl(owner, parent, radio ? L"TRadioButton" : L"TCheckBox", name, l, t, w, h), radio_(radio),
      caption_(caption) {
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  // Published as "TRUE" or "FALSE". Any value that ComponentSameText does not match to TRUE
  // unchecks the box.
  Publish(L"Checked", [this] { return std::wstring(checked_ ? L"TRUE" : L"FALSE"); },
          [this](const std::wstring& v) { SetChecked(ComponentSameText(v, L"TRUE")); });
  CreateHandle();
}

DWORD TCheckBox::WindowStyle() const {
  // These are not the AUTO button styles, so the system never toggles the mark itself. SetChecked
  // owns the state and pushes it with BM_SETCHECK.
  return WS_CHILD | WS_TABSTOP | (radio_ ? BS_RADIOBUTTON : BS_CHECKBOX) | BS_MULTILINE;
}

void TCheckBox::CreateHandle() {
  TControl::CreateHandle();
  // checked_ may have been set before the handle existed, so it is applied again here.
  if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const { return checked_; }

void TCheckBox::SetChecked(bool c) {
  bool changed = c != checked_;
  checked_ = c;
  if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, c ? BST_CHECKED : BST_UNCHECKED, 0);
  // Checking a radio button unchecks every other radio under the same parent with the same
  // GroupIndex. Those calls pass false and so go no further. Each sibling fires its own OnChange
  // before this one does.
  if (radio_ && c && parent_) {
    for (TControl* s : parent_->Controls()) {
      auto* r = dynamic_cast<TCheckBox*>(s);
      if (r && r != this && r->radio_ && r->GroupIndex == GroupIndex && r->checked_) r->SetChecked(false);
    }
  }
  // OnChange fires only on a real change, so clicking an already checked radio fires nothing.
  if (changed && OnChange) OnChange(this);
}

void TCheckBox::SetCaption(const std::wstring& c) {
  caption_ = c;
  if (hwnd_) SetWindowTextW(hwnd_, c.c_str());
}

void TCheckBox::Click() {
  if (!enabled_) return;
  // A radio click always checks and never unchecks. A check box toggles.
  SetChecked(radio_ ? true : !checked_);
  TControl::Click();
}

LRESULT TCheckBox::Notify(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) Click();
  return 0;
}

TButton::TButton(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h,
                 const std::wstring& caption)
    : TControl(owner, parent, L"TButton", name, l, t, w, h), caption_(caption) {
  Publish(L"Caption", [this] { return caption_; }, [this](const std::wstring& v) { SetCaption(v); });
  CreateHandle();
}
void TButton::SetCaption(const std::wstring& c) {
  caption_ = c;
  if (hwnd_) SetWindowTextW(hwnd_, c.c_str());
}
LRESULT TButton::Notify(UINT msg, WPARAM wp, LPARAM) {
  // TButton tests enabled_ here, while TCheckBox::Click tests it itself.
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && enabled_) Click();
  return 0;
}

// ---- TListView -------------------------------------------------------------------------------------------------
TListView::TListView(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TListView", name, l, t, w, h) {
  CreateHandle();
}
const wchar_t* TListView::WindowClass() const { return WC_LISTVIEWW; }
void TListView::CreateHandle() {
  TControl::CreateHandle();
  // Full-row selection and double buffering are applied to each new handle.
  if (hwnd_) ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
}
int TListView::AddColumn(const std::wstring& caption, int width) {
  // Kept in columns_ so ColumnText and SetColumnText can work on it. The column is inserted into
  // the window only if the handle exists.
  columns_.push_back({caption, width});
  int i = static_cast<int>(columns_.size()) - 1;
  if (hwnd_) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<wchar_t*>(columns_.back().text.c_str());
    c.cx = width;
    ListView_InsertColumn(hwnd_, i, &c);
  }
  return i;
}
namespace {
// Writes the style only when the bits actually change. SWP_FRAMECHANGED makes the window apply the
// new border or header style.
void ChangeStyle(HWND h, DWORD bits, bool on) {
  if (!h) return;
  DWORD style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
  DWORD wanted = on ? style | bits : style & ~bits;
  if (wanted == style) return;
  SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(wanted));
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
}  // namespace
void TListView::SetBorder(bool on) { ChangeStyle(hwnd_, WS_BORDER, on); }
// A visible header means LVS_NOCOLUMNHEADER is off, hence the negation.
void TListView::SetHeaderVisible(bool on) { ChangeStyle(hwnd_, LVS_NOCOLUMNHEADER, !on); }
std::wstring TListView::ColumnText(int i) const {
  return i >= 0 && i < ColumnCount() ? columns_[static_cast<size_t>(i)].text : L"";
}
void TListView::SetColumnText(int i, const std::wstring& t) {
  if (i < 0 || i >= ColumnCount()) return;
  columns_[static_cast<size_t>(i)].text = t;
  if (hwnd_) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = const_cast<wchar_t*>(columns_[static_cast<size_t>(i)].text.c_str());
    ListView_SetColumn(hwnd_, i, &c);
  }
}
int TListView::AddItem(const std::vector<std::wstring>& texts) { return AddItem(texts, -1); }
void TListView::SetSmallImages(HIMAGELIST images) {
  if (!hwnd_) {
    // The list view takes ownership of the image list. Without a handle it is destroyed at once.
    // Otherwise the list it replaces is destroyed, unless it is the same one.
    if (images) ImageList_Destroy(images);
    return;
  }
  if (HIMAGELIST old = ListView_SetImageList(hwnd_, images, LVSIL_SMALL); old && old != images) ImageList_Destroy(old);
}
HIMAGELIST TListView::SmallImages() const { return hwnd_ ? ListView_GetImageList(hwnd_, LVSIL_SMALL) : nullptr; }
int TListView::ItemImage(int item) const {
  if (!hwnd_) return -1;
  LVITEMW it{};
  it.mask = LVIF_IMAGE;
  it.iItem = item;
  if (!ListView_GetItem(hwnd_, &it)) return -1;
  return it.iImage;
}
int TListView::AddItem(const std::vector<std::wstring>& texts, int imageIndex) {
  // Returns -1 when there is no handle or no texts. Otherwise it appends the item, and texts[1..]
  // fill the columns from 1 onward.
  if (!hwnd_ || texts.empty()) return -1;
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  // A negative index gives I_IMAGENONE, meaning no picture.
  it.iImage = imageIndex >= 0 ? imageIndex : I_IMAGENONE;
  it.iItem = ItemCount();
  it.pszText = const_cast<wchar_t*>(texts[0].c_str());
  int idx = ListView_InsertItem(hwnd_, &it);
  for (size_t s = 1; s < texts.size(); ++s)
    ListView_SetItemText(hwnd_, idx, static_cast<int>(s), const_cast<wchar_t*>(texts[s].c_str()));
  return idx;
}
void TListView::ClearItems() {
  if (hwnd_) ListView_DeleteAllItems(hwnd_);
}
int TListView::ItemCount() const { return hwnd_ ? ListView_GetItemCount(hwnd_) : 0; }
int TListView::Selected() const { return hwnd_ ? ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED) : -1; }
void TListView::SetSelected(int index) {
  if (!hwnd_) return;
  // Index -1 applies to every item, so selection and focus are cleared first. A negative index
  // leaves nothing selected.
  ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (index >= 0) {
    ListView_SetItemState(hwnd_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(hwnd_, index, FALSE);
  }
}
LRESULT TListView::Notify(UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      // Fires only when an item becomes selected. Losing the selection, or keeping it, fires
      // nothing.
      if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED) &&
          OnSelectItem)
        OnSelectItem(this);
    }
  }
  return 0;
}


// ---- TPopupMenu ----------------------------------------------------------------------------------------------
void TPopupMenu::Popup(HWND owner, int x, int y) {
  // The menu is built fresh on each Popup and destroyed once a choice is made.
  HMENU m = CreatePopupMenu();
  // Pictures share the check-mark column: the captions of items without one are not pushed right
  // (and cut at the end) by the room the pictures take.
  MENUINFO info{};
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE;
  info.dwStyle = MNS_CHECKORBMP;
  SetMenuInfo(m, &info);
  for (size_t i = 0; i < Items.size(); ++i) {
    const TMenuItem& it = Items[i];
    // A separator still takes its index, so the other items' IDs keep matching Items.
    if (it.Caption == L"-") {
      AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE | (it.Picture.Empty() ? 0 : MIIM_BITMAP);
    mi.hbmpItem = it.Picture.Bitmap();  // premultiplied 32-bit: the menu draws it with its alpha
    mi.fType = MFT_STRING | (it.RadioItem ? MFT_RADIOCHECK : 0);
    mi.fState = (it.Checked ? MFS_CHECKED : 0) | (it.Enabled ? 0 : MFS_DISABLED);
    // IDs are the index plus 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is
    // chosen. For example, the third item has ID 3 and maps back to Items[2].
    mi.wID = static_cast<UINT>(i + 1);
    mi.dwTypeData = const_cast<wchar_t*>(it.Caption.c_str());
    InsertMenuItemW(m, static_cast<UINT>(i), TRUE, &mi);
  }
  UINT cmd = static_cast<UINT>(TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr));
  DestroyMenu(m);
  if (cmd >= 1 && cmd <= Items.size()) {
    TMenuItem& it = Items[cmd - 1];
    // The handler receives the chosen item itself.
    if (it.OnClick) it.OnClick(it);
  }
}

// ---- TEdit ---------------------------------------------------------------------------------------------------
namespace {
// The text field inside the edit box: a system edit control that, like every control, moves the
// focus on with Tab and passes Enter and Escape to its form.
class TEditField : public TControl {
 public:
  // The box is both owner and parent of the field. The 10x10 size is replaced by TEdit::Place.
  explicit TEditField(TEdit* box) : TControl(box, box, L"TEditField", L"", 0, 0, 10, 10), box_(box) {
    Font = box->Font;
    tabStop_ = true;
    CreateHandle();
  }

  // The hint goes over what the system control has painted, in the same paint pass: the system
  // does not draw a cue banner in every version, and a hint drawn by the box around it would be
  // painted over as soon as the field paints itself.
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT r = TControl::WndProc(msg, wp, lp);
    if ((msg == WM_PAINT || msg == WM_PRINTCLIENT) && hwnd_ && box_->ShowsEmptyText()) {
      // On WM_PAINT the system has already painted and validated the field, so the hint is drawn
      // through GetDC. WM_PRINTCLIENT supplies its own DC.
      HDC dc = msg == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wp) : GetDC(hwnd_);
      RECT rc;
      GetClientRect(hwnd_, &rc);
      box_->PaintEmptyText(dc, rc);
      if (msg == WM_PAINT) ReleaseDC(hwnd_, dc);
    }
    return r;
  }

 protected:
  const wchar_t* WindowClass() const override { return L"EDIT"; }
  DWORD WindowStyle() const override { return WS_CHILD | ES_AUTOHSCROLL; }

 private:
  TEdit* box_;
};
}  // namespace

// Where the text field starts: after the icon, if there is one.
static int EditFieldLeft(const TPicture& icon) { return icon.Empty() ? 4 : icon.Width() + 8; }

TEdit::TEdit(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TWinControl(owner, parent, L"TEdit", name, l, t, w, h) {
  Publish(L"Text", [this] { return Text(); }, [this](const std::wstring& v) { SetText(v); });
  CreateHandle();
  if (hwnd_) {
    // The field exists only if the box got a handle. Otherwise edit_ stays null, and Text, Place
    // and the hint do nothing.
    edit_ = (new TEditField(this))->Handle();
    Place();
  }
}

void TEdit::Place() {
  if (!edit_) return;
  int left = EditFieldLeft(Icon);
  // The field is one text line ("Ag" plus 2 px) high, centred, and keeps 4 px at the right. With a
  // box 24 px high and text 13 px high, the field is 15 px high at y 4.
  int h = MeasureText(Font, L"Ag").cy + 2;
  MoveWindow(edit_, left, std::max(1, (Height() - h) / 2), std::max(1, Width() - left - 4), h, TRUE);
}

std::wstring TEdit::Text() const {
  if (!edit_) return L"";
  int n = GetWindowTextLengthW(edit_);
  // Room for the terminator that GetWindowTextW writes, trimmed off afterwards.
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(edit_, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void TEdit::SetText(const std::wstring& t) {
  if (edit_) {
    SetWindowTextW(edit_, t.c_str());
    InvalidateRect(edit_, nullptr, TRUE);  // the hint may come or go
  }
  Invalidate();
}

void TEdit::Paint(HDC dc) {
  // An icon set after the box was made moves the field to its right.
  if (edit_) {
    RECT fr;
    GetWindowRect(edit_, &fr);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&fr), 2);
    // The field is moved again whenever its left edge no longer matches the current icon.
    if (fr.left != EditFieldLeft(Icon)) Place();
  }
  RECT r{0, 0, Width(), Height()};
  // The pen is made for this paint and deleted after the old one is reselected. The brush is
  // cached and must not be deleted.
  HGDIOBJ op = SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(204, 204, 204)));
  HGDIOBJ ob = SelectObject(dc, SolidBrush(Color));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, 6, 6);
  SelectObject(dc, ob);
  DeleteObject(SelectObject(dc, op));
  if (!Icon.Empty()) Icon.Draw(dc, 4, (Height() - Icon.Height()) / 2);
}

bool TEdit::ShowsEmptyText() const {
  // The hint shows only with EmptyText set, an empty field, and the focus elsewhere.
  return edit_ && !EmptyText.empty() && GetWindowTextLengthW(edit_) == 0 && GetFocus() != edit_;
}

void TEdit::PaintEmptyText(HDC dc, const RECT& field) {
  RECT r = field;
  r.left += 1;  // where the field's own text starts
  HGDIOBJ old = SelectObject(dc, GetUiFont(Font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kEmptyTextColor);
  DrawTextW(dc, EmptyText.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

LRESULT TEdit::Notify(UINT msg, WPARAM wp, LPARAM) {
  if (msg != WM_COMMAND) return 0;
  switch (HIWORD(wp)) {
    case EN_CHANGE:
      if (edit_) InvalidateRect(edit_, nullptr, TRUE);
      if (OnChange) OnChange(this);
      break;
    case EN_SETFOCUS:
    case EN_KILLFOCUS:
      // The empty-text hint comes and goes with the focus.
      if (edit_) InvalidateRect(edit_, nullptr, TRUE);
      Invalidate();
      break;
  }
  return 0;
}

LRESULT TEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // The field's notifications reach the box as its parent, and only those from edit_ go to
      // Notify.
      if (reinterpret_cast<HWND>(lp) == edit_) return Notify(msg, wp, lp);
      break;
    case WM_SIZE:
      Place();
      break;
    case WM_SETFOCUS:
      // Focus given to the box goes straight on to the field.
      if (edit_) SetFocus(edit_);
      return 0;
    // The field is painted in the box's Color and font colour, using a cached brush.
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      SetBkColor(dc, Color);
      SetTextColor(dc, Font.Color);
      return reinterpret_cast<LRESULT>(SolidBrush(Color));
    }
  }
  return TWinControl::WndProc(msg, wp, lp);
}

// ---- TComboBox ---------------------------------------------------------------------------------------------
TComboBox::TComboBox(TComponent* owner, TWinControl* parent, const std::wstring& name, int l, int t, int w, int h)
    : TControl(owner, parent, L"TComboBox", name, l, t, w, h) {
  CreateHandle();
}
void TComboBox::AddItem(const std::wstring& text) {
  if (hwnd_) SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
void TComboBox::ClearItems() {
  if (hwnd_) SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
}
int TComboBox::ItemCount() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)) : 0; }
int TComboBox::ItemIndex() const { return hwnd_ ? static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)) : -1; }
void TComboBox::SetItemIndex(int i) {
  if (hwnd_) SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}
std::wstring TComboBox::Text() const {
  int i = ItemIndex();
  if (i < 0) return L"";
  // Reads the selected item's text. With no selection, or an empty item, the result is empty.
  int n = static_cast<int>(SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
  if (n <= 0) return L"";
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}
LRESULT TComboBox::Notify(UINT msg, WPARAM wp, LPARAM) {
  // CBN_SELCHANGE comes from the user's choice. CB_SETCURSEL in SetItemIndex does not send it, so
  // OnChange does not fire for that.
  if (msg == WM_COMMAND && HIWORD(wp) == CBN_SELCHANGE && OnChange) OnChange(this);
  return 0;
}

