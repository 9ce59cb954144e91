#pragma once
// The translation store: the lines of one translation file (section.component=text) and of the
// shared index file (section.component=TYPE,maxwidth,version), each held as a list of name/value
// lines hashed on the name, compared without regard to case; the first line of a name wins.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Files.h"

class TComponent;  // ui/Component.h

// Files are written back in the encoding they came in with (app/Files.h), except translation
// files, which are always UTF-16 LE.

class THashedStringList {
 public:
  const std::vector<std::wstring>& Lines() const { return lines_; }
  void SetLines(std::vector<std::wstring> lines);
  void Clear();
  int Count() const { return static_cast<int>(lines_.size()); }
  // Position of the first line "name=…" (name without case), or -1.
  int IndexOfName(const std::wstring& name) const;
  std::wstring ValueFromIndex(int index) const;  // everything after the first "="
  // Replaces the first line of that name or appends "name=value".
  void SetValue(const std::wstring& name, const std::wstring& value);
  TTextEncoding Encoding = TTextEncoding::Ansi;  // of the file the lines came from

 private:
  void Reindex();
  std::vector<std::wstring> lines_;
  std::unordered_map<std::wstring, int> index_;  // upper-cased name → first line
};

struct TIndexEntry {
  bool HTML = false;
  int MaxWidth = 0;
  std::wstring Version;
};

class TLang {
 public:
  int MissingItemsInTranslation = 0;
  int MissingObjects = 0;
  THashedStringList Translation;
  THashedStringList Index;

  // A missing file leaves its list unchanged. Logs "TranslationCount=" + lines.
  void Load_Translation(const std::wstring& translationFile, const std::wstring& indexFile);
  // Index in the encoding it was read in (ANSI when it never existed); the translation file
  // always as UTF-16 LE with byte-order mark. False when a file could not be written.
  bool Save_Translation(const std::wstring& translationFile, const std::wstring& indexFile) const;

  std::wstring Get_StringW(const std::wstring& sectionId, const std::wstring& component);
  int GetStringWIndex(const std::wstring& sectionId, const std::wstring& component) const;
  void Add_StringW(const std::wstring& sectionId, const std::wstring& componentName, const std::wstring& text);
  // False when there is no index line; throws std::runtime_error when its width is not a number.
  bool Read_FromIndex(const std::wstring& sectionId, const std::wstring& componentName, TIndexEntry& entry) const;
  void Save_ToIndex(const std::wstring& sectionId, const std::wstring& componentName, bool html, int maxWidth,
                    const std::wstring& version);

  // Applies the store to a component and everything it owns (only components with Tag ≠ 0).
  void Set_Components(const std::wstring& sectionId, TComponent& component);
  // Collects the current texts of a component and everything it owns; changed texts get the
  // version in the index. Throws std::runtime_error on an index line with a broken width.
  void Get_Components(const std::wstring& sectionId, TComponent& component, const std::wstring& version);
};

// "%CRLF" (any case) → CR LF, and back. Every line break (CR LF, lone CR, lone LF) is escaped,
// because anything else would split the line in the file.
std::wstring UnescapeLineBreaks(const std::wstring& text);
std::wstring EscapeLineBreaks(const std::wstring& text);

// The process-wide store (null until a loader created it).
TLang* GlobalLang();
void ResetGlobalLangForTests();

// Loaders. `folder` is ProgramFolder + "\translation", `language` the base name (LanguageFile).
void LOAD_INTERNAL_ONLY(const std::wstring& folder, const std::wstring& language);
// The loading and catalogue filling of LOAD_INTERNAL_ONLY without its timing line.
void LoadInternalOnlyQuiet(const std::wstring& folder, const std::wstring& language);
std::wstring TranslationFolder();  // ProgramFolder + "\translation"
// Creates the process-wide store when both files exist (reloading an existing one when asked);
// false when there is no store.
bool EnsureGlobalLang(const std::wstring& folder, const std::wstring& language, bool reloadExisting);
// The process-wide store becomes that language's alone: the store of another language is
// dropped, and there is none when the language's files are missing. The catalogue stays.
void SwitchGlobalLang(const std::wstring& folder, const std::wstring& language);
// MESSAGE_TRANSLATOR_NAME of one translation file (a temporary store of folder\base.nlang3 and
// folder\index.txt), for the Options dialog's language list; empty when it has none.
std::wstring TranslatorNameOf(const std::wstring& folder, const std::wstring& baseName);
// Fills the message catalogue from the store once per process.
void FillCatalogueFromGlobalLang();
