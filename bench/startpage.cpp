// The start page against the module reads it sums up, over a generated profile of realistic size
// (fixtures/profile: the running account and a second one of this prefix, kept between runs):
//   (a) the overview: from the main window's creation to the end of the start page's sequence
//       (every module view made and read, the page painted, the module switch unlocked);
//   (b) the modules' own first reads one after another, made through the page's interface
//       (TStartViews: Create, then FirstRead, per module) in a fresh main window.
// Rounds alternate which side goes first; the best time of each side counts. Prints
//   startpage_overview_vs_module_reads ratio=a/b target=<=1.1
// and the same for the process's processor time, for information.
//
//   bench_startpage.exe [--quick] [--rounds N] [--timeout SECONDS] [--no-generate]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "app/Environment.h"
#include "app/Files.h"
#include "app/Log.h"
#include "app/MessagePump.h"
#include "app/Options.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/main/FormLMStart.h"
#include "app/main/ModuleForms.h"
#include "app/main/StartViews.h"
#include "app/shell/MainForm.h"
#include "app/shell/Shell.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "ui/Skin.h"
#include "ui/VirtualTree.h"
#include "ProfileFixture.h"

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of the whole process: the views may read on threads of their own.
double CpuNow() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  auto s = [](const FILETIME& f) {
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return s(k) + s(u);
}

// Serves messages until `done` or the deadline; false on the deadline.
template <typename Done>
bool PumpUntil(Done done, double deadline) {
  MSG msg;
  while (!done()) {
    if (Now() > deadline) return false;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

void FreeMainWindow(std::unique_ptr<TForm_KV7>& main) {
  main->KeepFormLoaded_ClearAll();
  main.reset();
  ProcessMessagesOnce();
}

// The modules in the order of the start sequence, for the breakdowns.
const char* const kModuleNames[] = {"jump lists", "web sites", "downloads", "search terms",
                                    "form data",  "log-ins",   "privacy",   "cleaner"};
static_assert(std::size(kModuleNames) == std::size(kStartSequence));

using TSteps = std::vector<std::pair<std::string, double>>;

// How long the GUI thread went without serving messages: a helper thread posts a message to a
// message-only window of the GUI thread whenever the previous one has been served (5 ms apart);
// the longest wait for service is kept, with the moment it ended.
class TPauseProbe {
 public:
  TPauseProbe() {
    static const wchar_t kClass[] = L"LumentraBenchPauseProbe";
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TPauseProbe::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);  // a second registration fails harmlessly
    hwnd_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    thread_ = std::thread([this] {
      while (!stop_) {
        if (!inFlight_) {
          postedAt_ = Now();
          inFlight_ = true;
          PostMessageW(hwnd_, WM_APP + 1, 0, 0);
        }
        Sleep(5);
      }
    });
  }
  ~TPauseProbe() {
    stop_ = true;
    thread_.join();
    if (inFlight_) Served(Now());
    DestroyWindow(hwnd_);
  }
  // Forgets the pauses so far; a pause under way counts from now on.
  void Restart() {
    longest = endedAt = 0;
    since_ = Now();
  }
  double longest = 0, endedAt = 0;

 private:
  static LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_APP + 1) {
      if (auto* self = reinterpret_cast<TPauseProbe*>(GetWindowLongPtrW(h, GWLP_USERDATA))) self->Served(Now());
      return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
  void Served(double now) {
    const double waited = now - std::max<double>(postedAt_, since_);
    if (waited > longest) {
      longest = waited;
      endedAt = now;
    }
    inFlight_ = false;
  }
  HWND hwnd_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false}, inFlight_{false};
  std::atomic<double> postedAt_{0};
  double since_ = 0;
};

