/*
 * Brings update stamps and file times to seconds since 1970, so that staleness is one comparison.
 */
#include "stale_results.h"

#include <cstdint>
#include <ctime>

#include "file_access.h"

namespace idx {

bool UpdateEnded(const SYSTEMTIME& last_update, int64_t* ended) {
  if (last_update.wYear == 0) return false;
  std::tm local = {};
  local.tm_year = last_update.wYear - 1900;
  local.tm_mon = last_update.wMonth - 1;
  local.tm_mday = last_update.wDay;
  local.tm_hour = last_update.wHour;
  local.tm_min = last_update.wMinute;
  // Lets mktime work out whether summer time applied on that date.
  local.tm_isdst = -1;
  const std::time_t minute = std::mktime(&local);
  if (minute == static_cast<std::time_t>(-1)) return false;
  *ended = static_cast<int64_t>(minute) + 60;
  return true;
}

bool ChangedSince(const std::string& path, int64_t ended) {
  int64_t modified = 0;
  // An update stamped 10:30 gives 10:31:00: a file modified at 10:30:59 passes for current, one at
  // 10:31:00 is stale.
  return ModifiedSeconds(path, &modified) && modified >= ended;
}

int64_t SecondsFromFileTime(int64_t ticks) {
  return ticks / 10000000 - INT64_C(11644473600);
}

}  // namespace idx
