// Summing the files that several word rows or queries met: each file once,
// in ascending id order, with the hits of all its entries added.
#ifndef ENGINE_FILE_HIT_SUMS_H_
#define ENGINE_FILE_HIT_SUMS_H_

#include "word_files.h"

namespace dtss {

// Replaces *hits (entries in any order, ids at least 1) by one entry per
// file id, ascending, its hits the sum of that file's entries. Where the ids
// lie within a range of at most 512 times the entries (a wildcard's words
// meet files of one index, whose ids are given out one after another) it
// marks them in a bitmap of the range and takes no sort; otherwise it sorts.
void SumHitsByFile(FileHits* hits);

}  // namespace dtss

#endif  // ENGINE_FILE_HIT_SUMS_H_
