// The translation module's steps of the start sequence.
#include "app/AppContext.h"
#include "app/StartSteps.h"
#include "i18n/Lang.h"
#include "i18n/Messages.h"

// The start sequence times this step itself and writes the "LOAD_INTERNAL_ONLY took" line.
void LOAD_INTERNAL_ONLY() { LoadInternalOnlyQuiet(TranslationFolder(), AppContext().LanguageFile); }

void EnsureByteTexts() {
  if (MESSAGE_BYTE.empty()) MESSAGE_BYTE = L"Byte";
  if (MESSAGE_BYTES.empty()) MESSAGE_BYTES = L"Bytes";
}
