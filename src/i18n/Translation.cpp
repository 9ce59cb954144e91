/*
 * Moves texts between a form's component tree and a TLang store keyed by the form's name and each
 * component's name. Set_Components walks the tree and writes stored texts into components;
 * Get_Components walks it the other way, records changed texts and measures widths for the index.
 * LOAD_TRANSLATION_TO_FORM applies the process-wide store and then refills the message catalogue.
 * SAVE_TRANSLATION_FROM_FORM loads a fresh store from the files, collects the form into it and
 * writes both files back.
 */
#include "i18n/Translation.h"

#include <windows.h>

#include <exception>

#include "app/AppContext.h"
#include "app/Log.h"
#include "app/Str.h"
#include "i18n/Lang.h"
#include "ui/Component.h"

namespace {

// Parts of a multi-line text for columns and tabs: each item takes the text up to the next line
// break; once no break is left, every further item gets the remaining text.
void SetListTexts(const std::wstring& text, int count, const std::function<void(int, const std::wstring&)>& set) {
  std::wstring rest = text;
  // Example: "A\r\nB" with a count of 3 sets A, B and B.
  for (int i = 0; i < count; ++i) {
    size_t br = rest.find(L"\r\n");
    if (br == std::wstring::npos) {
      set(i, rest);
    } else {
      set(i, rest.substr(0, br));
      rest = rest.substr(br + 2);
    }
  }
}

std::wstring JoinListTexts(int count, const std::function<std::wstring(int)>& get) {
  std::wstring out;
  for (int i = 0; i < count; ++i) {
    if (i) out += L"\r\n";
    out += get(i);
  }
  return out;
}

// A property that cannot be read counts as empty.
std::wstring SafeProperty(const TComponent& c, const std::wstring& name) {
  try {
    std::wstring v;
    return c.GetProperty(name, v) ? v : std::wstring();
  } catch (const std::exception&) {
    return {};
  }
}

bool ApplyText(TComponent& c, const std::wstring& text) {
  // Specific classes are checked before the generic properties. A tab set or list without tabs or
  // columns falls through to HTMLText and Caption. Each branch reports true whatever SetProperty
  // returns.
  if (c.IsClass(L"THTMLABEL")) return c.SetProperty(L"HTMLText", text), true;
  if (c.IsClass(L"TADVSMOOTHLABEL")) return c.SetProperty(L"Caption", text), true;
  if (c.IsClass(L"TADVOFFICETABSET") && c.TabCount() > 0) {
    SetListTexts(text, c.TabCount(), [&](int i, const std::wstring& t) { c.SetTabText(i, t); });
    return true;
  }
  if (c.IsClass(L"TVIRTUALDRAWTREE")) {
    c.SetHeaderFontName(L"Tahoma");
    if (c.ColumnCount() > 0)
      SetListTexts(text, c.ColumnCount(), [&](int i, const std::wstring& t) { c.SetColumnText(i, t); });
    return true;
  }
  if (c.IsClass(L"TLISTVIEW") && c.ColumnCount() > 0) {
    SetListTexts(text, c.ColumnCount(), [&](int i, const std::wstring& t) { c.SetColumnText(i, t); });
    return true;
  }
  if (c.HasProperty(L"HTMLText")) return c.SetProperty(L"HTMLText", text), true;
  if (c.HasProperty(L"Caption")) return c.SetProperty(L"Caption", text), true;
  return false;
}

}  // namespace

void TLang::Set_Components(const std::wstring& sectionId, TComponent& c) {
  // Only components with a nonzero Tag take part. An empty stored text leaves the design-time text
  // in place.
  if (c.Tag != 0) {
    std::wstring text = Get_StringW(sectionId, c.Name);
    if (!text.empty()) {
      if (ApplyText(c, text)) {
        if (c.IsClass(L"TTAVOUNICODESTBUTTON")) c.Repaint();
      } else {
        // Counts components that have a text but no way to show it.
        ++MissingObjects;
      }
    }
  }
  // Children get the same section as the form, so component names must be unique within a form.
  for (TComponent* child : c.Components())
    if (child) Set_Components(sectionId, *child);
}

