#include "query_eval.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "file_hit_sums.h"
#include "literal_search.h"
#include "small_page_cache.h"
#include "word_grams.h"

namespace dtss {
namespace {

constexpr size_t kMaxPhraseExpansions = 1000;
// The words of an expanded pattern go to the full-text table this many to a
// query: its cost for an OR grows with the words times the rows each step
// looks at, so that many small queries cost less than a few large ones
// (a third to a half at 600 words over 2,000 files).
constexpr size_t kTermsPerMatch = 32;
// The page cache while a wildcard's word list blocks and word rows are read:
// a few hundred pages, enough for the inner pages of their trees.
constexpr int kWildcardCacheKiB = 512;

// What a search says when a word's rows of files cannot be read.
constexpr const char kUnreadableWordRows[] = "the files of a word cannot be read";

DocHits Intersect(const DocHits& a, const DocHits& b) {
  DocHits out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first < b[j].first) {
      ++i;
    } else if (b[j].first < a[i].first) {
      ++j;
    } else {
      out.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i, ++j;
    }
  }
  return out;
}

DocHits Unite(const DocHits& a, const DocHits& b) {
  DocHits out;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j >= b.size() || (i < a.size() && a[i].first < b[j].first)) {
      out.push_back(a[i++]);
    } else if (i >= a.size() || b[j].first < a[i].first) {
      out.push_back(b[j++]);
    } else {
      out.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i, ++j;
    }
  }
  return out;
}

DocHits Subtract(const DocHits& all, const DocHits& b) {
  DocHits out;
  size_t j = 0;
  for (const auto& d : all) {
    while (j < b.size() && b[j].first < d.first) ++j;
    if (j < b.size() && b[j].first == d.first) continue;
    out.emplace_back(d.first, 0);
  }
  return out;
}

bool OnlyStars(const std::string& pattern) {
  return !pattern.empty() && pattern.find_first_not_of('*') == std::string::npos;
}

std::string Quote(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string FoldRequestWord(const std::string& word, FoldSettings fold) {
  if (HasWildcard(word)) return FoldPattern(word, fold);
  WordScanner scanner(word.data(), word.size(), fold);
  std::string folded;
  size_t start, end;
  if (!scanner.Next(&folded, &start, &end)) return std::string();
  return folded;
}

void AppendRequestWords(const std::string& word, FoldSettings fold,
                        std::vector<std::string>* out) {
  size_t begin = 0;
  for (;;) {
    size_t end = fold.codeWords ? std::string::npos : word.find('_', begin);
    std::string part = word.substr(begin, end == std::string::npos ? end : end - begin);
    std::string folded = part.empty() ? std::string() : FoldRequestWord(part, fold);
    if (!folded.empty()) out->push_back(std::move(folded));
    if (end == std::string::npos) return;
    begin = end + 1;
  }
}

bool Evaluate(const QueryNode& node, TermSource* source, DocHits* out,
              std::string* error, bool* badRequest) {
  switch (node.kind) {
    case QueryNode::kTerm: {
      std::vector<std::string> folded;
      for (const std::string& w : node.words) AppendRequestWords(w, source->fold(), &folded);
      out->clear();
      if (folded.empty()) return true;  // only marks: matches nothing
      if (folded.size() == 1 && OnlyStars(folded[0])) {
        return source->AllDocuments(out, error) &&
               (out->erase(std::remove_if(out->begin(), out->end(),
                                          [](const auto& d) { return d.second == 0; }),
                           out->end()),
                true);
      }
      bool ok = source->Lookup(folded, out, error);
      if (!ok && error->find("too broad") != std::string::npos) *badRequest = true;
      return ok;
    }
    case QueryNode::kNot: {
      DocHits all, inner;
      if (!source->AllDocuments(&all, error)) return false;
      if (!Evaluate(*node.children[0], source, &inner, error, badRequest)) return false;
      *out = Subtract(all, inner);
      return true;
    }
    case QueryNode::kAnd:
    case QueryNode::kOr: {
      bool first = true;
      for (const auto& child : node.children) {
        DocHits part;
        if (!Evaluate(*child, source, &part, error, badRequest)) return false;
        if (first) {
          *out = std::move(part);
          first = false;
        } else {
          *out = node.kind == QueryNode::kAnd ? Intersect(*out, part)
                                              : Unite(*out, part);
        }
        if (node.kind == QueryNode::kAnd && out->empty()) return true;
      }
      return true;
    }
  }
  return true;
}

std::string RequiredLiteral(const QueryNode& node) {
  if (node.kind == QueryNode::kAnd) {
    for (const auto& child : node.children) {
      std::string literal = RequiredLiteral(*child);
      if (!literal.empty()) return literal;
    }
    return std::string();
  }
  if (node.kind != QueryNode::kTerm) return std::string();
  // Every ASCII run of a request word stands in a matching text as itself,
  // up to case: folding maps no other character to ASCII but the Kelvin
  // sign, which the caller checks for.
  std::string best, current;
  for (const std::string& word : node.words) {
    for (size_t i = 0; i <= word.size(); ++i) {
      char c = i < word.size() ? word[i] : '\0';
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        current += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        continue;
      }
      if (current.size() > best.size()) best = current;
      current.clear();
    }
  }
  return best;
}

