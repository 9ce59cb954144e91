// Helper program of the jump-list tests. Carries its own version resource (the description the
// application table reads lazily) and can hold a file open without sharing until it is killed
// (five minutes at most), creating READY once the file is held:
//   jl_helper.exe hold FILE READY
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"hold") == 0) {
    // Another process may still be closing the file; try for a minute, then give the error.
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 600; ++tries) {
      h = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
      Sleep(100);
    }
    if (h == INVALID_HANDLE_VALUE) return 1000 + (int)GetLastError();
    HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 4;
    CloseHandle(ready);
    Sleep(300000);
    CloseHandle(h);
    return 0;
  }
  return 0;
}
