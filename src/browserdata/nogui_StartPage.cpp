#include "browserdata/nogui_StartPage.h"

#include <algorithm>

#include "app/HtmlText.h"

namespace startpage {

namespace {
std::wstring ReplaceFirst(std::wstring s, const std::wstring& what, const std::wstring& with) {
  const size_t p = s.find(what);
  if (p != std::wstring::npos) s.replace(p, what.size(), with);
  return s;
}

std::wstring ReplaceEvery(std::wstring s, const std::wstring& what, const std::wstring& with) {
  for (size_t p = s.find(what); p != std::wstring::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
  return s;
}

const std::wstring kColorOpen = std::wstring(L"<FONT color=\"") + kListColor + L"\">";
}  // namespace

std::wstring WithoutMarkup(const std::wstring& html) {
  std::wstring out;
  bool inTag = false;
  for (wchar_t c : html) {
    if (c == L'<') inTag = true;
    else if (c == L'>' && inTag) inTag = false;
    else if (!inTag) out += c;
  }
  static const std::pair<const wchar_t*, const wchar_t*> entities[] = {
      {L"&lt;", L"<"}, {L"&gt;", L">"}, {L"&quot;", L"\""}, {L"&nbsp;", L" "}, {L"&amp;", L"&"}};
  for (auto& [e, c] : entities) out = ReplaceEvery(out, e, c);
  return out;
}

std::wstring BulletEntry(const std::wstring& text) {
  return kColorOpen + L"<b>\x2022 </b></FONT>" + PlainTextAsHtml(text) + L"<br>";
}

std::wstring CountEntry(int64_t count, const std::wstring& text) {
  return kColorOpen + L"<b>" + std::to_wstring(count) + L"</b></FONT><IND x=\"48\">" + PlainTextAsHtml(text) + L"<br>";
}

int ListEntries(int boxClientHeight) { return std::max(5, (boxClientHeight - 80) / 21); }

int ListBoxHeight(int pageClientHeight) {
  if (pageClientHeight <= 880) return 190;
  return ((pageClientHeight - 880) / 42) * 21 + 190;
}

std::wstring ShortenObject(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits) {
  if (fits(text)) return text;
  if (text.size() < 2) return {};
  // The last backslash that is not the text's last character.
  const size_t slash = text.find_last_of(L'\\', text.size() - 2);
  if (slash == std::wstring::npos) return {};
  return text.substr(slash + 1);
}

std::wstring Headline(int64_t total, const std::wstring& found, const std::wstring& none, const std::wstring& open,
                      const std::wstring& close) {
  const std::wstring m = open + (total > 0 ? found : none) + close;
  return ReplaceEvery(L"<SUP><FONT size=\"20\">" + m + L"</SUP></FONT><br>", L"%1", std::to_wstring(total));
}

std::wstring CleanerText(const TCleanerFigures& f, const TCleanerTexts& texts,
                         const std::function<std::wstring(int64_t)>& byteSize) {
  std::wstring s;
  if (f.rows > 0) {
    s = texts.found;
    if (f.checkedRows != f.rows) s += L"<br>" + texts.foundAdder;
    if (f.deletedObjects != 0) s += L"<br>" + texts.deleted;
  } else {
    s = f.deletedObjects != 0 ? texts.deleted : texts.foundNothing;
  }
  // Each placeholder once, in this order: a value that itself contains a placeholder-like text
  // (a size text cannot, but a translation might) is not replaced again.
  s = ReplaceFirst(s, L"%1", std::to_wstring(f.totalCount));
  s = ReplaceFirst(s, L"%3", byteSize(f.foundBytes));
  s = ReplaceFirst(s, L"%2", std::to_wstring(f.checkedCount));
  s = ReplaceFirst(s, L"%4", byteSize(f.checkedBytes));
  s = ReplaceFirst(s, L"%5", std::to_wstring(f.deletedObjects));
  s = ReplaceFirst(s, L"%6", byteSize(f.deletedBytes));
  return ReplaceFirst(s, L"::", L":");
}

int CleanerBoxHeight(bool doneIC, int topLevelRows, int allRows, int boxClientWidth, int defaultHeight) {
  if (!doneIC || topLevelRows <= 0 || allRows <= 0) return defaultHeight;
  if (boxClientWidth <= 910) return topLevelRows * 40 + 104;
  return ((topLevelRows + 1) / 2) * 40 + 104;
}

std::vector<TBrowserRowPlace> BrowserRowPlaces(const std::vector<bool>& hasCheckedBytes, int boxHeight) {
  std::vector<TBrowserRowPlace> out;
  int fitted = 0;  // rows whose icon stayed in the first column
  const int x = 70;
  auto toSecondColumn = [&](TRect& r) {
    r.left += 420;
    if (fitted >= 1) r.top -= fitted * 40;
  };
  for (size_t i = 0; i < hasCheckedBytes.size(); ++i) {
    const int y = 80 + 40 * static_cast<int>(i);
    TBrowserRowPlace p{{x, y, 32, 32}, {x + 40, y - 1, 200, 36}, {x + 264, y, 100, 40}};
    if (!hasCheckedBytes[i]) {
      p.count.top += 10;
      p.count.height = 20;
    }
    // The icon decides for its row: a count or name that went to the other column by a test of
    // its own would stand beside another browser, or up in the box's text.
    if (y + 40 < boxHeight) {
      ++fitted;
    } else {
      toSecondColumn(p.icon);
      toSecondColumn(p.name);
      toSecondColumn(p.count);
    }
    out.push_back(p);
  }
  return out;
}

std::wstring BrowserRowCount(int64_t count, int64_t checked, int64_t checkedBytes, const std::wstring& objects,
                             const std::function<std::wstring(int64_t)>& byteSize) {
  std::wstring s = count == checked ? std::to_wstring(count) + L" " + objects
                                    : std::to_wstring(checked) + L" / " + std::to_wstring(count) + L" " + objects;
  if (checkedBytes > 0) s += L"\r\n" + byteSize(checkedBytes);
  return s;
}

TBoxColumns BoxColumns(const TBoxGeometry& g) {
  TBoxColumns c;
  // Jump lists: most used and recently used objects side by side.
  int w = (g.jlBoxClientWidth - (g.jlMostLeft + 40)) / 2 - 8;
  c.jlMostWidth = c.jlRecentWidth = w;
  c.jlRecentLeft = g.jlMostLeft + w + 20;
  c.jlHeaderRecentLeft = c.jlRecentLeft;
  c.jlImage2Left = c.jlHeaderRecentLeft - 56;
  c.jlRecentShown = true;
  // Web sites: most and recently visited hosts.
  w = (g.wsBoxClientWidth - (g.wsMostLeft + 40)) / 2;
  c.wsMostWidth = c.wsRecentWidth = w;
  c.wsRecentLeft = g.wsMostLeft + w + 20;
  if (g.pageClientWidth < 1400) {
    c.wsHeaderRecentLeft = c.wsRecentLeft;
  } else {
    // Wide pages line the web-sites columns up with the jump-list columns.
    c.wsHeaderRecentLeft = c.jlHeaderRecentLeft;
    c.wsRecentLeft = c.jlRecentLeft;
    c.wsMostWidth = c.wsRecentLeft - g.wsMostLeft - 24;
  }
  c.wsImage2Left = c.wsHeaderRecentLeft - 56;
  c.searchWidth = g.searchBoxClientWidth - g.searchLeft - 24;
  if (g.pageClientWidth <= 1400) {
    // Up to 1400 the jump-list box shows its most-used column alone.
    c.jlMostWidth = g.jlBoxClientWidth - g.jlMostLeft - 20;
    c.jlRecentShown = false;
  }
  return c;
}

}  // namespace startpage
