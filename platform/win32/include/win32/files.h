/* Files, folders and folder search with Windows semantics on POSIX. Handles
 * are thread-safe: a handle may be used from several threads and closed while
 * another thread still uses it (its file goes when the last call lets go).
 * Share
 * modes hold between processes as on Windows: an open whose access conflicts
 * with the share mode of an open handle fails with ERROR_SHARING_VIOLATION,
 * and so does one whose share mode denies the access of an open handle.
 * Paths use the platform's separator (kPathSeparator in baseutil). */
#ifndef WIN32_FILES_H_
#define WIN32_FILES_H_

#include "win32/types.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000

#define MOVEFILE_REPLACE_EXISTING 0x00000001

W32_BEGIN_DECLS

/* Opens or creates a file. access: GENERIC_READ and/or GENERIC_WRITE (0 for
 * attribute-only access); share: FILE_SHARE_* bits. flags: attributes and
 * FILE_FLAG_DELETE_ON_CLOSE (the file goes when its last handle closes) and
 * FILE_FLAG_SEQUENTIAL_SCAN. INVALID_HANDLE_VALUE and the last error on
 * failure (ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS for CREATE_NEW on an
 * existing file, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ...).
 * CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the file was
 * there. */
W32_API HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE template_file);
W32_API BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                             LPOVERLAPPED overlapped);
W32_API BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                              LPOVERLAPPED overlapped);
/* Closes a file handle or a find handle. */
W32_API BOOL WINAPI CloseHandle(HANDLE handle);

/* Fails with ERROR_SHARING_VIOLATION while a handle holds the file open
 * without FILE_SHARE_DELETE. */
W32_API BOOL WINAPI DeleteFileA(LPCSTR path);
/* Non-zero when `path` names the very file that the file handle `file` has
 * open; 0 when the path is gone, names another file (the first one moved
 * or deleted and another made in its place), cannot be looked at, or
 * `file` is not a file handle. */
W32_API BOOL W32_PathNamesOpenFileA(HANDLE file, LPCSTR path);
/* Renames the file or folder `existing` to `new_name` in one step: at every
 * moment the new name names either what it named before or the moved file,
 * never a part of either. With MOVEFILE_REPLACE_EXISTING an existing file
 * `new_name` is replaced (a folder never is: ERROR_ACCESS_DENIED); without
 * it an existing `new_name` gives ERROR_ALREADY_EXISTS. Fails with
 * ERROR_SHARING_VIOLATION while a handle holds `existing` open without
 * FILE_SHARE_DELETE, ERROR_ACCESS_DENIED while one holds `new_name` so,
 * ERROR_NOT_SAME_DEVICE across file systems (nothing is copied), and
 * ERROR_INVALID_PARAMETER for other flags. Handles open on a replaced file
 * keep reading it. */
W32_API BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags);
W32_API BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
/* Fails (ERROR_DIR_NOT_EMPTY) on a folder that is not empty. */
W32_API BOOL WINAPI RemoveDirectoryA(LPCSTR path);
W32_API DWORD WINAPI GetFileAttributesA(LPCSTR path);
/* GetFileAttributesA without FILE_ATTRIBUTE_READONLY (FILE_ATTRIBUTE_NORMAL
 * where no other attribute is left), for callers that only ask whether a
 * path is a file or a folder: on POSIX the read-only attribute costs a
 * second look-up of the path. Errors as GetFileAttributesA's. */
W32_API DWORD W32_GetPathKindA(LPCSTR path);
/* W32_GetPathKindA that also gives the last modification of what the path
 * names in *last_write (when not null; of a dangling link, the link's own),
 * from the same look-up; *last_write is left alone when the call fails. */
W32_API DWORD W32_GetPathKindAndTimeA(LPCSTR path, FILETIME* last_write);

/* Searches the folder of pattern for names that match its last component
 * with DOS wildcards (`*`, `?`; "*.*" matches every name), without regard
 * to case. "." and ".." are reported as on Windows. */
W32_API HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
W32_API BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
W32_API BOOL WINAPI FindClose(HANDLE find);

/* On POSIX the short form of a path is the path itself: copies long_path
 * into short_path when it fits and returns its length; otherwise returns
 * the size needed, null included. 0 and ERROR_FILE_NOT_FOUND when the path
 * does not exist. */
W32_API DWORD WINAPI GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size);

/* POSIX only: non-zero when name fits the DOS pattern, without regard to
 * case, by the rules of FindFirstFileA ('*' any run, '?' one character,
 * "*.*" every name, a trailing ".*" also the name without extension). */
W32_API BOOL W32_MatchDosPattern(LPCSTR pattern, LPCSTR name);

/* Non-zero when the first `count` bytes of a and b name the same thing to
 * the file system: byte for byte on POSIX, whose names keep case; without
 * regard to case where the file system folds it (Windows). REQUIRES: both
 * hold at least `count` bytes; null texts give 0. */
W32_API BOOL W32_SamePathText(LPCSTR a, LPCSTR b, size_t count);

W32_END_DECLS

#endif /* WIN32_FILES_H_ */
