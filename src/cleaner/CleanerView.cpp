#include "cleaner/CleanerView.h"

#include <windows.h>

#include <algorithm>

#include "app/Log.h"
#include "app/Str.h"
#include "cleaner/CleanerJob.h"
#include "i18n/Messages.h"

namespace {

TCleanerNode* RowData(TVirtualDrawTree& tree, TVirtualNode* n) { return tree.GetNodeData<TCleanerNode>(n); }

bool IsHeader(TVirtualDrawTree& tree, TVirtualNode* n) {
  TCleanerNode* d = RowData(tree, n);
  return !d || d->IsGroup;
}

std::wstring Or(const std::wstring& text, const wchar_t* fallback) { return text.empty() ? fallback : text; }

}  // namespace

TCleanerTreeCounts CountCleanerTree(TVirtualDrawTree& tree) {
  TCleanerTreeCounts c;
  tree.ForEach([&](TVirtualNode* n) {
    TCleanerNode* d = RowData(tree, n);
    if (!d) return;
    if (d->IsGroup) {
      TVirtualNode* parent = tree.NodeParent(n);
      if (parent && n->Expanded && parent->Expanded) ++c.ExpandedKindHeaders;
      return;
    }
    const bool checked = tree.IsChecked(n);
    ++c.Total;
    c.TotalBytes += d->Size;
    if (checked) {
      ++c.Checked;
      c.CheckedBytes += d->Size;
    }
    if (n->Visible) {
      ++c.Visible;
      c.VisibleBytes += d->Size;
      if (checked) {
        ++c.VisibleChecked;
        c.VisibleCheckedBytes += d->Size;
      }
    }
  });
  return c;
}

std::wstring CleanerStatusText(const TCleanerTreeCounts& c, const std::wstring& filterText) {
  std::wstring s = Or(MESSAGEHTML_DC_KV20_BIGSTATUS, L"<B>%1</B> Objekte mit <B>%2</B> sind zum Löschen markiert.");
  s = str::ReplaceAllNoCase(s, L"%1", str::IntToStr((int64_t)c.Checked));
  s = str::ReplaceAllNoCase(s, L"%2", FormatByteSize(c.CheckedBytes));
  if (!filterText.empty()) {
    std::wstring f = Or(MESSAGEHTML_DC_KV20_BIGSTATUS_FILTERED, L"Davon angezeigt: %3 von %4 Objekten, %5 von %6.");
    f = str::ReplaceAllNoCase(f, L"%3", str::IntToStr((int64_t)c.VisibleChecked));
    f = str::ReplaceAllNoCase(f, L"%4", str::IntToStr((int64_t)c.Visible));
    f = str::ReplaceAllNoCase(f, L"%5", FormatByteSize(c.VisibleCheckedBytes));
    f = str::ReplaceAllNoCase(f, L"%6", FormatByteSize(c.VisibleBytes));
    s += L"<br>" + f;
  }
  return s;
}

std::wstring CleanerHeaderTitle(const std::wstring& caption, int checkedCount, int totalCount,
                                const std::wstring& unitText) {
  if (totalCount <= 0) return caption;
  if (checkedCount == totalCount) return caption + L" (" + str::IntToStr((int64_t)totalCount) + L" " + unitText + L")";
  return caption + L" (" + str::IntToStr((int64_t)checkedCount) + L"/" + str::IntToStr((int64_t)totalCount) + L" " +
         unitText + L")";
}

void ApplyCleanerFilter(TVirtualDrawTree& tree, const std::wstring& filterText) {
  const std::wstring f = str::Upper(filterText);
  tree.BeginUpdate();
  if (f.empty()) {
    ShowCheckableNodes(tree, true);
    tree.FullCollapse();
  }
  tree.ForEach([&](TVirtualNode* n) {
    n->Visible = true;
    if (f.empty() || IsHeader(tree, n)) return;
    TCleanerNode* d = RowData(tree, n);
    // Cookie rows have no path: the filter finds them by their host.
    const bool match = str::Upper(d->FullPath).find(f) != std::wstring::npos ||
                       str::Upper(d->Location).find(f) != std::wstring::npos;
    n->Visible = match;
    if (!match) return;
    for (TVirtualNode* p = tree.NodeParent(n); p; p = tree.NodeParent(p)) {
      p->Visible = true;
      p->Expanded = true;
    }
  });
  // Kind headers first, then the browsers above them.
  tree.ForEach([&](TVirtualNode* n) {
    if (!IsHeader(tree, n) || tree.GetNodeLevel(n) != 1) return;
    bool anyVisible = false;
    for (TVirtualNode* c = n->FirstChild; c; c = c->NextSibling) anyVisible |= c->Visible;
    if (!anyVisible) {
      n->Expanded = false;
      n->Visible = false;
    }
  });
  for (TVirtualNode* n = tree.GetFirst(); n; n = n->NextSibling) {
    if (!IsHeader(tree, n)) continue;
    bool anyExpanded = false, anyVisible = false;
    for (TVirtualNode* c = n->FirstChild; c; c = c->NextSibling) {
      anyExpanded |= c->Expanded && c->Visible;
      anyVisible |= c->Visible;
    }
    if (!anyExpanded) n->Expanded = false;
    if (!anyVisible) n->Visible = false;
  }
  tree.EndUpdate();
  tree.Invalidate();
}

