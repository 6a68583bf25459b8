/* Export marker of the Win32 layer's own services (libidxwin32.so,
 * idxwin32.dll). On Windows they are exported while the layer is built
 * (IDXWIN32_BUILDING) and imported by everyone else; on POSIX, where the
 * layer implements the system's services as well, the calling-convention
 * markers those carry on Windows are empty. Everything the layer declares
 * has C linkage, so C hosts and C++ code share one header. */
#ifndef WIN32_EXPORT_H_
#define WIN32_EXPORT_H_

#ifdef _WIN32
#ifdef IDXWIN32_BUILDING
#define W32_API __declspec(dllexport)
#else
#define W32_API __declspec(dllimport)
#endif
#else
#define W32_API __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK
#define APIENTRY
#endif

#ifdef __cplusplus
#define W32_BEGIN_DECLS extern "C" {
#define W32_END_DECLS }
#else
#define W32_BEGIN_DECLS
#define W32_END_DECLS
#endif

#endif /* WIN32_EXPORT_H_ */
