/* Export marker of the POSIX Win32 layer (libidxwin32.so). Everything the
 * layer declares has C linkage, so C hosts and C++ code share one header. */
#ifndef WIN32_EXPORT_H_
#define WIN32_EXPORT_H_

#define W32_API __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK
#define APIENTRY

#ifdef __cplusplus
#define W32_BEGIN_DECLS extern "C" {
#define W32_END_DECLS }
#else
#define W32_BEGIN_DECLS
#define W32_END_DECLS
#endif

#endif /* WIN32_EXPORT_H_ */
