/* Export marker of the indexing library (libidxlib.so, idxlib.dll). The
 * library is built with hidden visibility; only what carries IDXLIB_API is
 * seen by hosts. On Windows it exports while the library is built
 * (IDXLIB_BUILDING) and imports in every host. Usable from C. */
#ifndef IDXLIB_EXPORT_H_
#define IDXLIB_EXPORT_H_

#if defined(_WIN32)
#ifdef IDXLIB_BUILDING
#define IDXLIB_API __declspec(dllexport)
#else
#define IDXLIB_API __declspec(dllimport)
#endif
#else
#define IDXLIB_API __attribute__((visibility("default")))
#endif

#endif /* IDXLIB_EXPORT_H_ */
