// Reading the engine's listing file back into a list of paths. A line is a
// file path, ended by LF (one CR before it dropped); anything from the first
// " ->" on is the engine's (" -> HITS") and ignored but for the hits. A path
// that begins with '*' is escaped: '\\' followed by '\\', 'n', 'r' or '>'
// stands for a backslash, LF, CR or '>' (engine/README.md). No state;
// caller's thread only.
#ifndef IDXLIB_SEARCH_LISTING_FILE_H_
#define IDXLIB_SEARCH_LISTING_FILE_H_

#include <cstdint>
#include <string>

#include "baseutil/clist.h"
#include "core/internal_api.h"
#include "search/found_file_checks.h"

namespace idxlib {

// The path and hits of one listing line (its LF taken off): true when the
// line holds a path, decoded when escaped; false for an empty path or an
// escape that the engine does not write (*path and *hits then undefined).
IDXLIB_INTERNAL_API bool ParseListingLine(std::string line, std::string* path, int64_t* hits);

// Appends to `list` (a list of CSTRING; null: the lines are only checked)
// one item per line whose path names an existing file, asking `checks`,
// in file order. Empty lines, lines naming no existing file (counted stale
// by `checks`), escaped paths that do not decode and text after the last
// LF are passed over; lines may be of any length. False, with the lines
// before the failure kept, when the file cannot be opened or read or memory
// runs out; false and nothing done for a null path or null checks or an
// invalid list.
IDXLIB_INTERNAL_API bool ReadListingFile(const char* path, CLIST* list, FoundFileChecks* checks);

// The same with checks of its own; false and nothing done for a null list.
IDXLIB_INTERNAL_API bool ReadListingFile(const char* path, CLIST* list);

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_LISTING_FILE_H_
