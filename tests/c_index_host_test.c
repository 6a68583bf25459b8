/* A host written in C: the plain interface must compile as C and work
 * through a whole handle life. Exits 0 on success. */
#include <idxlib/idxlib_c.h>
#include <stdio.h>

/* The callbacks ignore what they are given, and the casts to void avoid unused-parameter warnings.
   What counts is that a C compiler accepts their signatures in INDEX_SetCallbacks. */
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

int main(void) {
  int failures = 0;
  CINDEX* index = INDEX_New();
  /* Without a handle nothing below can run, so only this failure returns at once; later ones are
     counted, and one run reports them all. */
  if (index == NULL) {
    fprintf(stderr, "INDEX_New gave no handle\n");
    return 1;
  }
  if (INDEX_IsValid(index) != 1) {
    fprintf(stderr, "the handle is not valid\n");
    ++failures;
  }
  if (INDEX_SetCallbacks(index, OnIndexProgress, NULL, OnSearchProgress, NULL, OnFileFound, NULL,
                         OnIdle, NULL) != 1) {
    fprintf(stderr, "INDEX_SetCallbacks refused the callbacks\n");
    ++failures;
  }
  if (INDEX_TextSearch(index, "word", 0, NULL) != CINDEXERR_FAILED) {
    fprintf(stderr, "a search without index names did not fail\n");
    ++failures;
  }
  INDEX_Delete(index);
  /* Deleting a null handle has to return normally: a crash here would keep the host from exiting
     with 0. */
  INDEX_Delete(NULL);
  return failures == 0 ? 0 : 1;
}
