// The plain functions of the index handle. Each checks its handle and
// forwards to the CINDEX member of the same name, which checks the rest.
#include <new>

#include "core/host_arguments.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"

using idxlib::IsLiveDefinition;
using idxlib::IsLiveHandle;

extern "C" {

CINDEX* INDEX_New(void) { return new (std::nothrow) CINDEX(1); }

void INDEX_Delete(CINDEX* handle) {
  // Anything that is not a live handle is left alone: freeing it, or
  // calling through its table, could bring the host down. A handle whose
  // context could not be allocated cannot be told from such a buffer; its
  // few bytes stay allocated.
  if (!IsLiveHandle(handle)) return;
  delete handle;
}

int INDEX_IsValid(CINDEX* handle) {
  if (!IsLiveHandle(handle)) return 0;
  return handle->IsValid();
}

int INDEX_SetCallbacks(CINDEX* handle, CINDEX_IPROGRESS_CALLBACK index_progress,
                       void* index_progress_data, CINDEX_SPROGRESS_CALLBACK search_progress,
                       void* search_progress_data, CINDEX_SFILEFOUND_CALLBACK file_found,
                       void* file_found_data, CINDEX_IDLE_CALLBACK idle, void* idle_data) {
  if (!IsLiveHandle(handle)) return 0;
  return handle->SetCallbacks(index_progress, index_progress_data, search_progress,
                              search_progress_data, file_found, file_found_data, idle, idle_data);
}

CINDEXERR INDEX_TextSearch(CINDEX* handle, const char* request, long match_mode,
                           const char* index_names) {
  if (!IsLiveHandle(handle)) return CINDEXERR_FAILED;
  return handle->TextSearch(request, match_mode, index_names, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

int INDEX_GetJobTotals(CINDEX* handle, _CINDEX_JOBTOTALS* totals) {
  if (!IsLiveHandle(handle)) return 0;
  return handle->GetJobTotals(totals);
}

CINDEXERR INDEX_FindIndexByFileInfo(CINDEX* handle, const char* file_spec, const char* folder_spec,
                                    char* index_names_out, unsigned int out_size) {
  if (!IsLiveHandle(handle)) return CINDEXERR_FAILED;
  return handle->FindIndexByFileInfo(file_spec, folder_spec, index_names_out, out_size);
}

}  // extern "C"

extern "C" {

CINDEXERR INDEX_TextSearchWithin(CINDEX* handle, const char* request, long match_mode,
                                 const char* index_names, const char* type_set,
                                 const char* location_set, long* found_count, long* hit_count) {
  if (!IsLiveHandle(handle)) return CINDEXERR_FAILED;
  return handle->TextSearch(request, match_mode, index_names, type_set, location_set, nullptr,
                            found_count, hit_count);
}

long INDEX_GetStaleFileCount(CINDEX* handle) {
  if (!IsLiveHandle(handle)) return 0;
  return handle->GetStaleFileCount();
}

int64_t INDEX_GetFoundFileWriteTime(CINDEX* handle) {
  // The call reads nothing of a handle that is not running a job.
  if (handle == nullptr) return 0;
  return handle->GetFoundFileWriteTime();
}

CINDEXERR INDEX_GetFileMatches(CINDEX* handle, const char* path, const char* request,
                               long sensitivity, CINDEX_FILEMATCH_CALLBACK callback,
                               void* user_data) {
  if (!IsLiveHandle(handle)) return CINDEXERR_FAILED;
  return handle->GetFileMatches(path, request, sensitivity, callback, user_data);
}

CINDEXERR INDEX_CreateIndexFile(CINDEX* handle, CIDXDEF* definition) {
  if (!IsLiveHandle(handle) || !IsLiveDefinition(definition)) return CINDEXERR_FAILED;
  return handle->CreateIndexFile(*definition);
}

CINDEXERR INDEX_UpdateIndexFile(CINDEX* handle, CIDXDEF* definition) {
  if (!IsLiveHandle(handle) || !IsLiveDefinition(definition)) return CINDEXERR_FAILED;
  return handle->UpdateIndexFile(*definition);
}

CINDEXERR INDEX_RebuildIndexFile(CINDEX* handle, CIDXDEF* definition) {
  if (!IsLiveHandle(handle) || !IsLiveDefinition(definition)) return CINDEXERR_FAILED;
  return handle->RebuildIndexFile(*definition);
}

CINDEXERR INDEX_DeleteIndexFile(CINDEX* handle, const char* short_name) {
  if (!IsLiveHandle(handle)) return CINDEXERR_FAILED;
  return handle->DeleteIndexFile(short_name);
}

}  // extern "C"
