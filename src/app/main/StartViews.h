#pragma once
// The start page's way to the program's module views: found among the main window's kept forms,
// made through the form table, read and deleted through each view's own timer and button.
#include <memory>

#include "app/main/FormLMStart.h"

std::unique_ptr<TStartViews> MakeProgramStartViews();
