/*
 * Packs a word's files into lists of base-128 numbers, reads such lists back, and counts a file's
 * words in sorted order. SplitFileHits builds its rows through AppendFileHits, and DecodeFileHits
 * reverses that encoding while checking each number.
 */
#include "word_files.h"

#include <algorithm>
#include <string_view>

#include "base128.h"

namespace dtss {

void AppendFileHits(int64_t previous, int64_t id, int64_t hits, std::string* list) {
  // With previous 5 and id 8, a single hit writes 6; four hits write 7, then 4.
  uint64_t step = static_cast<uint64_t>(id - previous) << 1;
  AppendBase128(step | (hits > 1 ? 1u : 0u), list);
  if (hits > 1) AppendBase128(static_cast<uint64_t>(hits), list);
}

bool DecodeFileHits(const void* data, size_t size, int64_t first, FileHits* out) {
  const unsigned char* at = static_cast<const unsigned char*>(data);
  const unsigned char* end = at + size;
  if (size == 0 || first < 1) return false;
  int64_t id = first;
  bool isFirst = true;
  while (at < end) {
    uint64_t step = 0;
    if (!ReadBase128(&at, end, &step)) return false;
    uint64_t difference = step >> 1;
    // Only the first file may repeat the starting id; a later zero step would list a file twice.
    if (isFirst ? difference != 0 : difference == 0) return false;
    // Compared before adding, since a signed overflow would be undefined; id is at least 1, so the
    // subtraction cannot overflow.
    if (difference > static_cast<uint64_t>(INT64_MAX - id)) return false;
    id += static_cast<int64_t>(difference);
    uint64_t hits = 1;
    if ((step & 1) != 0 && (!ReadBase128(&at, end, &hits) || hits < 2)) return false;
    out->emplace_back(id, static_cast<int64_t>(hits));
    isFirst = false;
  }
  return true;
}

std::vector<std::pair<int64_t, std::string>> SplitFileHits(const FileHits& files) {
  std::vector<std::pair<int64_t, std::string>> rows;
  int64_t previous = 0;
  for (const auto& file : files) {
    // The size is tested before a file is added, so the entry that reaches the limit still belongs
    // to the row.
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
  WordCounter counter;
  CountedWords counted;
  counter.Count(text, fold, &counted);
  // Sorting pointers avoids moving the entries; they stay valid because `counted` is not changed
  // after this.
  std::vector<const CountedWords::Word*> sorted;
  sorted.reserve(counted.words.size());
  for (const CountedWords::Word& word : counted.words) sorted.push_back(&word);
  std::sort(sorted.begin(), sorted.end(), [&counted](const auto* a, const auto* b) {
    return counted.Text(*a) < counted.Text(*b);
  });
  WordCounts out;
  out.reserve(sorted.size());
  for (const CountedWords::Word* word : sorted) {
    out.emplace_back(std::string(counted.Text(*word)), word->count);
  }
  return out;
}

}  // namespace dtss
