// Helper program of the jump-list tests. Carries its own version resource (the description the
// application table reads lazily) and can hold a file open without sharing:
//   jl_helper.exe hold FILE MILLISECONDS
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"hold") == 0) {
    HANDLE h = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 3;
    Sleep((DWORD)_wtoi(argv[3]));
    CloseHandle(h);
    return 0;
  }
  return 0;
}
