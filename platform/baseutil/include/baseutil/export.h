// Export marker of the base utility library (libidxbaseutil.so).
#ifndef BASEUTIL_EXPORT_H_
#define BASEUTIL_EXPORT_H_

#define BASEUTIL_API __attribute__((visibility("default")))

// Members that idxlib supplies and exports for the base utility classes
// (string comparisons, appends, length casts, indexing, the CLIST default
// construction, the CFILESTR and CDATASTR copy constructors).
#define IDXLIB_SUPPLIED_API __attribute__((visibility("default")))

#endif  // BASEUTIL_EXPORT_H_
