/*
 * Looks up the log path anew on each call, then opens, appends to and closes the file under one
 * lock, so that lines from different threads don't mix.
 */
#include "debug_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace dtss {

void DebugLog(const char* format, ...) {
  const char* path = std::getenv("IDXLIB_ENGINE_LOG");
  if (path == nullptr || *path == '\0') return;
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // 1234 ms prints as 1.234; the zero padding turns 5 ms into 0.005.
  std::fprintf(file, "%lld.%03lld dtss: ", ms / 1000, ms % 1000);
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputc('\n', file);
  std::fclose(file);
}

}  // namespace dtss
