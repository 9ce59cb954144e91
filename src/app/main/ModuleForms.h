#pragma once
// The program's table of forms (app/shell/ModuleForms.h describes a row).
#include <vector>

#include "app/shell/ModuleForms.h"

// Every form of the program: the main window, the Options dialog, the modules and their dialogs.
const std::vector<TModuleForm>& ProgramModuleForms();
// Hands the table to the shell (the start sequence does this before the main window exists).
void InstallModuleForms();
