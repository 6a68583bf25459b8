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
/* Reads the definition registered at `position` of the registry's order
 * (0, 1, 2, ...): 1 when read; -1 when an entry is there that cannot be
 * read (its definition file missing or incomplete: the next position may
 * still read); 0 at or past the end and for an invalid handle. */
IDXLIB_API int INDEXDEF_Reg_ReadDefinitionAt(CIDXDEF* definition, unsigned int position);
/* Readies a new definition for INDEX_CreateIndexFile: the description, the
 * short name made from it, the folder that holds the index's own folder
 * (`index_location`; null: the index base directory), the index folder and
 * the definition file SHORTNAME.ini in it. 1 on success; 0 for an invalid
 * handle, a text that cannot be read, or a description that gives no short
 * name. */
IDXLIB_API int INDEXDEF_SetUp(CIDXDEF* definition, const char* description,
                              const char* index_location);
/* Appends a file pattern (`*.txt`) to the type set with `flags` (2: an
 * exclusion), or a folder to the location set with `flags` (1: with its
 * subfolders, 2: left out); the text is taken whole, whatever it holds. 1
 * on success; 0 for an invalid handle, an empty or unreadable text, or one
 * with a line break. */
IDXLIB_API int INDEXDEF_AddFileType(CIDXDEF* definition, const char* pattern, unsigned int flags);
IDXLIB_API int INDEXDEF_AddFileLocation(CIDXDEF* definition, const char* folder,
                                        unsigned int flags);
/* Sets how words are compared (Sensitivity: 2 case, 1 accents; fixed when
 * the index is made) and whether binary files are read. 0 for an invalid
 * handle. */
IDXLIB_API int INDEXDEF_SetOptions(CIDXDEF* definition, int sensitivity, int scan_binary);
/* The members of a definition, pointing into it: valid while it lives and
 * the member is unchanged. An invalid handle gives an empty read-only text
 * (never null) and 0. The two sets are file-spec text: read them with
 * IDXUTIL_EnumFileSpecs. */
IDXLIB_API const char* INDEXDEF_GetShortIndexName(CIDXDEF* definition);
IDXLIB_API const char* INDEXDEF_GetIndexDir(CIDXDEF* definition);
IDXLIB_API const char* INDEXDEF_GetFileTypeSet(CIDXDEF* definition);
IDXLIB_API const char* INDEXDEF_GetFileLocationSet(CIDXDEF* definition);
IDXLIB_API int INDEXDEF_GetSensitivity(CIDXDEF* definition);
/* CIDXDEF::ExcludesFolder: non-zero when the definition leaves `folder` out
 * (a folder below its locations whose name fits one of its folder name
 * patterns); 0 otherwise and for a null or invalid handle. */
IDXLIB_API int INDEXDEF_ExcludesFolder(CIDXDEF* definition, const char* folder);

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
/* Searches as INDEX_TextSearch does, optionally restricted to `type_set`
 * and `location_set` (file-spec texts; both or neither); with both given,
 * `index_names` may be null: the files under the locations are then
 * searched without an index. The found files reach the file-found
 * callback one by one, most hits first, with their hits in fileValue; the
 * totals (files and hits) go to found_count and hit_count when given. */
IDXLIB_API CINDEXERR INDEX_TextSearchWithin(CINDEX* index, const char* request, long match_mode,
                                            const char* index_names, const char* type_set,
                                            const char* location_set, long* found_count,
                                            long* hit_count);
/* CINDEX::GetStaleFileCount: found files of the last search that were gone
 * since their index's last update. 0 for an invalid handle. */
IDXLIB_API long INDEX_GetStaleFileCount(CINDEX* index);
/* CINDEX::GetFoundFileWriteTime: during the file-found callback, the
 * handed file's last modification in 100 ns steps since 1601 (UTC); 0
 * when unknown, outside the callback, and for a null or invalid handle. */
IDXLIB_API int64_t INDEX_GetFoundFileWriteTime(CINDEX* index);
/* CINDEX::GetFileMatches: the file's text as the engine reads it and the
 * places where the request matches, handed to `callback` once. */
IDXLIB_API CINDEXERR INDEX_GetFileMatches(CINDEX* index, const char* path, const char* request,
                                          long sensitivity, CINDEX_FILEMATCH_CALLBACK callback,
                                          void* user_data);
/* CINDEX::CreateIndexFile, UpdateIndexFile, RebuildIndexFile (the
 * definition is changed in place as they change it) and DeleteIndexFile.
 * CINDEXERR_FAILED for an invalid handle or definition. */
IDXLIB_API CINDEXERR INDEX_CreateIndexFile(CINDEX* index, CIDXDEF* definition);
IDXLIB_API CINDEXERR INDEX_UpdateIndexFile(CINDEX* index, CIDXDEF* definition);
IDXLIB_API CINDEXERR INDEX_RebuildIndexFile(CINDEX* index, CIDXDEF* definition);
IDXLIB_API CINDEXERR INDEX_DeleteIndexFile(CINDEX* index, const char* short_name);
/* CINDEX::GetJobTotals: what the handle's last index job did; 1, or 0 for
 * a null or invalid handle or a null record. */
IDXLIB_API int INDEX_GetJobTotals(CINDEX* index, _CINDEX_JOBTOTALS* totals);
/* CINDEX::FindIndexByFileInfo. */
IDXLIB_API CINDEXERR INDEX_FindIndexByFileInfo(CINDEX* index, const char* file_spec,
                                               const char* folder_spec, char* index_names_out,
                                               unsigned int out_size);

/* Reads the next file pattern or folder of a file-spec text. *cursor starts
 * at 0 and is advanced past each one read. Returns 0 at the end (or for a
 * null or unreadable argument); else the size the entry needs with its
 * terminator: when that is at most `size` the entry is copied into the
 * buffer `spec`, its flag word into *flags (may be null) and the cursor
 * advanced; when it is larger, nothing is copied nor advanced, so a larger
 * buffer can be offered. */
IDXLIB_API unsigned int IDXUTIL_EnumFileSpecs(const char* set, unsigned int* cursor, char* spec,
                                              unsigned int size, unsigned int* flags);

/* 1 when the scheduler is to be shown (the registry switch is on), else 0,
 * also on every failure. Creates the switch, off, when it is missing. */
IDXLIB_API int IDXUTIL_ShowScheduler(void);

#ifdef __cplusplus
}
#endif

#endif /* IDXLIB_IDXLIB_C_H_ */
