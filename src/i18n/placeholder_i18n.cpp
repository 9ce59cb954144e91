// Interim start-up steps of the translation module; the localization work replaces this file.
#include "app/AppContext.h"
#include "app/StartSteps.h"

void SelectStartLanguage() {
  AppContext().LanguageFile = L"de-de";
  AppContext().LanguageLcid = 1031;
}
void LOAD_INTERNAL_ONLY() {}
void EnsureByteTexts() {}

#include "i18n/Translation.h"
void LOAD_TRANSLATION_TO_FORM(TComponent&) {}
void SAVE_TRANSLATION_FROM_FORM(TComponent&) {}
