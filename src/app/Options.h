#pragma once
// Option values of the Options key (HKEY_LOCAL_MACHINE\SOFTWARE\Orvanta\Orvanta Lumentra\Options):
// the table of option check boxes with their defaults, and the load/save rules the Options
// dialog applies. The dialog's check boxes hold the live values; these functions move them
// between a plain model and the registry.
#include <map>
#include <string>
#include <vector>

struct TOptionCheckBox {
  const wchar_t* Name;   // check box name = registry value name
  bool Default;          // designed state
  bool Stored;           // loaded and saved (three browser boxes are not)
  const wchar_t* HideMessageValue;  // warning boxes: stored inverted under this name, else nullptr
  bool Hidden;           // exists and is stored, but the user cannot see it
};

// Every option check box of the dialog, browser pages first, then the other options.
const std::vector<TOptionCheckBox>& OptionCheckBoxes();
const TOptionCheckBox* FindOptionCheckBox(const std::wstring& name);

// Checked state per check box name.
struct TOptionValues {
  std::map<std::wstring, bool> Checked;
  bool Get(const std::wstring& name) const;   // default when unknown to the model
  void Set(const std::wstring& name, bool checked) { Checked[name] = checked; }
};

TOptionValues DefaultOptionValues();
// Stored boxes: a value 0 unchecks, 1 checks, anything else (or missing) leaves the state.
// Warning boxes: IC_Hide_Message_ 0 checks, 1 unchecks.
void LoadOptionValues(TOptionValues& values);
// The same rules over another key under HKEY_LOCAL_MACHINE (a scratch key, a copy of the options).
void LoadOptionValues(TOptionValues& values, const std::wstring& key);
// Every stored box as REG_DWORD 1/0; every warning box as its IC_Hide_Message_ value 0/1.
void SaveOptionValues(const TOptionValues& values);
// UseSkin is deleted, then rewritten with the selected skin's folder name when the list had one.
void SaveSkinChoice(const std::wstring& selectedSkinFolderName, bool skinListHasEntries);
// ForceLanguage_LCID := the base name of the chosen translation file (only when a row was chosen).
void SaveLanguageChoice(const std::wstring& languageBaseName);
// The reset: deletes the whole Options key and replaces the two cleaner list files by their
// default copies when both exist. Returns true when the key is gone.
bool ResetOptionsToDefaults(const std::wstring& programFolder);
// ShowAnimations is on unless the value exists and reads 0.
bool ReadShowAnimations();
