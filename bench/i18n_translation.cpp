// Translating a form: hashed look-ups against a plain line-by-line search, on a store the size of
// a full translation file and a form with several hundred tagged components.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/Str.h"
#include "i18n/Lang.h"
#include "ui/Component.h"

namespace {
double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

// What a store without a name index does: walk the lines and compare names without case.
std::wstring LinearLookup(const std::vector<std::wstring>& lines, const std::wstring& name) {
  for (const auto& l : lines) {
    size_t eq = l.find(L'=');
    if (eq != std::wstring::npos && str::SameText(std::wstring_view(l).substr(0, eq), name)) return l.substr(eq + 1);
  }
  return {};
}
}  // namespace

int wmain() {
  const int kLines = 4000, kComponents = 600, kRounds = 5;
  std::vector<std::wstring> lines;
  for (int i = 0; i < kLines; ++i)
    lines.push_back(L"Form_" + str::IntToStr(i % 40) + L".Control_" + str::IntToStr(i) + L"=Text " + str::IntToStr(i));
  TLang lang;
  lang.Translation.SetLines(lines);
  TComponent form(nullptr, L"TForm_Bench", L"Form_7");
  std::vector<TComponent*> controls;
  for (int i = 0; i < kComponents; ++i) {
    auto* c = new TComponent(&form, L"TLabel", L"Control_" + str::IntToStr(i * 40 + 7));
    c->Tag = 1;
    c->PublishValue(L"Caption", L"x");
    controls.push_back(c);
  }
  LARGE_INTEGER t0, t1, t2;
  QueryPerformanceCounter(&t0);
  for (int r = 0; r < kRounds; ++r) lang.Set_Components(L"Form_7", form);
  QueryPerformanceCounter(&t1);
  size_t found = 0;
  for (int r = 0; r < kRounds; ++r)
    for (TComponent* c : controls) found += !LinearLookup(lines, L"Form_7." + c->Name).empty();
  QueryPerformanceCounter(&t2);
  double hashed = Ms(t0, t1) / kRounds, linear = Ms(t1, t2) / kRounds;
  std::printf("form of %d components, store of %d lines: hashed %.3f ms, line search %.3f ms, ratio %.1fx (%zu found)\n",
              kComponents, kLines, hashed, linear, linear / (hashed > 0 ? hashed : 1e-9), found / kRounds);
  // "A few milliseconds" for a form of several hundred components, read as 5 ms.
  std::printf("translation ratio=%.3f target=<=1.00 (%d components in %.3f ms against 5 ms)\n", hashed / 5.0, kComponents,
              hashed);
  return 0;
}
