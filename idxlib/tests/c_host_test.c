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

/* Runs the library's plain C functions from a C program and turns the results into an exit status.
   main first points the registry at a store in a fresh temporary folder, because later checks
   count on finding it empty. It then tries definitions, an index handle and bad pointers in turn,
   and finally removes the store and folder. Check only counts failures in this variable and goes
   on, so one run reports several. The bad pointer trials run in forked children, so a fault there
   costs one check and not the whole run. */
static int failures = 0;

/* Doesn't stop the caller, so code that can't go on after a failed check has to return by itself. */
static void Check(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "c_host_test: failed: %s\n", what);
    ++failures;
  }
}

/* The definition must fit the header's callback type as a C compiler sees it, or handing it over
   below draws a diagnostic. */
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

/* Unlike the other callbacks it returns nothing. It is handed only to INDEX_GetFileMatches calls
   that are expected to fail. */
static void OnFileText(const char* text, uint32_t length, const CINDEX_MATCHPLACE* places,
                       uint32_t place_count, void* user_data) {
  (void)text;
  (void)length;
  (void)places;
  (void)place_count;
  (void)user_data;
}

/* A definition made and read back through the plain functions alone. */
static void CheckDefinitionFromC(void) {
  CIDXDEF* definition = INDEXDEF_New();
  char spec[16];
  /* flags starts at 99 so that the 0 expected with the first pattern must have been written by the
     call. */
  unsigned int cursor = 0, flags = 99;
  const char* types;
  Check(INDEXDEF_SetUp(definition, "Notes from C", "/srv/indexes") == 1, "INDEXDEF_SetUp");
  Check(strlen(INDEXDEF_GetShortIndexName(definition)) == 7, "a seven-character short name");
  /* 13 is the length of "/srv/indexes/", separator included. The && keeps the second comparison
     from reading at offset 13 unless those characters are there. */
  Check(strncmp(INDEXDEF_GetIndexDir(definition), "/srv/indexes/", 13) == 0 &&
            strcmp(INDEXDEF_GetIndexDir(definition) + 13, INDEXDEF_GetShortIndexName(definition)) == 0,
        "the index folder is the location with the short name");
  Check(strcmp(INDEXDEF_GetIndexDescription(definition), "Notes from C") == 0, "the description");
  Check(INDEXDEF_SetUp(definition, "", NULL) == 0, "an empty description gives no short name");
  /* The second pattern holds ';' and '|' so that the enumeration below has to give such characters
     back unchanged. */
  Check(INDEXDEF_AddFileType(definition, "*.txt", 0) == 1 &&
            INDEXDEF_AddFileType(definition, "a;b|c.md", 0) == 1 &&
            INDEXDEF_AddFileType(definition, "*.tmp", 2) == 1,
        "patterns are appended");
  Check(INDEXDEF_AddFileType(definition, "", 0) == 0, "an empty pattern is refused");
  Check(INDEXDEF_AddFileLocation(definition, "/home/me/notes", 1) == 1, "a folder is appended");
  Check(INDEXDEF_SetOptions(definition, 2, 0) == 1 && INDEXDEF_GetSensitivity(definition) == 2,
        "the sensitivity is set");
  /* Each spec comes back whole with its flags; one that does not fit is
   * measured and left for a larger buffer. */
  types = INDEXDEF_GetFileTypeSet(definition);
  /* The answer counts the terminator: "*.txt" has 5 characters and gives 6. */
  Check(IDXUTIL_EnumFileSpecs(types, &cursor, spec, sizeof(spec), &flags) == 6 &&
            strcmp(spec, "*.txt") == 0 && flags == 0,
        "the first pattern");
  /* "a;b|c.md" needs 8 characters and a terminator, so 9 is answered although the buffer takes 4.
     The cursor must stay put, since the next call expects the same spec again. */
  Check(IDXUTIL_EnumFileSpecs(types, &cursor, spec, 4, &flags) == 9, "a long spec is measured");
  Check(IDXUTIL_EnumFileSpecs(types, &cursor, spec, sizeof(spec), &flags) == 9 &&
            strcmp(spec, "a;b|c.md") == 0,
        "and then given whole, escapes undone");
  Check(IDXUTIL_EnumFileSpecs(types, &cursor, spec, sizeof(spec), &flags) == 6 && flags == 2,
        "an exclusion keeps its flag");
  Check(IDXUTIL_EnumFileSpecs(types, &cursor, spec, sizeof(spec), &flags) == 0, "the end");
  Check(IDXUTIL_EnumFileSpecs(types, NULL, spec, sizeof(spec), &flags) == 0, "no cursor");
  /* The pattern names one folder, while the path asked about lies a level below it, so a match on
     a parent folder has to be enough. */
  Check(INDEXDEF_AddFileType(definition, ".git", 10) == 1 &&
            INDEXDEF_ExcludesFolder(definition, "/home/me/notes/.git/objects") == 1 &&
            INDEXDEF_ExcludesFolder(definition, "/home/me/notes/src") == 0,
        "a folder name pattern leaves its folders out");
  Check(INDEXDEF_ExcludesFolder(NULL, "/home/me/notes/.git") == 0, "a null handle leaves nothing out");
  /* Holds because the store is new and nothing above has saved the definition to it. */
  Check(INDEXDEF_Reg_ReadDefinitionAt(definition, 0) == 0, "an empty registry has no entry 0");
  INDEXDEF_Delete(definition);
  /* The text getter must give a readable empty string for a null handle, since strcmp would fault
     on a null pointer. */
  Check(strcmp(INDEXDEF_GetShortIndexName(NULL), "") == 0 && INDEXDEF_GetSensitivity(NULL) == 0,
        "a null handle has empty members");
}

