// Damaged index files: whatever is changed in them, a job either answers as
// the undamaged index would or fails with error 3 (damaged); it never
// answers otherwise and never passes damage over as a success.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "index_store.h"
#include "page_checksums.h"
#include "text_codec.h"
#include "tokenizer.h"

namespace dtss_test {
namespace {

using Answers = std::vector<std::pair<std::vector<std::pair<std::string, int>>, int>>;

// The last: a beginning longer than any stored word (words are cut at 128
// bytes) that no word has.
const std::vector<std::string> kRequests = {
    "w7", "w3 w11", "\"w5 w6\"", "w1*", "w2 OR w40", "common NOT w0", "f1?", "*mmon",
    std::string(130, 'w') + "*"};

class DamageTest : public EngineTest {
 protected:
  // Sixty files over a vocabulary of fifty words: an index of a few dozen
  // pages.
  void MakeDocs() {
    for (int f = 0; f < 60; ++f) {
      std::string text = "f" + std::to_string(f) + " common";
      for (int k = 0; k < 40; ++k) text += " w" + std::to_string((f * 7 + k * k * 3 + k) % 50);
      Doc("d" + std::to_string(f) + ".txt", text);
    }
  }

  int Job(const std::function<void()>& run) {
    messages_.clear();
    run();
    return LastError();
  }

  Answers Ask(const std::string& folder) {
    Answers answers;
    for (const std::string& request : kRequests) {
      SearchResult r;
      int error = Job([&] { r = Search(request, {folder}); });
      answers.emplace_back(error == 0 ? r.files : decltype(r.files){}, error);
    }
    return answers;
  }

  // The part files of the index (none when its words are in index.ix).
  std::vector<std::string> Parts() {
    std::vector<std::string> parts;
    for (const auto& e : std::filesystem::directory_iterator(index_)) {
      std::string name = e.path().filename().string();
      if (name.size() > 6 && name.compare(0, 6, "index-") == 0 &&
          name.compare(name.size() - 3, 3, ".ix") == 0) {
        parts.push_back(name);
      }
    }
    return parts;
  }

  // A copy of the index in a folder of its own, with one bit of index.ix
  // changed.
  std::string DamagedCopy(const std::string& pristine, size_t byte, int bit) {
    std::string folder = root_ + "/copy" + std::to_string(copies_++);
    std::filesystem::create_directory(folder);
    for (const std::string& part : Parts()) {
      WriteAll(folder + "/" + part, ReadAll(index_ + "/" + part));
    }
    std::string bytes = pristine;
    bytes[byte] = static_cast<char>(bytes[byte] ^ (1 << bit));
    WriteAll(folder + "/index.ix", bytes);
    return folder;
  }

  // Runs a check job on `folder`; *report receives the problems it names.
  int Check(const std::string& folder, std::string* report) {
    std::string path = base_ + "/report.lst";
    WriteAll(path, "stale");
    IndexJobRecord job;
    std::memset(&job, 0, sizeof(job));
    job.size = sizeof(job);
    job.statusCallback = OnStatus;
    job.userData = this;
    job.checkOnly = 1;
    std::snprintf(job.indexName, sizeof(job.indexName), "TEST");
    std::snprintf(job.indexFolder, sizeof(job.indexFolder), "%s", folder.c_str());
    std::snprintf(job.reportFile, sizeof(job.reportFile), "%s", path.c_str());
    int error = Job([&] {
      int16_t result = -1;
      api_.indexJob(&job, &result);
    });
    *report = ReadAll(path);
    return error;
  }

