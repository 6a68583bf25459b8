// Export marker of the base utility library (libidxbaseutil.so,
// idxbaseutil.dll). On Windows it exports while the library is built
// (IDXBASEUTIL_BUILDING) and imports everywhere else.
#ifndef BASEUTIL_EXPORT_H_
#define BASEUTIL_EXPORT_H_

#if defined(_WIN32)
#ifdef IDXBASEUTIL_BUILDING
#define BASEUTIL_API __declspec(dllexport)
#else
#define BASEUTIL_API __declspec(dllimport)
#endif
// Members that idxlib supplies and exports for the base utility classes
// (string comparisons, appends, length casts, indexing, the CLIST default
// construction, the CFILESTR and CDATASTR copy constructors): exported by
// idxlib.dll (IDXLIB_BUILDING), imported by its users.
#ifdef IDXLIB_BUILDING
#define IDXLIB_SUPPLIED_API __declspec(dllexport)
#else
#define IDXLIB_SUPPLIED_API __declspec(dllimport)
#endif
#else
#define BASEUTIL_API __attribute__((visibility("default")))
// Members that idxlib supplies and exports for the base utility classes
// (string comparisons, appends, length casts, indexing, the CLIST default
// construction, the CFILESTR and CDATASTR copy constructors).
#define IDXLIB_SUPPLIED_API __attribute__((visibility("default")))
#endif

#endif  // BASEUTIL_EXPORT_H_
