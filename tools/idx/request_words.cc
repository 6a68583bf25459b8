/*
 * Sorts characters and words by plain ASCII comparison, so the locale has no say; only a whole
 * word counts: "And" is an operator, "Andy" is not.
 */
#include "request_words.h"

namespace idx {

bool IsRequestBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

RequestOperator OperatorOf(const std::string& word) {
  std::string upper = word;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "AND") return RequestOperator::kAnd;
  if (upper == "OR") return RequestOperator::kOr;
  return upper == "NOT" ? RequestOperator::kNot : RequestOperator::kNone;
}

}  // namespace idx
