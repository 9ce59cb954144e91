// A close of the main window while a view's read or delete runs further down the stack waits for
// it: the view and its lists stay until the pass has ended, then the close proceeds.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/AppContext.h"
#include "app/MessagePump.h"
#include "app/main/ModuleForms.h"
#include "app/shell/MainForm.h"
#include "ui/Synchronize.h"

using namespace testing_support;

namespace {

TEST(BusyPass, ACloseDuringAPassWaitsForItsEndThenProceeds) {
  ScratchDir dir;
  RegisterUiFonts();
  InitSynchronize();
  AppContext().ProgramFolder = dir.path();
  AppContext().SkinFolder = DistDir() + L"\\skins\\default";
  AppContext().TerminateNow = 0;
  AppContext().StopRequested = 0;
  SetFirstArgumentForTests(L"");
  InstallModuleForms();
  TForm_KV7 main;
  main.ShowForm();
  main.Perform_EveryThingAfterOnCreate();
  main.KeepFormLoaded_Add(L"TForm_Websites", CreateModuleForm(L"TForm_Websites", &main));
  {
    TBusyPass pass;
    SendMessageW(main.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(AppContext().StopRequested.load(), 1) << "the pass is told to stop at once";
    EXPECT_NE(main.Handle(), nullptr);
    EXPECT_EQ(main.KeepFormLoaded_isKeepFormClass(L"TForm_Websites"), 0) << "the view stays while its pass runs";
    DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < 400) {  // messages pumped by the pass: the close keeps waiting
      ProcessMessagesOnce();
      Sleep(5);
    }
    EXPECT_NE(main.Handle(), nullptr);
  }
  DWORD t0 = GetTickCount();
  while (main.Handle() && GetTickCount() - t0 < 10000) {
    ProcessMessagesOnce();
    Sleep(5);
  }
  EXPECT_EQ(main.Handle(), nullptr) << "the close went through after the pass";
  EXPECT_TRUE(main.KeepFormsLoaded.empty());
  MSG m;
  PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  AppContext().TerminateNow = 0;
  AppContext().StopRequested = 0;
}

}  // namespace
