#include <windows.h>

#include "app/Startup.h"
#include "app/shell/MainForm.h"
#include "privacy/FormASWin10.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The module views of this build.
  RegisterFormClass(L"TForm_ASWin10", [](TComponent* owner) { return new TForm_ASWin10(owner); });
  return RunProgram(instance);
}