  // Runs SQL on an index file the way the engine writes it.
  void Change(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, dtss::ChecksumVfsName()),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  int copies_ = 0;
};

class ChangedBitTest : public DamageTest, public ::testing::WithParamInterface<uint32_t> {};

// Every page of index.ix, a bit at sixteen places in each; with the words in
// index.ix itself and in two parts beside it.
TEST_P(ChangedBitTest, IsFoundOrHarmlessNeverAWrongAnswer) {
  SetWriterParts(api_, GetParam());
  MakeDocs();
  ASSERT_EQ(IndexDocs(), 0);
  std::string pristine = ReadAll(index_ + "/index.ix");
  const size_t kPage = 4096;
  ASSERT_EQ(pristine.size() % kPage, 0u);
  Answers expected = Ask(index_);
  for (const auto& answer : expected) ASSERT_EQ(answer.second, 0);
  int found = 0;
  for (size_t page = 0; page < pristine.size() / kPage; ++page) {
    for (size_t place = 0; place < kPage; place += 256) {
      size_t byte = page * kPage + (place + page * 37) % kPage;
      int bit = static_cast<int>((page + place / 256) % 8);
      std::string folder = DamagedCopy(pristine, byte, bit);
      Answers got = Ask(folder);
      for (size_t r = 0; r < got.size(); ++r) {
        if (got[r].second == 3) {
          ++found;
          continue;
        }
        EXPECT_EQ(got[r], expected[r]) << "page " << page << " byte " << byte << " bit " << bit
                                       << ", request " << kRequests[r];
      }
    }
  }
  EXPECT_GT(found, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, ChangedBitTest, ::testing::Values(1u, 2u));

// An update that meets a damaged page fails; one that succeeds leaves an
// index that answers as a fresh build of the changed files would, or says
// it is damaged.
TEST_F(DamageTest, UpdateMeetingDamageFails) {
  MakeDocs();
  ASSERT_EQ(IndexDocs(), 0);
  std::string pristine = ReadAll(index_ + "/index.ix");
  Doc("d3.txt", "w7 changed");
  std::remove((docs_ + "/d4.txt").c_str());
  std::string fresh = root_ + "/fresh";
  std::filesystem::create_directory(fresh);
  Selection all;
  all.locations = {{docs_, true}};
  ASSERT_EQ(Index(fresh, all), 0);
  Answers expected = Ask(fresh);
  IndexOptions add;
  add.create = false;
  int failed = 0;
  for (size_t page = 0; page < pristine.size() / 4096; ++page) {
    std::string folder = DamagedCopy(pristine, page * 4096 + 2048 + page % 1000, 3);
    int error = Job([&] { Index(folder, all, add); });
    if (error == 3) {
      ++failed;
      continue;
    }
    ASSERT_EQ(error, 0) << "page " << page;
    Answers got = Ask(folder);
    for (size_t r = 0; r < got.size(); ++r) {
      if (got[r].second != 3) {
        EXPECT_EQ(got[r], expected[r]) << "page " << page;
      }
    }
  }
  EXPECT_GT(failed, 0);
}

// A part file that is emptied or lost: search and update both say damaged.
TEST_F(DamageTest, EmptiedOrMissingPartIsDamage) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "part removed" : "part emptied");
    SetWriterParts(api_, 2);
    Doc("a.txt", "alpha");
    Doc("b.txt", "alpha beta");
    ASSERT_EQ(IndexDocs(), 0);
    ASSERT_FALSE(Parts().empty());
    std::string part = index_ + "/" + Parts()[0];
    if (remove) {
      std::remove(part.c_str());
    } else {
      WriteAll(part, "");
    }
    EXPECT_EQ(Job([&] { Search("alpha", {index_}); }), 3);
    IndexOptions add;
    add.create = false;
    EXPECT_EQ(Job([&] { IndexDocs(add); }), 3);
    EXPECT_EQ(Job([&] { Search("alpha", {index_}); }), 3);
    ASSERT_EQ(Job([&] { IndexDocs(); }), 0);  // a rebuild mends it
    EXPECT_EQ(Job([&] { Search("alpha", {index_}); }), 0);
  }
}

TEST_F(DamageTest, CheckOfSoundIndexesFindsNothing) {
  for (uint32_t parts : {1u, 2u}) {
    SetWriterParts(api_, parts);
    MakeDocs();
    ASSERT_EQ(IndexDocs(), 0);
    Doc("d3.txt", "changed");
    Doc("known.txt", "w1 w7 w49");  // words listed already
    std::remove((docs_ + "/d5.txt").c_str());
    IndexOptions add;
    add.create = false;
    ASSERT_EQ(IndexDocs(add), 0);  // removals pending in a part, words in index.ix
    std::string report;
    EXPECT_EQ(Check(index_, &report), 0) << parts << " parts: " << report;
    EXPECT_EQ(report, "");
  }
}

