#pragma once
// Usage counters: 64-bit REG_QWORD values under the Stats key (HKEY_LOCAL_MACHINE, 64-bit view).
#include <cstdint>
#include <string>

void AddToStat(const std::wstring& counterName, uint64_t amount);