static int OnIdle(void* user_data) {
  (void)user_data;
  return 1;
}

/* The index handle with the test engine on the library search path. */
static void CheckIndexHandle(void) {
  CINDEX* index = INDEX_New();
  Check(index != NULL, "INDEX_New gives a handle");
  /* Check has only counted the failure, and the calls below are meant to test a real handle. */
  if (index == NULL) return;
  Check(INDEX_IsValid(index) == 1, "the handle is valid");
  Check(INDEX_SetCallbacks(index, OnIndexProgress, NULL, OnSearchProgress, NULL, OnFileFound, NULL,
                           OnIdle, NULL) == 1,
        "INDEX_SetCallbacks takes the callbacks");
  Check(INDEX_TextSearch(index, "word", 0, NULL) == CINDEXERR_FAILED,
        "a search without index names fails");
  /* The restriction is half given: file types without the argument that follows them. */
  Check(INDEX_TextSearchWithin(index, "word", 0, NULL, "*.*", NULL, NULL, NULL) ==
            CINDEXERR_FAILED,
        "a search with half a restriction and no index names fails");
  Check(INDEX_GetFileMatches(index, "/etc/hostname", "word", 0, OnFileText, NULL) ==
            CINDEXERR_FAILED,
        "an engine without the file text service gives no text");
  Check(INDEX_GetStaleFileCount(index) == 0, "no stale files before a search");
  Check(INDEX_GetFoundFileWriteTime(index) == 0 && INDEX_GetFoundFileWriteTime(NULL) == 0,
        "no found file's time outside a file-found callback");
  {
    _CINDEX_JOBTOTALS totals;
    /* Filled with 0xFF so that the zeros checked next can only come from the call. */
    memset(&totals, 0xFF, sizeof(totals));
    Check(INDEX_GetJobTotals(index, &totals) == 1 && totals.filesSeen == 0 &&
              totals.filesInIndex == 0 && totals.completed == 0,
          "all job totals zero before a job");
    Check(INDEX_GetJobTotals(index, NULL) == 0 && INDEX_GetJobTotals(NULL, &totals) == 0,
          "job totals need a handle and a record");
  }
  /* The name climbs out of its folder, so joined to a path it would reach a file elsewhere. */
  Check(INDEX_DeleteIndexFile(index, "../x") == CINDEXERR_FAILED, "a hostile name is refused");
  Check(INDEX_CreateIndexFile(index, NULL) == CINDEXERR_FAILED, "a null definition is refused");
  INDEX_Delete(index);
  INDEX_Delete(NULL);
}

