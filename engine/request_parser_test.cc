// The word rules, request patterns, name patterns and filter expressions,
// tested below the entry points.
#include "request_parser.h"

#include <gtest/gtest.h>

#include <random>

#include "dos_pattern.h"
#include "search_job.h"
#include "text_extraction.h"
#include "scanned_words.h"
#include "tokenizer.h"

namespace dtss {
namespace {

TEST(TokenizerTest, WordsAreRunsOfLettersAndDigits) {
  FoldSettings fold;
  using W = std::vector<std::string>;
  // With default settings '_' separates, letters are folded to lower case and digits stay inside a
  // word, so x1 is one word.
  EXPECT_EQ(ScannedWords("pthread_create(x1, y);", fold), (W{"pthread", "create", "x1", "y"}));
  // An index for code keeps '_' inside words, and at their ends.
  FoldSettings code;
  code.codeWords = true;
  EXPECT_EQ(ScannedWords("pthread_create(O_NONBLOCK, __attribute__) _ é_x", code),
            (W{"pthread_create", "o_nonblock", "__attribute__", "_", "é_x"}));
  // An ideograph is a word by itself.
  EXPECT_EQ(ScannedWords("Ünïcode ΑΒΓ абв 漢字", fold), (W{"ünïcode", "αβγ", "абв", "漢", "字"}));
  EXPECT_EQ(ScannedWords("\xFF\xFEok\xC3", fold), (W{"ok"}));  // bad bytes separate
  FoldSettings loose{false, false};
  // Precomposed and decomposed accents fold alike.
  EXPECT_EQ(ScannedWords("Caf\xC3\xA9 Cafe\xCC\x81", loose), (W{"cafe", "cafe"}));
  FoldSettings strict{true, true};
  // With both flags set, the capital C and the two bytes of é come back unchanged.
  EXPECT_EQ(ScannedWords("Caf\xC3\xA9", strict), (W{"Caf\xC3\xA9"}));
  std::string huge(1000, 'a');
  // A run longer than the limit is cut to exactly kMaxWordBytes bytes, not dropped.
  EXPECT_EQ(ScannedWords(huge, fold)[0].size(), kMaxWordBytes);
}

// Equality covers the offsets too, so a right word reported at a wrong place still fails the
// comparison.
struct Token {
  std::string word;
  size_t start, end;
  bool operator==(const Token& o) const {
    return word == o.word && start == o.start && end == o.end;
  }
};

// Runs one of the scanner's two paths to its end. The size is passed along with the pointer, so a
// zero byte in the text is scanned like any other.
std::vector<Token> Tokens(const std::string& text, FoldSettings fold, bool byCharacter) {
  std::vector<Token> tokens;
  WordScanner scanner(text.data(), text.size(), fold);
  Token t;
  while (byCharacter ? scanner.NextByCharacter(&t.word, &t.start, &t.end)
                     : scanner.Next(&t.word, &t.start, &t.end)) {
    tokens.push_back(t);
  }
  return tokens;
}

std::string Printable(const std::string& text) {
  std::string out;
  // The unsigned type matters: a negative char would be widened with its sign, and 0xC3 would
  // print as FFFFFFC3 instead of \xC3.
  for (unsigned char c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
    out += hex;
  }
  return out;
}

// The scanner takes ASCII runs a byte at a time; whatever the text, it must
// find the same words at the same places as one character at a time, and
// the word stream must hold just those words.
TEST(TokenizerTest, AsciiRunsGiveTheWordsOfTheCharacterByCharacterScan) {
  // The zero byte needs the counted constructor, since a plain literal would give an empty string.
  // Pieces also combine when joined: a lone \xC3 followed by \x80 becomes a valid character.
  const std::vector<std::string> pieces = {
      "a", "Z", "q", "7", "_", " ", ".", "\n", std::string(1, '\0'), "\x7F",
      "\xC3\xA9",          // é
      "\xC3\x89",          // É
      "\xCC\x81",          // combining acute accent
      "\xE1\xBA\x9E",      // capital sharp s
      "\xCE\xA3",          // Σ
      "\xD0\x96",          // Ж
      "\xE6\xBC\xA2",      // 漢
      "\xF0\x9F\x98\x80",  // an emoji: no word character
      "\xEF\xBC\xA1",      // fullwidth A
      "\xC2\xA0",          // no-break space
      "\xFF", "\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80",  // bad sequences
      std::string(126, 'x'), std::string(127, 'Y'), std::string(128, 'z'),
  };
  // All eight combinations of the three flags; where the third value is left out, codeWords keeps
  // its default of false.
  const FoldSettings folds[] = {{false, true},       {false, false},       {true, true},
                                {true, false},       {false, true, true},  {false, false, true},
                                {true, true, true},  {true, false, true}};
  // The fixed seed yields the same texts on each run, so a failure can be repeated.
  std::mt19937 random(12);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    size_t count = random() % 12;
    for (size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    if (round % 3 == 0) {  // and bytes of any value
      // The length, 0 to 39, is drawn once because the loop counts down; a draw in the condition
      // would change the bound at each step.
      for (size_t i = random() % 40; i > 0; --i) text += static_cast<char>(random() & 0xFF);
    }
    for (const FoldSettings& fold : folds) {
      std::vector<Token> expected = Tokens(text, fold, true);
      ASSERT_EQ(Tokens(text, fold, false), expected)
          << Printable(text) << " case " << fold.caseSensitive << " accent "
          << fold.accentSensitive << " code " << fold.codeWords;
      // The expected stream is the mark, then each word followed by one blank, the last word
      // included. A text without words leaves just the mark and a count of zero.
      std::string stream(kWordStreamMark);
      for (const Token& t : expected) stream += t.word + " ";
      std::string made;
      ASSERT_EQ(MakeWordStream(text, fold, &made), expected.size()) << Printable(text);
      ASSERT_EQ(made, stream) << Printable(text);
    }
  }
}

// Escapes that name a surrogate or no code point at all still give valid
// UTF-8 text (the replacement character), whatever the file claims.
TEST(TokenizerTest, EscapesOfNoCharacterBecomeTheReplacementCharacter) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  // The first surrogate, one from the upper half, the last one, the first value past U+10FFFF, and
  // the largest 32-bit value.
  for (uint32_t cp : {0xD800u, 0xDF41u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    std::string out;
    AppendUtf8(cp, &out);
    EXPECT_EQ(out, kReplacement) << cp;
  }
  ExtractOptions options;
  // RTF writes the code as a signed 16-bit number: -8383 + 65536 = 57153, which is 0xDF41. The
  // decimal 1114112 in the HTML is 0x110000.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a.rtf", "{\\rtf\\u-8383 x}"},
      {"a.html", "<html><body>&#xD800; &#1114112;</body></html>"},
  };
  for (const Case& c : cases) {
    std::string text = ExtractText(c.bytes, c.name, options).text;
    EXPECT_NE(text.find(kReplacement), std::string::npos) << c.name;
    // ED A0 would begin the three-byte form of U+D800, and ED BD that of U+DF41.
    EXPECT_EQ(text.find("\xED\xA0"), std::string::npos) << c.name;
    EXPECT_EQ(text.find("\xED\xBD"), std::string::npos) << c.name;
  }
}

TEST(RequestParserTest, BadRequestsAreRefused) {
  // Besides unclosed quotes and unbalanced parentheses, an operator lacking an operand is refused,
  // even inside a group, and so is "---", which holds separators but no word.
  for (const char* request : {"", " ", "\"a", "(a", "a)", "a AND", "OR a", "NOT",
                              "()", "a (OR b)", "---"}) {
    std::string error;
    EXPECT_EQ(ParseRequest(request, &error), nullptr) << request;
    EXPECT_FALSE(error.empty()) << request;
  }
}

TEST(RequestParserTest, StructureOfRequests) {
  std::string error;
  // The tree is OR(AND(a, b), NOT(AND(c, "d e"))): NOT takes the whole group, and the quoted
  // phrase stays one term.
  auto node = ParseRequest("a b OR NOT (c \"d e\")", &error);
  ASSERT_NE(node, nullptr) << error;
  ASSERT_EQ(node->kind, QueryNode::kOr);
  EXPECT_EQ(node->children[0]->kind, QueryNode::kAnd);
  EXPECT_EQ(node->children[1]->kind, QueryNode::kNot);
  // This refers into the tree owned by node, so it must not be used once node is assigned again
  // below.
  const QueryNode& inner = *node->children[1]->children[0];
  ASSERT_EQ(inner.kind, QueryNode::kAnd);
  EXPECT_EQ(inner.children[1]->words, (std::vector<std::string>{"d", "e"}));
  // Wildcards touching the quotes attach to the phrase's first and last words.
  node = ParseRequest("*\"x y\"*", &error);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->words, (std::vector<std::string>{"*x", "y*"}));
}

