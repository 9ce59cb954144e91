// Every form of the program, shown in English, carries no German text of its design, and the
// translation dump of every form is what the shipped files hold. Each form of the table is made
// twice without being shown: once without a translation (its design-time texts) and once with the
// shipped English file, and every text a person or a screen reader gets from it is compared.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <memory>
#include <set>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Registry.h"
#include "app/Str.h"
#include "app/main/ModuleForms.h"
#include "app/main/Program.h"
#include "app/shell/Dialogs.h"
#include "app/shell/MainForm.h"
#include "app/shell/Options.h"
#include "app/shell/ToolTips.h"
#include "i18n/Lang.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Controls.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

// path of a text ("Form_Options/Panel_Bottom/Button_Reset", "…/ListView_Options_Language#column1") → text
using TTexts = std::map<std::wstring, std::wstring>;

void CollectTexts(const TComponent& c, const std::wstring& parentPath, int position, TTexts& out) {
  std::wstring path = parentPath + L"/" + (c.Name.empty() ? L"#" + std::to_wstring(position) : c.Name);
  if (const auto* f = dynamic_cast<const TForm*>(&c)) {
    out[path + L"#caption"] = f->Caption();
  } else if (const auto* ctl = dynamic_cast<const TControl*>(&c)) {
    out[path + L"#window"] = ctl->CurrentWindowText();
  }
  for (const wchar_t* prop : {L"Caption", L"HTMLText"}) {
    std::wstring v;
    if (c.GetProperty(prop, v)) out[path + L"#" + prop] = v;
  }
  for (int i = 0; i < c.ColumnCount(); ++i) out[path + L"#column" + std::to_wstring(i)] = c.ColumnText(i);
  for (int i = 0; i < c.TabCount(); ++i) out[path + L"#tab" + std::to_wstring(i)] = c.TabText(i);
  int n = 0;
  for (const TComponent* child : c.Components())
    if (child) CollectTexts(*child, path, n++, out);
}

// True when the text has a word outside the product's name and "Version" (the main window's
// caption names the product and its version the same way in every language).
bool HasLanguageWord(const std::wstring& text) {
  std::wstring s = str::ReplaceAll(text, AppContext().ProductDisplayName, L" ");
  std::wstring word;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && std::iswalpha(s[i])) {
      word += s[i];
      continue;
    }
    if (!word.empty() && word != L"Version") return true;
    word.clear();
  }
  return false;
}

std::map<std::wstring, std::wstring> ReadShipped(const std::wstring& language) {
  std::vector<std::wstring> lines;
  EXPECT_TRUE(ReadTextFileLines(DistDir() + L"\\translation\\" + language + L".nlang3", lines));
  std::map<std::wstring, std::wstring> m;
  for (const auto& l : lines)
    if (size_t eq = l.find(L'='); eq != std::wstring::npos) m.emplace(str::Upper(l.substr(0, eq)), l.substr(eq + 1));
  return m;
}

// Texts that read the same in German and English (names of browsers, "Cookies", "OK" …): the
// shipped lines whose two sides are equal.
std::set<std::wstring> SameInBothLanguages() {
  auto de = ReadShipped(L"de-de"), en = ReadShipped(L"en-us");
  std::set<std::wstring> same;
  for (const auto& [name, text] : de)
    if (auto it = en.find(name); it != en.end() && it->second == text) {
      same.insert(UnescapeLineBreaks(text));
      for (const std::wstring& part : SplitLines(UnescapeLineBreaks(text))) same.insert(part);
    }
  return same;
}

struct FormLanguage : ::testing::Test {
  ScratchDir dir;
  std::wstring savedFolder = AppContext().ProgramFolder, savedSkin = AppContext().SkinFolder,
               savedLanguage = AppContext().LanguageFile;
  void SetUp() override {
    RegisterUiFonts();
    InitSynchronize();
    AppContext().ProgramFolder = dir.path();
    AppContext().SkinFolder = DistDir() + L"\\skins\\default";
    AppContext().TerminateNow = 0;
    SetFirstArgumentForTests(L"");
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
    InstallModuleForms();
    ASSERT_TRUE(CopyFolderTree(DistDir() + L"\\translation", dir / L"translation"));
  }
  void TearDown() override {
    UseLanguage(L"");
    Reg_DeleteKey(HKEY_LOCAL_MACHINE, kOptionsRegKey);
    AppContext().ProgramFolder = savedFolder;
    AppContext().SkinFolder = savedSkin;
    AppContext().LanguageFile = savedLanguage;
  }
  // The store and the catalogue of one language; empty: none, the design-time texts.
  static void UseLanguage(const std::wstring& language) {
    ResetGlobalLangForTests();
    ResetMessageCatalogueForTests();
    AppContext().LanguageFile = language;
    if (!language.empty()) LOAD_INTERNAL_ONLY(TranslationFolder(), language);
  }
  static bool CopyFolderTree(const std::wstring& from, const std::wstring& to) {
    if (!ForceFolders(to)) return false;
    for (const std::wstring& name : ListFiles(from, L"*"))
      if (!CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE)) return false;
    return true;
  }
  // Makes the form unshown, collects its texts and frees it.
  static TTexts TextsOf(const TModuleForm& row) {
    TTexts texts;
    std::unique_ptr<TForm> f(CreateModuleForm(row.FormClass, nullptr));
    // The main window gets its navigation and its texts in its set-up after creation.
    if (auto* main = dynamic_cast<TForm_KV7*>(f.get())) main->Perform_EveryThingAfterOnCreate();
    if (f) CollectTexts(*f, L"", 0, texts);
    return texts;
  }
};

