// Stands in for a running browser: copied as firefox.exe / chrome.exe by the tests. With file
// arguments it holds each of them open without sharing, as a browser holds its databases.
// It ends after 60 s at the latest, so a failed test never leaves it behind.
#include <windows.h>

#include <vector>

int wmain(int argc, wchar_t** argv) {
  std::vector<HANDLE> held;
  for (int i = 1; i < argc; ++i) {
    HANDLE h = CreateFileW(argv[i], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) held.push_back(h);
  }
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"LumentraFakeBrowserReady");
  if (ready) {
    SetEvent(ready);
    CloseHandle(ready);
  }
  Sleep(60000);
  for (HANDLE h : held) CloseHandle(h);
  return 0;
}
