/*
 * Checks an index for damage and turns what it finds into a list of problem lines and one job
 * result. RunIndexCheck takes the folder and report path from the job record, CheckIndex opens the
 * store and holds one transaction around the whole check, and IndexCheck::Run goes from the raw
 * pages up to the meaning of the tables. Damage is added to the shared problem list and lets the
 * check go on, while other failures, such as a busy database, are kept in failure_ and stop the
 * later steps. FilesAgainstStreams has to run before WordFiles, which compares against the counts
 * it gathers.
 */
#include "index_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "file_system.h"
#include "index_store.h"
#include "page_checksums.h"
#include "word_files.h"
#include "word_gram_lists.h"
#include "word_grams.h"

namespace dtss {
namespace {

using idxengine::IndexJobRecord;

// Problems named at most per check: past them the index is plainly to be
// rebuilt, and the report stays short.
constexpr size_t kMostProblems = 20;

class IndexCheck {
 public:
  IndexCheck(const std::string& folder, IndexStore* store, std::vector<std::string>* problems)
      : folder_(folder), store_(store), db_(store->db()), problems_(problems) {}

  void Run();
  // The first failure that was not damage (busy, memory), or none.
  const JobError& failure() const { return failure_; }

 private:
  std::string FileOf(int part) const;
  void Problem(const std::string& text);
  // False when the statement failed; a failure that is not damage is kept
  // in failure_, damage is named as a problem of `file`.
  bool Failed(int rc, const std::string& file, const char* what);
  void DatabaseIntegrity(int part);
  void PageChecksums(int part);
  void FullTextIntegrity(int part);
  void FilesAgainstStreams();
  void WordList();
  // The word list in blocks: its order and the lists of its grams.
  void WordBlocks();
  // The files of each word against the stored words of the files (version
  // 5): each row whole and in order, no file that is not listed, and per
  // file as many words and hits as its stored words hold.
  void WordFiles();

