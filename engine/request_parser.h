// The request language: words (all must occur), "quoted phrases", the
// operators AND, OR and NOT (keywords in any case; NOT binds tightest, then
// AND, then OR; words side by side are joined by AND), parentheses, and the
// wildcards * (any run of characters) and ? (one character) anywhere in a
// word. A request word that holds separators stands for the phrase of its
// words: pthread_create is the phrase "pthread create". Pure functions, safe
// from any thread.
#ifndef ENGINE_REQUEST_PARSER_H_
#define ENGINE_REQUEST_PARSER_H_

#include <memory>
#include <string>
#include <vector>

namespace dtss {

struct QueryNode {
  enum Kind { kTerm, kAnd, kOr, kNot };
  Kind kind = kTerm;
  // kTerm: the words as written (not folded), wildcards kept; one word or
  // a phrase of several.
  std::vector<std::string> words;
  std::vector<std::unique_ptr<QueryNode>> children;  // kNot: exactly one
};

// Parses a request. On failure returns null and says why in *error.
std::unique_ptr<QueryNode> ParseRequest(const std::string& request,
                                        std::string* error);

bool HasWildcard(const std::string& word);
// True when a folded word matches a folded pattern, character by character.
bool WildcardMatch(const std::string& pattern, const std::string& word);

}  // namespace dtss

#endif  // ENGINE_REQUEST_PARSER_H_
