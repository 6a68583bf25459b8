// The index handle: construction, validity, engine start and stop, and
// destruction. The other members live with their subsystems.
#include "idxlib/cindex.h"

#include <cstring>
#include <new>

#include "core/engine_context.h"
#include "core/engine_message_handler.h"
#include "core/folder_helpers.h"
#include "core/library_entry.h"
#include "core/resource_text.h"
#include "definitions/own_objects.h"
#include "resources/string_ids.h"
#include "win32/probes.h"
#include "win32/registry_reads.h"

using idxlib::IsUsableContext;

CINDEX::CINDEX(int init) : context(new (std::nothrow) IDXENGINECONTEXT) {
  if (context == nullptr) return;
  context->owner = this;
  win32::RegistryReadBurst reads;
  idxlib::BuildEngineContext(context);
  InitEngine(init);
}

CINDEX::~CINDEX() {
  UninitEngine();
  if (context == nullptr) return;
  idxlib::TeardownEngineContext(context);
  delete context;
  context = nullptr;
}

int CINDEX::IsValid() const {
  if (IsBadWritePtr(const_cast<CINDEX*>(this), sizeof(CINDEX))) return 0;
  return IsUsableContext(context) && context->owner == this ? 1 : 0;
}

int CINDEX::IsEngineInitialized() const {
  return IsValid() && context->initialized == 1 ? 1 : 0;
}

namespace {

// Shuts the engine of a handle already found valid down, when it runs.
int StopEngine(IDXENGINECONTEXT* context) {
  if (context->initialized != 1) return 0;
  int16_t result = 0;
  context->engine.doShutDown(&result);
  context->initialized = 0;
  return 1;
}

// Steps of the engine start after the handle was found valid; false on the
// first that fails.
bool StartEngine(IDXENGINECONTEXT* context) {
  idxengine::EngineInitRecord record;
  std::memset(&record, 0, sizeof(record));
  record.size = idxengine::kInitRecordSize;

  int16_t major = 4;
  int16_t minor = 0;
  context->engine.version(&major, &minor);
  if (major < 4 || minor < 0) return false;

  CSTRING library_dir;
  library_dir.GetModuleFileNameA(idxlib::ModuleInstance());
  library_dir.GetFilePath();
  CSTRING base_dir = idxlib::OwnIndexBaseDir(context->indexRegistry);
  if (library_dir.GetStrLen() == 0 || base_dir.GetStrLen() == 0) return false;
  if (!idxlib::CreateDirectoryPath(base_dir) || !idxlib::CreateDirectoryPath(library_dir)) {
    return false;
  }
  idxlib::HoldListFiles(context);

  base_dir.GetShortPathNameA();
  library_dir.GetShortPathNameA();
  if (!idxlib::CopyPathField(record.indexBaseDir, sizeof(record.indexBaseDir), base_dir) ||
      !idxlib::CopyPathField(record.libraryDir, sizeof(record.libraryDir), library_dir)) {
    return false;
  }
  record.messageHandler = idxlib::EngineMessageHandler;
  record.confirm = idxlib::EngineConfirm;
  record.notify1 = idxlib::EngineNotify;
  record.notify2 = idxlib::EngineNotify;
  record.userData = context;

  int16_t result = -1;
  context->engine.doInit(&record, &result);
  return result == 0;
}

}  // namespace

// The handle is probed once; the engine that it may run is then stopped
// without a second probe.
int CINDEX::InitEngine(int) {
  if (!IsValid()) return 0;
  StopEngine(context);
  if (StartEngine(context)) {
    context->initialized = 1;
    return 1;
  }
  CSTRING message = idxlib::LoadResourceText(idxlib::ModuleInstance(), idxlib::kIdsEngineInitFailed);
  if (message.GetStrLen() != 0) idxlib::EngineMessageHandler(context, message);
  return 0;
}

int CINDEX::UninitEngine() {
  return IsValid() ? StopEngine(context) : 0;
}
