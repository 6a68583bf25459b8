/*
 * Round-trips lists of files and their hits through the row splitter and the decoder, feeds the
 * decoder damaged bytes, and checks how the words of a text are counted. The round trip decodes
 * the rows one after another into a single vector, so it also holds the rows to ascending file ids
 * that do not overlap.
 */
#include "word_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using dtss::DecodeFileHits;
using dtss::FileHits;

TEST(WordFilesTest, ListsDecodeAsWrittenAcrossRows) {
  FileHits files;
  // The steps run 2, 4, 1 over and over (ids 1, 3, 7, 8, 10, 14) and the hits vary from 1 to 3.
  for (int64_t id = 1; id < 3000; id += 1 + id % 7) files.emplace_back(id, 1 + id % 3);
  files.emplace_back(int64_t{1} << 40, 1000000);  // a large step and count
  auto rows = dtss::SplitFileHits(files);
  ASSERT_GT(rows.size(), 2u);
  FileHits decoded;
  int64_t last = 0;
  for (const auto& row : rows) {
    EXPECT_GT(row.first, last);
    EXPECT_LE(row.second.size(), dtss::kWordFilesRowBytes + 20);
    // Decoding appends to `decoded`, so the comparison after the loop shows that no file is lost
    // or repeated where one row ends and the next begins.
    ASSERT_TRUE(DecodeFileHits(row.second.data(), row.second.size(), row.first, &decoded));
    EXPECT_EQ(decoded.back().first >= row.first, true);
    last = decoded.back().first;
  }
  EXPECT_EQ(decoded, files);
}

TEST(WordFilesTest, DamagedListsAreRefused) {
  // In the last case each long number is 2^63 - 2; its lowest bit being the hits flag, that is a
  // step of 2^62 - 1, and two of them from file 5 reach 2^63 + 3, more than an int64_t holds.
  const std::pair<const char*, std::string> damaged[] = {
      {"empty", std::string()},
      {"first file not the row's", std::string("\x02", 1)},
      {"a step of zero", std::string("\x00\x00", 2)},
      {"a number cut short", std::string("\x00\x81", 2)},
      {"hits flagged but missing", std::string("\x01", 1)},
      {"hits flagged as one", std::string("\x01\x01", 2)},
      {"a number of ten bytes", std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11)},
      {"steps past the largest id",
       std::string("\x00\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 19)},
  };
  for (const auto& d : damaged) {
    FileHits out;
    EXPECT_FALSE(DecodeFileHits(d.second.data(), d.second.size(), 5, &out)) << d.first;
  }
  FileHits out;
  EXPECT_FALSE(DecodeFileHits("\x00", 1, 0, &out)) << "a row of file 0";
}

// A file's words are counted as the full-text table takes them: a word
// stream split at its blanks, other text as the tokenizer splits it.
TEST(WordFilesTest, WordsAreCountedAsTheFullTextTableCountsThem) {
  dtss::FoldSettings fold;
  using Counts = std::vector<std::pair<std::string, int64_t>>;
  std::string stream;
  dtss::MakeWordStream("Mutex mutex, lock  MUTEX sockets", fold, &stream);
  // The counts come in byte order of the words, not in the order of the text.
  EXPECT_EQ(dtss::CountWords(stream, fold),
            (Counts{{"lock", 1}, {"mutex", 3}, {"sockets", 1}}));
  EXPECT_EQ(dtss::CountWords("Mutex mutex, lock", fold), (Counts{{"lock", 1}, {"mutex", 2}}));
  EXPECT_EQ(dtss::CountWords(std::string(dtss::kWordStreamMark, 2), fold), Counts{});
}

}  // namespace
