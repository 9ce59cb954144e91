/*
 * Keeps a translation and its index as lists of name=value lines, each with a hash from the
 * upper-cased name to its first line, and owns one process-wide store built from them.
 * Load_Translation fills both lists from files. Get_StringW looks up "section.component" and turns
 * %CRLF back into line breaks, while Add_StringW and Save_ToIndex write entries through SetValue
 * and Save_Translation writes both files back. EnsureGlobalLang creates the single store only when
 * both files exist, and the loaders then fill the message catalogue from its MESSAGES section,
 * once per process.
 */
#include "i18n/Lang.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "app/AppContext.h"
#include "app/Files.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/Str.h"
#include "i18n/Messages.h"

// ---- hashed list ------------------------------------------------------------

namespace {
// The name part of a line, or false when the line has no "=".
bool NameOf(const std::wstring& line, std::wstring& name) {
  size_t eq = line.find(L'=');
  // A line with no "=" stays in lines_ but is never indexed, so no name lookup finds it.
  if (eq == std::wstring::npos) return false;
  name = line.substr(0, eq);
  return true;
}
}  // namespace

void THashedStringList::SetLines(std::vector<std::wstring> lines) {
  lines_ = std::move(lines);
  Reindex();
}

void THashedStringList::Clear() {
  lines_.clear();
  index_.clear();
}

void THashedStringList::Reindex() {
  index_.clear();
  index_.reserve(lines_.size());
  std::wstring name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (NameOf(lines_[i], name)) index_.emplace(str::Upper(name), static_cast<int>(i));  // first one wins
}

int THashedStringList::IndexOfName(const std::wstring& name) const {
  auto it = index_.find(str::Upper(name));
  return it == index_.end() ? -1 : it->second;
}

std::wstring THashedStringList::ValueFromIndex(int index) const {
  // An index out of range, including the -1 from IndexOfName, gives an empty value, so a missing
  // name reads as empty.
  if (index < 0 || index >= Count()) return {};
  const std::wstring& l = lines_[index];
  size_t eq = l.find(L'=');
  return eq == std::wstring::npos ? std::wstring() : l.substr(eq + 1);
}

void THashedStringList::SetValue(const std::wstring& name, const std::wstring& value) {
  int i = IndexOfName(name);
  if (i >= 0) {
    // The line is replaced in place with the caller's spelling of the name. The index key is
    // upper-cased, so it still points to this line.
    lines_[i] = name + L"=" + value;
    return;
  }
  lines_.push_back(name + L"=" + value);
  // After push_back the new line is at Count() - 1.
  index_.emplace(str::Upper(name), Count() - 1);
}

// ---- TLang ------------------------------------------------------------------

std::wstring UnescapeLineBreaks(const std::wstring& text) { return str::ReplaceAllNoCase(text, L"%CRLF", L"\r\n"); }

