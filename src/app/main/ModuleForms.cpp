#include "app/main/ModuleForms.h"

#include "app/shell/MainForm.h"
#include "app/main/FormLMStart.h"
#include "app/main/StartViews.h"
#include "app/shell/Options.h"
#include "cleaner/FormIC.h"
#include "cleaner/FormIC_SafeSites.h"
#include "jumplists/FormJumpLists.h"
#include "browserdata/FormWebViews.h"
#include "browserdata/FormWebVisits.h"
#include "privacy/FormASWin10.h"
#include "privacy/FormPrivacyBackups.h"
#include "undelete/FormUNDELETE.h"
#include "undelete/FormUNDELETE_Drive.h"

namespace {
template <typename TFormClass>
TForm* Make(TComponent* owner) {
  return new TFormClass(owner);
}

// The main window has no owner: it is the owner of everything else.
TForm* MakeMainWindow(TComponent*) { return new TForm_KV7(); }

TForm* MakeStartPage(TComponent* owner) { return new TForm_LM_Start(owner, MakeProgramStartViews()); }
}  // namespace

// One row per form, in the order of the translation dump. To add a module's view, include its
// header and put its factory into the row of its class, e.g.
//     {L"TForm_Websites", Make<TForm_Websites>, 3, {...}, 8},
// (its library is linked into lm_main already). A row without a factory shows an empty panel
// when its navigation entry is clicked and is left out of the dump; a factory that fails is
// logged and shows the empty panel too. The navigation column takes the rows with a navigation
// position, top to bottom.
const std::vector<TModuleForm>& ProgramModuleForms() {
  static const std::vector<TModuleForm> forms = {
      // class                  factory         navigation: position, label, designed caption, help, icons   dump
      {L"TForm_KV7",            MakeMainWindow, 0, {},                                                        1},
      {L"TForm_Options",        Make<TForm_Options>, 0, {},                                                   2},
      {L"TForm_UNDELETE",       Make<TForm_UNDELETE>, 11, {L"Label_BreadNavi_Big12_LM", L"Gelöschte Dateien", L"undelete", 233, 233}, 3},
      {L"TForm_UNDELETE_Drive", Make<TForm_UNDELETE_Drive>, 0, {},                                                               4},
      {L"TForm_IC",             Make<TForm_IC>, 10, {L"Label_BreadNavi_Big10_LM", L"Internet-Spuren", L"ic", 236, 247},  5},
      {L"TForm_IC_SafeSites",   Make<TForm_IC_SafeSites>, 0, {},                                                               6},
      {L"TForm_ASWin10",        Make<TForm_ASWin10>, 9, {L"Label_BreadNavi_Big9_LM", L"Privatsphäre", L"as", 235, 246}, 7},
      {L"TForm_Websites",       Make<TForm_Websites>, 3, {L"Label_BreadNavi_Big2_LM", L"Webseiten", L"websites", 228, 239},  8},
      {L"TForm_WebVisits",      Make<TForm_WebVisits>, 4, {L"Label_BreadNavi_Big3_LM", L"Web-Sitzungen", L"webvisits", 229, 240}, 9},
      {L"TForm_WebDownloads",   Make<TForm_WebDownloads>, 5, {L"Label_BreadNavi_Big4_LM", L"Downloads", L"downloads", 230, 241}, 10},
      {L"TForm_WebSearch",      Make<TForm_WebSearch>, 6, {L"Label_BreadNavi_Big5_LM", L"Suchbegriffe", L"websearch", 231, 242}, 11},
      {L"TForm_WebFormData",    Make<TForm_WebFormData>, 8, {L"Label_BreadNavi_Big13_LM", L"Browser-Daten", L"formdata", 232, 232}, 12},
      {L"TForm_JumpLists",      Make<TForm_JumpLists>, 2, {L"Label_BreadNavi_Big8_LM", L"Verwendete Objekte", L"jumplists", 234, 245}, 13},
      {L"TForm_WebLogIns",      Make<TForm_WebLogIns>, 7, {L"Label_BreadNavi_Big6_LM", L"Log-ins und Profile", L"logins", 237, 248}, 14},
      {L"TForm_PrivacyBackups", Make<TForm_PrivacyBackups>, 0, {},                                            15},
      // The start page is not part of the dump.
      {L"TForm_LM_Start",       MakeStartPage, 1, {L"Label_BreadNavi_Big1_LM", L"Übersicht", nullptr, 227, 238},         0},
  };
  return forms;
}

void InstallModuleForms() { SetModuleForms(ProgramModuleForms()); }
