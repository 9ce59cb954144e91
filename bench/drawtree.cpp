// Draw-tree benchmark: 100,000 rows must scroll and sort without visible delay. Prints, for one
// run, each operation's time as a ratio of a 100 ms "visible delay" budget, how painting a
// screenful scales from 1,000 to 100,000 rows (should stay near 1), and how the tree's sort
// (through sort keys, as the result lists give them) compares with the plain approach it
// replaced (a stable sort calling the callback per pair and the system's ordinal compare per
// text pair), on the same rows in the same run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "ui/DrawTree.h"

namespace {
struct Row {
  int visits;
  std::wstring host;
};

double Now() {
  static LARGE_INTEGER f{};
  if (!f.QuadPart) QueryPerformanceFrequency(&f);
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The thread's processor time: other engineers' jobs share the two cores, and a sort of a few
// hundred milliseconds is preempted many times; what the user waits for on an idle machine is
// the time this thread computed. Coarse (the system tick), so only for the longer operations.
double CpuNow() {
  FILETIME c, e, k, u;
  GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
  auto ms = [](const FILETIME& f) {
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4;
  };
  return ms(k) + ms(u);
}

struct Setup {
  TDrawTreeControl view{nullptr, nullptr, L"VirtualDrawTree1", 0, 0, 900, 600};
  explicit Setup(int rows) {
    TVirtualDrawTree& t = view.Tree();
    t.Header.AddColumn(L"Webseite", 400);
    t.Header.AddColumn(L"Besuche", 120);
    t.Header.AddColumn(L"Browser", 150);
    t.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int col) {
      Row* x = tr.GetNodeData<Row>(a);
      Row* y = tr.GetNodeData<Row>(b);
      return col == 1 ? CompareInt(x->visits, y->visits) : CompareTextNoCase(x->host, y->host);
    };
    // As the result lists do: each column's order is that of one key, handed out per node.
    t.OnGetSortKey = [](TVirtualDrawTree& tr, TVirtualNode* n, int col, TVTSortKey& k) {
      Row* r = tr.GetNodeData<Row>(n);
      k = col == 1 ? TVTSortKey::OfInt(r->visits) : TVTSortKey::OfText(r->host);
      return true;
    };
    t.OnDrawNode = [](TVirtualDrawTree& tr, const TVTPaintInfo& pi) {
      Row* r = tr.GetNodeData<Row>(pi.Node);
      std::wstring s = pi.Column == 0 ? r->host : pi.Column == 1 ? std::to_wstring(r->visits) : L"Chrome";
      RECT rc = pi.ContentRect;
      DrawTextW(pi.Canvas, s.c_str(), static_cast<int>(s.size()), &rc, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    };
    uint32_t seed = 12345;
    for (int i = 0; i < rows; ++i) {
      seed = seed * 1103515245u + 12345u;
      TVirtualNode* n = t.AddChild(nullptr, Row{static_cast<int>(seed >> 8) % 100000,
                                                L"host" + std::to_wstring(seed % 999983) + L".example.org"});
      n->CheckType = TCheckType::ctCheckBox;
    }
  }
};

void Relink(TVirtualDrawTree& t, const std::vector<TVirtualNode*>& kids) {
  TVirtualNode* root = t.RootNode();
  root->FirstChild = kids.front();
  root->LastChild = kids.back();
  for (size_t i = 0; i < kids.size(); ++i) {
    kids[i]->Index = static_cast<uint32_t>(i);
    kids[i]->PrevSibling = i ? kids[i - 1] : nullptr;
    kids[i]->NextSibling = i + 1 < kids.size() ? kids[i + 1] : nullptr;
  }
}

std::vector<TVirtualNode*> Order(TVirtualDrawTree& t) {
  std::vector<TVirtualNode*> v;
  for (TVirtualNode* c = t.GetFirst(); c; c = c->NextSibling) v.push_back(c);
  return v;
}

// The former sort: stable sort of each sibling list through the callback, with the direction
// tested in the comparator. Kept here as the reference the ratios are measured against.
void PlainSort(TVirtualDrawTree& t, int column, TSortDirection dir) {
  std::vector<TVirtualNode*> kids;
  for (TVirtualNode* c = t.GetFirst(); c; c = c->NextSibling) kids.push_back(c);
  std::stable_sort(kids.begin(), kids.end(), [&](TVirtualNode* a, TVirtualNode* b) {
    int r = t.OnCompareNodes(t, a, b, column);
    return dir == TSortDirection::sdAscending ? r < 0 : r > 0;
  });
  Relink(t, kids);
}

int OrdinalNoCase(const std::wstring& a, const std::wstring& b) {
  int r = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
  return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
}

double PaintMs(TDrawTreeControl& v, HDC dc, int reps) {
  double t0 = Now();
  for (int i = 0; i < reps; ++i) v.PaintTo(dc, 900, 600);
  return (Now() - t0) / reps;
}
}  // namespace

int wmain() {
  const double budget = 100.0;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 900, -600, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, bmp);

