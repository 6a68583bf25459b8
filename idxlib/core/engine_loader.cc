/*
 * Binds the engine module at run time, so that a missing engine shows as a cleared flag in the
 * table. Loading looks up each entry point by name, tests that the addresses can be read as code,
 * and sets the flag last. Unloading drops the module and the flag together.
 */
#include "core/engine_loader.h"

#include "win32/modules.h"
#include "win32/probes.h"

namespace idxlib {
namespace {

constexpr const char* kEngineModuleName = "dtsdll.dll";

// Function pointers of different types pass through the generic one.
using AnyFunction = void (*)(void);

template <typename Entry>
Entry Lookup(HMODULE module, const char* name) {
  // A name the module does not export gives null, which passes through both casts and is caught
  // later by IsCode.
  return reinterpret_cast<Entry>(reinterpret_cast<AnyFunction>(GetProcAddress(module, name)));
}

template <typename Entry>
bool IsCode(Entry entry) {
  return entry != nullptr &&
         !IsBadCodePtr(reinterpret_cast<FARPROC>(reinterpret_cast<AnyFunction>(entry)));
}

}  // namespace

void LoadEngine(EngineEntryTable* table) {
  // Cleared first, so that both the early return and a failed entry point test leave the table
  // marked as not loaded.
  table->loaded = 0;
  table->module = LoadLibraryA(kEngineModuleName);
  if (table->module == nullptr) return;
  HMODULE module = table->module;
  table->version = Lookup<idxengine::DtssVersionFn>(module, "_dtssVersion");
  table->doInit = Lookup<idxengine::DtssDoInitFn>(module, "_dtssDoInit");
  table->doShutDown = Lookup<idxengine::DtssDoShutDownFn>(module, "_dtssDoShutDown");
  table->doIndexJob = Lookup<idxengine::DtssDoIndexJobFn>(module, "_dtssDoIndexJob");
  table->doSearchJob = Lookup<idxengine::DtssDoSearchJobFn>(module, "_dtssDoSearchJob");
  table->deleteIndex = Lookup<idxengine::DtssDeleteIndexFn>(module, "_dtssDeleteIndex");
  table->getOptions = Lookup<idxengine::DtssGetOptionsFn>(module, "_dtssGetOptions");
  table->setOptions = Lookup<idxengine::DtssSetOptionsFn>(module, "_dtssSetOptions");
  table->debugLog = Lookup<idxengine::DtssDebugLogFn>(module, "_dtssDebugLog");
  table->getFileMatches =
      Lookup<idxengine::DtssGetFileMatchesFn>(module, "_dtssGetFileMatches");
  // An optional entry point that fails the test becomes null, so callers need only a null test
  // before using it.
  if (!IsCode(table->getFileMatches)) table->getFileMatches = nullptr;
  // debugLog and getFileMatches are left out of this test, so an engine without them still counts
  // as loaded.
  if (IsCode(table->version) && IsCode(table->doInit) && IsCode(table->doShutDown) &&
      IsCode(table->doIndexJob) && IsCode(table->doSearchJob) && IsCode(table->deleteIndex) &&
      IsCode(table->getOptions) && IsCode(table->setOptions)) {
    table->loaded = 1;
  }
}

// Nulling the module makes a second call harmless. The entry pointers keep their old values, so
// `loaded` must be checked before any of them is called.
void UnloadEngine(EngineEntryTable* table) {
  if (table->module != nullptr) {
    FreeLibrary(table->module);
    table->module = nullptr;
  }
  table->loaded = 0;
}

}  // namespace idxlib
