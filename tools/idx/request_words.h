// How the engine's request reader parts a request into words: the blanks
// between them and the operator words. Shared by the hosts that rewrite or
// check a request before the engine reads it. Pure functions; thread-safe.
#ifndef IDX_REQUEST_WORDS_H_
#define IDX_REQUEST_WORDS_H_

#include <string>

namespace idx {

enum class RequestOperator { kNone, kAnd, kOr, kNot };

// True for the blanks that part terms: space, tab, CR, LF, FF, VT.
bool IsRequestBlank(char c);

// The operator that `word` is (AND, OR, NOT in any case of ASCII letters),
// or kNone for any other word.
RequestOperator OperatorOf(const std::string& word);

}  // namespace idx

#endif  // IDX_REQUEST_WORDS_H_
