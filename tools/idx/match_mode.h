// The match modes of idx search (--prefix, --suffix, --substring) as a
// rewriting of the request: the wildcard goes onto every term, so the
// request keeps its meaning. Pure functions; thread-safe.
#ifndef IDX_MATCH_MODE_H_
#define IDX_MATCH_MODE_H_

#include <string>

namespace idx {

enum class MatchMode { kExact, kPrefix, kSuffix, kSubstring };

// The request with `mode` applied to each of its terms, read as the engine
// reads a request. A term is a word, a run of words joined by separators
// (pthread_create, which the engine takes as a phrase), or a quoted phrase
// with the wildcards standing at its quotes (*"budget review"). Prefix puts
// '*' after the term's last word, suffix before its first, substring both,
// so "budget review" with prefix becomes "budget review*". A term that has
// a '*' there already, the operators AND, OR and NOT (any case),
// parentheses, blanks and text with no word character (a lone "-") stay as
// they are. Bytes from 0x80 up count as word characters. kExact gives the
// request unchanged.
std::string ApplyMatchMode(const std::string& request, MatchMode mode);

}  // namespace idx

#endif  // IDX_MATCH_MODE_H_