void TLang::Get_Components(const std::wstring& sectionId, TComponent& c, const std::wstring& version) {
  if (c.Tag != 0) {
    std::wstring text;
    bool html = false;
    int width = 0;
    std::wstring htmlText = SafeProperty(c, L"HTMLText"), caption = SafeProperty(c, L"Caption");
    if (c.IsClass(L"THTMLABEL")) {
      text = htmlText;
      html = true;
    } else if (c.IsClass(L"TADVSMOOTHLABEL")) {
      text = caption;
    } else if (c.HasProperty(L"HTMLText") && !htmlText.empty()) {
      text = htmlText;
      html = true;
    } else if (c.HasProperty(L"Caption") && !caption.empty()) {
      text = caption;
    } else if ((c.IsClass(L"TVIRTUALDRAWTREE") || c.IsClass(L"TLISTVIEW")) && c.ColumnCount() > 0) {
      text = JoinListTexts(c.ColumnCount(), [&](int i) { return c.ColumnText(i); });
    } else if (c.IsClass(L"TADVOFFICETABSET") && c.TabCount() > 0) {
      text = JoinListTexts(c.TabCount(), [&](int i) { return c.TabText(i); });
    }

    if ((c.HasProperty(L"AutoSize") && str::Upper(SafeProperty(c, L"AutoSize")) == L"FALSE") ||
        (c.HasProperty(L"AutoSizeType") && str::Upper(SafeProperty(c, L"AutoSizeType")) == L"ASVERTICAL"))
      width = c.Width();
    if (c.HasProperty(L"CaptionMaxWidth")) {
      int w = 0;
      // A later rule overrides an earlier one: CaptionMaxWidth over AutoSize, the class list over
      // both, and the glow-button rule last.
      width = str::TryToInt(SafeProperty(c, L"CaptionMaxWidth"), w) ? w : 0;
    }
    for (const wchar_t* cls : {L"TADVSMOOTHLABEL", L"TCHECKBOX", L"TTNTCHECKBOX", L"TRADIOBUTTON", L"TTNTRADIOBUTTON",
                               L"TBUTTON", L"TTNTBUTTON"})
      if (c.IsClass(cls)) width = c.Width();
    // Example: a glow button 120 wide records 94, while one 40 wide records 40.
    if (c.IsClass(L"TADVGLOWBUTTON")) width = c.Width() > 48 ? c.Width() - 26 : c.Width();

    // Only a changed text is stored and indexed. A width already in the index above zero is kept
    // over the measured one.
    if (text != Get_StringW(sectionId, c.Name)) {
      Add_StringW(sectionId, c.Name, text);
      TIndexEntry old;
      if (Read_FromIndex(sectionId, c.Name, old) && old.MaxWidth > 0) width = old.MaxWidth;
      Save_ToIndex(sectionId, c.Name, html, width, version);
    }
  }
  for (TComponent* child : c.Components())
    if (child) Get_Components(sectionId, *child, version);
}

void LOAD_TRANSLATION_TO_FORM(const std::wstring& folder, const std::wstring& language, TComponent& form) {
  DWORD t0 = GetTickCount();
  // Nothing is applied or logged when no language is set or the store can't be made ready.
  if (language.empty() || !EnsureGlobalLang(folder, language, false)) return;
  GlobalLang()->Set_Components(form.Name, form);
  // Refilled after the form so the catalogue can take texts from the store; FillMessageCatalogue
  // acts only on its first call.
  FillCatalogueFromGlobalLang();
  Log(L"LOAD_TRANSLATION_TO_FORM \"" + form.ClassName() + L"\" took " + str::UIntToStr(GetTickCount() - t0) + L" ms");
}

void LOAD_TRANSLATION_TO_FORM(TComponent& form) {
  LOAD_TRANSLATION_TO_FORM(TranslationFolder(), AppContext().LanguageFile, form);
}

bool SAVE_TRANSLATION_FROM_FORM(const std::wstring& folder, const std::wstring& language, TComponent& form,
                                const std::wstring& version) {
  std::wstring tf = folder + L"\\" + language + L".nlang3", ix = folder + L"\\index.txt";
  TLang store;
  store.Load_Translation(tf, ix);
  try {
    store.Get_Components(form.Name, form, version);
  } catch (const std::exception& e) {
    // Writing a half-collected form back would lose nothing but mislead translators; keep the files.
    Log(L"*** SAVE_TRANSLATION_FROM_FORM " + form.Name + L": " + str::Utf8ToWide(e.what()));
    return false;
  }
  CreateDirectoryW(folder.c_str(), nullptr);  // a first dump may start without the folder
  return store.Save_Translation(tf, ix);
}

bool SAVE_TRANSLATION_FROM_FORM(TComponent& form) {
  // The dump always writes the German file, stamped with ProductVersion.
  return SAVE_TRANSLATION_FROM_FORM(TranslationFolder(), L"de-de", form, AppContext().ProductVersion);
}
