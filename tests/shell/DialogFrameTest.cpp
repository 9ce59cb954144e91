// The Options dialog sits centred over the main window's module area, borderless, with the skin's
// edge and shadow right behind it.
#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/main/ModuleForms.h"
#include "app/shell/DialogFrame.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "i18n/Lang.h"
#include "i18n/Languages.h"
#include "i18n/Messages.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

TEST(DialogFrame, PositionIsCentredOverTheArea) {
  struct Case {
    RECT area;
    int w, h;
    POINT want;
  } cases[] = {
      {{228, 39, 1122, 737}, 760, 540, {228 + 67, 39 + 79}},
      {{100, 100, 301, 201}, 100, 50, {150, 125}},     // halves rounded towards zero
      {{0, 0, 500, 400}, 700, 500, {-100, -50}},       // a larger dialog overlaps the area evenly
  };
  for (const Case& c : cases) {
    POINT p = CalcDialogPosition(c.area, c.w, c.h);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
  }
}

// True when `backdrop` comes after `dialog` and before `main` in the windows' z-order.
bool BackdropBetween(HWND dialog, HWND backdrop, HWND main) {
  for (HWND w = GetWindow(dialog, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == backdrop) return true;
    if (w == main) return false;
  }
  return false;
}

TForm_Options* g_modal = nullptr;
HWND g_mainWindow = nullptr;
struct {
  bool visible = false, betweenDialogAndMain = false;
} g_seen;
void CALLBACK LookInsideModalLoop(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND b = g_modal->Backdrop()->Handle();
  g_seen.visible = IsWindowVisible(b);
  g_seen.betweenDialogAndMain = BackdropBetween(g_modal->Handle(), b, g_mainWindow);
  g_modal->ModalResult = 2;
}

struct OptionsOverMainWindow : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    AppContext().ProgramFolder = dir.path();
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
  }
  void TearDown() override { Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey); }
};

TEST_F(OptionsOverMainWindow, BorderlessOverTheModuleAreaWithEdgeAndShadowBehind) {
  for (const wchar_t* skin : {L"default", L"light"}) {
    SCOPED_TRACE(str::WideToUtf8(skin));
    AppContext().SkinFolder = DistDir() + L"\\skins\\" + skin;
    std::vector<TModuleForm> forms = ProgramModuleForms();
    for (TModuleForm& f : forms) f.Create = nullptr;  // empty module panels are enough here
    SetModuleForms(forms);
    TForm_KV7 main;
    main.ShowForm();
    main.Perform_EveryThingAfterOnCreate();
    TForm_Options d(nullptr);
    d.OwnerWindow = main.Handle();
    PlaceOverModuleArea(d);
    // Shown modally as the options button does; looked at from inside the modal loop.
    g_modal = &d;
    g_mainWindow = main.Handle();
    SetTimer(nullptr, 0, 300, LookInsideModalLoop);
    d.ShowModal();
    EXPECT_TRUE(g_seen.visible);
    EXPECT_TRUE(g_seen.betweenDialogAndMain) << "behind the dialog, in front of the main window";
    d.ShowForm();
    ProcessMessagesOnce();

    RECT area, dr;
    ASSERT_TRUE(ModuleAreaOnScreen(area));
    GetWindowRect(d.Handle(), &dr);
    EXPECT_EQ(dr.right - dr.left, d.Width()) << "no frame of the system's";
    EXPECT_EQ(GetWindowLongW(d.Handle(), GWL_STYLE) & WS_CAPTION, 0);
    POINT want = CalcDialogPosition(area, dr.right - dr.left, dr.bottom - dr.top);
    EXPECT_EQ(dr.left, want.x);
    EXPECT_EQ(dr.top, want.y);
    EXPECT_GE(dr.left, area.left) << "not over the navigation column";

    TDialogBackdrop* b = d.Backdrop();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(IsWindowVisible(b->Handle()));
    const TDialogFrameColors& c = b->Colors();
    RECT br;
    GetWindowRect(b->Handle(), &br);
    EXPECT_EQ(br.left, dr.left - 1);
    EXPECT_EQ(br.top, dr.top - 1);
    EXPECT_EQ(br.right, dr.right + 1 + c.ShadowOffset);
    EXPECT_EQ(br.bottom, dr.bottom + 1 + c.ShadowOffset);
    EXPECT_TRUE(BackdropBetween(d.Handle(), b->Handle(), main.Handle())) << "behind the dialog, in front of the main window";
    EXPECT_FALSE(IsWindowEnabled(b->Handle())) << "clicks never reach the backdrop";
    // The edge shows against the module area's background.
    EXPECT_NE(c.Edge, RGB(255, 255, 255));
    // Only the edge and the shadow belong to the backdrop: the corner beside the shadow shows what is under it.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(b->Handle(), rgn), ERROR);
    const int w = br.right - br.left, h = br.bottom - br.top;
    EXPECT_TRUE(PtInRegion(rgn, 0, 0));                                 // edge, top left
    EXPECT_TRUE(PtInRegion(rgn, w - 1, h - 1));                         // shadow, bottom right
    EXPECT_FALSE(PtInRegion(rgn, w - 1, 0)) << "top right beside the shadow";
    EXPECT_FALSE(PtInRegion(rgn, 0, h - 1)) << "bottom left below the edge";
    DeleteObject(rgn);

    d.Hide();
    ShowWindow(d.Handle(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b->Handle())) << "goes with the dialog";
  }
  InstallModuleForms();
}

}  // namespace

