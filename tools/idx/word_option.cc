/*
 * Compares the value exactly, so "Code" is refused, and sets *words to kNotGiven first, which is
 * what a refused value leaves there.
 */
#include "word_option.h"

#include "user_text.h"

namespace idx {

bool ReadWordsOption(const ParsedArgs& parsed, Words* words, std::string* error) {
  *words = Words::kNotGiven;
  if (!parsed.Has("words")) return true;
  const std::string value = parsed.Value("words");
  if (value == "text") {
    *words = Words::kText;
  } else if (value == "code") {
    *words = Words::kCode;
  } else {
    *error = "--words takes 'text' or 'code', not '" + Printable(value) + "'";
    return false;
  }
  return true;
}

}  // namespace idx
