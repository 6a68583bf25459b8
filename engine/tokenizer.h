// The engine's word tokenizer: one definition of a word for indexing, for
// requests and for the search without an index. A word is a run of Unicode
// letters, digits and combining marks; everything else separates words, the
// underscore too, but for an index made for code, where '_' joins words
// (O_NONBLOCK, __attribute__). An ideograph or kana is a word by itself.
// Stateless functions, safe from any thread.
#ifndef ENGINE_TOKENIZER_H_
#define ENGINE_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <string>

struct sqlite3;

namespace dtss {

// How words are folded, fixed for an index when it is created.
struct FoldSettings {
  bool caseSensitive = false;
  bool accentSensitive = true;
  bool codeWords = false;  // '_' is a word character
};

// Words longer than this many bytes are cut to it (at a character edge), so
// that long runs such as encoded data do not flood the word list.
constexpr size_t kMaxWordBytes = 128;

// Decodes one UTF-8 character at text[*pos] and advances *pos. A byte that
// does not start a valid sequence yields U+FFFD and advances by one.
// REQUIRES: *pos < size.
uint32_t DecodeUtf8(const char* text, size_t size, size_t* pos);
void AppendUtf8(uint32_t cp, std::string* out);

bool IsWordChar(uint32_t cp);
// The same, with '_' a word character where the settings make it one.
bool IsWordChar(uint32_t cp, FoldSettings fold);

// True for a character that is a word by itself (with the combining marks
// that follow it): the ideographs and kana of the scripts written without
// blanks between words. A request of several of them is the phrase of
// those words.
bool StandsAlone(uint32_t cp);

// True for a non-spacing or enclosing combining mark.
bool IsCombiningMark(uint32_t cp);

// Walks the words of a UTF-8 text, folding each by the settings.
class WordScanner {
 public:
  WordScanner(const char* text, size_t size, FoldSettings fold)
      : text_(text), size_(size), fold_(fold) {}

  // Next word into *word with its byte range [*start, *end) in the text;
  // false at the end of the text. Takes runs of ASCII a byte at a time.
  bool Next(std::string* word, size_t* start, size_t* end);
  // The same, appending the word to *out.
  bool AppendNext(std::string* out, size_t* start, size_t* end);
  // Appends every word left, each followed by one blank, to *out; returns
  // how many. The words of AppendNext, ASCII words taken without a call each.
  size_t AppendWordStream(std::string* out);
  // The same words and ranges as Next, found one character at a time: the
  // definition that Next is held to.
  bool NextByCharacter(std::string* word, size_t* start, size_t* end);
  size_t position() const { return pos_; }

 private:
  // Appends the word character cp (just decoded; pos_ is past it) and
  // those that follow it to the word begun at (*out)[base], folded and cut
  // at kMaxWordBytes; *last becomes the end of the word's last character.
  void GatherWord(uint32_t cp, size_t base, std::string* out, size_t* last);

  const char* text_;
  size_t size_;
  FoldSettings fold_;
  size_t pos_ = 0;
};

// Folds one character by the settings; 0 when the character disappears
// (a combining mark of an accent-insensitive index).
uint32_t FoldChar(uint32_t cp, FoldSettings fold);

// Folds a request word the way words of the text are folded; the wildcard
// characters * and ? are kept as they are.
std::string FoldPattern(const std::string& pattern, FoldSettings fold);

// A word stream: the folded words of a text, each followed by one blank,
// after the two bytes kWordStreamMark. Index jobs make it on their reading
// threads and store it in place of the text, so that the one thread that
// writes the index only splits it at the blanks. The full-text tokenizer
// takes a stored document that begins with the mark as a word stream; any
// other text it tokenizes in full. Returns the number of words.
constexpr char kWordStreamMark[] = "\x01\x02";
size_t MakeWordStream(const std::string& text, FoldSettings fold,
                      std::string* stream);

// Called by the full-text tokenizer every few thousand words of a text
// being stored: lets a job report progress and stop inside a large file.
// Returns false to abandon the text. Set per thread; null: never called.
class TokenHook {
 public:
  virtual ~TokenHook() = default;
  virtual bool OnWords(size_t bytesDone, size_t bytesTotal) = 0;
  size_t words = 0;  // words seen since the hook was installed
};
void SetThreadTokenHook(TokenHook* hook);

// Registers the tokenizer "dtsswords" with the full-text module of db. Its
// two arguments are the case and accent sensitivity ("0" or "1"); a third,
// "1", makes '_' a word character.
// Returns an SQLite result code.
int RegisterTokenizer(sqlite3* db);

// Name and arguments of the tokenizer for an index with these settings, as
// written into the table definition.
std::string TokenizerSpec(FoldSettings fold);

}  // namespace dtss

#endif  // ENGINE_TOKENIZER_H_
