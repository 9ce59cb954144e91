// Interim form translation until the component model exists.
#include "i18n/Translation.h"
void LOAD_TRANSLATION_TO_FORM(TComponent&) {}
void SAVE_TRANSLATION_FROM_FORM(TComponent&) {}
