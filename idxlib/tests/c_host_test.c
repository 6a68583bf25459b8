/* A host written in C: the plain functions must be usable from a C
 * compiler through <idxlib/idxlib_c.h> alone, over definitions and through
 * a whole index handle life. Exits 0 when every check holds. */
#define _XOPEN_SOURCE 700

#include <idxlib/idxlib_c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void Check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "c_host_test: failed: %s\n", what);
    ++failures;
  }
}

static int OnIndexProgress(_CINDEX_IPROGRESS_CBDATA* data, void* user_data) {
  (void)data;
  (void)user_data;
  return 1;
}

static int OnSearchProgress(_CINDEX_SPROGRESS_CBDATA* data, void* user_data) {
  (void)data;
  (void)user_data;
  return 1;
}

static int OnFileFound(_CINDEX_SFILEFOUND_CBDATA* data, void* user_data) {
  (void)data;
  (void)user_data;
  return 1;
}

static int OnIdle(void* user_data) {
  (void)user_data;
  return 1;
}

/* The index handle with the test engine on the library search path. */
static void CheckIndexHandle(void) {
  CINDEX* index = INDEX_New();
  Check(index != NULL, "INDEX_New gives a handle");
  if (index == NULL) return;
  Check(INDEX_IsValid(index) == 1, "the handle is valid");
  Check(INDEX_SetCallbacks(index, OnIndexProgress, NULL, OnSearchProgress, NULL, OnFileFound, NULL,
                           OnIdle, NULL) == 1,
        "INDEX_SetCallbacks takes the callbacks");
  Check(INDEX_TextSearch(index, "word", 0, NULL) == CINDEXERR_FAILED,
        "a search without index names fails");
  INDEX_Delete(index);
  INDEX_Delete(NULL);
}

int main(void) {
  const char* temp = getenv("TMPDIR");
  char folder[4096];
  char store[4096 + 64];
  char leftover[4096 + 64];
  const char* const suffixes[] = {"", "-journal", "-wal", "-shm"};
  CIDXDEF* definition;
  CINDEXERR ok = CINDEXERR_OK;
  size_t i;

  if (temp == NULL || temp[0] == '\0') temp = P_tmpdir;
  snprintf(folder, sizeof(folder), "%s/idxlib-c-host-XXXXXX", temp);
  if (mkdtemp(folder) == NULL) return 2;
  snprintf(store, sizeof(store), "%s/registry.db", folder);
  setenv("IDXLIB_REGISTRY", store, 1);

  definition = INDEXDEF_New();
  Check(definition != NULL, "INDEXDEF_New gives a definition");
  Check(strcmp(INDEXDEF_GetIndexDescription(definition), "") == 0, "a new description is empty");
  Check(INDEXDEF_Reg_ReadDefinition(definition, "NONE") == 0, "an unknown name is not read");
  Check(INDEXDEF_Reg_ReadDefinition(NULL, "NONE") == 0, "a null handle reads nothing");
  INDEXDEF_Delete(definition);
  INDEXDEF_Delete(NULL);
  Check(strcmp(INDEXDEF_GetIndexDescription(NULL), "") == 0, "a null handle has no description");

  Check(IDXUTIL_ShowScheduler() == 0, "a fresh registry hides the scheduler");
  Check(IDXUTIL_ShowScheduler() == 0, "the created switch is off");
  Check(ok == 1 && CINDEXERR_INDEX_BUSY == -3, "result values");
  CheckIndexHandle();

  for (i = 0; i < sizeof(suffixes) / sizeof(suffixes[0]); ++i) {
    snprintf(leftover, sizeof(leftover), "%s%s", store, suffixes[i]);
    remove(leftover);
  }
  remove(folder);
  return failures == 0 ? 0 : 1;
}