/* Bad pointers handed to every plain function; each call runs in a child
 * and must answer 0 (the refusal of every one of them) without a fault. */
static CINDEX* live_index;
/* Both are good objects for trials whose bad pointer is some other argument. They are made before
   the first fork, so each child works on its own copy of them. */
static CIDXDEF* live_definition;

/* The function returns nothing, so 0 here only means that the call came back. A fault ends the
   child before that and shows as -1 in AnswerInChild. */
static int DeleteIndex(void* p) {
  INDEX_Delete((CINDEX*)p);
  return 0;
}
static int IsValidIndex(void* p) { return INDEX_IsValid((CINDEX*)p); }
static int SetCallbacksOf(void* p) {
  return INDEX_SetCallbacks((CINDEX*)p, OnIndexProgress, NULL, OnSearchProgress, NULL, OnFileFound,
                            NULL, OnIdle, NULL);
}
/* The pointer under test is the callback itself, so the handle is a live one. The cast goes
   through uintptr_t because C defines no direct conversion from an object pointer to a function
   pointer. */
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
static int SetUpThrough(void* p) { return INDEXDEF_SetUp((CIDXDEF*)p, "d", "/x"); }
static int SetUpDescription(void* p) {
  return INDEXDEF_SetUp(live_definition, (const char*)p, "/x");
}
static int AddTypeText(void* p) { return INDEXDEF_AddFileType(live_definition, (const char*)p, 0); }
static int AddLocationThrough(void* p) { return INDEXDEF_AddFileLocation((CIDXDEF*)p, "/x", 0); }
static int ReadAtThrough(void* p) { return INDEXDEF_Reg_ReadDefinitionAt((CIDXDEF*)p, 0); }
/* Reads the first character of the result, so a bad handle must still yield a readable string. An
   empty one counts as the refusal, 0. */
static int TypeSetOf(void* p) { return INDEXDEF_GetFileTypeSet((CIDXDEF*)p)[0] == '\0' ? 0 : 1; }
static int EnumSet(void* p) {
  unsigned int cursor = 0;
  char spec[16];
  return (int)IDXUTIL_EnumFileSpecs((const char*)p, &cursor, spec, sizeof(spec), NULL);
}
static int CreateThrough(void* p) { return INDEX_CreateIndexFile(live_index, (CIDXDEF*)p); }
static int UpdateThrough(void* p) { return INDEX_UpdateIndexFile((CINDEX*)p, live_definition); }
static int SearchWithinTypes(void* p) {
  return INDEX_TextSearchWithin(live_index, "word", 0, NULL, (const char*)p, "/", NULL, NULL);
}
static int MatchesPath(void* p) {
  return INDEX_GetFileMatches(live_index, (const char*)p, "word", 0, OnFileText, NULL);
}
static int DescriptionOf(void* p) {
  return INDEXDEF_GetIndexDescription((CIDXDEF*)p)[0] == '\0' ? 0 : 1;
}

/* One function with one argument under test; the wrapper in call fills in the other arguments. */
struct Trial {
  const char* name;
  int (*call)(void* pointer);
  int is_text; /* a text argument: readable memory would be a fair text */
};

/* is_text has to fit the argument: a zeroed page is a fair empty text, which a function may
   accept, but no valid object. A new wrapper needs a row here to be run. */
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
    {"INDEXDEF_SetUp handle", SetUpThrough, 0},
    {"INDEXDEF_SetUp description", SetUpDescription, 1},
    {"INDEXDEF_AddFileType pattern", AddTypeText, 1},
    {"INDEXDEF_AddFileLocation handle", AddLocationThrough, 0},
    {"INDEXDEF_Reg_ReadDefinitionAt handle", ReadAtThrough, 0},
    {"INDEXDEF_GetFileTypeSet", TypeSetOf, 0},
    {"IDXUTIL_EnumFileSpecs set", EnumSet, 1},
    {"INDEX_CreateIndexFile definition", CreateThrough, 0},
    {"INDEX_UpdateIndexFile handle", UpdateThrough, 0},
    {"INDEX_TextSearchWithin types", SearchWithinTypes, 1},
    {"INDEX_GetFileMatches path", MatchesPath, 1},
};

