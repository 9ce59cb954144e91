/*
 * Tests the module-form table, which drives both the navigation of the main window and the
 * translation dump. `SetFactory` swaps factories in a copy of the table and installs that copy.
 * The fixture reinstalls the table in both `SetUp` and `TearDown`, so a swapped factory never
 * outlives its test. The tests check the order of the table, that clicking a navigation label
 * opens a form of its class inside `Panel1`, and that a factory which throws or returns null still
 * yields a form of that class and writes a log line. The dump tests check which forms are saved,
 * what lands in `index.txt`, and that the German file keeps its own texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/main/ModuleForms.h"
#include "app/main/Program.h"
#include "app/shell/MainForm.h"
#include "i18n/Lang.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

struct FormTable : ::testing::Test {
  ScratchDir dir;
  std::wstring savedFolder = AppContext().ProgramFolder;
  // The program folder points at the scratch directory, so the dump writes into `dir/translation`
  // and nothing outside it.
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    AppContext().ProgramFolder = dir.path();
    AppContext().SkinFolder = DistDir() + L"\\skins\\default";
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    InstallModuleForms();
  }
  void TearDown() override {
    // Reinstalling the table here undoes every factory that `SetFactory` replaced during the test.
    InstallModuleForms();
    AppContext().ProgramFolder = savedFolder;
  }
  // Every row whose class matches gets the new factory; a class that is not in the table leaves
  // the table as it was.
  static void SetFactory(const std::wstring& cls, TFormFactory make) {
    std::vector<TModuleForm> forms = ModuleForms();
    for (TModuleForm& f : forms)
      if (cls == f.FormClass) f.Create = std::move(make);
    SetModuleForms(forms);
  }
};

std::vector<std::wstring> Classes(const std::vector<TModuleForm>& rows) {
  std::vector<std::wstring> out;
  for (const TModuleForm& r : rows) out.push_back(r.FormClass);
  return out;
}

// The dumped forms this build has (a factory in the table), in dump order, minus `broken`.
std::vector<std::wstring> BuiltForms(const std::wstring& broken = L"") {
  std::vector<std::wstring> out;
  for (const TModuleForm& r : DumpOrder())
    if (r.Create && broken != r.FormClass) out.push_back(r.FormClass);
  return out;
}

TEST_F(FormTable, NavigationAndDumpOrderComeFromTheOneTable) {
  EXPECT_EQ(Classes(NavigationEntries()),
            (std::vector<std::wstring>{L"TForm_LM_Start", L"TForm_JumpLists", L"TForm_Websites", L"TForm_WebVisits",
                                       L"TForm_WebDownloads", L"TForm_WebSearch", L"TForm_WebLogIns",
                                       L"TForm_WebFormData", L"TForm_ASWin10", L"TForm_IC", L"TForm_UNDELETE"}));
  EXPECT_EQ(Classes(DumpOrder()),
            (std::vector<std::wstring>{L"TForm_KV7", L"TForm_Options", L"TForm_UNDELETE", L"TForm_UNDELETE_Drive",
                                       L"TForm_IC", L"TForm_IC_SafeSites", L"TForm_ASWin10", L"TForm_Websites",
                                       L"TForm_WebVisits", L"TForm_WebDownloads", L"TForm_WebSearch",
                                       L"TForm_WebFormData", L"TForm_JumpLists", L"TForm_WebLogIns",
                                       L"TForm_PrivacyBackups"}));
  // Every navigation entry names its label and pictures; no class is in the table twice.
  for (const TModuleForm& e : NavigationEntries()) {
    ASSERT_NE(e.Navi.LabelName, nullptr) << e.FormClass;
    EXPECT_EQ(std::wstring(e.Navi.LabelName).rfind(L"Label_BreadNavi_Big", 0), 0u) << e.FormClass;
    EXPECT_GT(e.Navi.IconNormal, 0) << e.FormClass;
  }
  for (const TModuleForm& f : ModuleForms()) EXPECT_EQ(FindModuleForm(f.FormClass), &f) << f.FormClass;
}

TEST_F(FormTable, EveryNavigationEntryOpensAFormOfItsClass) {
  // Plain forms of each class: the real views read the prefix's data and may open their first-run
  // notes or the drive question as modal dialogs, which nothing here would answer. That every
  // table row makes its real form is checked where the forms are translated.
  struct PlainView : TForm {
    // The form's name is the class without its leading 'T', so TForm_IC is named "Form_IC".
    PlainView(TComponent* o, const std::wstring& cls) : TForm(o, cls, cls.substr(1), 600, 400) { DoCreate(); }
  };
  for (const TModuleForm& e : NavigationEntries()) {
    const std::wstring cls = e.FormClass;
    // `cls` is captured by value because the factory is called long after this loop iteration has
    // ended.
    SetFactory(cls, [cls](TComponent* o) { return new PlainView(o, cls); });
  }
  TForm_KV7 main;
  main.ShowForm();
  // The navigation labels are made in this set-up step, so `NaviLabels` is empty until it has run.
  main.Perform_EveryThingAfterOnCreate();
  // 11 is the number of navigation entries checked in the table test above.
  ASSERT_EQ(main.NaviLabels.size(), 11u);
  for (size_t i = 0; i < main.NaviLabels.size(); ++i) {
    SCOPED_TRACE(main.Navi[i].FormClass);
    EXPECT_EQ(main.NaviLabels[i]->Name, main.Navi[i].Navi.LabelName);
    main.NaviLabels[i]->Click();
    ASSERT_NE(main.CurrentModuleForm, nullptr);
    EXPECT_TRUE(main.CurrentModuleForm->IsClass(main.Navi[i].FormClass));
    EXPECT_EQ(main.CurrentModuleForm->Parent(), main.Panel1);
  }
  main.KeepFormLoaded_ClearAll();
}

TEST_F(FormTable, AFormThatFailsToCreateIsLoggedAndShowsTheEmptyPanel) {
  // One factory throws and the other returns null; both must still lead to a form of their class,
  // as the loop checks.
  SetFactory(L"TForm_Websites", [](TComponent*) -> TForm* { throw std::runtime_error("no database"); });
  SetFactory(L"TForm_WebVisits", [](TComponent*) -> TForm* { return nullptr; });
  LogCapture log;
  for (const wchar_t* cls : {L"TForm_Websites", L"TForm_WebVisits"}) {
    std::unique_ptr<TForm> f(CreateModuleForm(cls, nullptr));
    ASSERT_NE(f, nullptr) << cls;
    EXPECT_TRUE(f->IsClass(cls));
    EXPECT_EQ(f->Name, std::wstring(cls).substr(1));
  }
  EXPECT_TRUE(log.Contains(L"*** ERROR: cannot create TForm_Websites (no database); showing an empty panel"));
  // A null result is logged with the reason "no form", while the throwing factory's reason is its
  // exception text.
  EXPECT_TRUE(log.Contains(L"*** ERROR: cannot create TForm_WebVisits (no form); showing an empty panel"));
  // A class that is not in the table at all also gets the empty form, so `unknown` is never null
  // here.
  std::unique_ptr<TForm> unknown(CreateModuleForm(L"TForm_Unknown", nullptr));
  EXPECT_TRUE(unknown->IsClass(L"TForm_Unknown")) << "a class outside the table gets the empty panel as well";
}

TEST_F(FormTable, TheDumpSavesTheFormsTheBuildHasInTableOrder) {
  struct FakeView : TForm {
    // This fake gives TForm_WebSearch a label with a known name, so the dump must write
    // `Form_WebSearch.Label_Title` into `index.txt`.
    explicit FakeView(TComponent* o) : TForm(o, L"TForm_WebSearch", L"Form_WebSearch", 600, 400) {
      auto* l = new TLabel(this, this, L"Label_Title", 10, 10, 200, 20, L"Suchbegriffe");
      l->Tag = 1;
      DoCreate();
    }
  };
  SetFactory(L"TForm_WebSearch", [](TComponent* o) { return new FakeView(o); });
  // Because TForm_IC throws, it is logged and left out of both the returned list and the index.
  SetFactory(L"TForm_IC", [](TComponent*) -> TForm* { throw std::runtime_error("broken"); });
  LogCapture log;
  std::vector<std::wstring> saved = DumpTranslations();
  EXPECT_EQ(saved, BuiltForms(L"TForm_IC"));
  EXPECT_NE(std::find(saved.begin(), saved.end(), L"TForm_WebSearch"), saved.end());
  // A row without a factory must have produced a "form not in this build" log line.
  for (const TModuleForm& r : DumpOrder())
    EXPECT_TRUE(r.Create || log.Contains(L"translation dump: form not in this build: " + std::wstring(r.FormClass)))
        << r.FormClass;
  EXPECT_TRUE(log.Contains(L"*** ERROR: translation dump: cannot create TForm_IC"));
  std::vector<std::wstring> index;
  // `index.txt` is written under the scratch program folder set up in `SetUp`.
  ASSERT_TRUE(ReadTextFileLines(dir / L"translation\\index.txt", index));
  auto has = [&](const std::wstring& prefix) {
    for (const auto& l : index)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has(L"Form_KV7.Label_BreadNavi_Big8_LM="));
  EXPECT_TRUE(has(L"Form_Options."));
  EXPECT_TRUE(has(L"Form_WebSearch.Label_Title="));
  EXPECT_FALSE(has(L"Form_IC."));
  // After the dump, the language file setting is "de-de".
  EXPECT_EQ(AppContext().LanguageFile, L"de-de");
}

TEST_F(FormTable, TheDumpTranslatesTheFormsFromTheGermanFileNotTheStartLanguage) {
  // An English system started with the English translation; the dump must not carry its texts
  // into the German file.
  const std::wstring folder = dir / L"translation";
  ASSERT_TRUE(ForceFolders(folder));
  // The German and English files give different texts for the same key, and `index.txt` lists that
  // key. This way the test can tell which language the dump read its text from.
  ASSERT_TRUE(WriteTextFileLines(folder + L"\\de-de.nlang3", {L"Form_Options.TabSheet_Language=Sprache"},
                                 TTextEncoding::Utf16LE));
  ASSERT_TRUE(WriteTextFileLines(folder + L"\\en-us.nlang3", {L"Form_Options.TabSheet_Language=Language"},
                                 TTextEncoding::Utf16LE));
  ASSERT_TRUE(WriteTextFileLines(folder + L"\\index.txt", {L"Form_Options.TabSheet_Language=TEXT,0,01.00.10"},
                                 TTextEncoding::Ansi));
  ResetGlobalLangForTests();
  // The English translation is loaded as the start language before the dump runs.
  ASSERT_TRUE(EnsureGlobalLang(folder, L"en-us", false));
  std::vector<std::wstring> saved = DumpTranslations();
  // The store is reset again so the English texts do not leak into the tests that follow.
  ResetGlobalLangForTests();
  ASSERT_EQ(saved, BuiltForms());
  std::vector<std::wstring> german;
  ASSERT_TRUE(ReadTextFileLines(folder + L"\\de-de.nlang3", german));
  EXPECT_NE(std::find(german.begin(), german.end(), L"Form_Options.TabSheet_Language=Sprache"), german.end());
  // The English text must not have been written into the German file.
  EXPECT_EQ(std::find(german.begin(), german.end(), L"Form_Options.TabSheet_Language=Language"), german.end());
}

}  // namespace
