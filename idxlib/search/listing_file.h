// Reading the engine's listing file back into a list of paths. A line is a
// file path, ended by LF (one CR before it dropped); anything from the first
// " ->" on is the engine's and ignored. No state; caller's thread only.
#ifndef IDXLIB_SEARCH_LISTING_FILE_H_
#define IDXLIB_SEARCH_LISTING_FILE_H_

#include "baseutil/clist.h"
#include "core/internal_api.h"

namespace idxlib {

// Appends to `list` (a list of CSTRING) one item per line whose path names
// an existing file, in file order. Empty lines, lines naming no existing
// file and text after the last LF are passed over; lines may be of any
// length. Does nothing for a null path, a null or invalid list, or a file
// that cannot be opened.
IDXLIB_INTERNAL_API void ReadListingFile(const char* path, CLIST* list);

}  // namespace idxlib

#endif  // IDXLIB_SEARCH_LISTING_FILE_H_
