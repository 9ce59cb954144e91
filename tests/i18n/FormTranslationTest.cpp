/*
 * Tests for moving texts between forms and translation files. Set_Components writes translated
 * texts into a component tree, and Get_Components collects texts, widths and versions back into
 * the Translation and Index lists. SAVE_TRANSLATION_FROM_FORM writes the form's texts to a
 * language file and index.txt, and LOAD_TRANSLATION_TO_FORM loads them into a form. Keys are
 * "<form name>.<component name>", only components with a non-zero Tag are handled, and multi-line
 * values use %CRLF. TestForm supplies a German-captioned form of tagged and untagged controls.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Str.h"
#include "i18n/Lang.h"
#include "i18n/Messages.h"
#include "i18n/Translation.h"
#include "ui/Component.h"

using testing_support::ReadFileBytes;
using testing_support::Utf16LE;
using testing_support::ScratchDir;
using testing_support::WriteFileBytes;

namespace {

// A small form as the designer would have it: tagged and untagged controls of the classes the
// translation rules know.
struct TestForm {
  // The form keeps the default Tag, so it is skipped itself, but its children are still visited.
  TComponent form{nullptr, L"TForm_Test", L"Form_Test"};
  TComponent* label;
  TComponent* untagged;
  TComponent* html;
  TComponent* tabs;
  TComponent* tree;
  TComponent* list;
  TComponent* glow;
  TComponent* check;
  TComponent* panel;
  TComponent* nested;
  TestForm() {
    form.PublishValue(L"Caption", L"Testformular");
    label = Make(L"TLabel", L"Label1", 1);
    label->PublishValue(L"Caption", L"Hallo");
    // With AutoSize off, the label's width 150 becomes the width recorded in the index.
    label->PublishValue(L"AutoSize", L"False");
    label->SetWidth(150);
    untagged = Make(L"TLabel", L"Label_Untagged", 0);
    untagged->PublishValue(L"Caption", L"Bleibt");
    html = Make(L"THTMLabel", L"HTMLabel1", 1);
    html->PublishValue(L"HTMLText", L"<B>fett</B>\r\n");
    tabs = Make(L"TAdvOfficeTabSet", L"TabSet1", 1);
    tabs->SetTabs({L"Eins", L"Zwei", L"Drei", L"Vier"});
    tree = Make(L"TVirtualDrawTree", L"Tree1", 1);
    tree->SetColumns({L"Name", L"Wert"});
    list = Make(L"TListView", L"ListView_Languages", 1);
    list->SetColumns({L"Sprache", L"\x00DC" L"bersetzer"});
    glow = Make(L"TAdvGlowButton", L"Glow1", 1);
    glow->PublishValue(L"Caption", L"Suchen");
    glow->SetWidth(100);
    check = Make(L"TCheckBox", L"CheckBox1", 1);
    check->PublishValue(L"Caption", L"Anzeigen");
    // CaptionMaxWidth matches the 90 that the index already holds for this box.
    check->PublishValue(L"CaptionMaxWidth", L"90");
    check->SetWidth(200);
    panel = Make(L"TPanel", L"Panel1", 0);
    // The button's owner is the untagged panel. It is still translated, so the walk goes below
    // components it skips.
    nested = new TComponent(panel, L"TTavoButton2", L"Button_Nested");
    nested->Tag = 5;
    nested->PublishValue(L"Caption", L"Innen");
  }
  TComponent* Make(const wchar_t* cls, const wchar_t* name, int tag) {
    auto* c = new TComponent(&form, cls, name);
    c->Tag = tag;
    return c;
  }
};

// Names match in any letter case, including the %crlf marker. Missing tabs repeat the last text,
// so tab 3 gets "Three". An empty value keeps the designed caption. Tag 0 components ignore their
// lines, and the tree header gets the Tahoma font. MissingObjects stays 0 because every tagged
// class here has a rule.
TEST(FormTranslation, RulesPerClass) {
  TestForm f;
  TLang lang;
  lang.Translation.SetLines({
      L"Form_Test.Label1=Hello",
      L"Form_Test.Label_Untagged=Stays untouched",
      L"Form_Test.HTMLabel1=<B>bold</B>%CRLF<I>two</I>",
      L"Form_Test.TabSet1=One%CRLFTwo%CRLFThree",
      L"Form_Test.Tree1=Name%CRLFValue",
      L"form_test.listview_languages=Language%crlfTranslator",
      L"Form_Test.Glow1=",
      L"Form_Test.Button_Nested=Inside",
      L"Form_Test.Panel1=never",
  });
  lang.Set_Components(L"Form_Test", f.form);
  EXPECT_EQ(f.form.PropertyOr(L"Caption"), L"Testformular");  // form Tag 0: skipped, children still done
  EXPECT_EQ(f.label->PropertyOr(L"Caption"), L"Hello");
  EXPECT_EQ(f.untagged->PropertyOr(L"Caption"), L"Bleibt");
  EXPECT_EQ(f.html->PropertyOr(L"HTMLText"), L"<B>bold</B>\r\n<I>two</I>");
  EXPECT_EQ(f.tabs->TabText(0), L"One");
  EXPECT_EQ(f.tabs->TabText(2), L"Three");
  EXPECT_EQ(f.tabs->TabText(3), L"Three");  // three texts for four tabs
  EXPECT_EQ(f.tree->ColumnText(1), L"Value");
  EXPECT_EQ(f.tree->HeaderFontName(), L"Tahoma");
  EXPECT_EQ(f.list->ColumnText(0), L"Language");
  EXPECT_EQ(f.list->ColumnText(1), L"Translator");
  EXPECT_EQ(f.glow->PropertyOr(L"Caption"), L"Suchen");  // empty text keeps the design
  EXPECT_EQ(f.nested->PropertyOr(L"Caption"), L"Inside");
  EXPECT_EQ(lang.MissingObjects, 0);

  // A tagged TTimer has no translation rule, so it raises MissingObjects to 1 instead of being
  // changed.
  TComponent odd(nullptr, L"TTimer", L"Timer1");
  odd.Tag = 1;
  lang.Translation.SetValue(L"Form_Test.Timer1", L"tick");
  lang.Set_Components(L"Form_Test", odd);
  EXPECT_EQ(lang.MissingObjects, 1);
}

// The existing translation holds CheckBox1's current caption. The index holds widths and an old
// version for two controls, so changed and unchanged texts can be told apart.
TEST(FormTranslation, CollectingTextsWidthsAndVersions) {
  TestForm f;
  TLang lang;
  lang.Translation.SetLines({L"Form_Test.CheckBox1=Anzeigen"});  // unchanged text
  lang.Index.SetLines({L"Form_Test.CheckBox1=TEXT,90,01.00.01", L"Form_Test.Glow1=TEXT,33,01.00.01"});
  lang.Get_Components(L"Form_Test", f.form, L"01.00.10");
  auto value = [&](const wchar_t* n) { return lang.Translation.ValueFromIndex(lang.Translation.IndexOfName(n)); };
  auto index = [&](const wchar_t* n) { return lang.Index.ValueFromIndex(lang.Index.IndexOfName(n)); };
  // The form itself (Tag 0) and untagged controls are not collected.
  EXPECT_EQ(lang.Translation.IndexOfName(L"Form_Test.Form_Test"), -1);
  EXPECT_EQ(lang.Translation.IndexOfName(L"Form_Test.Label_Untagged"), -1);
  EXPECT_EQ(value(L"Form_Test.Label1"), L"Hallo");
  EXPECT_EQ(index(L"Form_Test.Label1"), L"TEXT,150,01.00.10");  // AutoSize False: its width
  // HTML texts are stored with %CRLF and get an index entry of type HTML with width 0.
  EXPECT_EQ(value(L"Form_Test.HTMLabel1"), L"<B>fett</B>%CRLF");
  EXPECT_EQ(index(L"Form_Test.HTMLabel1"), L"HTML,0,01.00.10");
  EXPECT_EQ(value(L"Form_Test.TabSet1"), L"Eins%CRLFZwei%CRLFDrei%CRLFVier");
  EXPECT_EQ(value(L"Form_Test.ListView_Languages"), L"Sprache%CRLF\x00DC" L"bersetzer");
  // Glow1 has no earlier translation, so it takes the new version, but it keeps the index width 33
  // over its control width.
  EXPECT_EQ(index(L"Form_Test.Glow1"), L"TEXT,33,01.00.10");       // a width in the index wins
  EXPECT_EQ(index(L"Form_Test.CheckBox1"), L"TEXT,90,01.00.01");   // unchanged: old version stays
  EXPECT_EQ(value(L"Form_Test.Button_Nested"), L"Innen");

  TComponent glow(nullptr, L"TAdvGlowButton", L"G");
  glow.Tag = 1;
  glow.PublishValue(L"Caption", L"x");
  glow.SetWidth(100);
  TComponent small(&glow, L"TAdvGlowButton", L"S");
  small.Tag = 1;
  small.PublishValue(L"Caption", L"y");
  small.SetWidth(40);
  TLang widths;
  widths.Get_Components(L"F", glow, L"v");
  // With no index entry, a glow button's width is derived from its control width: 100 is recorded
  // as 74 while 40 stays 40. The parent is collected before its child.
  EXPECT_EQ(widths.Index.Lines(), (std::vector<std::wstring>{L"F.G=TEXT,74,v", L"F.S=TEXT,40,v"}));
  // Releases the stack object small from glow before both go out of scope.
  small.SetOwner(nullptr);
}

TEST(FormTranslation, DumpRewritesBothFilesAndKeepsVersionsOfUnchangedTexts) {
  ScratchDir dir;
  TestForm f;
  // First dump into an empty folder: both files appear.
  ASSERT_TRUE(SAVE_TRANSLATION_FROM_FORM(dir.path(), L"de-de", f.form, L"01.00.09"));
  std::string firstIndex = ReadFileBytes(dir / L"index.txt");
  ASSERT_NE(firstIndex.find("Form_Test.Label1=TEXT,150,01.00.09"), std::string::npos);
  std::string translation = ReadFileBytes(dir / L"de-de.nlang3");
  // The translation file is UTF-16 little-endian and starts with its BOM.
  ASSERT_EQ(translation.substr(0, 2), "\xFF\xFE");

  // Unchanged form, newer version: both files are written again (LF endings become CR LF, the
  // UTF-8 translation becomes UTF-16 again) and no version changes.
  auto toLf = [](std::string t) {
    std::string o;
    for (char c : t)
      if (c != '\r') o += c;
    return o;
  };
  // The index is rewritten with LF endings. The translation is decoded pair by pair (low byte,
  // then high byte) after the BOM and stored as UTF-8 with BOM and LF. The next dump must restore
  // the original bytes of both.
  ASSERT_TRUE(WriteFileBytes(dir / L"index.txt", toLf(firstIndex)));
  std::wstring wide;
  for (size_t i = 2; i + 1 < translation.size(); i += 2)
    wide += static_cast<wchar_t>(static_cast<uint8_t>(translation[i]) | static_cast<uint8_t>(translation[i + 1]) << 8);
  ASSERT_TRUE(WriteFileBytes(dir / L"de-de.nlang3", "\xEF\xBB\xBF" + toLf(str::WideToUtf8(wide))));
  ASSERT_TRUE(SAVE_TRANSLATION_FROM_FORM(dir.path(), L"de-de", f.form, L"01.00.10"));
  EXPECT_EQ(ReadFileBytes(dir / L"index.txt"), firstIndex);
  EXPECT_EQ(ReadFileBytes(dir / L"de-de.nlang3"), translation);

  // A changed caption gets the new version; the others keep theirs.
  f.label->SetProperty(L"Caption", L"Hallo Welt");
  ASSERT_TRUE(SAVE_TRANSLATION_FROM_FORM(dir.path(), L"de-de", f.form, L"01.00.10"));
  std::string idx = ReadFileBytes(dir / L"index.txt");
  EXPECT_NE(idx.find("Form_Test.Label1=TEXT,150,01.00.10"), std::string::npos);
  EXPECT_NE(idx.find("Form_Test.HTMLabel1=HTML,0,01.00.09"), std::string::npos);
  // Utf16LE's first two bytes, the BOM, are dropped so the line can be found inside the file.
  EXPECT_NE(ReadFileBytes(dir / L"de-de.nlang3").find(Utf16LE(L"Form_Test.Label1=Hallo Welt\r\n").substr(2)),
            std::string::npos);

  // A broken width in the index: the form is not saved, the files stay as they were.
  std::string broken = "Form_Test.Label1=TEXT,abc,01.00.01\r\n";
  ASSERT_TRUE(WriteFileBytes(dir / L"index.txt", broken));
  f.label->SetProperty(L"Caption", L"Noch anders");
  testing_support::LogCapture log;
  EXPECT_FALSE(SAVE_TRANSLATION_FROM_FORM(dir.path(), L"de-de", f.form, L"01.00.10"));
  EXPECT_EQ(ReadFileBytes(dir / L"index.txt"), broken);
  EXPECT_TRUE(log.ContainsPart(L"*** SAVE_TRANSLATION_FROM_FORM Form_Test"));

  // A first dump may find no translation folder at all.
  EXPECT_TRUE(SAVE_TRANSLATION_FROM_FORM(dir / L"translation", L"de-de", f.form, L"01.00.10"));
  EXPECT_TRUE(testing_support::FileExists(dir / L"translation\\de-de.nlang3"));
  EXPECT_TRUE(testing_support::FileExists(dir / L"translation\\index.txt"));
  EXPECT_FALSE(testing_support::FileExists(TemporaryReplacementPath(dir / L"translation\\index.txt")));
}

// The global language and the message catalogue are reset before and after the test so no loaded
// state leaks into other tests.
TEST(FormTranslation, LoaderNeedsBothFilesAndFillsTheCatalogue) {
  ResetGlobalLangForTests();
  ResetMessageCatalogueForTests();
  ScratchDir dir;
  TestForm f;
  ASSERT_TRUE(WriteFileBytes(dir / L"en-us.nlang3",
                             Utf16LE(L"Form_Test.Label1=Hello\r\nMESSAGES.MESSAGE_WARNING=Warning\r\n")));
  testing_support::LogCapture log;
  // Without index.txt nothing is loaded: the caption stays and nothing is logged under the
  // loader's name.
  LOAD_TRANSLATION_TO_FORM(dir.path(), L"en-us", f.form);
  EXPECT_EQ(f.label->PropertyOr(L"Caption"), L"Hallo");
  EXPECT_FALSE(log.ContainsPart(L"LOAD_TRANSLATION_TO_FORM"));
  ASSERT_TRUE(WriteFileBytes(dir / L"index.txt", ""));
  // An empty index.txt is enough. The form is translated, the MESSAGES section fills the
  // catalogue, and the time taken is logged with the form's class name.
  LOAD_TRANSLATION_TO_FORM(dir.path(), L"en-us", f.form);
  EXPECT_EQ(f.label->PropertyOr(L"Caption"), L"Hello");
  EXPECT_EQ(MESSAGE_WARNING, L"Warning");
  EXPECT_TRUE(log.ContainsPart(L"LOAD_TRANSLATION_TO_FORM \"TForm_Test\" took "));
  ResetGlobalLangForTests();
  ResetMessageCatalogueForTests();
}

}  // namespace
