#include "tokenizer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "unicode_normalization.h"
#include "unicode_tables.h"

namespace dtss {
namespace {

bool InRanges(const CodeRange* table, size_t count, uint32_t cp) {
  const CodeRange* end = table + count;
  const CodeRange* it = std::upper_bound(
      table, end, cp, [](uint32_t v, const CodeRange& r) { return v < r.first; });
  if (it == table) return false;
  --it;
  return cp >= it->first && cp <= it->last;
}

uint32_t Mapped(const CodeRange* table, size_t count, uint32_t cp) {
  const CodeRange* end = table + count;
  const CodeRange* it = std::lower_bound(
      table, end, cp, [](const CodeRange& r, uint32_t v) { return r.first < v; });
  return (it != end && it->first == cp) ? it->last : cp;
}

bool IsMark(uint32_t cp) {
  return cp >= 0x300 && InRanges(kMarkRanges, kMarkRangesCount, cp);
}

// The hook of each thread that has one. Kept in a plain table rather than
// in thread-local storage, which a host that unloads the engine would leave
// dangling.
std::mutex g_hookMutex;
std::vector<std::pair<std::thread::id, TokenHook*>>* g_hooks =
    new std::vector<std::pair<std::thread::id, TokenHook*>>;

TokenHook* ThreadTokenHook() {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  std::thread::id self = std::this_thread::get_id();
  for (const auto& h : *g_hooks) {
    if (h.first == self) return h.second;
  }
  return nullptr;
}

}  // namespace

uint32_t DecodeUtf8(const char* text, size_t size, size_t* pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = *pos;
  unsigned char c = s[i];
  if (c < 0x80) {
    *pos = i + 1;
    return c;
  }
  int extra = 0;
  uint32_t cp = 0;
  uint32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    *pos = i + 1;
    return 0xFFFD;
  }
  if (i + extra >= size) {
    *pos = i + 1;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char n = s[i + k];
    if ((n & 0xC0) != 0x80) {
      *pos = i + 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (n & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *pos = i + 1;
    return 0xFFFD;
  }
  *pos = i + 1 + extra;
  return cp;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  // A surrogate or a value past the last code point has no UTF-8 form; the
  // text stays valid UTF-8 whatever a file's escapes claim.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsWordChar(uint32_t cp) {
  if (cp < 0x80) {
    return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') ||
           (cp >= 'A' && cp <= 'Z');
  }
  return InRanges(kWordRanges, kWordRangesCount, cp);
}

bool StandsAlone(uint32_t cp) {
  // The kana's own combining marks (the voiced sound marks) join the
  // character before them as every mark does, wherever they stand.
  if (IsMark(cp)) return false;
  return (cp >= 0x3040 && cp <= 0x30FF) ||   // hiragana, katakana
         (cp >= 0x31F0 && cp <= 0x31FF) ||   // katakana extensions
         (cp >= 0x3400 && cp <= 0x4DBF) ||   // ideographs, extension A
         (cp >= 0x4E00 && cp <= 0x9FFF) ||   // ideographs
         (cp >= 0xF900 && cp <= 0xFAFF) ||   // compatibility ideographs
         (cp >= 0xFF66 && cp <= 0xFF9F) ||   // half-width katakana
         (cp >= 0x20000 && cp <= 0x3FFFF);   // ideographs, extensions B on
}

bool IsCombiningMark(uint32_t cp) { return IsMark(cp); }

bool IsWordChar(uint32_t cp, FoldSettings fold) {
  return (cp == '_' && fold.codeWords) || IsWordChar(cp);
}

uint32_t FoldChar(uint32_t cp, FoldSettings fold) {
  if (cp < 0x80) {
    if (!fold.caseSensitive && cp >= 'A' && cp <= 'Z') return cp + 32;
    return cp;
  }
  if (!fold.accentSensitive) {
    if (IsMark(cp)) return 0;
    cp = Mapped(kAccentMap, kAccentMapCount, cp);
  }
  if (!fold.caseSensitive) cp = Mapped(kLowerMap, kLowerMapCount, cp);
  return cp;
}

namespace {

// For each byte: 0 when it is an ASCII byte that separates words or not
// ASCII at all, else the ASCII word character as FoldChar folds it; one
// table for each case setting ([1]: case-sensitive) and word setting ([1]:
// '_' a word character), as IsWordChar and FoldChar have it.
struct AsciiFold {
  char table[2][2][256] = {};
  constexpr AsciiFold() {
    for (int sensitive = 0; sensitive < 2; ++sensitive) {
      for (int code = 0; code < 2; ++code) {
        for (int c = 0; c < 128; ++c) {
          bool upper = c >= 'A' && c <= 'Z';
          bool word = upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      (code != 0 && c == '_');
          table[sensitive][code][c] =
              word ? static_cast<char>(upper && sensitive == 0 ? c + 32 : c) : 0;
        }
      }
    }
  }
};
constexpr AsciiFold kAsciiFold;

}  // namespace

namespace {

// Replaces the word at (*out)[base] by its canonical composition, folded
// again (a composed letter may fold where its parts did not) and cut at
// kMaxWordBytes.
void ComposeWord(size_t base, FoldSettings fold, std::string* out) {
  std::vector<uint32_t> text;
  size_t pos = base;
  while (pos < out->size()) text.push_back(DecodeUtf8(out->data(), out->size(), &pos));
  ComposeNfc(&text);
  out->resize(base);
  for (uint32_t cp : text) {
    uint32_t folded = FoldChar(cp, fold);
    if (folded == 0) continue;
    size_t before = out->size();
    AppendUtf8(folded, out);
    if (out->size() - base > kMaxWordBytes) {
      out->resize(before);
      break;
    }
  }
}

}  // namespace

void WordScanner::GatherWord(uint32_t cp, size_t base, std::string* out, size_t* last) {
  // A word that composition may change is gathered past the cut, so that
  // it is cut after composing, where its precomposed twin is cut.
  bool compose = false;
  bool alone = StandsAlone(cp);  // then only marks may follow
  for (;;) {
    if (!compose && MayChangeUnderNfc(cp)) compose = true;
    size_t limit = compose ? 4 * kMaxWordBytes : kMaxWordBytes;
    uint32_t folded = FoldChar(cp, fold_);
    if (folded != 0 && out->size() - base < limit) {
      size_t before = out->size();
      AppendUtf8(folded, out);
      if (out->size() - base > limit) out->resize(before);
    }
    if (pos_ >= size_) break;
    size_t next = pos_;
    cp = DecodeUtf8(text_, size_, &next);
    if (!IsWordChar(cp, fold_)) break;
    if (alone ? !IsMark(cp) : (cp >= 0x3040 && StandsAlone(cp))) break;
    pos_ = next;
    *last = pos_;
  }
  if (compose) ComposeWord(base, fold_, out);
}

bool WordScanner::AppendNext(std::string* out, size_t* start, size_t* end) {
  const size_t base = out->size();
  const auto* s = reinterpret_cast<const unsigned char*>(text_);
  const char* table = kAsciiFold.table[fold_.caseSensitive ? 1 : 0][fold_.codeWords ? 1 : 0];
  while (pos_ < size_) {
    size_t begin = pos_;
    size_t last;
    if (s[begin] < 0x80) {
      size_t p = begin;
      while (p < size_ && s[p] < 0x80 && table[s[p]] == 0) ++p;  // ASCII separators
      pos_ = p;
      if (p == size_ || s[p] >= 0x80) continue;
      // A word that starts with ASCII: its ASCII run byte by byte, the rest
      // (from its first other character on) one character at a time.
      begin = p;
      size_t runEnd = p + 1;
      while (runEnd < size_ && table[s[runEnd]] != 0) ++runEnd;
      size_t keep = std::min(runEnd - p, kMaxWordBytes);
      out->resize(base + keep);
      char* to = &(*out)[base];
      for (size_t i = 0; i < keep; ++i) to[i] = table[s[p + i]];
      pos_ = last = runEnd;
      if (runEnd < size_ && s[runEnd] >= 0x80) {
        size_t next = runEnd;
        uint32_t cp = DecodeUtf8(text_, size_, &next);
        if (IsWordChar(cp, fold_) && !StandsAlone(cp)) {
          pos_ = last = next;
          GatherWord(cp, base, out, &last);
        }
      }
    } else {
      uint32_t cp = DecodeUtf8(text_, size_, &pos_);
      if (!IsWordChar(cp, fold_)) continue;
      last = pos_;
      GatherWord(cp, base, out, &last);
    }
    if (out->size() == base) continue;  // only marks that folding removed
    *start = begin;
    *end = last;
    return true;
  }
  return false;
}

bool WordScanner::Next(std::string* word, size_t* start, size_t* end) {
  word->clear();
  return AppendNext(word, start, end);
}

bool WordScanner::NextByCharacter(std::string* word, size_t* start, size_t* end) {
  word->clear();
  while (pos_ < size_) {
    size_t begin = pos_;
    uint32_t cp = DecodeUtf8(text_, size_, &pos_);
    if (!IsWordChar(cp, fold_)) continue;
    size_t last = pos_;
    GatherWord(cp, 0, word, &last);
    if (word->empty()) continue;  // only marks that folding removed
    *start = begin;
    *end = last;
    return true;
  }
  return false;
}

std::string FoldPattern(const std::string& pattern, FoldSettings fold) {
  std::string out;
  size_t pos = 0;
  bool compose = false;
  while (pos < pattern.size()) {
    uint32_t cp = DecodeUtf8(pattern.data(), pattern.size(), &pos);
    compose = compose || MayChangeUnderNfc(cp);
    uint32_t folded = (cp == '*' || cp == '?') ? cp : FoldChar(cp, fold);
    if (folded != 0) AppendUtf8(folded, &out);
  }
  if (!compose) return out;
  // The wildcard characters compose with nothing, so the pattern composes
  // as its words do.
  std::vector<uint32_t> text;
  pos = 0;
  while (pos < out.size()) text.push_back(DecodeUtf8(out.data(), out.size(), &pos));
  ComposeNfc(&text);
  out.clear();
  for (uint32_t cp : text) {
    uint32_t folded = (cp == '*' || cp == '?') ? cp : FoldChar(cp, fold);
    if (folded != 0) AppendUtf8(folded, &out);
  }
  return out;
}

void SetThreadTokenHook(TokenHook* hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  std::thread::id self = std::this_thread::get_id();
  for (size_t i = 0; i < g_hooks->size(); ++i) {
    if ((*g_hooks)[i].first == self) {
      g_hooks->erase(g_hooks->begin() + static_cast<long>(i));
      break;
    }
  }
  if (hook != nullptr) g_hooks->emplace_back(self, hook);
}

size_t WordScanner::AppendWordStream(std::string* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text_);
  const char* table = kAsciiFold.table[fold_.caseSensitive ? 1 : 0][fold_.codeWords ? 1 : 0];
  // out holds room past `used`, always at least the rest of the text and
  // one byte: an ASCII word and its blank take no more than the word and
  // the separator after it (or the end of the text) take in the text.
  size_t used = out->size();
  auto room = [&](size_t need) {
    if (out->size() - used < need) out->resize(std::max(out->size() * 2, used + need));
  };
  room(size_ - pos_ + 1);
  std::string word;
  size_t count = 0;
  while (pos_ < size_) {
    size_t p = pos_;
    while (p < size_ && s[p] < 0x80 && table[s[p]] == 0) ++p;  // ASCII separators
    pos_ = p;
    if (p == size_) break;
    if (s[p] < 0x80) {
      // The run is folded into the room as it is scanned; it counts only
      // when the word is ASCII throughout, as AppendNext would fold it.
      char* to = &(*out)[used];
      size_t runEnd = p;
      for (char c; runEnd < size_ && (c = table[s[runEnd]]) != 0; ++runEnd) to[runEnd - p] = c;
      if (runEnd == size_ || s[runEnd] < 0x80) {
        size_t keep = std::min(runEnd - p, kMaxWordBytes);
        to[keep] = ' ';
        used += keep + 1;
        ++count;
        pos_ = runEnd;
        continue;
      }
    }
    size_t start, end;
    word.clear();
    if (!AppendNext(&word, &start, &end)) break;
    room(word.size() + 1 + (size_ - pos_) + 1);
    std::memcpy(&(*out)[used], word.data(), word.size());
    used += word.size();
    (*out)[used++] = ' ';
    ++count;
  }
  out->resize(used);
  return count;
}

size_t MakeWordStream(const std::string& text, FoldSettings fold,
                      std::string* stream) {
  stream->assign(kWordStreamMark, 2);
  WordScanner scanner(text.data(), text.size(), fold);
  return scanner.AppendWordStream(stream);
}

std::string TokenizerSpec(FoldSettings fold) {
  std::string spec = "dtsswords ";
  spec += fold.caseSensitive ? "1 " : "0 ";
  spec += fold.accentSensitive ? "1" : "0";
  if (fold.codeWords) spec += " 1";
  return spec;
}

// ---------------------------------------------------------------------------
// The full-text module's tokenizer interface.
namespace {

constexpr size_t kHookEveryWords = 4096;

int TokCreate(void*, const char** args, int count, Fts5Tokenizer** out) {
  auto* fold = new (std::nothrow) FoldSettings;
  if (fold == nullptr) return SQLITE_NOMEM;
  if (count >= 1) fold->caseSensitive = std::strcmp(args[0], "0") != 0;
  if (count >= 2) fold->accentSensitive = std::strcmp(args[1], "0") != 0;
  if (count >= 3) fold->codeWords = std::strcmp(args[2], "0") != 0;
  *out = reinterpret_cast<Fts5Tokenizer*>(fold);
  return SQLITE_OK;
}

void TokDelete(Fts5Tokenizer* tokenizer) {
  delete reinterpret_cast<FoldSettings*>(tokenizer);
}

int TokTokenize(Fts5Tokenizer* tokenizer, void* ctx, int flags,
                const char* text, int size,
                int (*emit)(void*, int, const char*, int, int, int)) {
  const FoldSettings fold = *reinterpret_cast<FoldSettings*>(tokenizer);
  if (size <= 0) return SQLITE_OK;
  // Only stored documents count towards a job's hook; requests do not.
  TokenHook* hook = (flags & FTS5_TOKENIZE_DOCUMENT) ? ThreadTokenHook() : nullptr;
  size_t sinceHook = 0;
  if ((flags & FTS5_TOKENIZE_DOCUMENT) && size >= 2 &&
      std::memcmp(text, kWordStreamMark, 2) == 0) {
    int pos = 2;
    while (pos < size) {
      const void* blank = std::memchr(text + pos, ' ', static_cast<size_t>(size - pos));
      int end = blank ? static_cast<int>(static_cast<const char*>(blank) - text) : size;
      if (end > pos) {
        int rc = emit(ctx, 0, text + pos, end - pos, pos, end);
        if (rc != SQLITE_OK) return rc;
        if (hook != nullptr) {
          ++hook->words;
          if (++sinceHook >= kHookEveryWords) {
            sinceHook = 0;
            if (!hook->OnWords(static_cast<size_t>(end), static_cast<size_t>(size))) {
              return SQLITE_INTERRUPT;
            }
          }
        }
      }
      pos = end + 1;
    }
    return SQLITE_OK;
  }
  WordScanner scanner(text, static_cast<size_t>(size), fold);
  std::string word;
  size_t start = 0, end = 0;
  while (scanner.Next(&word, &start, &end)) {
    int rc = emit(ctx, 0, word.data(), static_cast<int>(word.size()),
                  static_cast<int>(start), static_cast<int>(end));
    if (rc != SQLITE_OK) return rc;
    if (hook == nullptr) continue;
    ++hook->words;
    if (++sinceHook >= kHookEveryWords) {
      sinceHook = 0;
      if (!hook->OnWords(end, static_cast<size_t>(size))) {
        return SQLITE_INTERRUPT;
      }
    }
  }
  return SQLITE_OK;
}

fts5_api* GetFts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    return nullptr;
  }
  sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return api;
}

// hits(): number of phrase instances in the current row, the engine's hit
// count for a file.
void HitsFunction(const Fts5ExtensionApi* api, Fts5Context* fts,
                  sqlite3_context* ctx, int, sqlite3_value**) {
  int count = 0;
  int rc = api->xInstCount(fts, &count);
  if (rc != SQLITE_OK) {
    sqlite3_result_error_code(ctx, rc);
    return;
  }
  sqlite3_result_int(ctx, count);
}

}  // namespace

int RegisterTokenizer(sqlite3* db) {
  fts5_api* api = GetFts5Api(db);
  if (api == nullptr) return SQLITE_ERROR;
  fts5_tokenizer tokenizer = {TokCreate, TokDelete, TokTokenize};
  int rc = api->xCreateTokenizer(api, "dtsswords", nullptr, &tokenizer,
                                 nullptr);
  if (rc != SQLITE_OK) return rc;
  return api->xCreateFunction(api, "hits", nullptr, HitsFunction, nullptr);
}

}  // namespace dtss