  std::string folder_;
  IndexStore* store_;
  sqlite3* db_;
  std::vector<std::string>* problems_;
  JobError failure_;
  // Per listed file with stored words: its path, distinct words and words.
  struct FileWords {
    std::string path;
    int64_t distinct = 0;
    int64_t words = 0;
  };
  // Filled by FilesAgainstStreams, only when the store keeps word files, and read by WordFiles. A
  // file whose stored words are missing or do not decode gets no entry; one with no words has an
  // entry of zeros.
  std::unordered_map<int64_t, FileWords> fileWords_;
};

// Steps a statement: true for a row (*rc then stays SQLITE_OK), else false
// with *rc the end (SQLITE_DONE) or the error.
bool Step(sqlite3_stmt* stmt, int* rc) {
  int step = sqlite3_step(stmt);
  *rc = step == SQLITE_ROW ? SQLITE_OK : step;
  return step == SQLITE_ROW;
}

// The name by which a part's database is attached to the connection: part 0 is "main", part 2 is
// "s2".
std::string Schema(int part) { return part == 0 ? "main" : "s" + std::to_string(part); }

std::string IndexCheck::FileOf(int part) const {
  if (part == 0) return kIndexFileName;
  std::string folder, name;
  SplitPath(ShardPath(folder_, store_->layout().tag, part), &folder, &name);
  return name;
}

// Problems past the limit are dropped silently, so the count that CheckIndex reports is never
// above kMostProblems.
void IndexCheck::Problem(const std::string& text) {
  if (problems_->size() < kMostProblems) problems_->push_back(text);
}

bool IndexCheck::Failed(int rc, const std::string& file, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return false;
  int number = ErrorNumberFor(rc);
  // This is an extended result code, so the comparison needs a connection that reports extended
  // codes; with plain ones the same error would arrive as SQLITE_IOERR. It is tested first to give
  // checksum errors their own wording.
  if (rc == SQLITE_IOERR_DATA) {
    Problem(file + ": a page fails its checksum (" + what + ")");
  } else if (number == 3 || (rc & 0xFF) == SQLITE_ERROR) {
    Problem(file + ": " + what + " fails: " + sqlite3_errmsg(db_));
  } else if (failure_.number == 0) {
    // Only the first failure is kept, since the ones after it may merely follow from it.
    failure_ = JobError{number, std::string(what) + ": " + sqlite3_errmsg(db_)};
  }
  return true;
}

void IndexCheck::DatabaseIntegrity(int part) {
  sqlite3_stmt* stmt = nullptr;
  std::string sql = "PRAGMA " + Schema(part) + ".integrity_check(" +
                    std::to_string(kMostProblems) + ")";
  int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
  while (rc == SQLITE_OK && Step(stmt, &rc)) {
    const char* line = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // "*** in database main ***" heads the lines of each database.
    if (line != nullptr && std::strcmp(line, "ok") != 0 && std::strncmp(line, "*** ", 4) != 0) {
      Problem(FileOf(part) + ": " + line);
    }
  }
  sqlite3_finalize(stmt);
  // One call covers the prepare and the steps: Step leaves SQLITE_DONE in rc at the normal end,
  // which Failed does not count as an error.
  Failed(rc, FileOf(part), "database check");
}

// Reads every page of the file of `part` as it lies on disk, free and
// bookkeeping pages too, which no query needs to read, and tests its
// checksum.
void IndexCheck::PageChecksums(int part) {
  if (!KeepsPageChecksums(db_, Schema(part).c_str())) return;
  std::string path = part == 0 ? IndexPath(folder_) : ShardPath(folder_, store_->layout().tag, part);
  std::ifstream file(path, std::ios::binary);
  // Sized for the largest page SQLite allows, so any size accepted below fits.
  std::vector<unsigned char> page(65536);
  file.read(reinterpret_cast<char*>(page.data()), 100);
  // The page size is stored in two bytes, high byte first, at offset 16 of the header: 0x10 0x00
  // gives 4096. The value 1 stands for 65536, which two bytes cannot hold. A file shorter than the
  // header gives 0 and is refused below.
  size_t size = file.gcount() == 100 ? (page[16] << 8 | page[17]) : 0;
  if (size == 1) size = 65536;
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
  // not.
  if (size < 512 || (size & (size - 1)) != 0) {
    Problem(FileOf(part) + ": its header is damaged");
    return;
  }
  // Back to the start, because the header just read is part of page 1 and is covered by that
  // page's checksum.
  file.seekg(0);
  size_t failed = 0;
  for (long long number = 1;; ++number) {
    file.read(reinterpret_cast<char*>(page.data()), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(file.gcount()) < size) break;
    // The counter rises only for pages that fail. With ten of them, three are named and the
    // closing line speaks of 7 more.
    if (!PageChecksumHolds(page.data(), size, number) && ++failed <= 3) {
      Problem(FileOf(part) + ": page " + std::to_string(number) + " fails its checksum");
    }
  }
  if (failed > 3) {
    Problem(FileOf(part) + ": " + std::to_string(failed - 3) + " more pages fail their checksums");
  }
}

void IndexCheck::FullTextIntegrity(int part) {
  std::string table = FullTextTable(part);
  // FTS5 takes commands as an INSERT into the column named like the table; this one adds no row
  // and reports through its result code.
  std::string sql = "INSERT INTO " + table + "(fulltext) VALUES('integrity-check')";
  Failed(store_->Exec(sql.c_str()), FileOf(part), "full-text check");
}

// Every listed file has its stored word stream, which decodes, and its
// words in its part; every stored stream belongs to a listed file or to one
// whose removal is pending.
void IndexCheck::FilesAgainstStreams() {
  std::unordered_set<int64_t> listed;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT id, path FROM files ORDER BY id", -1, &stmt, nullptr);
  // One lookup per part, prepared once and used for all files. The null entries matter when a
  // prepare fails midway: sqlite3_finalize does nothing for null, so the cleanup can go over the
  // whole vector.
  std::vector<sqlite3_stmt*> words(static_cast<size_t>(store_->layout().shards), nullptr);
  for (int part = 0; rc == SQLITE_OK && part < store_->layout().shards; ++part) {
    // FTS5 keeps one docsize row for each document, so the row tells whether the part holds the
    // file without searching for its words.
    std::string sql = "SELECT 1 FROM " + Schema(part) + ".fulltext_docsize WHERE id=?1";
    rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &words[static_cast<size_t>(part)], nullptr);
  }
  while (rc == SQLITE_OK && Step(stmt, &rc)) {
    int64_t id = sqlite3_column_int64(stmt, 0);
    const char* path = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    std::string name = path != nullptr ? path : "";
    listed.insert(id);
    std::string text;
    // Missing or undecodable words are a problem of this one file, which then still has its part
    // checked; any other error ends the loop.
    int found = store_->StoredText(id, &text);
    if (found == SQLITE_NOTFOUND) {
      Problem(std::string(kIndexFileName) + ": no stored words for " + name);
    } else if (found == SQLITE_CORRUPT) {
      Problem(std::string(kIndexFileName) + ": the stored words of " + name + " do not decode");
    } else if (Failed(found, kIndexFileName, "reading stored words")) {
      break;
    } else if (store_->KeepsWordFiles()) {
      FileWords& counted = fileWords_[id];
      counted.path = name;
      // A stream with one word twice and another once adds up to 2 distinct words and 3 words.
      // WordFiles must arrive at the same two sums from the other direction.
      for (const auto& word : CountWords(text, store_->fold())) {
        ++counted.distinct;
        counted.words += word.second;
      }
    }
    int part = store_->layout().PartOf(id);
    sqlite3_stmt* has = words[static_cast<size_t>(part)];
    // A statement that has been stepped takes no new binding until it is reset; for the first file
    // the reset changes nothing.
    sqlite3_reset(has);
    sqlite3_bind_int64(has, 1, id);
    int step = sqlite3_step(has);
    if (step == SQLITE_DONE) {
      Problem(FileOf(part) + ": the words of " + name + " are missing");
    } else if (Failed(step, FileOf(part), "reading the full-text data")) {
      break;
    }
  }
  for (sqlite3_stmt* s : words) sqlite3_finalize(s);
  sqlite3_finalize(stmt);
  if (Failed(rc, kIndexFileName, "reading the file table")) return;

