// The file-system services library: the file-spec match that the index
// lookup imports. Thread-safe; it keeps no state.
#ifndef FSUTIL_FSUTIL_H_
#define FSUTIL_FSUTIL_H_

#if defined(_WIN32)
#ifdef IDXFSUTIL_BUILDING
#define FSUTIL_API __declspec(dllexport)
#else
#define FSUTIL_API __declspec(dllimport)
#endif
#else
#define FSUTIL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Non-zero when `name` fits the DOS pattern `pattern` without regard to
// case: '*' stands for any run of characters, '?' for one character, and
// "*.*" (like "*") for every name, also one without a dot; a pattern
// ending in ".*" also takes the name without that extension ("abc" fits
// "abc.*"). `options` must be 0. Null arguments give 0.
FSUTIL_API int FSUTIL_MatchFileSpec(const char* pattern, const char* name, int options);

#ifdef __cplusplus
}
#endif

#endif  // FSUTIL_FSUTIL_H_
