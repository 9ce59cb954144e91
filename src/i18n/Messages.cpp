/*
 * Declares one global text per id of LM_MESSAGE_IDS, lists them as name and pointer pairs, and
 * fills them once from a lookup. FormatMessageText puts values into %1 to %6, and FormatByteSize
 * uses the byte texts.
 */
#include "i18n/Messages.h"

#include <atomic>

#include "app/Str.h"

#define LM_DEFINE_MESSAGE(id) std::wstring id;
LM_MESSAGE_IDS(LM_DEFINE_MESSAGE)
#undef LM_DEFINE_MESSAGE

namespace {
std::atomic<bool> g_filled{false};
}

const std::vector<TMessageEntry>& MessageCatalogue() {
#define LM_ENTRY(id) {L## #id, &id},
  static const std::vector<TMessageEntry> entries = {LM_MESSAGE_IDS(LM_ENTRY)};
#undef LM_ENTRY
  return entries;
}

bool FillMessageCatalogue(const std::function<std::wstring(const std::wstring& id)>& lookup) {
  // exchange makes only the first call fill the texts; later calls return false without looking
  // anything up.
  if (g_filled.exchange(true)) return false;
  for (const auto& e : MessageCatalogue()) *e.Text = lookup(e.Name);
  return true;
}

bool MessageCatalogueFilled() { return g_filled; }

// Clears the texts and the flag, so the next FillMessageCatalogue runs again.
void ResetMessageCatalogueForTests() {
  for (const auto& e : MessageCatalogue()) e.Text->clear();
  g_filled = false;
}

std::wstring FormatMessageText(const std::wstring& text, const std::vector<std::wstring>& values) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: "%1 of %2" with {"3","5"} gives "3 of 5". A "%3" with only two values, "%7", or a
    // trailing "%" is copied as it stands.
    if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'6') {
      size_t k = text[i + 1] - L'1';
      if (k < values.size()) {
        out += values[k];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void EnsureByteTexts() {
  // Fallbacks so that byte sizes never show a bare number when the translation lacks these texts.
  if (MESSAGE_BYTE.empty()) MESSAGE_BYTE = L"Byte";
  if (MESSAGE_BYTES.empty()) MESSAGE_BYTES = L"Bytes";
}

std::wstring FormatByteSize(int64_t bytes) { return str::ByteSizeText(bytes, L" " + MESSAGE_BYTE, L" " + MESSAGE_BYTES); }
