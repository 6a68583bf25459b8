/* The plain functions of the indexing library, for hosts written in C or
 * unable to use the exported classes. A CIDXDEF is an opaque handle here.
 * Nothing here throws; null and invalid handles, and texts that cannot be
 * read up to their terminator (or exceed 16 MiB), get the documented
 * failure answer. Not thread-safe per handle. */
#ifndef IDXLIB_IDXLIB_C_H_
#define IDXLIB_IDXLIB_C_H_

#include "idxlib/cindex_callbacks.h"
#include "idxlib/cindexerr.h"
#include "idxlib/export.h"
#include "win32/types.h"

#ifdef __cplusplus
class CIDXDEF;
class CINDEX;
extern "C" {
#else
typedef struct CIDXDEF CIDXDEF;
typedef struct CINDEX CINDEX;
#endif

/* A new default definition on the heap, or null when it cannot be had. Its
 * private record may still be missing: check with the first call's result. */
IDXLIB_API CIDXDEF* INDEXDEF_New(void);
/* Destroys and frees a definition from INDEXDEF_New. A null handle, or one
 * that is not a valid definition, is left alone (so an invalid definition
 * from INDEXDEF_New stays allocated). */
IDXLIB_API void INDEXDEF_Delete(CIDXDEF* definition);
/* Reads the registered definition `short_name` into the handle. 0 for a null
 * or invalid handle and for a refused or unknown name. */
IDXLIB_API int INDEXDEF_Reg_ReadDefinition(CIDXDEF* definition, const char* short_name);
/* The handle's description, pointing into the definition: valid while it
 * lives and its description is unchanged. A null or invalid handle gives an
 * empty text that is read-only and always valid. Never null. */
IDXLIB_API char* INDEXDEF_GetIndexDescription(CIDXDEF* definition);

/* A new index handle with its engine started, or null when memory runs
 * out. A handle whose engine is missing is returned all the same: check it
 * with INDEX_IsValid. */
IDXLIB_API CINDEX* INDEX_New(void);
/* Stops the engine and frees a handle from INDEX_New. Null, and anything
 * that is not a live handle, is left alone; so a handle whose context could
 * not be allocated stays allocated. */
IDXLIB_API void INDEX_Delete(CINDEX* index);
/* 1 when the handle is usable, else 0. */
IDXLIB_API int INDEX_IsValid(CINDEX* index);
/* Installs the four callbacks with their user data (CINDEX::SetCallbacks). */
IDXLIB_API int INDEX_SetCallbacks(CINDEX* index, CINDEX_IPROGRESS_CALLBACK index_progress,
                                  void* index_progress_data,
                                  CINDEX_SPROGRESS_CALLBACK search_progress,
                                  void* search_progress_data,
                                  CINDEX_SFILEFOUND_CALLBACK file_found, void* file_found_data,
                                  CINDEX_IDLE_CALLBACK idle, void* idle_data);
/* Searches the named indexes (file-spec text of short names; required) for
 * request, without a restriction; the found files reach the file-found
 * callback one by one. */
IDXLIB_API CINDEXERR INDEX_TextSearch(CINDEX* index, const char* request, long match_mode,
                                      const char* index_names);
/* CINDEX::FindIndexByFileInfo. */
IDXLIB_API CINDEXERR INDEX_FindIndexByFileInfo(CINDEX* index, const char* file_spec,
                                               const char* folder_spec, char* index_names_out,
                                               unsigned int out_size);

/* 1 when the scheduler is to be shown (the registry switch is on), else 0,
 * also on every failure. Creates the switch, off, when it is missing. */
IDXLIB_API int IDXUTIL_ShowScheduler(void);

#ifdef __cplusplus
}
#endif

#endif /* IDXLIB_IDXLIB_C_H_ */
