// The plain functions of the index handle. Each checks its handle and
// forwards to the CINDEX member of the same name.
#include <new>

#include "core/engine_context.h"
#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"
#include "win32/probes.h"

namespace {

// A handle that INDEX_New could have returned: writable memory of a
// CINDEX's size whose context is null or carries the context signature.
bool LooksLikeHandle(CINDEX* handle) {
  if (handle == nullptr || IsBadWritePtr(handle, sizeof(CINDEX))) return false;
  return handle->context == nullptr || idxlib::HasContextSignature(handle->context);
}

}  // namespace

extern "C" {

CINDEX* INDEX_New(void) { return new (std::nothrow) CINDEX(1); }

void INDEX_Delete(CINDEX* handle) {
  if (!LooksLikeHandle(handle)) return;
  delete handle;
}

int INDEX_IsValid(CINDEX* handle) {
  if (!LooksLikeHandle(handle)) return 0;
  return handle->IsValid();
}

int INDEX_SetCallbacks(CINDEX* handle, CINDEX_IPROGRESS_CALLBACK index_progress,
                       void* index_progress_data, CINDEX_SPROGRESS_CALLBACK search_progress,
                       void* search_progress_data, CINDEX_SFILEFOUND_CALLBACK file_found,
                       void* file_found_data, CINDEX_IDLE_CALLBACK idle, void* idle_data) {
  if (!LooksLikeHandle(handle)) return 0;
  return handle->SetCallbacks(index_progress, index_progress_data, search_progress,
                              search_progress_data, file_found, file_found_data, idle, idle_data);
}

CINDEXERR INDEX_TextSearch(CINDEX* handle, const char* request, long match_mode,
                           const char* index_names) {
  if (!LooksLikeHandle(handle)) return CINDEXERR_FAILED;
  return handle->TextSearch(request, match_mode, index_names, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

CINDEXERR INDEX_FindIndexByFileInfo(CINDEX* handle, const char* file_spec, const char* folder_spec,
                                    char* index_names_out, unsigned int out_size) {
  if (!LooksLikeHandle(handle)) return CINDEXERR_FAILED;
  return handle->FindIndexByFileInfo(file_spec, folder_spec, index_names_out, out_size);
}

}  // extern "C"
