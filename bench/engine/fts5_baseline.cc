// The floor an indexer is measured against: a bare loop that walks a corpus
// and inserts each file's raw text into a full-text table (one prepared
// statement, one transaction, WAL journal), content stored or contentless;
// and the cost of expanding a substring pattern by GLOB over the table's
// word list. Single-threaded; prints RESULT lines (see bench_util.h).
//
//   fts5_baseline build --corpus DIR --db FILE [--contentless]
//   fts5_baseline glob --db FILE --pattern PATTERN [--runs N]

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_util.h"

namespace {

struct Arguments {
  std::string command;
  std::string corpus;
  std::string db;
  std::string pattern;
  bool contentless = false;
  int runs = 20;
};

int Usage() {
  std::fprintf(stderr,
               "usage: fts5_baseline build --corpus DIR --db FILE [--contentless]\n"
               "       fts5_baseline glob --db FILE --pattern PATTERN [--runs N]\n");
  return 2;
}

bool ParseArguments(int argc, char** argv, Arguments* args) {
  if (argc < 2) return false;
  args->command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string flag = argv[i];
    bool hasValue = i + 1 < argc;
    if (flag == "--contentless") {
      args->contentless = true;
    } else if (flag == "--corpus" && hasValue) {
      args->corpus = argv[++i];
    } else if (flag == "--db" && hasValue) {
      args->db = argv[++i];
    } else if (flag == "--pattern" && hasValue) {
      args->pattern = argv[++i];
    } else if (flag == "--runs" && hasValue) {
      args->runs = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  if (args->db.empty() || args->runs < 1) return false;
  if (args->command == "build") return !args->corpus.empty();
  if (args->command == "glob") return !args->pattern.empty();
  return false;
}

bool Check(sqlite3* db, int rc, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "fts5_baseline: %s: %s\n", what, sqlite3_errmsg(db));
  return false;
}

bool Exec(sqlite3* db, const char* sql) {
  return Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

uint64_t FileBytes(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    unlink((path + suffix).c_str());
  }
}

// Walks, reads and inserts inside the timed span, and closes the database
// (which checkpoints the WAL into the main file) before the clock stops, so
// the figure is the time to a finished, durable index.
int Build(const Arguments& args) {
  RemoveDatabase(args.db);
  double start = bench::NowSeconds();
  std::vector<bench::CorpusFile> files;
  if (!bench::ListCorpus(args.corpus, &files)) {
    std::fprintf(stderr, "fts5_baseline: cannot read corpus %s\n", args.corpus.c_str());
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(args.db.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "fts5_baseline: cannot open %s\n", args.db.c_str());
    sqlite3_close(db);
    return 1;
  }
  const char* create = args.contentless
                           ? "CREATE VIRTUAL TABLE docs USING fts5(path UNINDEXED, body, content='')"
                           : "CREATE VIRTUAL TABLE docs USING fts5(path UNINDEXED, body)";
  bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, create) && Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  ok = ok && Check(db, sqlite3_prepare_v2(db, "INSERT INTO docs(path, body) VALUES(?, ?)",
                                          -1, &insert, nullptr),
                   "prepare");
  uint64_t bytes = 0;
  size_t unreadable = 0;
  std::string text;
  for (size_t i = 0; ok && i < files.size(); ++i) {
    if (!bench::ReadWholeFile(files[i].path, &text)) {
      ++unreadable;
      continue;
    }
    bytes += text.size();
    sqlite3_bind_text(insert, 1, files[i].path.data(), static_cast<int>(files[i].path.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    ok = Check(db, sqlite3_step(insert), "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  double seconds = bench::NowSeconds() - start;
  if (!ok) return 1;
  uint64_t indexBytes = FileBytes(args.db) + FileBytes(args.db + "-wal");
  bench::PrintResult(args.contentless ? "fts5.contentless" : "fts5.content",
                     {"seconds=" + bench::Fixed(seconds, 3),
                      "index_bytes=" + std::to_string(indexBytes),
                      "peak_kib=" + std::to_string(bench::PeakRssKiB()),
                      "files=" + std::to_string(files.size() - unreadable),
                      "unreadable=" + std::to_string(unreadable),
                      "corpus_bytes=" + std::to_string(bytes)});
  return 0;
}

// One expansion is a full scan of the word list; the vocabulary table is
// made once, outside the timed runs.
int Glob(const Arguments& args) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(args.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "fts5_baseline: cannot open %s\n", args.db.c_str());
    sqlite3_close(db);
    return 1;
  }
  sqlite3_stmt* select = nullptr;
  bool ok = Exec(db, "CREATE VIRTUAL TABLE temp.words USING fts5vocab(main, docs, row)") &&
            Check(db, sqlite3_prepare_v2(db, "SELECT term FROM temp.words WHERE term GLOB ?",
                                         -1, &select, nullptr),
                  "prepare");
  std::vector<double> times;
  size_t terms = 0;
  for (int run = 0; ok && run < args.runs; ++run) {
    double start = bench::NowSeconds();
    sqlite3_bind_text(select, 1, args.pattern.c_str(), -1, SQLITE_STATIC);
    terms = 0;
    int rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) ++terms;
    ok = Check(db, rc, "glob");
    sqlite3_reset(select);
    times.push_back(bench::NowSeconds() - start);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (!ok) return 1;
  bench::PrintResult("fts5.glob", {"median_ms=" + bench::Fixed(bench::Median(times) * 1000, 3),
                                   "runs=" + std::to_string(args.runs),
                                   "terms=" + std::to_string(terms)});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, &args)) return Usage();
  return args.command == "build" ? Build(args) : Glob(args);
}
