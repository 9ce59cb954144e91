// Interim skin selection; the skin work replaces this file.
#include "app/AppContext.h"
#include "app/StartSteps.h"

void SelectSkinFolder() { AppContext().SkinFolder = AppContext().ProgramFolder + L"\\skins\\default"; }
