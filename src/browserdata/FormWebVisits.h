#pragma once
// The web sessions view: every single visit as a flat list or as a tree in which each visit hangs
// under the one it came from, for one browser or all, for one account chosen in a combo box. Its
// read runs on a worker thread while the GUI thread keeps painting; the form, its reader and its
// lists stay alive until the worker has finished (the module switch is locked meanwhile, and a
// form freed anyway waits for its worker, which never needs the GUI thread).
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "browserdata/FormWebView.h"
#include "browserdata/nogui_WebVisit.h"

class TForm_WebVisits : public TForm {
 public:
  explicit TForm_WebVisits(TComponent* owner);
  ~TForm_WebVisits() override;

  TPanel* Panel_Oben;
  TLabel* Label_Total;
  TTavoButton2* TavoButton_Filter;
  TEdit* CurvyEdit_Filter;
  TComboBox* ComboBox_MultiUser;
  TProgressBar* ProgressBar1;
  TPanel* Panel_Unten;
  TTavoButton2* TavoButton_Refresh;
  TTavoButton2* TavoButton_Delete;
  TDrawTreeControl* VirtualDrawTree_WebVisits_List;
  TDrawTreeControl* VirtualDrawTree_WebVisits_Tree;
  TImage* Image_Animation;
  TPanel* Panel_NothingFound;
  TImage* Image_NothingFound;
  THTMLabel* HTMLabel_NothingFound;
  TAdvPopupMenu* AdvPopupMenu_Filter;
  TMenuEntry* MenuItem_Filter_Browser_List_All;
  TMenuEntry* MenuItem_Filter_Browser_List_Chrome;
  TMenuEntry* MenuItem_Filter_Browser_List_Firefox;
  TMenuEntry* MenuItem_Filter_Browser_List_EdgeChrome;
  TMenuEntry* MenuItem_Filter_Browser_Tree_Chrome;
  TMenuEntry* MenuItem_Filter_Browser_Tree_Firefox;
  TMenuEntry* MenuItem_Filter_Browser_Tree_EdgeChrome;
  TAdvPopupMenu* AdvPopupMenu_List;
  TMenuEntry* MenuItem_SearchOnline;
  TMenuEntry* MenuItem_Refresh;
  TTavoThreadTimer* TavoThreadTimer_Starter = nullptr;  // made when the form is first shown

  std::unique_ptr<TWebVisit> Visits;

  void MenuItem_RefreshClick();
  void Apply_Filter();
  void TavoButton_DeleteClick();
  void MenuItem_SearchOnlineClick();
  void FormResize();
  void TavoThreadTimer_StarterTimer();
  bool ListShown() const;  // a list item of the filter menu is chosen
  bool Reading() const { return worker_.joinable(); }
  TVirtualDrawTree& Target() { return (ListShown() ? VirtualDrawTree_WebVisits_List : VirtualDrawTree_WebVisits_Tree)->Tree(); }
  bool MultiUserMode() const;
  uint32_t VisibleCount(TVirtualDrawTree& t) const;

 private:
  void BuildControls();
  void ShowNothingFound(bool show);
  std::thread worker_;
  std::atomic<bool> done_{true};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool firstReadDone_ = false;
  bool filterEnabled_ = true;
};
