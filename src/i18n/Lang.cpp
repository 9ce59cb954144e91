#include "i18n/Lang.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

#include "app/AppContext.h"
#include "app/Handles.h"
#include "app/Log.h"
#include "app/Str.h"
#include "i18n/Messages.h"

// ---- text files -------------------------------------------------------------

namespace {

std::vector<std::wstring> SplitLines(std::wstring_view text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c != L'\r' && c != L'\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::wstring DecodeUtf16(const std::string& bytes, size_t offset, bool bigEndian) {
  std::wstring out;
  out.reserve((bytes.size() - offset) / 2);
  for (size_t i = offset; i + 1 < bytes.size(); i += 2) {
    auto lo = static_cast<uint8_t>(bytes[i]), hi = static_cast<uint8_t>(bytes[i + 1]);
    out += static_cast<wchar_t>(bigEndian ? (lo << 8 | hi) : (hi << 8 | lo));
  }
  return out;
}

}  // namespace

std::vector<std::wstring> DecodeTextLines(const std::string& bytes, TTextEncoding* encoding) {
  auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  TTextEncoding enc = TTextEncoding::Ansi;
  std::wstring text;
  if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    enc = TTextEncoding::Utf16LE;
    text = DecodeUtf16(bytes, 2, false);
  } else if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    enc = TTextEncoding::Utf16BE;
    text = DecodeUtf16(bytes, 2, true);
  } else if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    enc = TTextEncoding::Utf8;
    text = str::Utf8ToWide(std::string_view(bytes).substr(3));
  } else {
    text = str::AnsiToWide(bytes);
  }
  if (encoding) *encoding = enc;
  return SplitLines(text);
}

std::string EncodeTextLines(const std::vector<std::wstring>& lines, TTextEncoding encoding) {
  std::wstring text;
  for (const auto& l : lines) {
    text += l;
    text += L"\r\n";
  }
  std::string out;
  switch (encoding) {
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      bool be = encoding == TTextEncoding::Utf16BE;
      out.reserve(2 + text.size() * 2);
      out += be ? "\xFE\xFF" : "\xFF\xFE";
      for (wchar_t c : text) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
      }
      break;
    }
    case TTextEncoding::Utf8:
      out = "\xEF\xBB\xBF" + str::WideToUtf8(text);
      break;
    case TTextEncoding::Ansi:
      out = str::WideToAnsi(text);
      break;
  }
  return out;
}

bool ReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines, TTextEncoding* encoding) {
  UniqueKernelHandle f(CreateFileW(str::LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  LARGE_INTEGER size{};
  // Translation files are a few hundred KB; anything beyond 64 MB is not one of ours.
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart > (64ll << 20)) return false;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!bytes.empty() && (!ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                         got != bytes.size()))
    return false;
  lines = DecodeTextLines(bytes, encoding);
  return true;
}

bool WriteTextFileLines(const std::wstring& path, const std::vector<std::wstring>& lines, TTextEncoding encoding) {
  std::string bytes = EncodeTextLines(lines, encoding);
  // Written beside the target and then moved over it, so that a failed write never leaves a
  // half-written translation behind.
  std::wstring temp = path + L".new";
  {
    UniqueKernelHandle f(CreateFileW(str::LongPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD written = 0;
    if (!bytes.empty() &&
        (!WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
         written != bytes.size())) {
      f.reset();
      DeleteFileW(str::LongPath(temp).c_str());
      return false;
    }
  }
  if (!MoveFileExW(str::LongPath(temp).c_str(), str::LongPath(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(str::LongPath(temp).c_str());
    return false;
  }
  return true;
}

// ---- hashed list ------------------------------------------------------------

namespace {
// The name part of a line, or false when the line has no "=".
bool NameOf(const std::wstring& line, std::wstring& name) {
  size_t eq = line.find(L'=');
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
  if (index < 0 || index >= Count()) return {};
  const std::wstring& l = lines_[index];
  size_t eq = l.find(L'=');
  return eq == std::wstring::npos ? std::wstring() : l.substr(eq + 1);
}

void THashedStringList::SetValue(const std::wstring& name, const std::wstring& value) {
  int i = IndexOfName(name);
  if (i >= 0) {
    lines_[i] = name + L"=" + value;
    return;
  }
  lines_.push_back(name + L"=" + value);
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
  if (!WriteTextFileLines(translationFile, Translation.Lines(), TTextEncoding::Utf16LE)) ok = false;
  if (!ok) Log(L"*** Save_Translation: cannot write " + translationFile + L" / " + indexFile);
  return ok;
}

std::wstring TLang::Get_StringW(const std::wstring& sectionId, const std::wstring& component) {
  std::wstring text = UnescapeLineBreaks(Translation.ValueFromIndex(GetStringWIndex(sectionId, component)));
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
  bool isHtml = html || componentName.find(L"MESSAGEHTML_") != std::wstring::npos;
  Index.SetValue(sectionId + L"." + componentName,
                 std::wstring(isHtml ? L"HTML" : L"TEXT") + L"," + str::IntToStr(maxWidth) + L"," + version);
}

// ---- process-wide store and loaders -----------------------------------------

namespace {
std::unique_ptr<TLang> g_lang;

bool FileExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(str::LongPath(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

TLang* GlobalLang() { return g_lang.get(); }
void ResetGlobalLangForTests() { g_lang.reset(); }

std::wstring TranslationFolder() { return AppContext().ProgramFolder + L"\\translation"; }

// Shared by both loaders: the store is made only when both files are there, so that a half
// installation runs with the designed texts instead of a partial translation.
bool EnsureGlobalLang(const std::wstring& folder, const std::wstring& language, bool reloadExisting) {
  std::wstring tf = folder + L"\\" + language + L".nlang3", ix = folder + L"\\index.txt";
  if (g_lang) {
    if (reloadExisting) g_lang->Load_Translation(tf, ix);
    return true;
  }
  if (!FileExists(tf) || !FileExists(ix)) return false;
  g_lang = std::make_unique<TLang>();
  g_lang->Load_Translation(tf, ix);
  return true;
}

void FillCatalogueFromGlobalLang() {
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
  store.Load_Translation(folder + L"\\" + baseName + L".nlang3", folder + L"\\index.txt");
  return store.Get_StringW(L"MESSAGES", L"MESSAGE_TRANSLATOR_NAME");
}
