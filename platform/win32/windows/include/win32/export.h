/* Export marker of the Win32 layer's own services (idxwin32.dll): exported
 * while the layer is built (IDXWIN32_BUILDING), imported by everyone else.
 * Everything the layer declares has C linkage. */
#ifndef WIN32_EXPORT_H_
#define WIN32_EXPORT_H_

#ifdef IDXWIN32_BUILDING
#define W32_API __declspec(dllexport)
#else
#define W32_API __declspec(dllimport)
#endif

#ifdef __cplusplus
#define W32_BEGIN_DECLS extern "C" {
#define W32_END_DECLS }
#else
#define W32_BEGIN_DECLS
#define W32_END_DECLS
#endif

#endif /* WIN32_EXPORT_H_ */
