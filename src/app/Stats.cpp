#include "app/Stats.h"

#include "app/AppContext.h"
#include "app/Registry.h"

void AddToStat(const std::wstring& counterName, uint64_t amount) {
  uint64_t current = 0;
  if (Reg_ValueExists(HKEY_LOCAL_MACHINE, kStatsRegKey, counterName))
    current = (uint64_t)Reg_ReadInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, counterName);
  // Unsigned arithmetic wraps at 2^64, as the counters are meant to.
  Reg_WriteInt64(HKEY_LOCAL_MACHINE, kStatsRegKey, counterName, (int64_t)(current + amount));
}
