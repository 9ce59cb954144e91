#pragma once
// The forms the main window can show and the translation dump collects: each one's class name,
// how it is made, its navigation entry and its place in the dump. The table is the program's
// main's (app/main/ModuleForms.cpp, the one place that knows every module); it hands it over at
// start and the shell only reads it. No form registers itself.
#include <functional>
#include <string>
#include <vector>

class TComponent;
class TForm;

// Creates the form; the owner given frees it unless it is freed before.
using TFormFactory = std::function<TForm*(TComponent* owner)>;

// One entry of the navigation column.
struct TNaviEntry {
  const wchar_t* LabelName = nullptr;
  const wchar_t* Caption = nullptr;      // designed caption (Big1/Big2 come from the catalogue)
  const wchar_t* HelpKeyword = nullptr;  // nullptr: keeps the previous one
  int IconNormal = 0, IconSelected = 0;  // stripe icons at 24 px
};

struct TModuleForm {
  const wchar_t* FormClass = nullptr;
  TFormFactory Create;    // empty: the empty module panel (a module whose view is not built yet)
  int NaviPosition = 0;   // 1, 2, … from the top of the navigation column; 0: no entry
  TNaviEntry Navi;
  int DumpPosition = 0;   // 1, 2, … in the translation dump; 0: not dumped
};

// Called by main once at start (tests hand over their own copies). Later calls replace it.
void SetModuleForms(std::vector<TModuleForm> forms);
const std::vector<TModuleForm>& ModuleForms();
const TModuleForm* FindModuleForm(const std::wstring& formClass);
// Copies of the rows with a navigation position, top to bottom, and of the rows with a dump
// position, in order (copies: a later SetModuleForms does not pull them away).
std::vector<TModuleForm> NavigationEntries();
std::vector<TModuleForm> DumpOrder();

// Creates a form of that class. A class without a factory gets an empty module panel of that
// class name, so that navigation works; so does a factory that fails (throws or returns null),
// which is logged.
TForm* CreateModuleForm(const std::wstring& formClass, TComponent* owner);
