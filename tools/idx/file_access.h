// Why a path cannot be reached, read or written, in words that a message
// can give the user ("permission denied", "the disk is full"), so that no
// failure is blamed on the wrong cause. Reads the file system only.
#ifndef IDX_FILE_ACCESS_H_
#define IDX_FILE_ACCESS_H_

#include <cstdint>
#include <string>

namespace idx {

// Why `path` cannot be looked at: "does not exist", "cannot be reached:
// permission denied", "does not exist: a part of its path is a file", ...
// Empty when it can.
std::string MissingReason(const std::string& path);

// Why the folder `folder` cannot be listed and its files read; empty when
// it can.
std::string ReadProblem(const std::string& folder);

// The first file directly in `folder` that cannot be opened for reading,
// as "file 'PATH' cannot be read: permission denied" (or whatever else
// stops it). Empty when every file there can be read, or when the folder
// cannot be listed (ReadProblem tells why).
std::string UnreadableFileIn(const std::string& folder);

// Why nothing can be written at `path` (a folder, or a file that is to be
// rewritten): "permission denied", "the file system is read-only", "the
// disk is full", or the reason the path cannot be reached. Empty when a
// write there would seem to succeed.
std::string WriteProblem(const std::string& path);

// The last modification of the file at `path`, in seconds since 1970
// (UTC). False when it cannot be had.
bool ModifiedSeconds(const std::string& path, int64_t* seconds);

}  // namespace idx

#endif  // IDX_FILE_ACCESS_H_