// The forms this build makes (a factory in the table).
std::vector<TModuleForm> BuiltForms() {
  std::vector<TModuleForm> out;
  for (const TModuleForm& r : ModuleForms())
    if (r.Create) out.push_back(r);
  return out;
}

TEST_F(FormLanguage, NoFormShownInEnglishKeepsAGermanDesignText) {
  const std::set<std::wstring> same = SameInBothLanguages();
  ASSERT_TRUE(same.count(L"Cookies")) << "the shipped files were read";
  for (const TModuleForm& row : BuiltForms()) {
    SCOPED_TRACE(str::WideToUtf8(row.FormClass));
    UseLanguage(L"");
    TTexts design = TextsOf(row);
    UseLanguage(L"en-us");
    TTexts english = TextsOf(row);
    ASSERT_FALSE(design.empty());
    for (const auto& [path, text] : design) {
      if (!HasLanguageWord(text) || same.count(text)) continue;
      auto it = english.find(path);
      if (it == english.end()) continue;  // made only in one language (e.g. a row per translation)
      EXPECT_NE(it->second, text) << str::WideToUtf8(path) << " still reads \"" << str::WideToUtf8(text) << "\"";
    }
  }
}

// The message dialogs take their texts from the caller and the catalogue: shown in English (a
// question and an information), none keeps a German text of its design.
TEST_F(FormLanguage, TheMessageDialogsShownInEnglishKeepNoGermanDesignText) {
  const std::set<std::wstring> same = SameInBothLanguages();
  UseLanguage(L"");
  TTexts design;
  {
    TForm_YesNo f(nullptr);
    CollectTexts(f, L"", 0, design);
  }
  UseLanguage(L"en-us");
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "question" : "information");
    TTexts shown;
    int calls = 0;
    g_DialogShownHook = [&](TForm_YesNo& f) {
      ++calls;
      CollectTexts(f, L"", 0, shown);
      (f.Button_Ok->Visible() ? f.Button_Ok : f.Button_Nein)->Click();
    };
    if (kind == 0) AskYesOrNo(L"Delete?", 7);
    else Show_Info(L"Done.");
    g_DialogShownHook = nullptr;
    ASSERT_EQ(calls, 1);
    for (const auto& [path, text] : design) {
      if (!HasLanguageWord(text) || same.count(text)) continue;
      auto it = shown.find(path);
      ASSERT_NE(it, shown.end()) << str::WideToUtf8(path);
      EXPECT_NE(it->second, text) << str::WideToUtf8(path) << " still reads \"" << str::WideToUtf8(text) << "\"";
    }
  }
}

// The dump of each form into an empty folder gives exactly the German lines that ship, so the
// generator has an English text for every component the dump collects.
TEST_F(FormLanguage, TheDumpOfEveryFormIsInTheShippedFiles) {
  const auto shipped = ReadShipped(L"de-de");
  const auto english = ReadShipped(L"en-us");
  const std::wstring folder = dir / L"dump";
  ASSERT_TRUE(ForceFolders(folder));
  UseLanguage(L"");
  for (const TModuleForm& row : DumpOrder()) {
    if (!row.Create) continue;
    SCOPED_TRACE(str::WideToUtf8(row.FormClass));
    std::unique_ptr<TForm> f(CreateModuleForm(row.FormClass, nullptr));
    ASSERT_TRUE(SAVE_TRANSLATION_FROM_FORM(folder, L"de-de", *f, L"01.00.10"));
  }
  std::vector<std::wstring> dumped;
  ASSERT_TRUE(ReadTextFileLines(folder + L"\\de-de.nlang3", dumped));
  ASSERT_FALSE(dumped.empty());
  for (const std::wstring& line : dumped) {
    size_t eq = line.find(L'=');
    ASSERT_NE(eq, std::wstring::npos);
    std::wstring name = str::Upper(line.substr(0, eq)), text = line.substr(eq + 1);
    auto de = shipped.find(name);
    ASSERT_NE(de, shipped.end()) << str::WideToUtf8(line) << " is not in the shipped German file";
    EXPECT_EQ(de->second, text) << str::WideToUtf8(line);
    auto en = english.find(name);
    EXPECT_TRUE(en != english.end() && !str::Trim(en->second).empty()) << str::WideToUtf8(line);
  }
}

}  // namespace
