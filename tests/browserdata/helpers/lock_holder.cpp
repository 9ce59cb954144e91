// Holds a database the way a running Chromium browser does: opened through SQLite with the
// default file sharing, in exclusive locking mode, with the write lock taken and kept. Creates
// the file named by the second argument once the lock is held, then waits to be killed.
#include <windows.h>

#include <sqlite3.h>

#include <string>

static std::string Utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(Utf8(argv[1]).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
  if (sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
    return 4;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  for (;;) Sleep(1000);
}
