// Draw-tree benchmark: 100,000 rows must scroll and sort without visible delay. Prints, for one
// run, each operation's time as a ratio of a 100 ms "visible delay" budget, and how painting a
// screenful scales from 1,000 to 100,000 rows (should stay near 1).
#include <windows.h>

#include <cstdio>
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
  t0 = Now();
  big.view.HeaderClick(0);         // text sort, ascending
  big.view.RowCount();
  double sortText = Now() - t0;
  t0 = Now();
  big.view.HeaderClick(1);         // integer sort
  big.view.RowCount();
  double sortInt = Now() - t0;
  t0 = Now();
  big.view.HeaderClick(1);         // the same column again: descending
  big.view.RowCount();
  double sortDesc = Now() - t0;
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
  std::printf("  sort by text column (click)      ratio %.3f\n", sortText / budget);
  std::printf("  sort by number column (click)    ratio %.3f\n", sortInt / budget);
  std::printf("  sort descending (second click)   ratio %.3f\n", sortDesc / budget);
  std::printf("  paint one screen at the top      ratio %.3f\n", paintTop / budget);
  std::printf("  paint one screen in the middle   ratio %.3f\n", paintMid / budget);
  std::printf("  scroll by 3 rows and repaint     ratio %.3f\n", scrollStep / budget);
  std::printf("  paint 100k rows / paint 1k rows  ratio %.3f (painted rows per screen: %d)\n",
              paintMid / paintSmall, big.view.LastPaintedRows());
  DeleteDC(dc);
  DeleteObject(bmp);
  return 0;
}