TEST(RequestParserTest, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* word;
    bool match;
  } cases[] = {
      {"abc*", "abcdef", true}, {"*def", "abcdef", true}, {"*cd*", "abcdef", true},
      {"a*f", "abcdef", true},  {"a?c", "abc", true},     {"a?c", "ac", false},
      {"?", "é", true},         {"*", "", true},          {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXcYb", false}, {"abc", "abcd", false},  {"*aa", "aaa", true},
  };
  // "?" matches the two-byte é, so characters are counted, not bytes. "*aa" against "aaa" needs
  // the star to take one letter: settling on the first "aa" would leave an "a" over.
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.word), c.match) << c.pattern << " " << c.word;
  }
}

TEST(DosPatternTest, Matches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.txt", "a.TXT", true}, {"*.txt", "a.txt.bak", false}, {"*.*", "README", true},
      {"a?.c", "ab.c", true},   {"a?.c", "a.c", false},        {"*", ".hidden", true},
      {"x*", "y", false},
  };
  // Case is ignored, "*.*" also takes a name without a dot, and "?" needs a character to be there.
  for (const Case& c : cases) {
    EXPECT_EQ(DosMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
  // Each name ends in a zero byte and an empty name ends the list.
  const char list[] = "*.a\0*.b\0\0";
  EXPECT_EQ(ReadNameList(list), (std::vector<std::string>{"*.a", "*.b"}));
  EXPECT_TRUE(ReadNameList(nullptr).empty());
}

TEST(FilterExpressionTest, Parses) {
  NameFilter f;
  ASSERT_TRUE(ParseFilterExpression("xfilter(name \"*.ini\" name \"a b.txt\" excl \"*.ix\")", &f));
  EXPECT_EQ(f.include, (std::vector<std::string>{"*.ini", "a b.txt"}));
  EXPECT_EQ(f.exclude, (std::vector<std::string>{"*.ix"}));
  NameFilter empty;
  EXPECT_TRUE(ParseFilterExpression("xfilter()", &empty));
  EXPECT_TRUE(empty.include.empty());
  // In turn: a wrong opening word, an unquoted pattern, no closing parenthesis, an unknown key,
  // and text after the end.
  for (const char* bad : {"filter()", "xfilter(name *.c)", "xfilter(name \"*.c\"",
                          "xfilter(other \"x\")", "xfilter() trailing"}) {
    NameFilter g;
    EXPECT_FALSE(ParseFilterExpression(bad, &g)) << bad;
  }
  // Cut off at the end of its field: the whole entries are kept.
  std::string cut = "xfilter(";
  while (cut.size() < 240) cut += "name \"*.abc\" ";
  // The loop stops at 8 + 18 * 13 = 242 characters; this unfinished entry brings 252.
  cut += "name \"*.de";
  // Three x fill the text up to 255, leaving the last pattern as *.dexxx with no closing quote or
  // parenthesis.
  cut.resize(255, 'x');
  NameFilter h;
  EXPECT_TRUE(ParseFilterExpression(cut, &h));
  EXPECT_FALSE(h.include.empty());
  // The unfinished pattern is dropped, so the last whole entry comes last. The short unclosed text
  // above is refused, unlike this one.
  EXPECT_EQ(h.include.back(), "*.abc");
}

}  // namespace
}  // namespace dtss
