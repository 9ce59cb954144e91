/*
 * Implements the component model. Components own one another through the owner's list, and
 * destruction and SetOwner keep that list in step: a component first deletes what it owns, last
 * first, then leaves its own owner, which hears of it through ComponentRemoved. Published
 * properties are found by case-insensitive name and either call a getter/setter pair or hold
 * stored text. Column and tab texts are kept in plain vectors for components without a window.
 */
#include "ui/Component.h"

#include <algorithm>

namespace {
// Upper-cases a copy through the system's CharUpperBuffW, so callers can compare without changing
// either argument.
std::wstring UpperCopy(const std::wstring& s) {
  std::wstring u = s;
  if (!u.empty()) CharUpperBuffW(u.data(), static_cast<DWORD>(u.size()));
  return u;
}
}  // namespace

// The length test rejects most mismatches without copying; upper-casing keeps the length, so it
// never changes the result. "width" and "Width" compare equal.
bool ComponentSameText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  return UpperCopy(a) == UpperCopy(b);
}

// Every break pushes the current piece, even an empty one: "a\n\nb" gives "a", "", "b" and
// "a\r\nb\n" gives "a", "b".
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      parts.push_back(cur);
      cur.clear();
      // A CR directly followed by an LF counts as a single break, because the LF is skipped here.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      cur += c;
    }
  }
  // Only a non-empty tail is kept, so an empty text gives no parts and a trailing break adds no
  // empty part.
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The geometry getters call the virtual Left()/Top()/... when they run, so they reach a control's
// override. Setters parse with _wtoi, which turns non-numeric text into 0. "Name" has no setter
// and is read-only.
TComponent::TComponent(TComponent* owner, const std::wstring& className, const std::wstring& name)
    : Name(name), className_(className) {
  Publish(L"Left", [this] { return std::to_wstring(Left()); },
          [this](const std::wstring& v) { SetLeft(_wtoi(v.c_str())); });
  Publish(L"Top", [this] { return std::to_wstring(Top()); },
          [this](const std::wstring& v) { SetTop(_wtoi(v.c_str())); });
  Publish(L"Width", [this] { return std::to_wstring(Width()); },
          [this](const std::wstring& v) { SetWidth(_wtoi(v.c_str())); });
  Publish(L"Height", [this] { return std::to_wstring(Height()); },
          [this](const std::wstring& v) { SetHeight(_wtoi(v.c_str())); });
  Publish(L"Name", [this] { return Name; }, nullptr);
  // Joins the owner's list only after the properties exist; a null owner leaves the component
  // free-standing.
  if (owner) SetOwner(owner);
}

TComponent::~TComponent() {
  // Owned components go before this one leaves its own owner, so the owner's ComponentRemoved sees
  // a component that has no children left.
  DestroyComponents();
  SetOwner(nullptr);
}

// Each child's destructor calls SetOwner(nullptr), which erases it from components_. The loop
// relies on that to shrink the list and end.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // its destructor removes it from our list
  }
}

// Case-insensitive: IsClass(L"tpanel") is true for a component made with class name "TPanel".
bool TComponent::IsClass(const std::wstring& name) const { return UpperCopy(className_) == UpperCopy(name); }

TComponent* TComponent::Component(int index) const {
  // Out-of-range indexes, negative ones included, give nullptr instead of touching the vector.
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::wstring& name) const {
  // Only direct children are searched, in list order; the first case-insensitive match wins.
  for (TComponent* c : components_)
    if (ComponentSameText(c->Name, name)) return c;
  return nullptr;
}

// Pre-order, depth first: a child is tested before its descendants, and an earlier child's whole
// subtree before later siblings.
TComponent* TComponent::FindComponentDeep(const std::wstring& name) const {
  for (TComponent* c : components_) {
    if (ComponentSameText(c->Name, name)) return c;
    if (TComponent* d = c->FindComponentDeep(name)) return d;
  }
  return nullptr;
}

