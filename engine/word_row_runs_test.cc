// A create's word rows gathered in batches: however the files of a word
// fall into batches, it ends with the rows one batch would give it, and
// nothing is left beside the index.
#include "word_row_runs.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "index_store.h"
#include "test_support.h"
#include "word_files.h"

namespace dtss {
namespace {

using Row = std::tuple<std::string, int64_t, std::string>;

// Keeps the rows in the order the merge hands them on, so comparing the result checks the order as
// well as the content.
std::vector<Row> Merged(WordRowRuns* runs, int* rc) {
  std::vector<Row> rows;
  *rc = runs->Merge([&rows](const std::string& word, int64_t first, const std::string& list) {
    rows.emplace_back(word, first, list);
    return SQLITE_OK;
  });
  return rows;
}

bool Exists(const std::string& path) {
  FileInfo info;
  return StatPath(path, &info);
}

// With chunks of the usual size and with chunks that cut every batch.
class WordRowRunsChunkTest : public ::testing::TestWithParam<size_t> {};

// Feeds the runs batch by batch while `all` gathers the same files by word; SplitFileHits over
// `all` then gives the rows that the merge has to match.
TEST_P(WordRowRunsChunkTest, EachWordGetsTheRowsOfAllItsBatchesAsOne) {
  idxlib_testing::TempFolder folder;
  const std::string path = folder.Path("~idxlib-1-rows.tmp");
  // Words of every kind of spread: in one batch or many, with few files
  // or with lists longer than a row in one batch or only together.
  const std::vector<std::string> words = {"a", "ab", "b", "common", "long", "z\xc3\xa9"};
  std::mt19937 pick(12345);
  std::map<std::string, FileHits> all;
  WordRowRuns runs(path, GetParam());
  int64_t id = 0;
  for (int batch = 0; batch < 7; ++batch) {
    std::map<std::string, FileHits> gathered;
    for (int file = 0; file < 500; ++file) {
      // Ids run on from batch to batch and never restart, because Add() wants a word's ids to rise
      // across batches.
      ++id;
      for (const std::string& word : words) {
        // Out of 100: "common" is in every file, "long" in about nine of ten, and the others in
        // about 20 of a batch's 500, so their lists stay short.
        int chance = word == "common" ? 100 : word == "long" ? 90 : 4;
        if (static_cast<int>(pick() % 100) < chance) {
          gathered[word].emplace_back(id, 1 + pick() % (word == "long" ? 900 : 3));
        }
      }
    }
    // The map yields its words ascending and each once, which is the order Add() needs within a
    // batch.
    for (const auto& entry : gathered) {
      std::string list;
      // The first file is given as its own predecessor, just as the packer does when it begins a
      // row.
      int64_t previous = entry.second.front().first;
      for (const auto& file : entry.second) {
        AppendFileHits(previous, file.first, file.second, &list);
        previous = file.first;
      }
      ASSERT_EQ(runs.Add(entry.first, entry.second.front().first, list), SQLITE_OK);
      all[entry.first].insert(all[entry.first].end(), entry.second.begin(), entry.second.end());
    }
    ASSERT_EQ(runs.EndBatch(), SQLITE_OK);
    // The first Add() made the scratch file, and it has to last until the merge.
    if (batch == 0) {
      EXPECT_TRUE(Exists(path));
    }
  }
  std::vector<Row> expected;
  for (const auto& entry : all) {
    for (const auto& row : SplitFileHits(entry.second)) {
      expected.emplace_back(entry.first, row.first, row.second);
    }
  }
  ASSERT_GT(expected.size(), all.size());  // some words take several rows
  int rc = SQLITE_ERROR;
  EXPECT_EQ(Merged(&runs, &rc), expected);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_FALSE(Exists(path));
}

// At 7 bytes, Add() writes a chunk once the records in hand reach that size, so a batch spans
// several chunks and its cursor has to load one after another. A record itself is never divided
// between chunks.
INSTANTIATE_TEST_SUITE_P(Chunks, WordRowRunsChunkTest, ::testing::Values(size_t{64} << 10, 7));

// Each case ends in Merge(), which drops the scratch database whatever its result. With nothing
// added the database is never opened, and the merge succeeds without calling the sink.
TEST(WordRowRunsTest, BadListsAndFailingSinksEndTheMergeAndLeaveNoFile) {
  struct Case {
    const char* name;
    std::vector<Row> batches[2];
    bool sinkFails;
    int expected;
  };
  // Lists of one file each, 5 and 9. Given in the order 9, 5 for the same word, the second batch
  // begins with 5 <= 9, which the merge reports as SQLITE_CORRUPT.
  std::string one, two;
  AppendFileHits(5, 5, 1, &one);
  AppendFileHits(9, 9, 2, &two);
  const Case cases[] = {
      {"nothing added", {{}, {}}, false, SQLITE_OK},
      {"a list that does not decode", {{Row{"w", 5, std::string("\x02", 1)}}, {}}, false,
       SQLITE_CORRUPT},
      {"ids that do not rise from batch to batch", {{Row{"w", 9, two}}, {Row{"w", 5, one}}},
       false, SQLITE_CORRUPT},
      {"the sink fails", {{Row{"w", 5, one}}, {Row{"w", 9, two}}}, true, SQLITE_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    idxlib_testing::TempFolder folder;
    const std::string path = folder.Path("~idxlib-1-rows.tmp");
    WordRowRuns runs(path);
    for (const auto& batch : c.batches) {
      for (const Row& row : batch) {
        // Add() stores a list without decoding it, so even the bad ones are accepted here and fail
        // only in the merge.
        ASSERT_EQ(runs.Add(std::get<0>(row), std::get<1>(row), std::get<2>(row)), SQLITE_OK);
      }
      ASSERT_EQ(runs.EndBatch(), SQLITE_OK);
    }
    int rows = 0;
    int rc = runs.Merge([&](const std::string&, int64_t, const std::string&) {
      ++rows;
      return c.sinkFails ? SQLITE_FULL : SQLITE_OK;
    });
    EXPECT_EQ(rc, c.expected);
    // A failing sink is called once: its code ends the merge, and the row in hand is not offered
    // again.
    if (c.sinkFails) {
      EXPECT_EQ(rows, 1);
    }
    EXPECT_FALSE(Exists(path));
  }
}

// The batch is left open and unmerged, so removing the file falls to the destructor alone.
TEST(WordRowRunsTest, DroppedUnmergedTheyLeaveNoFile) {
  idxlib_testing::TempFolder folder;
  const std::string path = folder.Path("~idxlib-1-rows.tmp");
  {
    // The inner scope destroys the runs before the last check.
    WordRowRuns runs(path);
    std::string list;
    AppendFileHits(1, 1, 1, &list);
    ASSERT_EQ(runs.Add("w", 1, list), SQLITE_OK);
    EXPECT_TRUE(Exists(path));
  }
  EXPECT_FALSE(Exists(path));
}

// The rows of a new index, read back in key order.
std::vector<Row> StoredRows(IndexStore* store) {
  std::vector<Row> rows;
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(store->db(),
                               "SELECT word, first, list FROM wordfiles ORDER BY word, first",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // Both columns are copied, as SQLite's pointers last only until the next step. The list is
    // binary and may hold zero bytes, so it is taken by its byte count.
    rows.emplace_back(
        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_int64(stmt, 1),
        std::string(static_cast<const char*>(sqlite3_column_blob(stmt, 2)),
                    static_cast<size_t>(sqlite3_column_bytes(stmt, 2))));
  }
  sqlite3_finalize(stmt);
  return rows;
}

TEST(WordRowRunsTest, ANewIndexGetsTheSameRowsWhateverItsBatches) {
  // Every file its own batch, against all files in one.
  std::vector<Row> rows[2];
  for (size_t batchBytes : {size_t{1}, size_t{64} << 20}) {
    idxlib_testing::TempFolder folder;
    const std::string path = folder.Path("~idxlib-1.tmp");
    std::unique_ptr<IndexStore> store;
    ASSERT_EQ(IndexStore::Create(path, FoldSettings(), &store).number, 0);
    store->SetWordFilesBatchBytes(batchBytes);
    ASSERT_EQ(store->Exec("BEGIN"), SQLITE_OK);
    for (int file = 1; file <= 400; ++file) {
      // "shared" is in every file, and twice in every third; "word0" to "word6" are in 57 or 58
      // files each; the "only" words are in one file each.
      std::string text = "shared word" + std::to_string(file % 7) + " only" +
                         std::to_string(file) + (file % 3 == 0 ? " shared" : "");
      ASSERT_EQ(store->StoreFile(0, folder.Path("f" + std::to_string(file)), 1, 1, 200, text,
                                 text, 3, nullptr),
                SQLITE_OK);
    }
    ASSERT_EQ(store->FlushWordFiles(), SQLITE_OK);
    ASSERT_EQ(store->Exec("COMMIT"), SQLITE_OK);
    EXPECT_FALSE(Exists(folder.Path("~idxlib-1-rows.tmp")));
    // rows[0] comes from the one-byte batches, rows[1] from the single large one.
    rows[batchBytes == 1 ? 0 : 1] = StoredRows(store.get());
  }
  // The texts hold 400 "only" words, seven "word" ones and "shared", 408 in all with at least a
  // row each, so two empty or partial tables cannot pass as equal.
  ASSERT_GT(rows[1].size(), 400u);
  EXPECT_EQ(rows[0], rows[1]);
}

}  // namespace
}  // namespace dtss
