/* A host written in C: the plain functions must be usable from a C
 * compiler through <idxlib/idxlib_c.h> alone, over definitions and through
 * a whole index handle life, and must refuse pointers that lead nowhere.
 * Exits 0 when every check holds. */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE

#include <idxlib/idxlib_c.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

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

/* Bad pointers handed to every plain function; each call runs in a child
 * and must answer 0 (the refusal of every one of them) without a fault. */
static CINDEX* live_index;
static CIDXDEF* live_definition;

static int DeleteIndex(void* p) {
  INDEX_Delete((CINDEX*)p);
  return 0;
}
static int IsValidIndex(void* p) { return INDEX_IsValid((CINDEX*)p); }
static int SetCallbacksOf(void* p) {
  return INDEX_SetCallbacks((CINDEX*)p, OnIndexProgress, NULL, OnSearchProgress, NULL, OnFileFound,
                            NULL, OnIdle, NULL);
}
static int SetIdleCallback(void* p) {
  return INDEX_SetCallbacks(live_index, NULL, NULL, NULL, NULL, NULL, NULL,
                            (CINDEX_IDLE_CALLBACK)(uintptr_t)p, NULL);
}
static int SearchThrough(void* p) { return INDEX_TextSearch((CINDEX*)p, "word", 0, "NONE"); }
static int SearchRequest(void* p) {
  return INDEX_TextSearch(live_index, (const char*)p, 0, "NONE");
}
static int SearchNames(void* p) { return INDEX_TextSearch(live_index, "word", 0, (const char*)p); }
static int FindThrough(void* p) { return INDEX_FindIndexByFileInfo((CINDEX*)p, "a", "/", NULL, 0); }
static int FindFileSpec(void* p) {
  return INDEX_FindIndexByFileInfo(live_index, (const char*)p, "/", NULL, 0);
}
static int FindFolderSpec(void* p) {
  return INDEX_FindIndexByFileInfo(live_index, "a", (const char*)p, NULL, 0);
}
static int DeleteDefinition(void* p) {
  INDEXDEF_Delete((CIDXDEF*)p);
  return 0;
}
static int ReadThrough(void* p) { return INDEXDEF_Reg_ReadDefinition((CIDXDEF*)p, "NONE"); }
static int ReadName(void* p) {
  return INDEXDEF_Reg_ReadDefinition(live_definition, (const char*)p);
}
static int DescriptionOf(void* p) {
  return INDEXDEF_GetIndexDescription((CIDXDEF*)p)[0] == '\0' ? 0 : 1;
}

struct Trial {
  const char* name;
  int (*call)(void* pointer);
  int is_text; /* a text argument: readable memory would be a fair text */
};

static const struct Trial kTrials[] = {
    {"INDEX_Delete", DeleteIndex, 0},
    {"INDEX_IsValid", IsValidIndex, 0},
    {"INDEX_SetCallbacks handle", SetCallbacksOf, 0},
    {"INDEX_SetCallbacks idle", SetIdleCallback, 0},
    {"INDEX_TextSearch handle", SearchThrough, 0},
    {"INDEX_TextSearch request", SearchRequest, 1},
    {"INDEX_TextSearch index names", SearchNames, 1},
    {"INDEX_FindIndexByFileInfo handle", FindThrough, 0},
    {"INDEX_FindIndexByFileInfo file spec", FindFileSpec, 1},
    {"INDEX_FindIndexByFileInfo folder spec", FindFolderSpec, 1},
    {"INDEXDEF_Delete", DeleteDefinition, 0},
    {"INDEXDEF_Reg_ReadDefinition handle", ReadThrough, 0},
    {"INDEXDEF_Reg_ReadDefinition name", ReadName, 1},
    {"INDEXDEF_GetIndexDescription", DescriptionOf, 0},
};

static int AnswerInChild(int (*call)(void*), void* pointer) {
  int status = 0;
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(call(pointer) + 64);
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) - 64;
}

static void CheckBadPointers(void) {
  long page = sysconf(_SC_PAGESIZE);
  char* pages;
  char* unmapped;
  char* read_only;
  char* zeroed;
  size_t t, k;
  /* Made first, so that nothing they map lands in the hole below. */
  live_index = INDEX_New();
  live_definition = INDEXDEF_New();
  pages = mmap(NULL, 3 * (size_t)page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    Check(0, "pages for the bad pointers");
    return;
  }
  read_only = pages;
  zeroed = pages + page;
  unmapped = pages + 2 * page;
  memset(zeroed + page - 8, 'A', 8);
  mprotect(read_only, (size_t)page, PROT_READ);
  munmap(unmapped, (size_t)page);
  for (t = 0; t < sizeof(kTrials) / sizeof(kTrials[0]); ++t) {
    /* A text runs into the unmapped page unterminated; an object lies in
     * memory it may not write, or is only zeros. */
    void* text_kinds[] = {(void*)1, unmapped, zeroed + page - 8};
    void* object_kinds[] = {(void*)1, unmapped, read_only, zeroed, zeroed + page - 8};
    void** kinds = kTrials[t].is_text ? text_kinds : object_kinds;
    size_t count = kTrials[t].is_text ? 3 : 5;
    for (k = 0; k < count; ++k) {
      char what[160];
      snprintf(what, sizeof(what), "%s refuses bad pointer %zu without a fault", kTrials[t].name,
               k);
      Check(AnswerInChild(kTrials[t].call, kinds[k]) == 0, what);
    }
  }
  INDEXDEF_Delete(live_definition);
  INDEX_Delete(live_index);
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
  CheckBadPointers();

  for (i = 0; i < sizeof(suffixes) / sizeof(suffixes[0]); ++i) {
    snprintf(leftover, sizeof(leftover), "%s%s", store, suffixes[i]);
    remove(leftover);
  }
  remove(folder);
  return failures == 0 ? 0 : 1;
}
