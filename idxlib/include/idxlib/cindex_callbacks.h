/* The records that an index handle passes to its host's callbacks while a
 * job runs, and the types of those callbacks. The records belong to the
 * handle; the texts they point to are valid only during the callback, except
 * indexDescription (until the next job or search) and fileTypeName (as long
 * as the library). Callbacks run on the thread that started the job. Usable
 * from C. */
#ifndef IDXLIB_CINDEX_CALLBACKS_H_
#define IDXLIB_CINDEX_CALLBACKS_H_

#include <stdint.h>

/* Indexing status, filled at each progress report of an index job. */
typedef struct _CINDEX_IPROGRESS_CBDATA {
  int32_t cancelRequested;     /* 1 once the default dialog's Cancel was used */
  const char* indexName;       /* short name of the index being built */
  const char* indexDescription; /* its description, or null */
  int32_t stage;               /* 0 to 8, or a notice (below) */
  int32_t engineValue1;        /* engine values, passed on unread */
  int32_t engineValue2;
  int32_t engineValue3;
  int32_t engineValue4;
  uint32_t percentDone;        /* of the whole job */
  const char* fileName;        /* file being indexed */
  const char* fileLocation;    /* its folder */
  const char* fileTypeName;    /* name of its file type, or null */
  int32_t engineValue5;
  int32_t engineValue6;
  uint32_t wordCount;          /* words found in the file */
  int32_t filePercentDone;     /* of the file */
  uint32_t diskSpaceAvailable; /* free bytes */
  uint32_t elapsedSeconds;     /* since the job started */
} _CINDEX_IPROGRESS_CBDATA;

/* Notices: index progress reports whose stage names one path that the job
 * passed over, a folder in fileLocation (fileName "") or a file in both;
 * the other values stay as the last report left them. */
#define CINDEX_NOTICE_UNREACHABLE 9 /* a location missing, not a folder, not
                                       listable, or the empty folder of a disk
                                       not mounted: its indexed files are
                                       kept */
#define CINDEX_NOTICE_UNREADABLE 12 /* a file or folder that cannot be read:
                                       what was indexed of it is kept */
#define CINDEX_NOTICE_OVER_LIMIT 13 /* a path longer than the system takes
                                       (passed over), or a file larger than the
                                       engine reads (indexed up to that point) */

/* Search status. */
typedef struct _CINDEX_SPROGRESS_CBDATA {
  int32_t searchFlag;     /* 1 when the engine's value was 0, else 0 */
  const char* searchText; /* the engine's text, unchanged */
} _CINDEX_SPROGRESS_CBDATA;

/* One file found by a search. */
typedef struct _CINDEX_SFILEFOUND_CBDATA {
  const char* filePath; /* an existing file */
  int32_t fileValue;    /* the engine's value for it, passed on unread */
} _CINDEX_SFILEFOUND_CBDATA;

/* One place of a file's text where a request matches: bytes
 * [start, end) of the text handed to a CINDEX_FILEMATCH_CALLBACK. */
typedef struct _CINDEX_MATCHPLACE {
  uint32_t start;
  uint32_t end;
} CINDEX_MATCHPLACE;

/* Receives a file's text (UTF-8, `length` bytes, not NUL-terminated) and
 * the places where the request matches, in text order and not
 * overlapping; all valid only during the call. */
typedef void (*CINDEX_FILEMATCH_CALLBACK)(const char* text, uint32_t length,
                                          const CINDEX_MATCHPLACE* places, uint32_t place_count,
                                          void* user_data);

/* What the last index job of a handle did, as its engine reported it
 * (CINDEX::GetJobTotals, INDEX_GetJobTotals). Counts of files unless said
 * otherwise; zero before any job. */
typedef struct _CINDEX_JOBTOTALS {
  uint32_t filesSeen;       /* selected by the job's walk */
  uint32_t filesNew;        /* indexed that the index did not hold */
  uint32_t filesChanged;    /* indexed again with other contents */
  uint32_t filesRemoved;    /* dropped: gone, deselected, or now binary */
  uint32_t filesUnreadable; /* that could not be read */
  uint32_t filesInIndex;    /* held by the index when the job completed */
  int32_t completed;        /* 1 when the job reported its last stage; else
                               filesInIndex is 0 */
} _CINDEX_JOBTOTALS;

/* Each callback returns non-zero to let the job go on, 0 to stop it. */
typedef int (*CINDEX_IPROGRESS_CALLBACK)(_CINDEX_IPROGRESS_CBDATA* data, void* user_data);
typedef int (*CINDEX_SPROGRESS_CALLBACK)(_CINDEX_SPROGRESS_CBDATA* data, void* user_data);
typedef int (*CINDEX_SFILEFOUND_CALLBACK)(_CINDEX_SFILEFOUND_CBDATA* data, void* user_data);
/* Called in place of the library's message pump while a job runs. */
typedef int (*CINDEX_IDLE_CALLBACK)(void* user_data);

/* Layout checks. The records hold fixed-width integers and addresses only
 * (never a `long`), so their layout follows the address width alone: one
 * layout for every 32-bit target, and one, with 8-byte addresses on 8-byte
 * boundaries, shared by 64-bit Linux and 64-bit Windows. */
#ifdef __cplusplus
#define IDXLIB_RECORD_CHECK static_assert
#else
#define IDXLIB_RECORD_CHECK _Static_assert
#endif
#if UINTPTR_MAX == 0xFFFFFFFFu
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_IPROGRESS_CBDATA) == 72, "eighteen 32-bit fields");
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_SPROGRESS_CBDATA) == 8, "two 32-bit fields");
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_SFILEFOUND_CBDATA) == 8, "two 32-bit fields");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_IPROGRESS_CBDATA) == 96, "five addresses, thirteen 32-bit fields");
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_SPROGRESS_CBDATA) == 16, "a 32-bit field and an address");
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_SFILEFOUND_CBDATA) == 16, "an address and a 32-bit field");
#endif
IDXLIB_RECORD_CHECK(sizeof(_CINDEX_JOBTOTALS) == 28, "seven 32-bit fields");
#undef IDXLIB_RECORD_CHECK

#endif /* IDXLIB_CINDEX_CALLBACKS_H_ */
