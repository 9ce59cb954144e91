// Helper program of the jump-list tests. Carries its own version resource (the description the
// application table reads lazily) and can hold a file open without sharing until it is killed
// (five minutes at most), creating READY once the file is held:
//   jl_helper.exe hold FILE READY
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"hold") == 0) {
    HANDLE h = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 4;
    CloseHandle(ready);
    Sleep(300000);
    CloseHandle(h);
    return 0;
  }
  return 0;
}
