// Fuzzes the reader of a word's stored files (a row of an index read back
// from disk, possibly damaged). The input's first byte chooses the row's
// first file id, the rest is its list. A list that decodes holds files in
// ascending order from that id, each with at least one hit, and written
// again in rows it decodes to the same files; the words of the same bytes
// taken as a file's text are counted each once, in order.
#include <string>

#include "fuzz_support.h"
#include "word_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int64_t first = data[0] == 0xFF ? (int64_t{1} << 62) : int64_t{data[0]};
  dtss::FileHits files;
  if (dtss::DecodeFileHits(data + 1, size - 1, first, &files)) {
    FUZZ_CHECK(!files.empty() && files.front().first == first);
    for (size_t k = 0; k < files.size(); ++k) {
      FUZZ_CHECK(files[k].second >= 1);
      FUZZ_CHECK(k == 0 || files[k].first > files[k - 1].first);
    }
    dtss::FileHits again;
    for (const auto& row : dtss::SplitFileHits(files)) {
      FUZZ_CHECK(dtss::DecodeFileHits(row.second.data(), row.second.size(), row.first, &again));
    }
    FUZZ_CHECK(again == files);
  }
  dtss::FoldSettings fold{(data[0] & 1) != 0, (data[0] & 2) != 0};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto counts = dtss::CountWords(text, fold);
  for (size_t k = 0; k < counts.size(); ++k) {
    FUZZ_CHECK(!counts[k].first.empty() && counts[k].second >= 1);
    FUZZ_CHECK(k == 0 || counts[k - 1].first < counts[k].first);
  }
  return 0;
}
