#pragma once
// Form translation: every form translates itself in its creation handler; the translation dump
// collects a form's texts into the German file.
class TComponent;  // ui/Component.h

void LOAD_TRANSLATION_TO_FORM(TComponent& form);
void SAVE_TRANSLATION_FROM_FORM(TComponent& form);