/* Runs the call in a forked child and brings its answer back as the exit status. A status keeps 8
   bits, so 64 is added to carry small negative answers: -3 leaves as 61 and comes back as -3.
   Answers from -64 to 191 survive. A failed fork or wait, or a child ended by a signal, gives -1,
   which the caller counts as a failure. */
static int AnswerInChild(int (*call)(void*), void* pointer) {
  int status = 0;
  pid_t child = fork();
  if (child < 0) return -1;
  /* _exit skips the exit handlers and stdio buffers the child has inherited, which belong to the
     parent. */
  if (child == 0) _exit(call(pointer) + 64);
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) - 64;
}

/* Lays out three neighbouring pages: one read-only, one writable and zeroed, and one unmapped
   again. Each trial then gets pointers into them. The children inherit this layout, so it has to
   be finished before the first fork. */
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
  /* Eight characters fill the end of the middle page, so a reader looking for the terminator steps
     into the hole right after them. */
  memset(zeroed + page - 8, 'A', 8);
  mprotect(read_only, (size_t)page, PROT_READ);
  munmap(unmapped, (size_t)page);
  for (t = 0; t < sizeof(kTrials) / sizeof(kTrials[0]); ++t) {
    /* A text runs into the unmapped page unterminated; an object lies in
     * memory it may not write, or is only zeros. */
    void* text_kinds[] = {(void*)1, unmapped, zeroed + page - 8};
    /* Address 1 passes a plain null test but points at no object. The last entry has 8 readable
       bytes before the hole, so an object larger than that is cut off. */
    void* object_kinds[] = {(void*)1, unmapped, read_only, zeroed, zeroed + page - 8};
    void** kinds = kTrials[t].is_text ? text_kinds : object_kinds;
    /* These counts must follow the lengths of the two arrays above. */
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
  /* The extra 64 bytes hold "/registry.db" and the longest suffix, 12 and 8 characters, with the
     terminator. */
  char store[4096 + 64];
  char leftover[4096 + 64];
  /* The empty suffix stands for the store itself; the others are the names SQLite gives the files
     beside a database. */
  const char* const suffixes[] = {"", "-journal", "-wal", "-shm"};
  CIDXDEF* definition;
  CINDEXERR ok = CINDEXERR_OK;
  size_t i;

  /* An empty TMPDIR counts as unset, or the folder would be made in the root directory. */
  if (temp == NULL || temp[0] == '\0') temp = P_tmpdir;
  snprintf(folder, sizeof(folder), "%s/idxlib-c-host-XXXXXX", temp);
  /* mkdtemp writes the final name over the X characters in folder, so the store path can only be
     built afterwards. Status 2 tells a failed setup from a failed check, which gives 1. */
  if (mkdtemp(folder) == NULL) return 2;
  snprintf(store, sizeof(store), "%s/registry.db", folder);
  /* Must come before the first library call, so that the checks meet the empty store and not the
     user's registry. */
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
  /* Asked twice because the first call may create the switch; the second must read it back as off. */
  Check(IDXUTIL_ShowScheduler() == 0, "the created switch is off");
  Check(ok == 1 && CINDEXERR_INDEX_BUSY == -3, "result values");
  CheckDefinitionFromC();
  CheckIndexHandle();
  CheckBadPointers();

  for (i = 0; i < sizeof(suffixes) / sizeof(suffixes[0]); ++i) {
    snprintf(leftover, sizeof(leftover), "%s%s", store, suffixes[i]);
    /* A file that doesn't exist merely makes remove fail, which is ignored. The files have to go
       first, since the folder can only be removed when empty. */
    remove(leftover);
  }
  remove(folder);
  /* The count isn't returned as it is, because a status keeps 8 bits and 256 failures would read
     as success. */
  return failures == 0 ? 0 : 1;
}