bool SelectionHasCookieRow(TVirtualDrawTree& tree) {
  bool found = false;
  tree.ForEach([&](TVirtualNode* n) {
    if (found || !n->Selected) return;
    TCleanerNode* d = RowData(tree, n);
    found = d && !d->IsGroup && d->ObjectType == bo_Cookie;
  });
  return found;
}

int MakeSelectedCookiesSafe(TInternetCleaner2& ic, TVirtualDrawTree& tree, std::vector<std::wstring>& storedList) {
  TVirtualDrawTree* saved = ic.fTree;
  ic.fTree = &tree;
  int added = 0;
  auto holds = [&ic](const std::wstring& upper) {
    return std::find(ic.LIST_COOKIES_TRUST.begin(), ic.LIST_COOKIES_TRUST.end(), upper) != ic.LIST_COOKIES_TRUST.end();
  };
  tree.ForEach([&](TVirtualNode* n) {
    if (!n->Selected) return;
    TCleanerNode* d = RowData(tree, n);
    if (!d || d->IsGroup || d->ObjectType != bo_Cookie) return;  // site data is passed over
    std::wstring s = d->Extra;
    if (size_t at = s.find(L'@'); at != std::wstring::npos) s.erase(0, at + 1);
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    if (!s.empty() && s.back() == L'/') s.pop_back();
    s = str::Trim(s);
    const std::wstring upper = str::Upper(s);
    Log(L"IC: make safe " + s + L" " + upper);
    if (!s.empty() && !holds(upper) && !holds(L"WWW." + upper)) {
      ic.Add_to_TrustedCookies({upper});
      storedList.push_back(s);
      ++added;
    }
    n->CheckState = TCheckState::csUncheckedNormal;
    if (TVirtualNode* p = tree.NodeParent(n); p && p->CheckType != TCheckType::ctNone)
      p->CheckState = TCheckState::csMixedNormal;
  });
  ic.Uncheck_Safe_Cookies_inTree();
  ic.fTree = saved;
  tree.Invalidate();
  return added;
}

std::vector<std::wstring> CookieHostsOfTree(TVirtualDrawTree& tree) {
  std::vector<std::wstring> hosts;
  tree.ForEach([&](TVirtualNode* n) {
    TCleanerNode* d = RowData(tree, n);
    if (!d || d->IsGroup) return;
    std::wstring h = d->Extra;
    if (h.rfind(L"www.", 0) == 0) h.erase(0, 4);
    if (!h.empty()) hosts.push_back(h);
  });
  std::sort(hosts.begin(), hosts.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareTextNoCase(a, b) < 0;
  });
  hosts.erase(std::unique(hosts.begin(), hosts.end(),
                          [](const std::wstring& a, const std::wstring& b) { return str::SameText(a, b); }),
              hosts.end());
  return hosts;
}

std::vector<std::wstring> SearchCookieHosts(const TCleanerShellFolders& folders) {
  const DWORD start = GetTickCount();
  TVirtualDrawTree tree;
  TInternetCleaner2 ic(&tree, folders);
  ic.FLAG_IGNORE_WEBSITEDATA_COOKIES = false;
  ic.FLAG_TRUST_WEBSITEDATA = true;
  ic.FLAG_IGNORE_WHEN_BROWSERS_ARE_OPEN = true;
  ic.LIST_COOKIES_TRUST.clear();
  Build_Group_Headers(tree);
  ic.Get_LocalPaths_forUser(L"");
  ic.Search(nullptr, bt_Any, bo_Cookie);
  std::vector<std::wstring> hosts = CookieHostsOfTree(tree);
  Log(L"SearchCookies took ms=" + str::IntToStr((int64_t)(GetTickCount() - start)));
  return hosts;
}
