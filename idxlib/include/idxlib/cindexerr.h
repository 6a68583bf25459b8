/* CINDEXERR: the result of every CINDEX operation, carried as a signed
 * 32-bit integer. A value of 1 or more is success, anything below 1 is
 * failure. Usable from C. */
#ifndef IDXLIB_CINDEXERR_H_
#define IDXLIB_CINDEXERR_H_

typedef enum CINDEXERR {
  /* Success; for FindIndexByFileInfo: an index covers the file outright. */
  CINDEXERR_OK = 1,
  /* FindIndexByFileInfo: indexes cover the file, none of them outright. */
  CINDEXERR_PARTIAL_MATCH = 2,
  /* FindIndexByFileInfo: no index covers the file. */
  CINDEXERR_NO_INDEX = 3,
  /* The engine reported error number 4; counts as success. */
  CINDEXERR_ENGINE_4 = 4,
  /* Refused or not run: invalid handle, engine not initialised, missing
   * argument, invalid definition or failed storing, missing or uncreatable
   * folder, failed list file or filter, failed deletion; also an engine
   * error number outside 1 to 8. */
  CINDEXERR_FAILED = 0,
  /* The job was asked to stop (a callback, the dialog's Cancel, a quit
   * message). */
  CINDEXERR_CANCELLED = -1,
  /* The engine reported error number 6. */
  CINDEXERR_ENGINE_6 = -2,
  /* An index is locked by another operation (its lock file could not be
   * had); also the engine's error number 1. */
  CINDEXERR_INDEX_BUSY = -3,
  /* The engine reported error number 7. */
  CINDEXERR_ENGINE_7 = -4,
  /* The engine reported error number 3 or 8. */
  CINDEXERR_ENGINE_3 = -5,
  /* The engine reported error number 2. */
  CINDEXERR_ENGINE_2 = -6,
  /* The engine reported error number 5. */
  CINDEXERR_ENGINE_5 = -7
} CINDEXERR;

#ifdef __cplusplus
static_assert(sizeof(CINDEXERR) == 4, "CINDEXERR travels as a signed 32-bit integer");
#else
_Static_assert(sizeof(CINDEXERR) == 4, "CINDEXERR travels as a signed 32-bit integer");
#endif

#endif /* IDXLIB_CINDEXERR_H_ */