// The check reads every page, so a bit changed anywhere is found, even
// where no search would have met it.
TEST_F(DamageTest, CheckFindsAChangedBitInEveryPage) {
  SetWriterParts(api_, 1);
  MakeDocs();
  ASSERT_EQ(IndexDocs(), 0);
  std::string pristine = ReadAll(index_ + "/index.ix");
  for (size_t page = 0; page < pristine.size() / 4096; ++page) {
    std::string report;
    std::string folder = DamagedCopy(pristine, page * 4096 + (page * 611) % 4096, 5);
    EXPECT_EQ(Check(folder, &report), 3) << "page " << page;
    EXPECT_NE(report, "");
  }
}

TEST_F(DamageTest, CheckNamesWhatIsWrong) {
  struct Case {
    const char* what;
    const char* sql;   // run on index.ix, or null
    bool emptyPart;
    int error;
    const char* named;  // a part of the report
  };
  const Case cases[] = {
      {"stream lost", "DELETE FROM texts WHERE id=(SELECT max(id) FROM files)", false, 3,
       "no stored words for "},
      {"stream garbled", "UPDATE texts SET data=x'05000000ffff' WHERE id=1", false, 3,
       "do not decode"},
      {"stream of no file", "INSERT INTO texts VALUES(999999, x'00000000')", false, 3,
       "file id 999999, which is not listed"},
      {"word list garbled", "UPDATE wordlist SET data=x'0100000000'", false, 3,
       "word list does not decode"},
      {"word list out of order", "UPDATE wordlist SET data=x'7a7a0a61610a' WHERE id=1", false,
       3, "word list is out of order"},
      {"word block lost", "DELETE FROM wordlist WHERE id=1", false, 3,
       "grams do not match its words"},
      {"gram lost", "DELETE FROM wordgrams WHERE gram=(SELECT max(gram) FROM wordgrams)", false,
       3, "grams do not match its words"},
      {"gram garbled", "UPDATE wordgrams SET blocks=x'00'", false, 3,
       "grams do not match its words"},
      {"files of a word garbled", "UPDATE wordfiles SET list=x'03' WHERE word='w7'", false, 3,
       "the files of the word \"w7\" do not decode"},
      {"files of a word out of order",
       "INSERT INTO wordfiles SELECT word, first + 1, list FROM wordfiles WHERE word='w7'", false,
       3, "the files of the word \"w7\" do not decode"},
      {"a file of no file", "INSERT INTO wordfiles VALUES('w7', 999999, x'00')", false, 3,
       "name file id 999999, which is not listed"},
      {"a word's files lost", "DELETE FROM wordfiles WHERE word='common'", false, 3,
       "the files of the words do not match the stored words of "},
      {"other version", "UPDATE settings SET value=99 WHERE key='schema_version'", false, 8,
       "unsupported version 99"},
      {"part emptied", nullptr, true, 3, "part unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetWriterParts(api_, 2);
    MakeDocs();
    ASSERT_EQ(IndexDocs(), 0);
    if (c.sql != nullptr) Change(index_ + "/index.ix", c.sql);
    if (c.emptyPart) WriteAll(index_ + "/" + Parts()[0], "");
    std::string report;
    EXPECT_EQ(Check(index_, &report), c.error);
    EXPECT_NE(report.find(c.named), std::string::npos) << report;
  }
  std::string report;
  EXPECT_EQ(Check(root_ + "/none", &report), 2);
  EXPECT_EQ(report, "");
}

// A word whose files do not decode fails a search that reads them (a word
// alone, or among a wildcard's), with the damage error; other words are
// still found.
TEST_F(DamageTest, DamagedFilesOfAWordFailTheSearchesReadingThem) {
  SetWriterParts(api_, 2);
  const char* const damage[] = {
      "UPDATE wordfiles SET list=x'0181' WHERE word='w7'",
      "INSERT INTO wordfiles SELECT word, first + 1, list FROM wordfiles WHERE word='w7'",
  };
  for (const char* sql : damage) {
    SCOPED_TRACE(sql);
    MakeDocs();
    ASSERT_EQ(IndexDocs(), 0);
    Change(index_ + "/index.ix", sql);
    for (const char* request : {"w7", "w7*", "*7", "common AND w7"}) {
      SearchResult r;
      EXPECT_EQ(Job([&] { r = Search(request, {index_}); }), 3) << request;
    }
    SearchResult r;
    EXPECT_EQ(Job([&] { r = Search("w8", {index_}); }), 0);
    EXPECT_FALSE(r.files.empty());
  }
}

// The room each page keeps for its checksum costs no more than that room:
// the full-text data's leaves still fit their pages.
TEST_F(DamageTest, FullTextLeavesFitTheirPages) {
  SetWriterParts(api_, 1);
  for (int f = 0; f < 200; ++f) {
    std::string text;
    for (int k = 0; k < 400; ++k) text += " t" + std::to_string((f * 7919 + k * 104729) % 20000);
    Doc("big" + std::to_string(f) + ".txt", text);
  }
  ASSERT_EQ(IndexDocs(), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((index_ + "/index.ix").c_str(), &db, SQLITE_OPEN_READONLY,
                            dtss::ChecksumVfsName()),
            SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT sum(pagetype='overflow'), count(*) FROM dbstat"
                               " WHERE name='fulltext_data'",
                               -1, &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  int overflow = sqlite3_column_int(stmt, 0);
  int pages = sqlite3_column_int(stmt, 1);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_GT(pages, 50);
  EXPECT_LT(overflow * 20, pages) << overflow << " overflow pages of " << pages;
}

// An index in the form of schema version 1 (pages without checksums), made
// from `source` by copying every table into a database of that form.
void WriteVersion1Copy(const std::string& source, const std::string& target) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr),
            SQLITE_OK);
  ASSERT_EQ(dtss::RegisterTokenizer(db), SQLITE_OK);
  auto exec = [db](const std::string& sql) {
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db);
  };
  exec("PRAGMA auto_vacuum=INCREMENTAL; ATTACH '" + source + "' AS old; BEGIN");
  std::vector<std::pair<std::string, std::string>> tables;  // name, sql
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, sql FROM old.sqlite_master WHERE type='table'", -1, &stmt,
                     nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  }
  sqlite3_finalize(stmt);
  for (const auto& t : tables) {
    bool shadow = t.first.compare(0, 9, "fulltext_") == 0 || t.first == "sqlite_sequence";
    if (!shadow) exec(t.second);  // the full-text table makes its shadow tables
  }
  for (const auto& t : tables) {
    if (t.second.compare(0, 14, "CREATE VIRTUAL") == 0) continue;
    exec("DELETE FROM main." + t.first + "; INSERT INTO main." + t.first +
         " SELECT * FROM old." + t.first);
  }
  // The word list of the old forms: one compressed chunk, no grams.
  std::string list;
  sqlite3_prepare_v2(db, "SELECT data FROM main.wordlist ORDER BY id", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    list.append(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  std::string packed;
  ASSERT_TRUE(dtss::PackText(list, &packed, 1));
  exec("DELETE FROM main.wordlist; DROP TABLE main.wordgrams");
  sqlite3_prepare_v2(db, "INSERT INTO main.wordlist VALUES(1, ?1)", -1, &stmt, nullptr);
  sqlite3_bind_blob(stmt, 1, packed.data(), static_cast<int>(packed.size()), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  exec("UPDATE settings SET value=1 WHERE key='schema_version'; COMMIT; DETACH old;"
       " PRAGMA journal_mode=WAL");
  sqlite3_close(db);
}

// Rewrites the stored word streams of the index file `path` (opened through
// the checksum layer, which reads files of every version) in the zlib form
// of versions 1 to 3, and sets its version.
void WriteOlderTextForm(const std::string& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, dtss::ChecksumVfsName()),
            SQLITE_OK);
  std::vector<std::pair<int64_t, std::string>> texts;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, data FROM texts", -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string text;
    EXPECT_TRUE(dtss::UnpackText(sqlite3_column_blob(stmt, 1),
                                 static_cast<size_t>(sqlite3_column_bytes(stmt, 1)), &text));
    std::string packed;
    EXPECT_TRUE(dtss::PackText(text, &packed));
    texts.emplace_back(sqlite3_column_int64(stmt, 0), packed);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "UPDATE texts SET data=?2 WHERE id=?1", -1, &stmt, nullptr);
  for (const auto& t : texts) {
    sqlite3_bind_int64(stmt, 1, t.first);
    sqlite3_bind_blob(stmt, 2, t.second.data(), static_cast<int>(t.second.size()),
                      SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  std::string sql = "UPDATE settings SET value=" + std::to_string(version) +
                    " WHERE key='schema_version'; COMMIT";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Word streams of the index file `path` in each form: {zlib, zstd}.
std::pair<int, int> CountTextForms(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, dtss::ChecksumVfsName());
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT sum(substr(data, 1, 4) != x'28b52ffd'),"
                     " sum(substr(data, 1, 4) = x'28b52ffd') FROM texts",
                     -1, &stmt, nullptr);
  std::pair<int, int> forms{-1, -1};
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    forms = {sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1)};
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return forms;
}

