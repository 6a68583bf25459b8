// The --words option of create and edit: how an index parts text into
// words, fixed when it is made. "text" (the default): '_' parts words as
// any punctuation does; "code": '_' joins them, so that O_NONBLOCK and
// __attribute__ are single words. No state.
#ifndef IDX_WORD_OPTION_H_
#define IDX_WORD_OPTION_H_

#include <string>

#include "command_line.h"

namespace idx {

enum class Words { kNotGiven, kText, kCode };

// The last --words value of `parsed` into *words (kNotGiven when there is
// none). False, with *error for the user, for any other value.
bool ReadWordsOption(const ParsedArgs& parsed, Words* words, std::string* error);

}  // namespace idx

#endif  // IDX_WORD_OPTION_H_
