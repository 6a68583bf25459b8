/* Export marker of the indexing library (libidxlib.so). The library is built
 * with hidden visibility; only what carries IDXLIB_API is seen by hosts.
 * Usable from C. */
#ifndef IDXLIB_EXPORT_H_
#define IDXLIB_EXPORT_H_

#define IDXLIB_API __attribute__((visibility("default")))

#endif /* IDXLIB_EXPORT_H_ */
