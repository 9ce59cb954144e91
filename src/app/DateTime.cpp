#include "app/DateTime.h"

#include <windows.h>

#include <cmath>

#include "app/DynCalls.h"

namespace {
constexpr double kDaysFrom1601To1899 = 109205.0;  // 1601-01-01 .. 1899-12-30
constexpr int64_t kTicksPerDay = 864000000000LL;  // 100 ns ticks
}  // namespace

bool UtcTicksToLocalTicks(uint64_t ticks, uint64_t& local) {
  FILETIME ft{(DWORD)ticks, (DWORD)(ticks >> 32)};
  SYSTEMTIME utc, st;
  if (!FileTimeToSystemTime(&ft, &utc)) return false;
  auto ex = dyn::Kernel32().SystemTimeToTzSpecificLocalTimeEx;
  bool ok = false;
  if (ex) {
    DYNAMIC_TIME_ZONE_INFORMATION dtz{};
    if (GetDynamicTimeZoneInformation(&dtz) != TIME_ZONE_ID_INVALID) ok = ex(&dtz, &utc, &st);
  }
  if (!ok && !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st)) return false;
  FILETIME lft;
  if (!SystemTimeToFileTime(&st, &lft)) return false;
  local = ((uint64_t)lft.dwHighDateTime << 32) | lft.dwLowDateTime;
  return true;
}

double UtcTicksToLocalDateTime(uint64_t ticks) {
  uint64_t lt;
  if (!UtcTicksToLocalTicks(ticks, lt)) return 0;
  return (double)lt / (double)kTicksPerDay - kDaysFrom1601To1899;
}

uint64_t DateTimeToUtcFileTime(double dt) {
  if (dt == 0) return 0;
  double ticks = (dt + kDaysFrom1601To1899) * (double)kTicksPerDay;
  if (ticks < 0) return 0;
  uint64_t t = (uint64_t)std::llround(ticks / 10000.0) * 10000ULL;  // whole milliseconds
  FILETIME lft{(DWORD)t, (DWORD)(t >> 32)}, uft;
  if (!LocalFileTimeToFileTime(&lft, &uft)) return 0;
  return ((uint64_t)uft.dwHighDateTime << 32) | uft.dwLowDateTime;
}

std::wstring DateTimeToStr(double dt) {
  if (dt == 0) return {};
  double ticks = (dt + kDaysFrom1601To1899) * (double)kTicksPerDay;
  if (ticks < 0) return {};
  uint64_t t = (uint64_t)std::llround(ticks / 10000.0) * 10000ULL;  // whole milliseconds
  FILETIME ft{(DWORD)t, (DWORD)(t >> 32)};
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&ft, &st)) return {};
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 128);
  std::wstring s = date;
  if (st.wHour || st.wMinute || st.wSecond || st.wMilliseconds) {
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 128);
    s += L" ";
    s += time;
  }
  return s;
}