std::wstring EscapeLineBreaks(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      out += L"%CRLF";
      // A CR LF pair counts as one break. For example, "a\r\nb" becomes "a%CRLFb", while "a\n\rb"
      // becomes "a%CRLF%CRLFb".
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void TLang::Load_Translation(const std::wstring& translationFile, const std::wstring& indexFile) {
  std::vector<std::wstring> lines;
  TTextEncoding enc{};
  if (ReadTextFileLines(translationFile, lines, &enc)) {
    Translation.SetLines(std::move(lines));
    Translation.Encoding = enc;
  }
  lines.clear();
  if (ReadTextFileLines(indexFile, lines, &enc)) {
    Index.SetLines(std::move(lines));
    Index.Encoding = enc;
  }
  Log(L"TranslationCount=" + str::IntToStr(Translation.Count()));
}

bool TLang::Save_Translation(const std::wstring& translationFile, const std::wstring& indexFile) const {
  bool ok = WriteTextFileLines(indexFile, Index.Lines(), Index.Encoding);
  // The index is written first, and a failure of either file does not stop the other from being
  // written.
  if (!WriteTextFileLines(translationFile, Translation.Lines(), TTextEncoding::Utf16LE)) ok = false;
  if (!ok) Log(L"*** Save_Translation: cannot write " + translationFile + L" / " + indexFile);
  return ok;
}

std::wstring TLang::Get_StringW(const std::wstring& sectionId, const std::wstring& component) {
  std::wstring text = UnescapeLineBreaks(Translation.ValueFromIndex(GetStringWIndex(sectionId, component)));
  // A text counts as missing both when the name is absent and when its text is empty.
  if (text.empty()) ++MissingItemsInTranslation;
  return text;
}

int TLang::GetStringWIndex(const std::wstring& sectionId, const std::wstring& component) const {
  return Translation.IndexOfName(sectionId + L"." + component);
}

void TLang::Add_StringW(const std::wstring& sectionId, const std::wstring& componentName, const std::wstring& text) {
  Translation.SetValue(sectionId + L"." + componentName, EscapeLineBreaks(text));
}

bool TLang::Read_FromIndex(const std::wstring& sectionId, const std::wstring& componentName, TIndexEntry& entry) const {
  int i = Index.IndexOfName(sectionId + L"." + componentName);
  if (i < 0) return false;
  std::wstring v = Index.ValueFromIndex(i);
  TIndexEntry e;
  // The type is read from the first four characters, and anything other than HTML counts as text.
  // For example, "HTML,300,5" gives HTML true, MaxWidth 300 and Version "5".
  e.HTML = str::Upper(v.substr(0, 4)) == L"HTML";
  size_t c1 = v.find(L',');
  std::wstring rest = c1 == std::wstring::npos ? std::wstring() : v.substr(c1 + 1);
  size_t c2 = rest.find(L',');
  std::wstring width = rest.substr(0, c2);
  if (!str::TryToInt(width, e.MaxWidth))
    throw std::runtime_error("index line " + str::WideToUtf8(sectionId + L"." + componentName) +
                             ": width is not a number");
  e.Version = c2 == std::wstring::npos ? std::wstring() : rest.substr(c2 + 1);
  entry = e;
  return true;
}

void TLang::Save_ToIndex(const std::wstring& sectionId, const std::wstring& componentName, bool html, int maxWidth,
                         const std::wstring& version) {
  // A component whose name contains MESSAGEHTML_ is always stored as HTML.
  bool isHtml = html || componentName.find(L"MESSAGEHTML_") != std::wstring::npos;
  Index.SetValue(sectionId + L"." + componentName,
                 std::wstring(isHtml ? L"HTML" : L"TEXT") + L"," + str::IntToStr(maxWidth) + L"," + version);
}

// ---- process-wide store and loaders -----------------------------------------

namespace {
std::unique_ptr<TLang> g_lang;
}  // namespace

TLang* GlobalLang() { return g_lang.get(); }
void ResetGlobalLangForTests() { g_lang.reset(); }

void SwitchGlobalLang(const std::wstring& folder, const std::wstring& language) {
  // Dropping the store first makes EnsureGlobalLang build a new one, so no store is left when the
  // language's files are missing.
  g_lang.reset();
  EnsureGlobalLang(folder, language, false);
}

std::wstring TranslationFolder() { return AppContext().ProgramFolder + L"\\translation"; }

// Shared by both loaders: the store is made only when both files are there, so that a half
// installation runs with the designed texts instead of a partial translation.
bool EnsureGlobalLang(const std::wstring& folder, const std::wstring& language, bool reloadExisting) {
  std::wstring tf = folder + L"\\" + language + L".nlang3", ix = folder + L"\\index.txt";
  if (g_lang) {
    // An existing store is reloaded in place and counts as present without the files being
    // checked. A list whose file is missing keeps its old lines.
    if (reloadExisting) g_lang->Load_Translation(tf, ix);
    return true;
  }
  if (!FileExistsW(tf) || !FileExistsW(ix)) return false;
  g_lang = std::make_unique<TLang>();
  g_lang->Load_Translation(tf, ix);
  return true;
}

void FillCatalogueFromGlobalLang() {
  // Does nothing when there is no store or the catalogue has already been filled.
  if (!g_lang || MessageCatalogueFilled()) return;
  FillMessageCatalogue([](const std::wstring& id) { return g_lang->Get_StringW(L"MESSAGES", id); });
}

void LoadInternalOnlyQuiet(const std::wstring& folder, const std::wstring& language) {
  if (language.empty()) return;  // no translation chosen: the designed texts stay
  if (EnsureGlobalLang(folder, language, true)) FillCatalogueFromGlobalLang();
}

void LOAD_INTERNAL_ONLY(const std::wstring& folder, const std::wstring& language) {
  DWORD t0 = GetTickCount();
  LoadInternalOnlyQuiet(folder, language);
  Log(L"LOAD_INTERNAL_ONLY took " + str::UIntToStr(GetTickCount() - t0) + L" ms");
}

std::wstring TranslatorNameOf(const std::wstring& folder, const std::wstring& baseName) {
  TLang store;
  // The temporary store is discarded on return. When the file is missing, its list is empty and so
  // is the name.
  store.Load_Translation(folder + L"\\" + baseName + L".nlang3", folder + L"\\index.txt");
  return store.Get_StringW(L"MESSAGES", L"MESSAGE_TRANSLATOR_NAME");
}