  rc = sqlite3_prepare_v2(db_,
                          "SELECT id FROM texts WHERE id NOT IN (SELECT id FROM pending_removals)",
                          -1, &stmt, nullptr);
  while (rc == SQLITE_OK && Step(stmt, &rc)) {
    int64_t id = sqlite3_column_int64(stmt, 0);
    // `listed` holds the ids seen by the loop above. Both queries run inside the transaction of
    // CheckIndex, so no file can be added or removed between them.
    if (listed.count(id) == 0) {
      Problem(std::string(kIndexFileName) + ": stored words of file id " + std::to_string(id) +
              ", which is not listed");
    }
  }
  sqlite3_finalize(stmt);
  Failed(rc, kIndexFileName, "reading the stored words");
}

void IndexCheck::WordList() {
  // Generation 0 leaves nothing to check here.
  if (store_->WordListGeneration() == 0) return;
  if (store_->KeepsWordBlocks()) {
    WordBlocks();
    return;
  }
  std::string list;
  int64_t generation = 0;
  if (!store_->LoadWordList(&list, &generation)) {
    Problem(std::string(kIndexFileName) + ": the word list does not decode");
  }
}

void IndexCheck::WordBlocks() {
  const std::string file = kIndexFileName;
  int64_t count = 0;
  if (!store_->WordBlockCount(&count)) {
    Problem(file + ": the word list does not decode");
    return;
  }
  // The blocks in order, their words ascending; each gram's blocks made
  // again from them, to be compared in gram order with the stored lists.
  GramListBuilder expected(store_->KeepsLongGrams());
  std::string block, previous;
  for (int64_t id = 1; id <= count; ++id) {
    if (!store_->ReadWordBlock(id, &block)) {
      Problem(file + ": the word list does not decode (block " + std::to_string(id) + ")");
      return;
    }
    for (size_t pos = 0; pos < block.size();) {
      size_t end = block.find('\n', pos);
      std::string word = block.substr(pos, end - pos);
      // `previous` is carried over from block to block, so the order must also hold across their
      // borders. Words must strictly ascend: a block that starts with the word the last one ended
      // with is reported.
      if (word.empty() || (!(id == 1 && pos == 0) && word <= previous)) {
        Problem(file + ": the word list is out of order (block " + std::to_string(id) + ")");
        return;
      }
      previous.swap(word);
      pos = end + 1;
    }
    expected.Add(id, block);
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT gram, blocks FROM wordgrams ORDER BY gram", -1,
                              &stmt, nullptr);
  if (Failed(rc, file, "reading the word list's grams")) return;
  bool same = true;
  constexpr int kUnreadable = -1;
  // The expected grams and the table rows are walked in step, one row for each gram, which works
  // only because both come in gram order. The result is 0 when every expected gram matched,
  // kUnreadable when a block could not be read again, and 1 from the callback at the first
  // difference.
  int compared = expected.Write(
      [this](int64_t id, std::string* text) { return store_->ReadWordBlock(id, text); },
      [&](Gram gram, const std::string& list) {
        if (!Step(stmt, &rc)) return 1;  // a gram the table lacks
        const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(stmt, 1));
        // An empty blob comes back as a null pointer, so memcmp is called only when there are
        // bytes to compare.
        same = static_cast<Gram>(sqlite3_column_int64(stmt, 0)) == gram &&
               list.size() == size && (size == 0 || std::memcmp(list.data(), data, size) == 0);
        return same ? 0 : 1;
      },
      kUnreadable);
  // Asked only after a full match: one more row then means that the table has a gram the words do
  // not produce.
  if (compared == 0 && Step(stmt, &rc)) same = false;  // a gram no word holds
  sqlite3_finalize(stmt);
  // This comes before the verdict because a failed Step also makes the callback return 1, and a
  // read error would be reported as grams that do not match.
  if (Failed(rc, file, "reading the word list's grams")) return;
  if (compared == kUnreadable) {
    Problem(file + ": the word list does not decode");
  } else if (compared != 0 || !same) {
    Problem(file + ": the word list's grams do not match its words");
  }
}

