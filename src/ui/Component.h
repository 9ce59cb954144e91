#pragma once
// The component model every form and control is built on: a named, tagged object with an owner
// and an ordered list of the components it owns (it frees them), a class name as the forms'
// designer knows it ("THTMLABEL", "TCHECKBOX", ...), and a table of published properties that
// generic code (form translation, skinning) reads and writes by name.
//
// Property conventions (names compared without case):
//   "Caption", "HTMLText", "Hint", "Width", "Height", "Left", "Top", "AutoSize" ("TRUE"/"FALSE"),
//   "AutoSizeType" (e.g. "ASVERTICAL"), "CaptionMaxWidth", "Visible", "Enabled".
// Width/Height/Left/Top are always published (the geometry of every component).
// "HTMLText" of an HTML label reads as its lines, each followed by CR LF; setting it splits the
// text into lines again.
//
// List texts (header columns of a draw tree or list view, tabs of a tab set, items of a list):
//   ColumnCount/ColumnText/SetColumnText and TabCount/TabText/SetTabText; 0 when the class has none.
// The tree's header font: HeaderFontName/SetHeaderFontName.
//
// The model depends on nothing but the standard library and <windows.h>, so that code which only
// walks components (translation, tests) can use it without windows.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TComponent {
 public:
  using Getter = std::function<std::wstring()>;
  using Setter = std::function<void(const std::wstring&)>;

  // `className` is kept as given (compare with IsClass, which ignores case); the component adds itself to `owner`'s list (owner frees it).
  TComponent(TComponent* owner, const std::wstring& className, const std::wstring& name = L"");
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::wstring Name;
  int Tag = 0;

  const std::wstring& ClassName() const { return className_; }
  bool IsClass(const std::wstring& name) const;   // compares in upper case
  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Component(int index) const;              // nullptr out of range
  const std::vector<TComponent*>& Components() const { return components_; }
  // Direct owned component of that name (case-insensitive), or nullptr.
  TComponent* FindComponent(const std::wstring& name) const;
  // Depth-first search through everything owned, directly or not.
  TComponent* FindComponentDeep(const std::wstring& name) const;
  // Moves this component into `newOwner`'s list (appended); nullptr detaches it.
  void SetOwner(TComponent* newOwner);

  // Published properties.
  bool HasProperty(const std::wstring& name) const;
  // False (value untouched) when the property is not published or has no getter.
  bool GetProperty(const std::wstring& name, std::wstring& value) const;
  std::wstring PropertyOr(const std::wstring& name, const std::wstring& fallback = L"") const;
  // False when the property is not published or is read-only.
  bool SetProperty(const std::wstring& name, const std::wstring& value);
  std::vector<std::wstring> PropertyNames() const;

  // Geometry (pixels, relative to the parent's client area for controls).
  virtual int Left() const { return left_; }
  virtual int Top() const { return top_; }
  virtual int Width() const { return width_; }
  virtual int Height() const { return height_; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

  // List texts. The base class keeps them in plain lists (set up with SetColumns/SetTabs), which
  // serves components without a window; controls override the accessors with their live data.
  virtual int ColumnCount() const { return static_cast<int>(columns_.size()); }
  virtual std::wstring ColumnText(int index) const;
  virtual void SetColumnText(int index, const std::wstring& text);
  virtual int TabCount() const { return static_cast<int>(tabs_.size()); }
  virtual std::wstring TabText(int index) const;
  virtual void SetTabText(int index, const std::wstring& text);
  virtual std::wstring HeaderFontName() const { return headerFont_; }
  virtual void SetHeaderFontName(const std::wstring& name) { headerFont_ = name; }
  void SetColumns(const std::vector<std::wstring>& texts) { columns_ = texts; }
  void SetTabs(const std::vector<std::wstring>& texts) { tabs_ = texts; }

  // Redraw request (windowed controls invalidate themselves; plain components ignore it).
  virtual void Repaint() {}

  // Called by ~TComponent of an owned component (before it leaves the list); also the hook by
  // which controls learn that a child went away.
  virtual void ComponentRemoved(TComponent*) {}

  // Declares a property; a null setter makes it read-only. Re-publishing a name replaces it.
  void Publish(const std::wstring& name, Getter get, Setter set);
  // A property that simply stores its text in the component (for plain components, tests and
  // properties no code reacts to).
  void PublishValue(const std::wstring& name, const std::wstring& initial);
  // Frees every owned component, last first.
  void DestroyComponents();

 protected:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;

 private:
  struct Property {
    std::wstring name;
    Getter get;
    Setter set;
    std::wstring stored;
    bool isStored = false;
  };
  const Property* FindProperty(const std::wstring& name) const;
  Property* FindProperty(const std::wstring& name);

  std::wstring className_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::vector<Property> properties_;
  std::vector<std::wstring> columns_, tabs_;
  std::wstring headerFont_;
};

// Upper-case ASCII/Unicode comparison helper used by the model (no locale).
bool ComponentSameText(const std::wstring& a, const std::wstring& b);
// Splits at CR LF, LF or CR (a trailing break gives no empty last part).
std::vector<std::wstring> SplitLines(const std::wstring& text);
