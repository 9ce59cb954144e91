#pragma once
// Date-times as the program keeps them: days since 1899-12-30 in local time (a double), 0 meaning
// "no time"; and their conversions from and to UTC FILETIME ticks (100 ns since 1601).
#include <cstdint>
#include <string>

// UTC ticks to local ticks with the time-zone rules in force at that date (the dynamic zone
// rules where the system has them, else the current rules). False when out of range.
bool UtcTicksToLocalTicks(uint64_t ticks, uint64_t& local);
// UTC ticks to a local date-time; 0 when out of range.
double UtcTicksToLocalDateTime(uint64_t ticks);
// UTC ticks of a local date-time (for ISO output); 0 for 0.
uint64_t DateTimeToUtcFileTime(double localDateTime);
// Short date + long time of the user's locale (no time at midnight); "" for 0.
std::wstring DateTimeToStr(double dt);