  double t0 = Now();
  Setup big(100000);
  double fill = Now() - t0;
  t0 = Now();
  int rows = big.view.RowCount();  // builds the row list once
  double rebuild = Now() - t0;
  // The sort sequence a user clicks through: text, number, number again (descending), text,
  // number descending from the text order. Each step starts from the order the previous step
  // left and is timed as the best of kSortReps runs (the machine is shared: the best run is
  // the one least disturbed by other processes).
  struct Step {
    int column;
    TSortDirection dir;
  };
  const Step seq[] = {{0, TSortDirection::sdAscending},
                      {1, TSortDirection::sdAscending},
                      {1, TSortDirection::sdDescending},
                      {0, TSortDirection::sdAscending},
                      {1, TSortDirection::sdDescending}};
  constexpr int kSteps = 5, kSortReps = 3;
  auto runSequence = [&](TVirtualDrawTree& t, auto sortOnce, double* times, double* cpu) {
    for (int s = 0; s < kSteps; ++s) {
      std::vector<TVirtualNode*> start = Order(t);
      double best = 1e300, bestCpu = 1e300;
      for (int r = 0; r < kSortReps; ++r) {
        Relink(t, start);
        double s0 = Now(), c0 = CpuNow();
        sortOnce(seq[s].column, seq[s].dir);
        bestCpu = std::min(bestCpu, CpuNow() - c0);
        best = std::min(best, Now() - s0);
      }
      times[s] = best;
      cpu[s] = bestCpu;
    }
  };
  // The tree: through the header click (the header state set so the click gives the step's
  // direction) and the window's row list rebuilt, as on screen.
  double treeMs[kSteps], plainMs[kSteps], treeCpu[kSteps], plainCpu[kSteps];
  runSequence(big.view.Tree(), [&](int column, TSortDirection dir) {
    TVTHeader& h = big.view.Tree().Header;
    h.SortColumn = dir == TSortDirection::sdAscending ? -1 : column;
    h.SortDirection = TSortDirection::sdAscending;
    big.view.HeaderClick(column);
    big.view.RowCount();
  }, treeMs, treeCpu);

  // The plain approach on a second tree with the same rows, and the results compared node by
  // node (by record, since the trees are separate).
  Setup ref(100000);
  TVirtualDrawTree& rt = ref.view.Tree();
  rt.OnGetSortKey = nullptr;
  rt.OnCompareNodes = [](TVirtualDrawTree& tr, TVirtualNode* a, TVirtualNode* b, int col) {
    Row* x = tr.GetNodeData<Row>(a);
    Row* y = tr.GetNodeData<Row>(b);
    return col == 1 ? CompareInt(x->visits, y->visits) : OrdinalNoCase(x->host, y->host);
  };
  // The former header click did the same work around the sort: look for the first selected
  // node to scroll to, then the window rebuilt its row list.
  runSequence(rt, [&](int column, TSortDirection dir) {
    PlainSort(rt, column, dir);
    if (TVirtualNode* sel = rt.GetFirstSelected()) rt.ScrollIntoView(sel);
    ref.view.RebuildRows();
  }, plainMs, plainCpu);
  bool same = true;
  {
    std::vector<TVirtualNode*> ox = Order(big.view.Tree()), oy = Order(rt);
    same = ox.size() == oy.size();
    for (size_t i = 0; same && i < ox.size(); ++i) {
      Row* p = big.view.Tree().GetNodeData<Row>(ox[i]);
      Row* q = rt.GetNodeData<Row>(oy[i]);
      same = p->visits == q->visits && p->host == q->host;
    }
  }

