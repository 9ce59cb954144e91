#pragma once
// Form translation: every form translates itself in its creation handler; the translation dump
// collects a form's texts into the German file.
#include <string>

class TComponent;  // ui/Component.h

// From the process-wide store (created from ProgramFolder\translation and LanguageFile when both
// files exist); logs "LOAD_TRANSLATION_TO_FORM "<class>" took N ms".
void LOAD_TRANSLATION_TO_FORM(TComponent& form);
void LOAD_TRANSLATION_TO_FORM(const std::wstring& folder, const std::wstring& language, TComponent& form);
// Dump of one form into ProgramFolder\translation\de-de.nlang3 and index.txt with ProductVersion:
// a fresh store is loaded (a missing file counts as empty), the form's texts are collected with
// its name as section, both files are written back and the store is released.
// False when the files could not be written or an index line is broken (logged).
bool SAVE_TRANSLATION_FROM_FORM(TComponent& form);
bool SAVE_TRANSLATION_FROM_FORM(const std::wstring& folder, const std::wstring& language, TComponent& form,
                                const std::wstring& version);