bool ContainsNoCase(const std::string& bytes, const std::string& literal) {
  if (literal.empty()) return true;
  const size_t n = literal.size();
  if (bytes.size() < n) return false;
  const char first = literal[0];
  const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
  const char* data = bytes.data();
  const char* last = data + (bytes.size() - n);  // the last place a match can start
  // Each spelling of the first character is looked for with memchr, which
  // is many times faster than a loop testing both at every byte.
  for (char lead : {first, firstUpper}) {
    for (const char* at = data; at <= last;) {
      const void* hit = std::memchr(at, lead, static_cast<size_t>(last - at) + 1);
      if (hit == nullptr) break;
      const char* p = static_cast<const char*>(hit);
      size_t k = 1;
      for (; k < n; ++k) {
        char b = p[k];
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
        if (b != literal[k]) break;
      }
      if (k == n) return true;
      at = p + 1;
    }
    if (firstUpper == first) break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Index source.

bool IndexTermSource::Match(const std::string& expression, DocHits* out,
                            std::string* error) {
  for (int part = 0; part < store_->layout().shards; ++part) {
    if (!MatchPart(part, expression, out, error)) return false;
  }
  return true;
}

bool IndexTermSource::MatchPart(int part, const std::string& expression,
                                DocHits* out, std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  std::string sql = "SELECT rowid, hits(fulltext) FROM " + FullTextTable(part) +
                    " WHERE fulltext MATCH ?1";
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_bind_text(stmt, 1, expression.data(),
                    static_cast<int>(expression.size()), SQLITE_STATIC);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    out->emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

namespace {

struct CachedList {
  int64_t generation = 0;
  std::shared_ptr<const std::string> list;
};
std::mutex g_cacheMutex;
std::map<std::string, CachedList>* g_cache = new std::map<std::string, CachedList>;

// The longest run of characters in a pattern that holds no wildcard.
std::string LongestLiteral(const std::string& pattern) {
  std::string best, current;
  for (char c : pattern) {
    if (c == '*' || c == '?') {
      if (current.size() > best.size()) best = current;
      current.clear();
    } else {
      current += c;
    }
  }
  return current.size() > best.size() ? current : best;
}

}  // namespace

namespace {

// Appends the words of `list` (one a line, sorted) that match `pattern`,
// testing only those that hold `literal` (its longest literal run).
void MatchListWords(const std::string& list, const std::string& pattern,
                    const std::string& literal, std::vector<std::string>* words) {
  size_t pos = 0;
  while (pos < list.size()) {
    size_t hit = literal.empty() ? pos : FindLiteral(list, literal, pos);
    if (hit == std::string::npos) break;
    size_t start = list.rfind('\n', hit);
    start = start == std::string::npos ? 0 : start + 1;
    if (literal.empty()) start = pos;
    size_t end = list.find('\n', hit);
    if (end == std::string::npos) end = list.size();
    std::string word = list.substr(start, end - start);
    if (!word.empty() && WildcardMatch(pattern, word)) words->push_back(std::move(word));
    pos = end + 1;
  }
}

std::vector<int64_t> IntersectBlocks(const std::vector<int64_t>& a,
                                     const std::vector<int64_t>& b) {
  std::vector<int64_t> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

}  // namespace

bool IndexTermSource::ExpandByBlocks(const std::string& pattern,
                                     std::vector<std::string>* words,
                                     std::string* error) {
  const std::string kUnreadable = "the word list cannot be read";
  int64_t count = 0;
  if (!store_->WordBlockCount(&count)) {
    *error = kUnreadable;
    return false;
  }
  std::string literal = LongestLiteral(pattern);
  std::string prefix = pattern.substr(0, pattern.find_first_of("*?"));
  std::string block;
  if (!prefix.empty()) {
    // The words with the prefix lie together: from the last block that
    // begins at or below it to the first that begins above all of them.
    int64_t low = 1, high = count, start = 1;
    while (low <= high) {
      int64_t middle = low + (high - low) / 2;
      if (!store_->ReadWordBlock(middle, &block)) {
        *error = kUnreadable;
        return false;
      }
      if (block.compare(0, block.find('\n'), prefix) <= 0) {
        start = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    for (int64_t id = start; id <= count; ++id) {
      if (!store_->ReadWordBlock(id, &block)) {
        *error = kUnreadable;
        return false;
      }
      std::string first = block.substr(0, block.find('\n'));
      if (id > start && first.compare(0, prefix.size(), prefix) > 0) break;
      MatchListWords(block, pattern, literal, words);
    }
    return true;
  }
  // Otherwise the blocks that hold every gram of the pattern's literal
  // runs, or all of them when it has none.
  std::vector<Gram> grams = PatternGrams(pattern, store_->KeepsLongGrams());
  std::vector<int64_t> blocks, some;
  for (size_t k = 0; k < grams.size(); ++k) {
    if (!store_->GramBlocks(grams[k], &some)) {
      *error = kUnreadable;
      return false;
    }
    blocks = k == 0 ? some : IntersectBlocks(blocks, some);
    if (blocks.empty()) return true;
  }
  if (grams.empty()) {
    for (int64_t id = 1; id <= count; ++id) blocks.push_back(id);
  }
  for (int64_t id : blocks) {
    if (!store_->ReadWordBlock(id, &block)) {
      *error = kUnreadable;
      return false;
    }
    MatchListWords(block, pattern, literal, words);
  }
  return true;
}

bool IndexTermSource::Expand(const std::string& pattern,
                             std::vector<std::string>* words,
                             std::string* error) {
  if (store_->KeepsWordBlocks()) {
    if (store_->WordListGeneration() == 0) return ExpandByVocabulary(pattern, words, error);
    return ExpandByBlocks(pattern, words, error);
  }
  if (!wordList_) {
    int64_t generation = store_->WordListGeneration();
    if (generation == 0) return ExpandByVocabulary(pattern, words, error);
    {
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      auto it = g_cache->find(key_);
      if (it != g_cache->end() && it->second.generation == generation) {
        wordList_ = it->second.list;
      }
    }
    if (!wordList_) {
      auto list = std::make_shared<std::string>();
      int64_t loaded = 0;
      if (!store_->LoadWordList(list.get(), &loaded)) {
        *error = "the word list cannot be read";
        return false;
      }
      wordList_ = list;
      std::lock_guard<std::mutex> lock(g_cacheMutex);
      if (g_cache->size() >= 16) g_cache->clear();
      (*g_cache)[key_] = CachedList{loaded, list};
    }
  }
  // Scan for the pattern's longest literal part, then test each word that
  // holds it; a pattern of wildcards only tests every word.
  MatchListWords(*wordList_, pattern, LongestLiteral(pattern), words);
  return true;
}

bool IndexTermSource::ExpandByVocabulary(const std::string& pattern,
                                         std::vector<std::string>* words,
                                         std::string* error) {
  if (!vocabReady_) {
    int rc = sqlite3_exec(db_,
                          "CREATE VIRTUAL TABLE IF NOT EXISTS temp.vocab USING"
                          " fts5vocab(main, 'fulltext', 'row')",
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      return false;
    }
    vocabReady_ = true;
  }
  // The characters before the first wildcard bound the scan of the list.
  std::string prefix = pattern.substr(0, pattern.find_first_of("*?"));
  std::string sql = "SELECT term FROM temp.vocab";
  if (!prefix.empty()) sql += " WHERE term >= ?1 AND term < ?2";
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  std::string upper = prefix + "\xF4\x8F\xBF\xBF\xFF";
  if (!prefix.empty()) {
    sqlite3_bind_text(stmt, 1, prefix.data(), static_cast<int>(prefix.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, upper.data(), static_cast<int>(upper.size()),
                      SQLITE_STATIC);
  }
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const char* term = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    int n = sqlite3_column_bytes(stmt, 0);
    if (term == nullptr) continue;
    std::string word(term, static_cast<size_t>(n));
    if (WildcardMatch(pattern, word)) words->push_back(std::move(word));
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

namespace {

// True for `word*` (stars only after it) where `word` is what the word
// scanner makes of itself: the full-text table's own prefix query then
// matches exactly the words that the pattern does.
bool IsWholeWordPrefix(const std::string& pattern, FoldSettings fold) {
  size_t star = pattern.find('*');
  if (star == 0 || star == std::string::npos) return false;
  if (pattern.find_first_not_of('*', star) != std::string::npos) return false;
  if (pattern.find('?') != std::string::npos) return false;
  std::string prefix = pattern.substr(0, star);
  WordScanner scanner(prefix.data(), prefix.size(), fold);
  std::string word;
  size_t start, end;
  return scanner.Next(&word, &start, &end) && word == prefix && start == 0 &&
         end == prefix.size() && !scanner.Next(&word, &start, &end);
}

}  // namespace

bool IndexTermSource::WildcardFiles(const std::string& pattern, DocHits* out,
                                    std::string* error) {
  // The word list's blocks and the words' rows are read in ascending order,
  // nearly every page once.
  SmallPageCache cache(store_, kWildcardCacheKiB);
  std::string prefix = pattern.substr(0, pattern.find_first_of("*?"));
  if (!prefix.empty()) {
    // The rows of the words with that beginning lie together: one range,
    // without the word list.
    if (!store_->PrefixWordFiles(
            prefix, [&](const std::string& word) { return WildcardMatch(pattern, word); },
            out)) {
      *error = kUnreadableWordRows;
      return false;
    }
    SumHitsByFile(out);
    return true;
  }
  std::vector<std::string> words;
  if (!Expand(pattern, &words, error)) return false;
  for (const std::string& word : words) {
    if (!store_->WordFiles(word, out)) {
      *error = kUnreadableWordRows;
      return false;
    }
  }
  if (words.size() > 1) SumHitsByFile(out);
  return true;
}

bool IndexTermSource::Lookup(const std::vector<std::string>& patterns,
                             DocHits* out, std::string* error) {
  out->clear();
  if (patterns.size() == 1 && store_->KeepsWordFiles()) {
    if (HasWildcard(patterns[0])) return WildcardFiles(patterns[0], out, error);
    // A word's own files, read from its rows.
    if (store_->WordFiles(patterns[0], out)) return true;
    *error = kUnreadableWordRows;
    return false;
  }
  if (patterns.size() == 1 && IsWholeWordPrefix(patterns[0], store_->fold())) {
    // Without the files of each word, a pattern that is a word's beginning
    // and a star is one prefix query of the full-text table: the same words
    // and hits as the words it expands to, each asked for.
    std::string prefix = patterns[0].substr(0, patterns[0].find('*'));
    if (!Match(Quote(prefix) + "*", out, error)) return false;
    SumHitsByFile(out);
    return true;
  }
  // Each position of the phrase becomes its list of words.
  std::vector<std::vector<std::string>> choices;
  size_t combinations = 1;
  for (const std::string& p : patterns) {
    std::vector<std::string> words;
    if (HasWildcard(p)) {
      SmallPageCache cache(store_, kWildcardCacheKiB);  // the word list's blocks, read once
      if (!Expand(p, &words, error)) return false;
    } else {
      words.push_back(p);
    }
    if (words.empty()) return true;  // a pattern no word matches
    combinations *= words.size();
    if (patterns.size() > 1 && combinations > kMaxPhraseExpansions) {
      *error = "a wildcard phrase is too broad";
      return false;
    }
    choices.push_back(std::move(words));
  }
  if (choices.size() == 1) {
    const std::vector<std::string>& words = choices[0];
    for (size_t i = 0; i < words.size(); i += kTermsPerMatch) {
      std::string expr;
      for (size_t k = i; k < words.size() && k < i + kTermsPerMatch; ++k) {
        if (!expr.empty()) expr += " OR ";
        expr += Quote(words[k]);
      }
      if (!Match(expr, out, error)) return false;
    }
    SumHitsByFile(out);
    return true;
  }
  std::vector<size_t> index(choices.size(), 0);
  for (;;) {
    std::string phrase;
    for (size_t k = 0; k < choices.size(); ++k) {
      if (k) phrase += ' ';
      phrase += choices[k][index[k]];
    }
    if (!Match(Quote(phrase), out, error)) return false;
    size_t k = choices.size();
    while (k > 0) {
      --k;
      if (++index[k] < choices[k].size()) break;
      index[k] = 0;
      if (k == 0) {
        SumHitsByFile(out);
        return true;
      }
    }
  }
}

bool IndexTermSource::AllDocuments(DocHits* out, std::string* error) {
  out->clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT id, words FROM files ORDER BY id",
                              -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    out->emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

// ---------------------------------------------------------------------------
// Text source.

TextTermSource::TextTermSource(const std::string& text, FoldSettings fold)
    : fold_(fold) {
  WordScanner scanner(text.data(), text.size(), fold);
  std::string word;
  size_t start, end;
  while (scanner.Next(&word, &start, &end)) words_.push_back(word);
}

bool TextTermSource::Lookup(const std::vector<std::string>& patterns,
                            DocHits* out, std::string*) {
  out->clear();
  int64_t hits = 0;
  size_t n = patterns.size();
  std::vector<bool> wild(n);
  for (size_t k = 0; k < n; ++k) wild[k] = HasWildcard(patterns[k]);
  for (size_t i = 0; i + n <= words_.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < n && match; ++k) {
      match = wild[k] ? WildcardMatch(patterns[k], words_[i + k])
                      : patterns[k] == words_[i + k];
    }
    if (match) ++hits;
  }
  if (hits > 0) out->emplace_back(1, hits);
  return true;
}

bool TextTermSource::AllDocuments(DocHits* out, std::string*) {
  out->clear();
  out->emplace_back(1, static_cast<int64_t>(words_.size()));
  return true;
}

}  // namespace dtss
