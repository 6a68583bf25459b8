// The engine options record, read and written by hosts. See
// EngineOptionsRecord for what each field means. Pure functions.
#ifndef ENGINE_OPTIONS_H_
#define ENGINE_OPTIONS_H_

#include "engine_state.h"
#include "interfaces/engine_records.h"

namespace dtss {

void FillOptionsRecord(const EngineOptions& options,
                       idxengine::EngineOptionsRecord* record);
// The record's values, clamped to what the engine accepts.
EngineOptions OptionsFromRecord(const idxengine::EngineOptionsRecord& record);

}  // namespace dtss

#endif  // ENGINE_OPTIONS_H_