namespace {

// No control of an Options page covers another or reaches past the page, in either language.
TEST_F(OptionsOverMainWindow, NoControlOfAPageCoversAnotherInEitherLanguage) {
  AppContext().SkinFolder = DistDir() + L"\\skins\\default";
  for (const wchar_t* language : {L"", L"en-us"}) {
    SCOPED_TRACE(language[0] ? "English" : "design");
    ResetGlobalLangForTests();
    ResetMessageCatalogueForTests();
    AppContext().LanguageFile = language;
    if (language[0]) LOAD_INTERNAL_ONLY(DistDir() + L"\\translation", language);
    TForm_Options d(nullptr);
    if (language[0]) {
      ASSERT_EQ(d.Button_Cancel->Caption(), L"Cancel");
    }
    for (TTabSheet* page : d.Pages) {
      SCOPED_TRACE(str::WideToUtf8(page->Name));
      std::vector<TControl*> shown;
      for (TControl* c : page->Controls())
        if (c->Visible()) shown.push_back(c);
      for (size_t i = 0; i < shown.size(); ++i) {
        RECT a{shown[i]->Left(), shown[i]->Top(), shown[i]->Left() + shown[i]->Width(),
               shown[i]->Top() + shown[i]->Height()};
        EXPECT_LE(a.right, page->Width()) << str::WideToUtf8(shown[i]->Name);
        EXPECT_LE(a.bottom, page->Height()) << str::WideToUtf8(shown[i]->Name);
        for (size_t j = i + 1; j < shown.size(); ++j) {
          RECT b{shown[j]->Left(), shown[j]->Top(), shown[j]->Left() + shown[j]->Width(),
                 shown[j]->Top() + shown[j]->Height()};
          RECT both;
          EXPECT_FALSE(IntersectRect(&both, &a, &b))
              << str::WideToUtf8(shown[i]->Name) << " and " << str::WideToUtf8(shown[j]->Name);
        }
        // A check box is as high as its caption needs at its width: nothing of it is cut.
        if (auto* cb = dynamic_cast<TCheckBox*>(shown[i])) {
          HDC dc = CreateCompatibleDC(nullptr);
          HGDIOBJ old = SelectObject(dc, GetUiFont(cb->Font));
          std::wstring text = cb->Caption();
          RECT r{0, 0, cb->Width() - 20, 0};
          DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
          SelectObject(dc, old);
          DeleteDC(dc);
          EXPECT_GE(cb->Height(), r.bottom - r.top) << str::WideToUtf8(cb->Name);
        }
      }
    }
  }
  ResetGlobalLangForTests();
  ResetMessageCatalogueForTests();
  AppContext().LanguageFile.clear();
}

}  // namespace

namespace {

// Each row of the language list shows its language's flag.
TEST_F(OptionsOverMainWindow, TheLanguageListShowsEachLanguageWithItsFlag) {
  AppContext().SkinFolder = DistDir() + L"\\skins\\default";
  ASSERT_TRUE(ForceFolders(dir / L"Flags"));
  for (const std::wstring& f : ListFiles(DistDir() + L"\\Flags", L"*.bmp"))
    ASSERT_TRUE(CopyFileW((DistDir() + L"\\Flags\\" + f).c_str(), (dir / (L"Flags\\" + f)).c_str(), FALSE));
  TLanguageLists saved = LanguageLists();
  ScanTranslationFolder(DistDir() + L"\\translation", LanguageLists());
  ASSERT_EQ(LanguageLists().Count(), 2u);
  {
    TForm_Options d(nullptr);
    ASSERT_EQ(d.ListView_Options_Language->ItemCount(), 2);
    ASSERT_NE(d.ListView_Options_Language->SmallImages(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(d.ListView_Options_Language->SmallImages()), 2);
    std::set<int> images;
    for (int row = 0; row < 2; ++row) images.insert(d.ListView_Options_Language->ItemImage(row));
    EXPECT_EQ(images, (std::set<int>{0, 1})) << "a flag of its own per row";
  }
  // A language without a flag file has a row without a picture.
  DeleteFileW((dir / L"Flags\\en-us.bmp").c_str());
  {
    TForm_Options d(nullptr);
    int withFlag = 0;
    for (int row = 0; row < d.ListView_Options_Language->ItemCount(); ++row)
      if (d.ListView_Options_Language->ItemImage(row) >= 0) ++withFlag;
    EXPECT_EQ(withFlag, 1);
  }
  LanguageLists() = saved;
}

}  // namespace
