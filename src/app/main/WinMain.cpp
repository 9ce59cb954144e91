/*
 * Installs the imported online-services calls before RunProgram, whose exit path shuts the library
 * down through them.
 */
#include <windows.h>

#include "app/main/OrvInetImport.h"
#include "app/main/Program.h"
#include "app/shell/OnlineServices.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  InstallOnlineServices(&ImportedOnlineServices());
  return RunProgram(instance);
}
