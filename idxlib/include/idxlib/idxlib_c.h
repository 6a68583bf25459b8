/* The plain functions of the indexing library, for hosts written in C or
 * unable to use the exported classes. A CIDXDEF is an opaque handle here.
 * Nothing here throws; null and invalid handles get the documented failure
 * answer. Not thread-safe per handle. */
#ifndef IDXLIB_IDXLIB_C_H_
#define IDXLIB_IDXLIB_C_H_

#include "idxlib/cindexerr.h"
#include "idxlib/export.h"
#include "win32/types.h"

#ifdef __cplusplus
class CIDXDEF;
extern "C" {
#else
typedef struct CIDXDEF CIDXDEF;
#endif

/* A new default definition on the heap, or null when it cannot be had. Its
 * private record may still be missing: check with the first call's result. */
IDXLIB_API CIDXDEF* INDEXDEF_New(void);
/* Destroys and frees a definition from INDEXDEF_New. A null handle, or one
 * that is not a live object, is left alone. */
IDXLIB_API void INDEXDEF_Delete(CIDXDEF* definition);
/* Reads the registered definition `short_name` into the handle. 0 for a null
 * or invalid handle and for a refused or unknown name. */
IDXLIB_API int INDEXDEF_Reg_ReadDefinition(CIDXDEF* definition, const char* short_name);
/* The handle's description, pointing into the definition: valid while it
 * lives and its description is unchanged. A null or invalid handle gives an
 * empty text that is read-only and always valid. Never null. */
IDXLIB_API char* INDEXDEF_GetIndexDescription(CIDXDEF* definition);

/* 1 when the scheduler is to be shown (the registry switch is on), else 0,
 * also on every failure. Creates the switch, off, when it is missing. */
IDXLIB_API int IDXUTIL_ShowScheduler(void);

#ifdef __cplusplus
}
#endif

#endif /* IDXLIB_IDXLIB_C_H_ */
