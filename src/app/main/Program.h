#pragma once
// The whole program: module initialisation, start-up checks, then either the interactive start
// sequence and the message loop, or the translation dump.
#include <windows.h>

int RunProgram(HINSTANCE instance);
// Creates every form of the dump order in turn and saves its texts into the German translation
// file and the index (a form the build does not have is skipped with a log line).
void RunTranslationDump();