  double paintTop = PaintMs(big.view, dc, 20);
  big.view.SetTopRow(rows / 2);
  double paintMid = PaintMs(big.view, dc, 20);
  t0 = Now();
  for (int i = 0; i < 100; ++i) {
    big.view.SetTopRow(rows / 2 + i * 3);
    big.view.PaintTo(dc, 900, 600);
  }
  double scrollStep = (Now() - t0) / 100;

  Setup small(1000);
  small.view.RowCount();
  double paintSmall = PaintMs(small.view, dc, 20);

  std::printf("drawtree: %d rows, budget %.0f ms per operation (ratio = time / budget; below 1 is without visible delay)\n",
              rows, budget);
  std::printf("  fill (headless, 100k AddChild)   ratio %.3f\n", fill / budget);
  std::printf("  row list rebuild                 ratio %.3f\n", rebuild / budget);
  const char* names[kSteps] = {"text, from fill order", "number, from text order", "number descending (2nd click)",
                               "text, from number order", "number descending, from text"};
  std::printf("  sorts (100k rows, best of %d)      elapsed: tree  plain  plain/tree   thread CPU: tree  plain  plain/tree\n",
              kSortReps);
  for (int i = 0; i < kSteps; ++i)
    std::printf("    %-31s %12.3f %6.3f %11.2f %17.3f %6.3f %11.2f\n", names[i], treeMs[i] / budget,
                plainMs[i] / budget, plainMs[i] / treeMs[i], treeCpu[i] / budget, plainCpu[i] / budget,
                plainCpu[i] / std::max(treeCpu[i], 1e-3));
  std::printf("  tree order equals plain order after the sequence: %s\n", same ? "yes" : "NO");
  std::printf("  paint one screen at the top      ratio %.3f\n", paintTop / budget);
  std::printf("  paint one screen in the middle   ratio %.3f\n", paintMid / budget);
  std::printf("  scroll by 3 rows and repaint     ratio %.3f\n", scrollStep / budget);
  std::printf("  paint 100k rows / paint 1k rows  ratio %.3f (painted rows per screen: %d)\n",
              paintMid / paintSmall, big.view.LastPaintedRows());
  // One line per figure for bench.sh: each operation against the 100 ms budget (the sorts by
  // their slowest step), and how a screenful's paint scales with the number of rows.
  double slowestSort = 0;
  for (int i = 0; i < kSteps; ++i) slowestSort = std::max(slowestSort, treeMs[i]);
  std::printf("drawtree_fill ratio=%.3f target=<=1.00\n", fill / budget);
  std::printf("drawtree_rebuild ratio=%.3f target=<=1.00\n", rebuild / budget);
  std::printf("drawtree_sort ratio=%.3f target=<=1.00 (slowest of %d header-click sorts)\n", slowestSort / budget, kSteps);
  std::printf("drawtree_paint ratio=%.3f target=<=1.00\n", std::max(paintTop, paintMid) / budget);
  std::printf("drawtree_scroll ratio=%.3f target=<=1.00\n", scrollStep / budget);
  std::printf("drawtree_paint_scaling ratio=%.3f target=<=1.50 (100k rows against 1k rows)\n", paintMid / paintSmall);
  DeleteDC(dc);
  DeleteObject(bmp);
  return 0;
}
