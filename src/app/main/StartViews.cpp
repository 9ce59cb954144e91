/*
 * Maps each start-page module to the class name of its view and implements the start page's
 * TStartViews interface on top of the main window and the form table. Find looks for an existing
 * view among the main window's kept forms and then at its current module form, while Create makes
 * a new, hidden view through the form table with the main window as owner. Reads, trees, delete
 * clicks and row texts go through a TViewAccess that AccessOf builds afresh on each call; every
 * lambda in it casts the form to its concrete class and does nothing, or yields null or an empty
 * row, when the cast fails. Cleaner copies the cleaner view's counters and progress bar into a
 * snapshot for the page.
 */
#include "app/main/StartViews.h"

#include "app/Log.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleForms.h"
#include "browserdata/FormWebViews.h"
#include "cleaner/FormIC.h"
#include "jumplists/FormJumpLists.h"

namespace {

// Gives the form-table class name for a module; Find, Create, ShowModule and NaviCaption all
// compare against this name, so it must match the class column of the table.
const wchar_t* FormClassOf(TStartModule m) {
  switch (m) {
    case TStartModule::JumpLists: return L"TForm_JumpLists";
    case TStartModule::WebSites: return L"TForm_Websites";
    case TStartModule::Downloads: return L"TForm_WebDownloads";
    case TStartModule::WebSearch: return L"TForm_WebSearch";
    case TStartModule::FormData: return L"TForm_WebFormData";
    case TStartModule::LogIns: return L"TForm_WebLogIns";
    case TStartModule::Privacy: return L"TForm_ASWin10";
    case TStartModule::Cleaner: return L"TForm_IC";
  }
  return L"";
}

// What the page needs of one kind of view. A view not built yet leaves it empty: the page then
// shows nothing for that module.
struct TViewAccess {
  // Starts the view's first read; empty means FirstRead does nothing for the module.
  std::function<void(TForm*)> firstRead;
  // Returns the view's result list, or null; an empty member makes Tree return null.
  std::function<TVirtualDrawTree*(TForm*)> tree;
  // Presses the view's own delete button, so the view runs its usual delete handling.
  std::function<void(TForm*)> clickDelete;
  // Turns one list node into the text and count the page shows; empty for modules whose rows the
  // page does not list.
  std::function<TStartListRow(TVirtualDrawTree&, TVirtualNode*)> row;
};

// A browser-data view: read at once, its list, its delete button; a row's text and count.
template <typename Record>
TViewAccess WebViewAccess(std::function<TStartListRow(const Record&)> row) {
  // The first three lambdas only need the shared TForm_WebView base, so one template serves every
  // browser-data view and only the row conversion differs by Record type.
  TViewAccess a;
  a.firstRead = [](TForm* v) {
    if (auto* w = dynamic_cast<TForm_WebView*>(v)) w->TavoThreadTimer_StarterTimer();
  };
  a.tree = [](TForm* v) -> TVirtualDrawTree* {
    auto* w = dynamic_cast<TForm_WebView*>(v);
    return w ? &w->Tree() : nullptr;
  };
  a.clickDelete = [](TForm* v) {
    if (auto* w = dynamic_cast<TForm_WebView*>(v)) w->TavoButton_DeleteClick();
  };
  // The row conversion is captured by value, so the returned access stays usable after the
  // argument is gone; a node without data gives an empty row.
  a.row = [row](TVirtualDrawTree& t, TVirtualNode* n) {
    const Record* r = t.GetNodeData<Record>(n);
    return r ? row(*r) : TStartListRow{};
  };
  return a;
}

TForm_IC* CleanerView(TForm* f) { return dynamic_cast<TForm_IC*>(f); }

// Builds a new access on every call; Cleaner leaves its row member empty, and Privacy and any
// other module get an all-empty access, so FirstRead and ClickDelete do nothing and Tree returns
// null for them.
TViewAccess AccessOf(TStartModule m) {
  switch (m) {
    case TStartModule::Cleaner:
      return {[](TForm* f) {
                if (TForm_IC* v = CleanerView(f)) {
                  v->AutoStartSearch = false;  // the page's read is the view's first search
                  // The search is started through the button's click so the view's own handler
                  // runs, as when the user presses it.
                  v->TavoButton_Search->Click();
                }
              },
              [](TForm* f) -> TVirtualDrawTree* {
                TForm_IC* v = CleanerView(f);
                return v ? &v->Tree() : nullptr;
              },
              [](TForm* f) {
                if (TForm_IC* v = CleanerView(f)) v->TavoButton_Delete->Click();
              },
              {}};
    case TStartModule::JumpLists:
      // A view that failed to be made is an empty panel of the same class: only a real view is used.
      return {[](TForm* f) {
                if (auto* v = dynamic_cast<TForm_JumpLists*>(f)) v->MenuItem_RefreshClick();
              },
              [](TForm* f) -> TVirtualDrawTree* {
                auto* v = dynamic_cast<TForm_JumpLists*>(f);
                return v ? &v->Tree() : nullptr;
              },
              [](TForm* f) {
                if (auto* v = dynamic_cast<TForm_JumpLists*>(f)) v->TavoButton_Delete->Click();
              },
              [](TVirtualDrawTree& tree, TVirtualNode* node) {
                const TJumpListNode* d = tree.GetNodeData<TJumpListNode>(node);
                return d ? TStartListRow{d->OpenedObject, d->Calls} : TStartListRow{};
              }};
    case TStartModule::WebSites:
      return WebViewAccess<TWebSiteRecord>([](const TWebSiteRecord& r) { return TStartListRow{r.Host, r.Visits}; });
    case TStartModule::WebSearch:
      return WebViewAccess<TWebSearchRecord>([](const TWebSearchRecord& r) { return TStartListRow{r.Term, r.Count}; });
    case TStartModule::Downloads:
      // A download record gives only a file name, so the count column is always 0 for this module.
      return WebViewAccess<TWebDownloadRecord>([](const TWebDownloadRecord& r) { return TStartListRow{r.FileName, 0}; });
    case TStartModule::FormData:
      return WebViewAccess<TWebFormDataRecord>(
          [](const TWebFormDataRecord& r) { return TStartListRow{TWebFormData::CellText(r, 0), r.TimesUsed}; });
    case TStartModule::LogIns:
      return WebViewAccess<TWebLogInRecord>([](const TWebLogInRecord& r) { return TStartListRow{r.Url, r.TimesUsed}; });
    case TStartModule::Privacy:  // only made and kept: its page reads the registry when it shows
    default: return {};
  }
}

class TProgramStartViews : public TStartViews {
 public:
  // Returns null without a main window, or when the module's view is neither kept loaded nor the
  // module form currently shown.
  TForm* Find(TStartModule m) override {
    TForm_KV7* main = MainForm();
    if (!main) return nullptr;
    // A negative result means the class is not among the kept forms; a result of 2, for example,
    // selects KeepFormsLoaded[2].
    const int kept = main->KeepFormLoaded_isKeepFormClass(FormClassOf(m));
    if (kept >= 0) return main->KeepFormsLoaded[static_cast<size_t>(kept)].Form;
    if (main->CurrentModuleForm && main->CurrentModuleForm->ClassName() == FormClassOf(m)) return main->CurrentModuleForm;
    return nullptr;
  }
  // Makes nothing for a module whose table row is missing or has no factory, so the page does not
  // get an empty panel; the new view is hidden at once so it does not cover the page.
  TForm* Create(TStartModule m) override {
    const TModuleForm* row = FindModuleForm(FormClassOf(m));
    TForm_KV7* main = MainForm();
    if (!row || !row->Create || !main) return nullptr;  // the module has no view yet
    TForm* view = CreateModuleForm(FormClassOf(m), main);
    if (view) view->SetVisible(false);
    return view;
  }
  void FirstRead(TStartModule m, TForm* view) override {
    if (auto a = AccessOf(m); a.firstRead) a.firstRead(view);
  }
  TVirtualDrawTree* Tree(TStartModule m, TForm* view) override {
    auto a = AccessOf(m);
    return a.tree ? a.tree(view) : nullptr;
  }
  void ClickDelete(TStartModule m, TForm* view) override {
    if (auto a = AccessOf(m); a.clickDelete) a.clickDelete(view);
  }
  TStartListRow Row(TStartModule m, TVirtualDrawTree& tree, TVirtualNode* node) override {
    auto a = AccessOf(m);
    return a.row ? a.row(tree, node) : TStartListRow{};
  }
  // False for anything that is not a websites view; otherwise the answer of the view's reader's
  // is_OneElement_in_Tree_NOT_FFBookmark.
  bool WebSitesBeyondBookmarks(TForm* view) override {
    auto* sites = dynamic_cast<TForm_Websites*>(view);
    return sites && sites->TheReader().is_OneElement_in_Tree_NOT_FFBookmark();
  }
  // A form that is not the cleaner view gives the default-constructed state.
  TStartCleanerState Cleaner(TForm* f) override {
    TStartCleanerState s;
    TForm_IC* v = CleanerView(f);
    if (!v) return s;
    s.totalCount = v->DISPLAY_TOTALCOUNT;
    s.checkedCount = v->DISPLAY_CHECKEDCOUNT;
    s.foundBytes = v->TotalFoundBytes;
    s.checkedBytes = v->DISPLAY_CHECKEDMB;
    // The deleted totals are static members of TForm_IC, so they count the whole run rather than
    // this one view.
    s.deletedObjects = TForm_IC::DeletedObjectsThisRun;
    s.deletedBytes = TForm_IC::DeletedBytesThisRun;
    s.progressVisible = v->ProgressBar_IC->Visible();
    s.progressMax = v->ProgressBar_IC->Max;
    s.progressPosition = v->ProgressBar_IC->Position;
    for (const auto& b : v->BrowserFigures())
      s.browsers.push_back({b.groupImage, b.caption, b.count, b.checked, b.checkedBytes});
    return s;
  }
  // The position in NavigationEntries is the label index passed to NaviLabelClick; the loop does
  // not stop at a match, so each entry with the module's class is clicked.
  void ShowModule(TStartModule m) override {
    TForm_KV7* main = MainForm();
    if (!main) return;
    const std::vector<TModuleForm> navi = NavigationEntries();
    for (size_t i = 0; i < navi.size(); ++i)
      if (std::wstring(navi[i].FormClass) == FormClassOf(m)) main->NaviLabelClick(static_cast<int>(i));
  }
  void LockModuleSwitch(bool locked) override {
    // The main window takes an enable flag, hence the negation: locking disables module switching.
    if (TForm_KV7* main = MainForm()) main->EnableDisable_Modulwechsel(!locked);
  }
  void KeepLoaded(const std::wstring& formClass, TForm* form) override {
    TForm_KV7* main = MainForm();
    // A form already kept is not added again, so repeated calls leave one entry per form.
    if (main && main->KeepFormLoaded_isKeepForm(form) < 0) main->KeepFormLoaded_Add(formClass, form);
  }
  // Finds the navigation label named in the module's table row and returns its current caption;
  // empty without a main window, a row or a label name, or when no label has that name.
  std::wstring NaviCaption(TStartModule m) override {
    TForm_KV7* main = MainForm();
    const TModuleForm* row = FindModuleForm(FormClassOf(m));
    if (!main || !row || !row->Navi.LabelName) return L"";
    for (TLabel* l : main->NaviLabels)
      if (l->Name == row->Navi.LabelName) return l->Caption();
    return L"";
  }
};

}  // namespace

// The start page takes ownership of the returned object.
std::unique_ptr<TStartViews> MakeProgramStartViews() { return std::make_unique<TProgramStartViews>(); }
