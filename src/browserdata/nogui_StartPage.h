#pragma once
// What the start page computes without windows: list entries, texts and the layout numbers. The
// page itself (FormLMStart) reads the module views' trees and puts the results into its controls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace startpage {

// The mark-up colour of list numbers and bullets and of the browser names in the cleaner box.
inline constexpr const wchar_t* kListColor = L"#3494F4";

// The catalogue's HTML texts for the box headers, as plain text for the plain header labels.
std::wstring WithoutMarkup(const std::wstring& html);

// "• text" and "n  text" entries of the box lists, one line each.
std::wstring BulletEntry(const std::wstring& text);
std::wstring CountEntry(int64_t count, const std::wstring& text);

// How many entries a list box of this client height shows (at least 5).
int ListEntries(int boxClientHeight);

// Height of the jump-list, search and web-sites boxes for the page's client height.
int ListBoxHeight(int pageClientHeight);

// A jump-list object too wide for its column keeps only its last path part; `fits` says
// whether a text fits the column. Texts without a usable last part become empty.
std::wstring ShortenObject(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits);

// The headline's HTML for T traces. `found` and `none` are the catalogue texts, wrapped in the
// informative-text colour between `open` and `close`.
std::wstring Headline(int64_t total, const std::wstring& found, const std::wstring& none, const std::wstring& open,
                      const std::wstring& close);

// The cleaner box's text, before the colour wrapping.
struct TCleanerFigures {
  int64_t rows = 0;            // rows of the cleaner tree
  int64_t checkedRows = 0;     // the tree's checked count
  int64_t totalCount = 0;      // the view's total count
  int64_t checkedCount = 0;    // the view's checked count
  int64_t foundBytes = 0;      // size of everything found
  int64_t checkedBytes = 0;    // size of the checked rows
  int64_t deletedObjects = 0;  // deleted by the last run
  int64_t deletedBytes = 0;
};
struct TCleanerTexts {
  std::wstring found, foundAdder, foundNothing, deleted;
};
std::wstring CleanerText(const TCleanerFigures& f, const TCleanerTexts& texts,
                         const std::function<std::wstring(int64_t)>& byteSize);

// The cleaner box's height: one row of 40 px per top-level row of the tree, in one column up to a
// client width of 910, in two above; the designed height while there is nothing to show.
int CleanerBoxHeight(bool doneIC, int topLevelRows, int allRows, int boxClientWidth, int defaultHeight);

// Places of the three controls of each browser row in the cleaner box. A row whose icon does not
// fit above the box's bottom moves into the second column as a whole, lined up with the rows of
// the first column: its name and count stay beside its icon.
struct TRect {
  int left, top, width, height;
  bool operator==(const TRect&) const = default;
};
struct TBrowserRowPlace {
  TRect icon, name, count;
};
std::vector<TBrowserRowPlace> BrowserRowPlaces(const std::vector<bool>& hasCheckedBytes, int boxHeight);

// The count text of a browser row: "n objects" or "checked / n objects", and the checked size on
// a second line when there is one.
std::wstring BrowserRowCount(int64_t count, int64_t checked, int64_t checkedBytes, const std::wstring& objects,
                             const std::function<std::wstring(int64_t)>& byteSize);

// Widths and places of the two-column boxes for a page of the given client width.
struct TBoxColumns {
  // jump-list box
  int jlMostWidth = 0, jlRecentLeft = 0, jlRecentWidth = 0, jlHeaderRecentLeft = 0, jlImage2Left = 0;
  bool jlRecentShown = false;
  // web-sites box
  int wsMostWidth = 0, wsRecentLeft = 0, wsRecentWidth = 0, wsHeaderRecentLeft = 0, wsImage2Left = 0;
  // search box
  int searchWidth = 0;
};
struct TBoxGeometry {
  int pageClientWidth = 0;
  int jlBoxClientWidth = 0, jlMostLeft = 0;
  int wsBoxClientWidth = 0, wsMostLeft = 0;
  int searchBoxClientWidth = 0, searchLeft = 0;
};
TBoxColumns BoxColumns(const TBoxGeometry& g);

}  // namespace startpage
