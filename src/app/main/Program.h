#pragma once
// The whole program: module initialisation, start-up checks, then either the interactive start
// sequence and the message loop, or the translation dump.
#include <windows.h>

#include <string>
#include <vector>

int RunProgram(HINSTANCE instance);
// The translation dump: creates every form of the dump order in turn and saves its texts into
// the German translation file and the index (a form the build does not have, or cannot make, is
// skipped with a log line), then says "Translation saved...".
void RunTranslationDump();
// The dump without the closing message; returns the classes whose texts were saved, in order.
std::vector<std::wstring> DumpTranslations();
