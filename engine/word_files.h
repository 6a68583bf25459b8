// The files holding each word of an index, with the word's hits in each
// file, kept beside the full-text data (table `wordfiles`, from version 5 of
// the index) so that a word, or each word an expanded wildcard stands for,
// gets its files by reading its own rows instead of a full-text query.
//
// A word's files lie in rows (word, first, list), ascending by `first`: each
// list holds files in ascending id order, the first of them file `first`,
// and every id of a row lies below the first id of the word's next row. A
// list is a run of little-endian base-128 numbers, two at most per file:
// (id - previous id) * 2, plus 1 when the file has more than one hit, then
// the hits when it has; the previous id of the first file is `first` (so its
// difference is 0). Pure functions; thread-safe.
#ifndef ENGINE_WORD_FILES_H_
#define ENGINE_WORD_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tokenizer.h"
#include "word_counter.h"

namespace dtss {

// (file id, hits) in ascending id order.
using FileHits = std::vector<std::pair<int64_t, int64_t>>;

// A list grows to this many bytes before the word's next row is begun, so
// that a row stays within its page and removing one file rewrites one small
// row per word.
constexpr size_t kWordFilesRowBytes = 960;

// Appends file `id` with `hits` (at least 1) to a list whose last file is
// `previous` (`first` for an empty list; id above it, or equal for the
// first file).
void AppendFileHits(int64_t previous, int64_t id, int64_t hits, std::string* list);

// Appends the files of a stored list that begins with file `first` to *out.
// False when it is no such list: empty, a cut number, a first difference
// other than 0, a zero or overflowing step, a hit count under 2 where one is
// flagged; *out then holds what decoded before.
bool DecodeFileHits(const void* data, size_t size, int64_t first, FileHits* out);

// Lists in rows of at most kWordFilesRowBytes (each at least one file):
// (first id, list), for files in ascending id order.
std::vector<std::pair<int64_t, std::string>> SplitFileHits(const FileHits& files);

// The words of a file, each with the number of times it stands there,
// sorted by word.
using WordCounts = std::vector<std::pair<std::string, int64_t>>;

// Each word of what the full-text table takes for a file (a word stream,
// else text that the tokenizer splits) counted as the full-text table
// counts it (WordCounter, sorted).
WordCounts CountWords(const std::string& text, FoldSettings fold);

}  // namespace dtss

#endif  // ENGINE_WORD_FILES_H_