void TComponent::SetOwner(TComponent* newOwner) {
  // Setting the same owner again is a no-op, so a component can't end up twice in one list.
  if (owner_ == newOwner) return;
  if (owner_) {
    auto& list = owner_->components_;
    // The old owner is told only after the erase, so ComponentRemoved sees a list that no longer
    // holds this component.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    owner_->ComponentRemoved(this);
  }
  owner_ = newOwner;
  // Appended last; DestroyComponents frees from the back, so a component moved in late is freed
  // first.
  if (owner_) owner_->components_.push_back(this);
}

// The base only stores the values; TControl overrides this to move windows.
void TComponent::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

const TComponent::Property* TComponent::FindProperty(const std::wstring& name) const {
  // Linear search by case-insensitive name; the first entry wins.
  for (const Property& p : properties_)
    if (ComponentSameText(p.name, name)) return &p;
  return nullptr;
}

TComponent::Property* TComponent::FindProperty(const std::wstring& name) {
  for (Property& p : properties_)
    if (ComponentSameText(p.name, name)) return &p;
  return nullptr;
}

// Re-publishing reuses the existing entry, so its place in PropertyNames stays the same while the
// spelling of the name, the accessors and the mode are replaced.
void TComponent::Publish(const std::wstring& name, Getter get, Setter set) {
  Property* p = FindProperty(name);
  if (!p) {
    properties_.push_back(Property{});
    p = &properties_.back();
  }
  p->name = name;
  p->get = std::move(get);
  p->set = std::move(set);
  // Clears stored mode, so GetProperty and SetProperty go through the new accessors again.
  p->isStored = false;
}

// Turns the property, new or existing, into plain stored text and drops any getter or setter.
void TComponent::PublishValue(const std::wstring& name, const std::wstring& initial) {
  Property* p = FindProperty(name);
  if (!p) {
    properties_.push_back(Property{});
    p = &properties_.back();
  }
  p->name = name;
  p->get = nullptr;
  p->set = nullptr;
  p->stored = initial;
  p->isStored = true;
}

bool TComponent::HasProperty(const std::wstring& name) const { return FindProperty(name) != nullptr; }

bool TComponent::GetProperty(const std::wstring& name, std::wstring& value) const {
  const Property* p = FindProperty(name);
  if (!p) return false;
  // Stored text takes priority; accessors are consulted only for properties declared with Publish.
  if (p->isStored) {
    value = p->stored;
    return true;
  }
  if (!p->get) return false;
  value = p->get();
  return true;
}

// The fallback is used only when the read fails: a stored empty string is returned as it is.
std::wstring TComponent::PropertyOr(const std::wstring& name, const std::wstring& fallback) const {
  std::wstring v;
  return GetProperty(name, v) ? v : fallback;
}

bool TComponent::SetProperty(const std::wstring& name, const std::wstring& value) {
  Property* p = FindProperty(name);
  if (!p) return false;
  // Stored properties accept any text. Published ones without a setter, such as "Name", refuse it
  // with false.
  if (p->isStored) {
    p->stored = value;
    return true;
  }
  if (!p->set) return false;
  p->set(value);
  return true;
}

// In publishing order, so every component lists Left, Top, Width, Height and Name first.
std::vector<std::wstring> TComponent::PropertyNames() const {
  std::vector<std::wstring> names;
  for (const Property& p : properties_) names.push_back(p.name);
  return names;
}

std::wstring TComponent::ColumnText(int index) const {
  // The lists never grow here: their size is set only by SetColumns/SetTabs, and indexes outside
  // them read as empty and are ignored on write.
  return index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(index)] : L"";
}
void TComponent::SetColumnText(int index, const std::wstring& text) {
  if (index >= 0 && index < static_cast<int>(columns_.size())) columns_[static_cast<size_t>(index)] = text;
}
std::wstring TComponent::TabText(int index) const {
  return index >= 0 && index < static_cast<int>(tabs_.size()) ? tabs_[static_cast<size_t>(index)] : L"";
}
void TComponent::SetTabText(int index, const std::wstring& text) {
  if (index >= 0 && index < static_cast<int>(tabs_.size())) tabs_[static_cast<size_t>(index)] = text;
}
