#pragma once
// The start page: the overview the program opens on. The first time it is shown it runs the first
// read of every module view in a fixed order (one status line per step), then sums up what they
// found: a headline with the total, one result line per module, short lists of jump lists, web
// sites and search terms, and the internet cleaner's box with a row per browser. Every box
// deletes through its module's own Delete button and leads to the module. The page keeps no data
// of its own: it reads the module views' trees whenever it paints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browserdata/nogui_StartPage.h"
#include "ui/Controls.h"

class TAdvSmoothPanel;
class TTavoThreadTimer;
class TVirtualDrawTree;
struct TVirtualNode;

// The modules the page reads, in the order of its start sequence.
enum class TStartModule { JumpLists, WebSites, Downloads, WebSearch, FormData, LogIns, Privacy, Cleaner };
inline constexpr TStartModule kStartSequence[] = {TStartModule::JumpLists, TStartModule::WebSites,
                                                  TStartModule::Downloads, TStartModule::WebSearch,
                                                  TStartModule::FormData,  TStartModule::LogIns,
                                                  TStartModule::Privacy,   TStartModule::Cleaner};

// One row of a box list: its text and, for "most used" lists, its count.
struct TStartListRow {
  std::wstring text;
  int64_t count = 0;
};

// The cleaner view as the page sees it.
// The view's figures (its tree's row and checked counts are taken from the tree itself).
struct TStartCleanerState : startpage::TCleanerFigures {
  bool progressVisible = false;
  int progressMax = 100, progressPosition = 0;
  struct TBrowser {
    int groupImage = -1;
    std::wstring caption;
    int64_t count = 0, checked = 0, checkedBytes = 0;
  };
  std::vector<TBrowser> browsers;  // the tree's group headers that show a browser, in tree order
};

// How the page reaches the module views. The program's main fills it from the real views; tests
// give their own.
class TStartViews {
 public:
  virtual ~TStartViews() = default;
  // The view of the module if the program has made it, else null.
  virtual TForm* Find(TStartModule m) = 0;
  // Makes the view (it is kept loaded from then on).
  virtual TForm* Create(TStartModule m) = 0;
  // Runs the view's first read to its end (nothing for a view without one).
  virtual void FirstRead(TStartModule m, TForm* view) = 0;
  virtual TVirtualDrawTree* Tree(TStartModule m, TForm* view) = 0;
  // Clicks the view's Delete button: the view asks, checks the browsers, deletes and reads anew.
  virtual void ClickDelete(TStartModule m, TForm* view) = 0;
  // The text and count of a row of the web-sites (host, visits), search (term) or jump-list
  // (object, calls) tree.
  virtual TStartListRow Row(TStartModule m, TVirtualDrawTree& tree, TVirtualNode* node) = 0;
  // Web sites: whether any row is not a bookmark (bookmarks alone are no traces).
  virtual bool WebSitesBeyondBookmarks(TForm* view) = 0;
  virtual TStartCleanerState Cleaner(TForm* view) = 0;
  // Opens the module as a click on its navigation entry does.
  virtual void ShowModule(TStartModule m) = 0;
  // Locks or unlocks the module switch and keeps a form loaded (the main window's).
  virtual void LockModuleSwitch(bool locked) = 0;
  virtual void KeepLoaded(const std::wstring& formClass, TForm* form) = 0;
  // The current caption of the module's navigation entry.
  virtual std::wstring NaviCaption(TStartModule m) = 0;
};

class TForm_LM_Start : public TForm {
 public:
  // `views` is owned by the page.
  TForm_LM_Start(TComponent* owner, std::unique_ptr<TStartViews> views);
  ~TForm_LM_Start() override;

  // Fields.
  bool DONE_IC = false;
  int DEFAULT_HEIGHT_IC = 164;
  bool FIRST_SCAN_DONE = false;
  bool FIRST_ONSHOW_DONE = false;

