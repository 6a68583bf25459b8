#include "word_files.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace dtss {
namespace {

void AppendNumber(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// False for a cut number or one of more than nine bytes (63 bits).
bool ReadNumber(const unsigned char** at, const unsigned char* end, uint64_t* value) {
  uint64_t result = 0;
  for (int shift = 0; shift < 63; shift += 7) {
    if (*at == end) return false;
    unsigned char byte = *(*at)++;
    uint64_t bits = byte & 0x7F;
    result |= bits << shift;
    if ((byte & 0x80) == 0) {
      if (result > static_cast<uint64_t>(INT64_MAX)) return false;
      *value = result;
      return true;
    }
  }
  return false;
}

}  // namespace

void AppendFileHits(int64_t previous, int64_t id, int64_t hits, std::string* list) {
  uint64_t step = static_cast<uint64_t>(id - previous) << 1;
  AppendNumber(step | (hits > 1 ? 1u : 0u), list);
  if (hits > 1) AppendNumber(static_cast<uint64_t>(hits), list);
}

bool DecodeFileHits(const void* data, size_t size, int64_t first, FileHits* out) {
  const unsigned char* at = static_cast<const unsigned char*>(data);
  const unsigned char* end = at + size;
  if (size == 0 || first < 1) return false;
  int64_t id = first;
  bool isFirst = true;
  while (at < end) {
    uint64_t step = 0;
    if (!ReadNumber(&at, end, &step)) return false;
    uint64_t difference = step >> 1;
    if (isFirst ? difference != 0 : difference == 0) return false;
    if (difference > static_cast<uint64_t>(INT64_MAX - id)) return false;
    id += static_cast<int64_t>(difference);
    uint64_t hits = 1;
    if ((step & 1) != 0 && (!ReadNumber(&at, end, &hits) || hits < 2)) return false;
    out->emplace_back(id, static_cast<int64_t>(hits));
    isFirst = false;
  }
  return true;
}

std::vector<std::pair<int64_t, std::string>> SplitFileHits(const FileHits& files) {
  std::vector<std::pair<int64_t, std::string>> rows;
  int64_t previous = 0;
  for (const auto& file : files) {
    if (rows.empty() || rows.back().second.size() >= kWordFilesRowBytes) {
      rows.emplace_back(file.first, std::string());
      previous = file.first;
    }
    AppendFileHits(previous, file.first, file.second, &rows.back().second);
    previous = file.first;
  }
  return rows;
}

WordCounts CountWords(const std::string& text, FoldSettings fold) {
  std::unordered_map<std::string_view, int64_t> counts(text.size() / 16 + 16);
  std::vector<std::string> scanned;  // the words the scanner made, kept for the views
  if (text.size() >= 2 && std::memcmp(text.data(), kWordStreamMark, 2) == 0) {
    // Split at the blanks, as the full-text tokenizer takes a word stream.
    std::string_view rest(text);
    size_t pos = 2;
    while (pos < rest.size()) {
      size_t blank = rest.find(' ', pos);
      size_t end = blank == std::string_view::npos ? rest.size() : blank;
      if (end > pos) ++counts[rest.substr(pos, end - pos)];
      pos = end + 1;
    }
  } else {
    WordScanner scanner(text.data(), text.size(), fold);
    std::string word;
    size_t start = 0, end = 0;
    while (scanner.Next(&word, &start, &end)) scanned.push_back(word);
    for (const std::string& w : scanned) ++counts[std::string_view(w)];
  }
  // Sorted as views (cheap to move), then each word's string made once.
  std::vector<std::pair<std::string_view, int64_t>> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end());
  WordCounts out;
  out.reserve(sorted.size());
  for (const auto& c : sorted) out.emplace_back(std::string(c.first), c.second);
  return out;
}

}  // namespace dtss
