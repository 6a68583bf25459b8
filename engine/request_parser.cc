/*
 * Turns the text of a search request into a tree of QueryNode, and matches single words against
 * wildcard patterns. ParseRequest runs one Parser over the request: Lex first cuts the whole text
 * into tokens, then ParseOr calls ParseAnd and that calls ParseUnary, which calls itself for NOT
 * and ParseOr for parentheses. A null node means failure at each level and travels up to Parse,
 * which hands out the message that Fail kept. Words leave here unfolded, since folding depends on
 * the source they are evaluated against.
 */
#include "request_parser.h"

#include <cstring>

#include "tokenizer.h"

namespace dtss {
namespace {

// words is filled for kWords only. Several words in one token form a phrase, so foo,bar without
// quotes asks for foo followed directly by bar. A default Token is the end mark.
struct Token {
  enum Kind { kWords, kAnd, kOr, kNot, kOpen, kClose, kEnd };
  Kind kind = kEnd;
  std::vector<std::string> words;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
         c == '\v';
}

bool IsWildcard(char c) { return c == '*' || c == '?'; }

// Splits raw request text into its word patterns: runs of word characters,
// '_' and wildcards; an ideograph or kana (with the marks and wildcards around
// it) is a pattern of its own, as the tokenizer makes it a word. Whether '_'
// joins or parts words is each index's own setting, applied when the request
// is evaluated against it.
std::vector<std::string> SplitWords(const std::string& raw) {
  std::vector<std::string> words;
  std::string current;
  bool alone = false;  // current ends in a character that stands alone
  auto onlyWildcards = [&current] {
    return current.find_first_not_of("*?") == std::string::npos;
  };
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t start = pos;
    uint32_t cp = DecodeUtf8(raw.data(), raw.size(), &pos);
    bool wildcard = cp == '*' || cp == '?';
    if (wildcard || cp == '_' || IsWordChar(cp)) {
      // A character that stands alone starts a new pattern unless only wildcards precede it; after
      // one, the next ordinary character does. With K for an ideograph, aK*b gives a, K* and b,
      // while *K stays whole.
      bool breaks = StandsAlone(cp) ? !onlyWildcards()
                                    : alone && !wildcard && !IsCombiningMark(cp);
      if (breaks && !current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
      // Wildcards and combining marks leave the flag as it was, so in K*b the b still parts from
      // K*.
      if (StandsAlone(cp)) alone = true;
      else if (!wildcard && !IsCombiningMark(cp)) alone = false;
      current.append(raw, start, pos - start);
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
      alone = false;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// `word` must be in upper case: only the letters of `s` are raised, and only ASCII ones.
bool EqualsNoCase(const std::string& s, const char* word) {
  if (s.size() != std::strlen(word)) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != word[i]) return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  std::unique_ptr<QueryNode> Parse(std::string* error) {
    if (!Lex()) {
      *error = error_;
      return nullptr;
    }
    // Lex adds the end mark even to a blank request, so a single token means that nothing else was
    // found.
    if (tokens_.size() == 1) {
      *error = "the request holds no word";
      return nullptr;
    }
    std::unique_ptr<QueryNode> node = ParseOr();
    if (node && Peek().kind != Token::kEnd) {
      Fail(Peek().kind == Token::kClose ? "unmatched )" : "unexpected text");
      node.reset();
    }
    if (!node) *error = error_;
    return node;
  }

 private:
  bool Fail(const char* why) {
    // The first message wins; a later failure on the way out does not replace it.
    if (error_.empty()) error_ = why;
    return false;
  }

  bool Lex() {
    size_t pos = 0;
    std::string pendingPrefix;  // wildcards standing right before a quote
    while (pos < text_.size()) {
      char c = text_[pos];
      if (IsSpace(c)) {
        ++pos;
        continue;
      }
      if (c == '(' || c == ')') {
        Token t;
        t.kind = c == '(' ? Token::kOpen : Token::kClose;
        tokens_.push_back(t);
        ++pos;
        continue;
      }
      if (c == '"') {
        size_t close = text_.find('"', pos + 1);
        if (close == std::string::npos) return Fail("unclosed quote");
        Token t;
        t.kind = Token::kWords;
        // Operators and parentheses between quotes are plain text here, so "and" in quotes is a
        // word to search for.
        t.words = SplitWords(text_.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        std::string suffix;
        while (pos < text_.size() && IsWildcard(text_[pos])) suffix += text_[pos++];
        if (!t.words.empty()) {
          // Outer wildcards join the outer words: *"a b"* becomes *a and b*, and *"a"* becomes
          // *a*. Quotes without a word yield no token, and their wildcards go with them.
          t.words.front() = pendingPrefix + t.words.front();
          t.words.back() += suffix;
          tokens_.push_back(std::move(t));
        }
        pendingPrefix.clear();
        continue;
      }
      size_t start = pos;
      while (pos < text_.size() && !IsSpace(text_[pos]) && text_[pos] != '(' &&
             text_[pos] != ')' && text_[pos] != '"') {
        ++pos;
      }
      std::string raw = text_.substr(start, pos - start);
      if (pos < text_.size() && text_[pos] == '"' &&
          raw.find_first_not_of("*?") == std::string::npos) {
        pendingPrefix = raw;  // as in *"some phrase"*
        continue;
      }
      Token t;
      // The whole run must equal the operator, in any case: and is an operator, but and* is a
      // pattern.
      if (EqualsNoCase(raw, "AND")) {
        t.kind = Token::kAnd;
      } else if (EqualsNoCase(raw, "OR")) {
        t.kind = Token::kOr;
      } else if (EqualsNoCase(raw, "NOT")) {
        t.kind = Token::kNot;
      } else {
        t.kind = Token::kWords;
        t.words = SplitWords(raw);
        // With no token left behind, a , b reads as a b, which ParseAnd joins with AND.
        if (t.words.empty()) continue;  // punctuation only: no word
      }
      tokens_.push_back(std::move(t));
    }
    // The end mark lets Peek read a token at any time, as Advance never steps past it.
    tokens_.push_back(Token());
    return true;
  }

  const Token& Peek() const { return tokens_[next_]; }
  void Advance() {
    if (next_ + 1 < tokens_.size()) ++next_;
  }

  std::unique_ptr<QueryNode> Join(QueryNode::Kind kind,
                                  std::unique_ptr<QueryNode> left,
                                  std::unique_ptr<QueryNode> right) {
    // Chains stay flat: a OR b OR c is one node with three children. Only the left side is merged,
    // so a OR (b OR c) keeps its inner node.
    if (left->kind == kind) {
      left->children.push_back(std::move(right));
      return left;
    }
    auto node = std::make_unique<QueryNode>();
    node->kind = kind;
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    return node;
  }

  std::unique_ptr<QueryNode> ParseOr() {
    std::unique_ptr<QueryNode> left = ParseAnd();
    while (left && Peek().kind == Token::kOr) {
      Advance();
      std::unique_ptr<QueryNode> right = ParseAnd();
      if (!right) return nullptr;
      left = Join(QueryNode::kOr, std::move(left), std::move(right));
    }
    return left;
  }

  bool StartsUnary(Token::Kind kind) const {
    return kind == Token::kWords || kind == Token::kNot || kind == Token::kOpen;
  }

  // Operands side by side are joined as if AND stood between them. AND binds tighter than OR: a b
  // OR c means (a AND b) OR c.
  std::unique_ptr<QueryNode> ParseAnd() {
    std::unique_ptr<QueryNode> left = ParseUnary();
    while (left) {
      if (Peek().kind == Token::kAnd) {
        Advance();
      } else if (!StartsUnary(Peek().kind)) {
        break;
      }
      std::unique_ptr<QueryNode> right = ParseUnary();
      if (!right) return nullptr;
      left = Join(QueryNode::kAnd, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<QueryNode> ParseUnary() {
    // Each NOT and each open parenthesis costs one level of recursion; the limit bounds the stack
    // a request can use.
    if (++depth_ > 200) {
      Fail("request nested too deeply");
      return nullptr;
    }
    std::unique_ptr<QueryNode> node;
    // The reference outlives Advance, which moves only next_; tokens_ does not change once Lex is
    // done.
    const Token& t = Peek();
    if (t.kind == Token::kNot) {
      Advance();
      // NOT takes just the next operand: NOT a b means (NOT a) AND b.
      std::unique_ptr<QueryNode> operand = ParseUnary();
      if (operand) {
        node = std::make_unique<QueryNode>();
        node->kind = QueryNode::kNot;
        node->children.push_back(std::move(operand));
      }
    } else if (t.kind == Token::kWords) {
      node = std::make_unique<QueryNode>();
      node->words = t.words;
      Advance();
    } else if (t.kind == Token::kOpen) {
      Advance();
      if (Peek().kind == Token::kClose) {
        Fail("empty parentheses");
      } else {
        node = ParseOr();
        if (node && Peek().kind != Token::kClose) {
          Fail("missing )");
          node.reset();
        } else if (node) {
          Advance();
        }
      }
    } else {
      Fail(t.kind == Token::kEnd ? "an operator lacks its operand"
                                 : "misplaced operator or parenthesis");
    }
    --depth_;
    return node;
  }

  const std::string& text_;
  std::vector<Token> tokens_;
  size_t next_ = 0;
  int depth_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<QueryNode> ParseRequest(const std::string& request,
                                        std::string* error) {
  return Parser(request).Parse(error);
}

bool HasWildcard(const std::string& word) {
  return word.find_first_of("*?") != std::string::npos;
}

bool WildcardMatch(const std::string& pattern, const std::string& word) {
  // Iterative glob over characters with one backtrack point.
  size_t p = 0, w = 0;
  // starP is the place after the last star met, starW the place in the word where the text after
  // that star is being tried.
  size_t starP = std::string::npos, starW = 0;
  while (w < word.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starW = w;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      // A ? takes a whole UTF-8 character, whereas literals are compared byte by byte.
      DecodeUtf8(word.data(), word.size(), &w);
      continue;
    }
    if (p < pattern.size() && pattern[p] == word[w]) {
      ++p;
      ++w;
      continue;
    }
    // On a mismatch the last star swallows one more character and matching resumes behind it. For
    // a*bc and abbc, the first b fits but c meets b; the star then takes that first b, and bc fits
    // the rest. Earlier stars need no retry, as their parts already matched at the earliest place.
    if (starP == std::string::npos) return false;
    p = starP;
    DecodeUtf8(word.data(), word.size(), &starW);
    w = starW;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing, but any other remainder fails: ab* matches ab, ab? does not.
  return p == pattern.size();
}

}  // namespace dtss
