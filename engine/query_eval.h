// Evaluates a parsed request against a source of word hits: an index (its
// full-text table and word list) or the words of one file read directly.
// Both count hits the same way (each occurrence of a word, each place a
// phrase stands; AND and OR add their operands' hits, NOT adds none), so an
// index and a direct search over the same files agree. One evaluation per
// thread at a time per source.
#ifndef ENGINE_QUERY_EVAL_H_
#define ENGINE_QUERY_EVAL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index_store.h"
#include "request_parser.h"
#include "tokenizer.h"

struct sqlite3;

namespace dtss {

// (document id, hits), sorted by id.
using DocHits = std::vector<std::pair<int64_t, int64_t>>;

class TermSource {
 public:
  virtual ~TermSource() = default;
  virtual FoldSettings fold() const = 0;
  // Documents holding the phrase of folded word patterns (one pattern: a
  // word). False on an error that ends the search (*error says which).
  virtual bool Lookup(const std::vector<std::string>& patterns, DocHits* out,
                      std::string* error) = 0;
  virtual bool AllDocuments(DocHits* out, std::string* error) = 0;
};

// The folded form of a request word: a plain word as the tokenizer makes
// it (cut to the longest word kept), a pattern folded character by
// character; empty for a word of separators only.
std::string FoldRequestWord(const std::string& word, FoldSettings fold);

// Appends the folded words of one word of a parsed request to *out: the
// word whole where '_' is a word character of the settings, else its parts
// between underscores (the request parser keeps '_' inside words, since
// whether it joins them is each index's own setting).
void AppendRequestWords(const std::string& word, FoldSettings fold,
                        std::vector<std::string>* out);

// False with *error set when the source failed or a wildcard phrase is too
// broad to expand (*badRequest then true).
bool Evaluate(const QueryNode& node, TermSource* source, DocHits* out,
              std::string* error, bool* badRequest);

// A run of ASCII letters and digits, in lower case, that every text the
// request matches must hold (in any case) when the text is folded
// case-insensitively; empty when there is none to be sure of. Lets a search
// without an index pass over plain files that cannot match.
std::string RequiredLiteral(const QueryNode& node);

// True when `bytes` hold `literal` (lower-case ASCII) in any case.
bool ContainsNoCase(const std::string& bytes, const std::string& literal);

// The words of an index. Wildcards are expanded against the index's word
// list: read block by block where it is kept in blocks, else kept in memory
// between searches of the process while the index's list is unchanged.
class IndexTermSource : public TermSource {
 public:
  // `key` names the index (its folder) for the word list cache.
  IndexTermSource(IndexStore* store, const std::string& key)
      : store_(store), db_(store->db()), fold_(store->fold()), key_(key) {}
  FoldSettings fold() const override { return fold_; }
  bool Lookup(const std::vector<std::string>& patterns, DocHits* out,
              std::string* error) override;
  bool AllDocuments(DocHits* out, std::string* error) override;

 private:
  // Appends the files the expression finds in every part, with their hits,
  // unsorted (Lookup sums them per file once at its end).
  bool Match(const std::string& expression, DocHits* out, std::string* error);
  bool MatchPart(int part, const std::string& expression, DocHits* out,
                 std::string* error);
  // The files of one wildcard, with their hits, in an index that keeps
  // each word's files: the rows of the words it matches.
  bool WildcardFiles(const std::string& pattern, DocHits* out, std::string* error);
  bool Expand(const std::string& pattern, std::vector<std::string>* words,
              std::string* error);
  // Reads only the blocks of the word list that can hold a match: by the
  // pattern's prefix, else by the grams of its literal runs.
  bool ExpandByBlocks(const std::string& pattern, std::vector<std::string>* words,
                      std::string* error);
  bool ExpandByVocabulary(const std::string& pattern,
                          std::vector<std::string>* words, std::string* error);
  IndexStore* store_;
  sqlite3* db_;
  FoldSettings fold_;
  std::string key_;
  std::shared_ptr<const std::string> wordList_;
  bool vocabReady_ = false;
};

// The words of one text, as document 1.
class TextTermSource : public TermSource {
 public:
  TextTermSource(const std::string& text, FoldSettings fold);
  FoldSettings fold() const override { return fold_; }
  bool Lookup(const std::vector<std::string>& patterns, DocHits* out,
              std::string* error) override;
  bool AllDocuments(DocHits* out, std::string* error) override;

 private:
  FoldSettings fold_;
  std::vector<std::string> words_;
};

}  // namespace dtss

#endif  // ENGINE_QUERY_EVAL_H_
