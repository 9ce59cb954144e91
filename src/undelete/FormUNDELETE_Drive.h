#pragma once
// The drive dialog of the deleted-files view: the drives a search may read and, last, a disk
// image file ("Abbild-Datei…"), chosen with the system's file dialog when Ok is clicked.
#include <functional>
#include <string>
#include <vector>

#include "app/shell/DialogFrame.h"
#include "ui/Controls.h"

struct TUndeleteDrive;

// Borderless, centred over the main window, with the skin's edge and shadow (TSkinnedDialog).
class TForm_UNDELETE_Drive : public TSkinnedDialog {
 public:
  explicit TForm_UNDELETE_Drive(TComponent* owner);

  TImage* Image_Background;
  TImage* Image1;
  THTMLabel* HTMLabel_SelectDrive;
  TComboBox* DriveComboBoxEx1;
  TTavoButton2* TavoButton_Ok;
  TTavoButton2* TavoButton_Abort;
  bool OK = false;

  // The view's drives and its current choice (a root, or an image file's path).
  void SetDrives(const std::vector<TUndeleteDrive>& drives, const std::wstring& current);
  // After Ok: "X:\" for a drive, the image file's path for the last item.
  std::wstring Choice() const { return choice_; }
  // Asks for the image file; "" when cancelled (the system's file dialog unless replaced).
  std::function<std::wstring(HWND owner)> AskImageFile;

  void TavoButton_AbortClick();
  void TavoButton_OkClick();

 private:
  std::vector<std::wstring> roots_;  // per combo item; "" for the image item
  std::wstring lastImage_;
  std::wstring choice_;
};

// The system's file dialog for a disk image; "" when cancelled.
std::wstring AskUndeleteImageFile(HWND owner, const std::wstring& start);
