/*
 * Converts between the engine's options and the fixed record that hosts exchange, bringing
 * out-of-range host values to the nearest limit instead of rejecting them.
 */
#include "options.h"

#include <cstring>

namespace dtss {

void FillOptionsRecord(const EngineOptions& options,
                       idxengine::EngineOptionsRecord* record) {
  std::memset(record, 0, sizeof(*record));
  record->size = sizeof(*record);
  record->skipUnchanged = options.skipUnchanged ? 1 : 0;
  record->minTextRun = options.minTextRun;
  record->readerThreads = options.readerThreads;
  record->writerParts = options.writerParts;
  // Rounds down to whole MiB: 1572864 bytes become 1.
  record->maxFileMiB = static_cast<uint32_t>(options.maxFileBytes >> 20);
}

EngineOptions OptionsFromRecord(const idxengine::EngineOptionsRecord& record) {
  EngineOptions options;
  options.skipUnchanged = record.skipUnchanged != 0;
  uint32_t run = record.minTextRun;
  // 0 becomes 1 and 300 becomes 255.
  options.minTextRun = run < 1 ? 1 : (run > 255 ? 255 : run);
  options.readerThreads = record.readerThreads > 8 ? 8 : record.readerThreads;
  options.writerParts = record.writerParts > 8 ? 8 : record.writerParts;
  uint32_t mib = record.maxFileMiB > 2048 ? 2048 : record.maxFileMiB;
  // Zero selects the default limit, not a limit of zero bytes; 5 gives 5242880.
  options.maxFileBytes = mib == 0 ? kDefaultMaxFileBytes : size_t{mib} << 20;
  return options;
}

}  // namespace dtss