  // Controls.
  TImage* AdvPicture_Tile;
  TImage* Image_Header;
  THTMLabel* HTMLabel_Header;
  TImage* Image_Result[7];  // jump lists, web sites, downloads, search terms, log-ins, form data, cleaner
  TLabel* Label_Result[7];
  TShape* HeaderShape1;
  TShape* HeaderShape2;
  TAdvSmoothPanel* AdvSmoothPanel_JumpLists;
  TAdvSmoothPanel* AdvSmoothPanel_WebSearches;
  TAdvSmoothPanel* AdvSmoothPanel_WebSites;
  TAdvSmoothPanel* AdvSmoothPanel_IC;
  TImage* Image_Animation;
  TLabel* Label_Animation;
  TImage *Image_JumpLists, *Image_JumpLists2, *Image_WebSites, *Image_WebSites2, *Image_WebSearches, *Image_IC;
  TLabel *Label_Header_JumpList_Most, *Label_Header_JumpList_Recent, *Label_Header_WebSites_Most,
      *Label_Header_WebSites_Recent, *Label_Header_WebSearches;
  THTMLabel *HTMLabel_JumpLists_Most, *HTMLabel_JumpLists_Recent, *HTMLabel_WebSites_Most, *HTMLabel_WebSites_Recent,
      *HTMLabel_WebSearches_Recent, *HTMLabel_IC;
  TProgressBar* ProgressBar_IC;
  TTavoButton2 *TavoButton_JumpLists_Delete, *TavoButton_JumpLists_Details, *TavoButton_WebSearches_Delete,
      *TavoButton_WebSearches_Details, *TavoButton_WebSites_Delete, *TavoButton_WebSites_Details, *TavoButton_IC_Delete,
      *TavoButton_IC_Details;
  TTavoThreadTimer* TavoThreadTimer_Start;
  TTavoThreadTimer* TavoThreadTimer_UpdateFunde;

  // The result line's order in Image_Result / Label_Result.
  enum TResult { rJumpLists, rWebSites, rDownloads, rWebSearches, rLogIns, rFormData, rIC };

  void Repaint_All();
  void Repaint_WebSites();
  void Repaint_WebSearches();
  void Repaint_JumpLists(bool repaintIcons);
  void Repaint_IC();

  void FormShowHandler();
  void FormResizeHandler();
  // The start sequence (runs once, from the start timer).
  void TavoThreadTimer_StartTimer();
  void TavoThreadTimer_UpdateFundeTimer();
  void TavoButton_JumpLists_DeleteClick();
  void TavoButton_WebSites_DeleteClick();
  void TavoButton_WebSearches_DeleteClick();
  void TavoButton_IC_DeleteClick();

  // The status lines shown during the start sequence, in order (for tests and the log).
  const std::vector<std::wstring>& StatusLines() const { return statusLines_; }
  // The total of the headline at the last repaint.
  int64_t Total() const { return total_; }
  // Called for each status line before the module's step (tests stop or look there).
  std::function<void(const std::wstring&)> OnStatusLine;

 private:
  void ShowStatus(const std::wstring& text);
  void PlaceAnimation();
  void SetListBoxesVisible(bool visible);
  int64_t Rows(TStartModule m);
  std::vector<TStartListRow> TopRows(TStartModule m, int column, int n);
  void DeleteFromBox(TStartModule m, TTavoButton2* del, TTavoButton2* details, std::vector<THTMLabel*> lists);
  void ClearBrowserRows();
  // Repaint_IC with the cleaner's figures when the caller has just taken them (else null).
  void RepaintCleanerBox(const TStartCleanerState* known);
  // False once the page is freed: a message pumped during a long step (a close of the program, for
  // one) can free it, and the step must then return without touching it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<TStartViews> views_;
  std::vector<std::wstring> statusLines_;
  std::vector<TControl*> browserRows_;
  int64_t total_ = 0;
  // Set while the end of the start sequence lays the page out several times over: the box lists
  // and the cleaner's rows are filled by the last layout only.
  bool listsLater_ = false;
};
