#pragma once
// Skinned balloon tips for buttons and images, shown 600 ms after the pointer entered a registered
// control; one balloon window, reused.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/Controls.h"

struct TToolTip {
  std::wstring ParentClassName;
  std::wstring ControlName;
  std::wstring Caption;
  std::wstring Text;
};

// Where the balloon goes (screen coordinates): below the control, centred, or above it when it
// would reach past `limitY` (the main window's bottom edge).
POINT CalcToolTipPosition(POINT controlBottomLeft, int controlWidth, int controlHeight, int balloonWidth,
                          int balloonHeight, int limitY);

class TFormToolTips : public TForm {
 public:
  explicit TFormToolTips(TComponent* owner);
  TImage* Image_Background;
  TImage* Image_Header;
  TLabel* Label_InfoHover_Fixed1;
  THTMLabel* HTMLabel1;
  TImage* Image_Down;
  // The skin's balloon: its picture (the skin's ToolTips.bmp, else the shared one in
  // programFolder\skins), the icons, and the colours of its section ToolTips, the text colour made
  // readable on the picture.
  void LoadSkin(const std::wstring& skinFolder, const std::wstring& programFolder);
  bool HasBorder = false;
  COLORREF BorderColor = 0;
  void Paint(HDC dc) override;
};

class TToolTips {
 public:
  void AddToList(TControl* theControl, const std::wstring& caption, const std::wstring& text);
  void OnCustomOnMouseEnter(TComponent* sender);
  void OnCustomOnMouseLeave(TComponent* sender);
  const std::vector<TToolTip>& List() const { return FToolTipList; }
  TFormToolTips* Window() const { return window_.get(); }
  bool BalloonVisible() const;
  // Registration is refused while this returns false (the Options dialog's tool-tip box).
  std::function<bool()> Enabled;

 private:
  struct Pending {
    std::atomic<bool> terminate{false};
  };
  const TToolTip* Find(const std::wstring& controlName, const std::wstring& parentClass) const;
  std::vector<TToolTip> FToolTipList;
  std::unique_ptr<TFormToolTips> window_;
  std::shared_ptr<Pending> pending_;
};

TToolTips& ToolTipManager();
std::mutex& ToolTipLock();
// Hides any tool tip (the main window calls it when it changes or locks the module).
void HideToolTips();