TEST_F(DamageTest, IndexesOfOlderVersionsAreReadUpdatedAndCheckedInTheirForm) {
  SetWriterParts(api_, 1);
  MakeDocs();
  Doc("d1.txt", ReadAll(docs_ + "/d1.txt") + " " + std::string(140, 'w'));
  ASSERT_EQ(IndexDocs(), 0);
  EXPECT_EQ(CountTextForms(index_ + "/index.ix"), std::make_pair(0, 60));
  Answers expected = Ask(index_);
  // Version 1 as WriteVersion1Copy makes it, version 3 (word list in blocks,
  // as now), 4 (word streams in the zstd form, as now) and 5 (the files of
  // each word, as now) by a copy of the file; before 5 none keeps the files
  // of each word, and none keeps four-byte grams.
  for (int version : {1, 3, 4, 5}) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::string old = root_ + "/old" + std::to_string(version);
    std::filesystem::create_directory(old);
    if (version == 1) {
      WriteVersion1Copy(index_ + "/index.ix", old + "/index.ix");
      ASSERT_EQ(ReadAll(old + "/index.ix")[20], 0);  // no room for checksums
    } else {
      std::ofstream(old + "/index.ix", std::ios::binary) << ReadAll(index_ + "/index.ix");
    }
    if (version < 5) Change(old + "/index.ix", "DROP TABLE wordfiles");
    if (version > 1) Change(old + "/index.ix", "DELETE FROM wordgrams WHERE gram >= 1 << 32");
    const bool zlib = version < 4;
    if (zlib) {
      WriteOlderTextForm(old + "/index.ix", version);
    } else {
      std::string sql = "UPDATE settings SET value=" + std::to_string(version) +
                        " WHERE key='schema_version'";
      Change(old + "/index.ix", sql.c_str());
    }
    EXPECT_EQ(CountTextForms(old + "/index.ix"), zlib ? std::make_pair(60, 0) : std::make_pair(0, 60));
    EXPECT_EQ(Ask(old), expected);
    std::string report;
    EXPECT_EQ(Check(old, &report), 0) << report;

    // A changed file's old words go, a new file's come, both in the old form.
    std::string kept = ReadAll(docs_ + "/d0.txt");
    Doc("d0.txt", "w7 replacement");
    Doc("d60.txt", "w7 newcomer");
    IndexOptions add;
    add.create = false;
    Selection all;
    all.locations = {{docs_, true}};
    ASSERT_EQ(Job([&] { Index(old, all, add); }), 0);
    for (const char* word : {"newcomer", "replacement"}) {
      SearchResult found;
      ASSERT_EQ(Job([&] { found = Search(word, {old}); }), 0);
      EXPECT_EQ(found.files.size(), 1u) << word;
    }
    SearchResult gone;
    ASSERT_EQ(Job([&] { gone = Search("f0", {old}); }), 0);
    EXPECT_TRUE(gone.files.empty());
    EXPECT_EQ(Check(old, &report), 0) << report;
    EXPECT_EQ(CountTextForms(old + "/index.ix"), zlib ? std::make_pair(61, 0) : std::make_pair(0, 61));
    EXPECT_EQ(ReadAll(old + "/index.ix")[20], version == 1 ? 0 : dtss::kPageChecksumBytes);
    Doc("d0.txt", kept);
    std::remove((docs_ + "/d60.txt").c_str());
  }
}

}  // namespace
}  // namespace dtss_test
