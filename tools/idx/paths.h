// Paths as the user types them, made absolute for the library: the library
// stores folders as given, and the engine and the lookup compare them as
// text, so every path that reaches them is absolute and normal. Pure
// functions apart from reading the working folder and the file system.
#ifndef IDX_PATHS_H_
#define IDX_PATHS_H_

#include <cstdint>
#include <string>

namespace idx {

// `path` made absolute against the working folder, with "." and empty
// components dropped, ".." applied to the text (as the shell does for cd),
// and no trailing '/' except for the root. Empty when `path` is empty or
// the working folder cannot be had.
std::string MakeAbsolute(const std::string& path);

// What a path names, following symbolic links.
enum class PathKind { kMissing, kFolder, kFile, kOther };
PathKind KindOf(const std::string& path);

// True when `path` itself is a symbolic link.
bool IsSymbolicLink(const std::string& path);
// `path` with every link, "." and ".." resolved; `path` unchanged when it
// cannot be resolved.
std::string RealPathOf(const std::string& path);

// The folder part of an absolute normal path ("/" for "/a"), and its last
// component ("" for the root).
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);

// The system's separator of folders in a path: '/', or '\' on Windows.
extern const char kPathSeparator;

// `name` in `folder`, joined by the system's separator unless `folder`
// already ends in one; `name` alone when `folder` is empty, `folder` alone
// when `name` is.
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates `path` with every missing level (mode 0777 less the umask).
// True when it is a folder afterwards; *error then untouched, else the
// system's reason.
bool MakeFolders(const std::string& path, std::string* error);

// The bytes of the files directly in `folder` (not below it), as they take
// room on disk: each file's allocated size where the system tells it, else
// its length. 0 for a folder that cannot be listed.
uint64_t FilesSizeOnDisk(const std::string& folder);

}  // namespace idx

#endif  // IDX_PATHS_H_
