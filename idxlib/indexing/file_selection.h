// Turning a definition's file-spec sets into the engine's forms: the include
// and exclude name lists of a file selection record (global memory blocks
// owned by the record until FreeFileFilter), the filter expression of a
// search, and the location list file. No state; caller's thread only.
#ifndef IDXLIB_INDEXING_FILE_SELECTION_H_
#define IDXLIB_INDEXING_FILE_SELECTION_H_

#include "core/internal_api.h"
#include "interfaces/engine_records.h"

namespace idxlib {

// Width of a search record's filter expression field, NUL included.
constexpr unsigned int kFilterExpressionSize = 256;

// With expression_out (kFilterExpressionSize bytes) given: writes the
// filter expression xfilter(name "a" excl "b" ...) of type_set into it and
// leaves both name lists null; an expression that does not fit the field
// (255 characters) fails, the field then empty; folder name specs
// (kFileSpecFolderName) are not in it. Without: builds the include list
// (names not marked as exclusions), the exclude list and the list of folder
// names left out (each null when there is none) into the record, each a
// locked movable block of the names
// NUL-separated and ended by an empty name, each spec whole (a blank inside
// it belongs to the name). 1 on success; 0 for a null record or set, when memory for the
// texts runs out (expression_out then empty) or when the include block
// or the folder block cannot be had, with nothing left allocated. A failed
// exclude block is silent: the record then has no exclusions of names.
IDXLIB_INTERNAL_API int BuildFileFilter(idxengine::FileSelectionRecord* record,
                                        char* expression_out, const char* type_set);

// Releases the record's name lists and clears their pointers and the list
// state word. A null record is ignored.
IDXLIB_INTERNAL_API void FreeFileFilter(idxengine::FileSelectionRecord* record);

// Writes the location list file at path anew: per location one line, the
// spec, "+" in quotes when it is taken with subfolders, then LF CR. Non-zero
// when every line was written in full; 0 for null arguments, a file that
// cannot be created or written, or a set without any location (the file
// then empty). A failed write leaves a partial file, which no job reads.
IDXLIB_INTERNAL_API int WriteLocationList(const char* path, const char* location_set);

// WriteLocationList(path, location_set), then the short form of path into
// the record's locationListFile. Non-zero when both succeeded; a path too
// long for the field leaves it empty.
int AttachLocationList(idxengine::FileSelectionRecord* record, const char* path,
                       const char* location_set);

}  // namespace idxlib

#endif  // IDXLIB_INDEXING_FILE_SELECTION_H_