// The start page's status lines as it logs them ("start page: " and the line), with their times;
// the first one restarts the pause probe, so that the pauses that count are those of the sequence.
// The cleaner's line at the end of its search separates its step from the page's summing up.
std::vector<double> g_statusMarks;
std::vector<std::wstring> g_statusTexts;
TPauseProbe* g_probe = nullptr;
DWORD g_guiThread = 0;
double g_cleanerDone = 0;  // when the cleaner logged the end of its search
void StatusLineSink(std::wstring_view line) {
  static constexpr std::wstring_view kPrefix = L"start page: ", kCleanerDone = L"IC: search done";
  if (GetCurrentThreadId() == g_guiThread && line.substr(0, kCleanerDone.size()) == kCleanerDone) g_cleanerDone = Now();
  if (GetCurrentThreadId() != g_guiThread || line.substr(0, kPrefix.size()) != kPrefix || !g_probe) return;
  if (g_statusMarks.empty()) g_probe->Restart();
  g_statusMarks.push_back(Now());
  g_statusTexts.emplace_back(line.substr(kPrefix.size()));
}

struct TRun {
  double wall = 1e30, cpu = 1e30;
  TSteps steps;  // where the time went, in milliseconds
};

struct TOverview : TRun {
  bool finished = false;
  double longestPause = 0;  // seconds
  std::string longestPauseStep;
  int64_t total = 0, viewsSum = 0;
  size_t statusLines = 0;
};

// What the headline should say: the views' own counts, as the page sums them up.
int64_t SumOfViews() {
  std::unique_ptr<TStartViews> views = MakeProgramStartViews();
  int64_t sum = 0;
  for (TStartModule m : kStartSequence) {
    TForm* view = views->Find(m);
    if (!view) continue;
    if (m == TStartModule::Cleaner) {
      sum += views->Cleaner(view).checkedCount;
    } else if (TVirtualDrawTree* tree = views->Tree(m, view)) {
      if (m != TStartModule::WebSites || views->WebSitesBeyondBookmarks(view)) sum += tree->TotalCount();
    }
  }
  return sum;
}

// (a) The program's own start: main window, navigation, start page, its whole sequence.
TOverview MeasureOverview(double timeoutSeconds) {
  TOverview result;
  auto probe = std::make_unique<TPauseProbe>();
  g_statusMarks.clear();
  g_statusTexts.clear();
  g_cleanerDone = 0;
  g_probe = probe.get();
  const double t0 = Now(), c0 = CpuNow();
  auto main = std::make_unique<TForm_KV7>();
  main->ShowForm();
  main->Perform_EveryThingAfterOnCreate();
  const double tMain = Now();
  main->ShowMainmenu_Real();
  const double tPage = Now();
  auto* page = dynamic_cast<TForm_LM_Start*>(main->CurrentModuleForm);
  if (!page) {
    std::printf("the main window did not open on the start page\n");
    FreeMainWindow(main);
    return result;
  }
  // Each status line starts a step of the sequence; the first comes from the page's start timer,
  // which may already have run it inside the showing above: the lines are taken from the log,
  // with their times, from the main window's creation on (StatusLineSink).
  std::vector<double> marks;
  // The sequence unlocks the module switch as its very last step.
  result.finished = PumpUntil([&] { return page->FIRST_SCAN_DONE && main->ModuleSwitchEnabled(); }, t0 + timeoutSeconds);
  const double tEnd = Now();
  result.wall = tEnd - t0;
  result.cpu = CpuNow() - c0;
  result.longestPause = probe->longest;
  const double pauseEnd = probe->endedAt;
  g_probe = nullptr;
  probe.reset();
  // Only the page's status lines mark steps (the page logs other lines with the same prefix).
  for (size_t i = 0, j = 0; i < g_statusTexts.size() && j < page->StatusLines().size(); ++i)
    if (g_statusTexts[i] == page->StatusLines()[j]) marks.push_back(g_statusMarks[i]), ++j;
  if (result.finished) {
    result.total = page->Total();
    result.viewsSum = SumOfViews();
    result.statusLines = page->StatusLines().size();
    auto ms = [](double from, double to) { return (to - from) * 1000; };
    // The start timer may already have run the sequence inside the page's showing: the showing
    // then ends where the sequence begins.
    const double shown = marks.empty() ? tPage : std::min(tPage, marks[0]);
    result.steps = {{"main window", ms(t0, tMain)}, {"start page shown", ms(tMain, shown)}};
    if (marks.size() == std::size(kStartSequence) + 2) {
      result.steps.push_back({"until the start timer", ms(shown, marks[0])});
      result.steps.push_back({"connect", ms(marks[0], marks[1])});
      result.steps.push_back({"initialise", ms(marks[1], marks[2])});
      // The last module's step ends where the cleaner logs the end of its search, if it did: the
      // page's summing up after it is a step of its own.
      const double lastEnd = g_cleanerDone > marks.back() && g_cleanerDone <= tEnd ? g_cleanerDone : tEnd;
      for (size_t k = 0; k < std::size(kStartSequence); ++k) {
        const bool last = k + 1 == std::size(kStartSequence);
        result.steps.push_back({kModuleNames[k] + std::string(last && lastEnd == tEnd ? " and finish" : ""),
                                ms(marks[2 + k], last ? lastEnd : marks[3 + k])});
      }
      if (lastEnd < tEnd) result.steps.push_back({"finish", ms(lastEnd, tEnd)});
      // The step during which the longest pause ended.
      double stepEnd = t0;
      for (const auto& [name, length] : result.steps) {
        stepEnd += length / 1000;
        if (result.longestPauseStep.empty() && pauseEnd <= stepEnd + 1e-9) result.longestPauseStep = name;
      }
    }
  }
  FreeMainWindow(main);
  return result;
}

