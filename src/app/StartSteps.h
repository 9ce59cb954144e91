#pragma once
// The steps of the start sequence that belong to other parts of the program: the GUI shell
// (main window, Options dialog, tool tips, start page), the translation module and the skins.
#include <windows.h>

// GUI shell.
bool CreateMainForm();                 // creates TForm_KV7 (its creation handler clears TerminateNow)
HWND MainFormHandle();
void Perform_EveryThingAfterOnCreate();
void CreateOptionsDialog();
void AddTitleBarToolTips();
void ShowMainmenu();                   // deferred start page (switcher thread)
void ShowMainmenu_Real();              // start page at once
void BringMainFormToFront();
int RunMessageLoop();
void ProcessPendingMessages();
// Translation dump: creates each form in order and saves its texts (German file and index).
void RunTranslationDump();

// Translation and message catalogue.
void SelectStartLanguage();            // sets LanguageFile, LanguageLcid
void LOAD_INTERNAL_ONLY();             // translation store + message catalogue
void EnsureByteTexts();                // "Byte"/"Bytes" when the catalogue has none

// Skins.
void SelectSkinFolder();               // sets SkinFolder