// The loops and later steps look at failure_ rather than at the problem list, so past the page and
// database checks one damaged table does not keep the others from being checked.
void IndexCheck::Run() {
  int parts = store_->layout().shards;
  for (int part = 0; part < parts && failure_.number == 0; ++part) {
    PageChecksums(part);
    DatabaseIntegrity(part);
  }
  if (!problems_->empty() || failure_.number != 0) return;  // the rest would stumble on it
  for (int part = 0; part < parts && failure_.number == 0; ++part) FullTextIntegrity(part);
  if (failure_.number == 0) FilesAgainstStreams();
  if (failure_.number == 0) WordList();
  if (failure_.number == 0 && store_->KeepsWordFiles()) WordFiles();
}

void IndexCheck::WordFiles() {
  const std::string file = kIndexFileName;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT word, first, list FROM wordfiles ORDER BY word, first",
                              -1, &stmt, nullptr);
  std::unordered_map<int64_t, FileWords> found;
  std::string word;
  int64_t last = 0;
  FileHits files;
  while (rc == SQLITE_OK && Step(stmt, &rc)) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string current = text != nullptr ? text : "";
    int64_t first = sqlite3_column_int64(stmt, 1);
    // A word may have several rows, and its file ids must go on rising from row to row: after a
    // row ending in file 9, the next may start at 10 but not at 9. A new word starts again from 0,
    // so ids must be above 0.
    if (current != word) last = 0;
    word = current;
    files.clear();
    if (first <= last ||
        !DecodeFileHits(sqlite3_column_blob(stmt, 2),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, 2)), first, &files)) {
      Problem(file + ": the files of the word \"" + word + "\" do not decode");
      continue;
    }
    last = files.back().first;
    for (const auto& f : files) {
      if (fileWords_.count(f.first) == 0) {
        Problem(file + ": the files of the word \"" + word + "\" name file id " +
                std::to_string(f.first) + ", which is not listed");
        continue;
      }
      // Each entry is one word of that file with its number of hits, so the entries add up to the
      // file's distinct words and its words in all.
      FileWords& counted = found[f.first];
      ++counted.distinct;
      counted.words += f.second;
    }
  }
  sqlite3_finalize(stmt);
  if (Failed(rc, file, "reading the files of the words")) return;
  // Only the totals are compared, not word by word. A row refused above has added nothing, so its
  // files are likely to be named here as well. A file without entries counts as zeros, which is
  // right for one with no stored words.
  for (const auto& expected : fileWords_) {
    auto it = found.find(expected.first);
    int64_t distinct = it == found.end() ? 0 : it->second.distinct;
    int64_t words = it == found.end() ? 0 : it->second.words;
    if (distinct != expected.second.distinct || words != expected.second.words) {
      Problem(file + ": the files of the words do not match the stored words of " +
              expected.second.path);
    }
  }
}

// The field has a fixed width and may be filled to its end without a closing zero byte, so the
// search for one stops at `width`.
std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

}  // namespace

JobError CheckIndex(const std::string& folder, std::vector<std::string>* problems) {
  problems->clear();
  std::unique_ptr<IndexStore> store;
  JobError error = IndexStore::Open(folder, true, &store);
  // With these two numbers the reason for not opening also goes into the problem list, so that a
  // report written from it is not empty.
  if (error.number == 3 || error.number == 8) problems->push_back(error.detail);
  if (error.number != 0) return error;
  // One read of one state of the index; the full-text checks write nothing.
  int rc = store->Exec("BEGIN");
  if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), store->LastError()};
  IndexCheck check(folder, store.get(), problems);
  check.Run();
  store->Exec("ROLLBACK");
  // A failure outranks the problems in the result, as the check did not get to its end; the
  // problems found until then stay in the list for the report.
  if (check.failure().number != 0) return check.failure();
  if (problems->empty()) return JobError();
  return JobError{3, "index damaged: " + std::to_string(problems->size()) +
                         " problem(s), the first: " + problems->front()};
}

JobError RunIndexCheck(const IndexJobRecord& record, Reporter* reporter) {
  std::string folder = TrimSeparators(FieldText(record.indexFolder, sizeof(record.indexFolder)));
  std::string reportPath = FieldText(record.reportFile, sizeof(record.reportFile));
  // A job stopped before it starts returns without an error and leaves the report file untouched.
  if (!reporter->Continue()) return JobError();
  std::vector<std::string> problems;
  JobError error = CheckIndex(folder, &problems);
  if (!reportPath.empty()) {
    std::string report;
    for (const std::string& line : problems) report += line + "\n";
    // The report is written whatever the check returned, and is empty when there are no problems.
    // Failing to write it becomes the job's error only if the check brought none, so that damage
    // is not hidden behind it.
    if (!WriteWholeFile(reportPath, report) && error.number == 0) {
      error = JobError{5, "cannot write the report file " + reportPath};
    }
  }
  return error;
}

}  // namespace dtss
