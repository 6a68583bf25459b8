/*
 * Finds the first fault in a request that can be named with its place. Tokens cuts the request
 * into terms, operators and parentheses, and stops at an unclosed quote; RequestProblem then walks
 * the tokens once, looking at each one's neighbours and keeping a stack of open parentheses.
 * Faults are reported from left to right, except that an unclosed quote comes before all others
 * and an unclosed '(' after them.
 */
#include "request_problem.h"

#include <vector>

#include "request_words.h"

namespace search_window {
namespace {

enum class Kind { kTerm, kOpen, kClose, kBinary, kNot };

struct Token {
  Kind kind;
  std::string text;
  size_t position;  // in characters, from 1
};

// Characters, not bytes: a UTF-8 continuation byte does not count.
size_t CharacterAt(const std::string& text, size_t byte) {
  size_t count = 0;
  for (size_t i = 0; i < byte; ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx. In "é)" the parenthesis is at byte 2 but is
    // character 2, as only the first of the two bytes before it counts.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  }
  return count + 1;
}

Kind WordKind(const std::string& word) {
  switch (idx::OperatorOf(word)) {
    case idx::RequestOperator::kAnd:
    case idx::RequestOperator::kOr:
      return Kind::kBinary;
    case idx::RequestOperator::kNot:
      return Kind::kNot;
    case idx::RequestOperator::kNone:
      break;
  }
  return Kind::kTerm;
}

// Splits the request as the engine's reader parts it; *problem names an
// unclosed quote.
std::vector<Token> Tokens(const std::string& request, std::string* problem) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < request.size()) {
    const char c = request[i];
    if (idx::IsRequestBlank(c)) {
      ++i;
    } else if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? Kind::kOpen : Kind::kClose, std::string(1, c),
                        CharacterAt(request, i)});
      ++i;
    } else {
      // A term runs to a blank or parenthesis; quotes inside it pair up.
      const size_t begin = i;
      bool quoted = false;
      size_t quote_at = 0;
      while (i < request.size() && (quoted || (!idx::IsRequestBlank(request[i]) &&
                                               request[i] != '(' && request[i] != ')'))) {
        if (request[i] == '"') {
          quoted = !quoted;
          // Moves at opening and closing quotes alike. If the loop ends with quoted still true,
          // the last quote seen was an opening one, so this is the place to report.
          quote_at = i;
        }
        ++i;
      }
      if (quoted) {
        *problem = "the quote at character " + std::to_string(CharacterAt(request, quote_at)) +
                   " is not closed";
        return tokens;
      }
      const std::string text = request.substr(begin, i - begin);
      // The text keeps its quotes, and it is this whole text that decides between operator and
      // term.
      tokens.push_back({WordKind(text), text, CharacterAt(request, begin)});
    }
  }
  return tokens;
}

// What may stand left of AND or OR: a term or a closed group.
bool EndsOperand(Kind kind) { return kind == Kind::kTerm || kind == Kind::kClose; }

}  // namespace

std::string RequestProblem(const std::string& request) {
  std::string problem;
  std::vector<Token> tokens = Tokens(request, &problem);
  if (!problem.empty()) return problem;
  std::vector<size_t> open;  // positions of the parentheses still open
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const Token* before = i > 0 ? &tokens[i - 1] : nullptr;
    const Token* after = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
    const std::string at = " at character " + std::to_string(token.position);
    switch (token.kind) {
      case Kind::kOpen:
        open.push_back(token.position);
        // Only an immediate ')' is tested here; a group such as "(AND)" is caught by the
        // operator's own check.
        if (after != nullptr && after->kind == Kind::kClose) return "the parentheses" + at + " are empty";
        break;
      case Kind::kClose:
        if (open.empty()) return "the ')'" + at + " closes no '('";
        open.pop_back();
        break;
      case Kind::kBinary:
        if (before == nullptr || !EndsOperand(before->kind)) {
          return token.text + at + " needs a term before it";
        }
        // AND and OR also need what NOT needs, an operand to the right. In "a AND OR b" the AND
        // has its left term but is followed by an operator, so it is reported at character 3.
        [[fallthrough]];
      case Kind::kNot:
        // A NOT may follow, so "a AND NOT b" passes. What stands before a NOT is not checked.
        if (after == nullptr || !(after->kind == Kind::kTerm || after->kind == Kind::kOpen ||
                                  after->kind == Kind::kNot)) {
          return token.text + at + " needs a term after it";
        }
        break;
      case Kind::kTerm:
        break;
    }
  }
  if (!open.empty()) {
    // The last one opened is named: "(a (b" leaves 1 and 4 on the stack and reports character 4.
    return "the '(' at character " + std::to_string(open.back()) + " is not closed";
  }
  return std::string();
}

}  // namespace search_window