struct TReads : TRun {
  int made = 0;
};

// (b) The same views made and read one after another, nothing else counted.
TReads MeasureModuleReads() {
  TReads result;
  TPauseProbe probe;  // its messages cost this side what they cost the overview
  auto main = std::make_unique<TForm_KV7>();
  main->ShowForm();
  main->Perform_EveryThingAfterOnCreate();
  ProcessMessagesOnce();
  std::unique_ptr<TStartViews> views = MakeProgramStartViews();
  result.wall = result.cpu = 0;
  for (size_t k = 0; k < std::size(kStartSequence); ++k) {
    const TStartModule m = kStartSequence[k];
    const double t0 = Now(), c0 = CpuNow();
    TForm* view = views->Find(m);
    if (!view) view = views->Create(m);
    if (view) views->FirstRead(m, view);
    const double wall = Now() - t0;
    result.wall += wall;
    result.cpu += CpuNow() - c0;
    result.steps.push_back({kModuleNames[k], wall * 1000});
    if (!view) continue;
    ++result.made;
    views->KeepLoaded(view->ClassName(), view);  // freed with the main window, as the page's are
  }
  views.reset();
  FreeMainWindow(main);
  return result;
}

void PrintSteps(const char* what, const TSteps& steps) {
  std::printf("%s:", what);
  for (size_t i = 0; i < steps.size(); ++i)
    std::printf("%s %s %.1f", i ? "," : "", steps[i].first.c_str(), steps[i].second);
  std::printf(" ms\n");
}

