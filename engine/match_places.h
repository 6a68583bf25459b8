// Where a request matches in one text: the places of the words and phrases
// that a match of the request rests on, found with the words as the
// tokenizer reads them and compared as an index with the given settings
// compares them. Terms under NOT have no place. Pure functions, safe from
// any thread.
#ifndef ENGINE_MATCH_PLACES_H_
#define ENGINE_MATCH_PLACES_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "request_parser.h"
#include "tokenizer.h"

namespace dtss {

// Byte ranges [first, second) of the text.
using TextPlaces = std::vector<std::pair<size_t, size_t>>;

// The places in `text` (UTF-8) where a term of `query` that is not under a
// NOT stands: each occurrence of a word, and of a phrase from its first
// word's start to its last word's end. In text order; places that overlap
// or touch are joined into one. A term of stars alone ("*") marks no place.
TextPlaces FindMatchPlaces(const QueryNode& query, const std::string& text, FoldSettings fold);

}  // namespace dtss

#endif  // ENGINE_MATCH_PLACES_H_