// The program's start steps that come before its main window (Program.cpp), with the program
// folder of the build (dist beside this benchmark's folder).
void PrepareProgram() {
  TAppContext& ctx = AppContext();
  DetectEnvironment();
  Reg_InitView(ctx.IsWow64);
  ctx.ShowAnimations = ReadShowAnimations();
  OleInitialize(nullptr);
  const std::wstring dist = str::ExtractFileDir(ctx.ProgramFolder) + L"\\dist";
  if (DirectoryExistsW(dist + L"\\skins")) ctx.ProgramFolder = dist;
  InstallModuleForms();
  // The readers' long loops let the GUI process pending messages, as in the program.
  SetProcessMessagesHook(&ProcessPendingMessages);
  PrepareGui();
  SelectStartLanguage();
  LOAD_INTERNAL_ONLY(TranslationFolder(), ctx.LanguageFile);
  EnsureByteTexts();
  SelectSkinFolder();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool quick = false, generate = true;
  int rounds = 0;
  double timeout = 0;
  for (int i = 1; i < argc; ++i) {
    if (!wcscmp(argv[i], L"--quick")) quick = true;
    else if (!wcscmp(argv[i], L"--no-generate")) generate = false;
    else if (!wcscmp(argv[i], L"--rounds") && i + 1 < argc) rounds = _wtoi(argv[++i]);
    else if (!wcscmp(argv[i], L"--timeout") && i + 1 < argc) timeout = _wtof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: bench_startpage.exe [--quick] [--rounds N] [--timeout SECONDS] [--no-generate]\n");
      return 2;
    }
  }
  if (rounds <= 0) rounds = quick ? 2 : 3;
  if (timeout <= 0) timeout = quick ? 300 : 1800;
  setvbuf(stdout, nullptr, _IONBF, 0);

  if (generate) {
    const auto accounts = profile_fixture::MachineAccounts();
    if (accounts.empty()) {
      std::printf("startpage: the running account's folders are not <users>\\<name>\\AppData\\...\n");
      return 1;
    }
    const double t0 = Now();
    profile_fixture::TProfileSummary summary;
    std::wstring error;
    if (!profile_fixture::BuildProfile(accounts, quick ? profile_fixture::TProfileSizes::Quick()
                                                       : profile_fixture::TProfileSizes::Full(),
                                       summary, error)) {
      std::printf("startpage: cannot generate the profile: %ls\n", error.c_str());
      return 1;
    }
    std::printf("profile: %ls (%.1f s)\n", summary.Text().c_str(), Now() - t0);
  }

  PrepareProgram();
  g_guiThread = GetCurrentThreadId();
  SetLogSinkForTests(&StatusLineSink);
  TOverview overview;
  TReads reads;
  for (int r = 0; r < rounds; ++r) {
    const bool overviewFirst = r % 2 == 0;
    TOverview o;
    TReads b;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == overviewFirst) {
        o = MeasureOverview(timeout);
        if (!o.finished) {
          std::printf("startpage: the start sequence did not finish within %.0f s\n", timeout);
          return 1;
        }
      } else {
        b = MeasureModuleReads();
      }
    }
    std::printf("round %d (%s first): overview %.1f ms (cpu %.1f), module reads %.1f ms (cpu %.1f)\n", r + 1,
                overviewFirst ? "overview" : "module reads", o.wall * 1000, o.cpu * 1000, b.wall * 1000, b.cpu * 1000);
    // The best round of each side counts; the processor times likewise.
    const double bestOverviewCpu = std::min(overview.cpu, o.cpu), bestReadsCpu = std::min(reads.cpu, b.cpu);
    if (o.wall < overview.wall) overview = o;
    if (b.wall < reads.wall) reads = b;
    overview.cpu = bestOverviewCpu;
    reads.cpu = bestReadsCpu;
  }
  PrintSteps("overview, best round", overview.steps);
  std::printf("longest time without serving messages during that start sequence: %.1f ms (ending in the step %s)\n",
              overview.longestPause * 1000,
              overview.longestPauseStep.empty() ? "?" : ("\"" + overview.longestPauseStep + "\"").c_str());
  PrintSteps("module reads, best round", reads.steps);
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  const double peak = static_cast<double>(std::max(pmc.PeakPagefileUsage, pmc.PeakWorkingSetSize)) / 1048576.0;
  std::printf("overview: %zu status lines, headline total %lld (the views' own counts: %lld); module views made: %d of "
              "%zu\n",
              overview.statusLines, static_cast<long long>(overview.total), static_cast<long long>(overview.viewsSum),
              reads.made, std::size(kStartSequence));
  const char* note = reads.made < static_cast<int>(std::size(kStartSequence)) ? " (not every module has a view yet)" : "";
  std::printf("startpage_overview_vs_module_reads ratio=%.3f target=<=1.1 peak_mb=%.1f overview_ms=%.1f reads_ms=%.1f%s\n",
              overview.wall / std::max(reads.wall, 1e-6), peak, overview.wall * 1000, reads.wall * 1000, note);
  std::printf("startpage_overview_vs_module_reads_cpu ratio=%.3f target=none\n",
              overview.cpu / std::max(reads.cpu, 1e-6));
  return 0;
}
