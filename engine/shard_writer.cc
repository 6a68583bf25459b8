/*
 * Stores word streams in a full-text SQLite file from a background thread fed through a bounded
 * queue. Start() opens the file and one transaction, Add() queues streams, and Run() takes them in
 * batches; after Close() it drains the queue, commits and closes the file. Wait() joins the thread
 * and reports its first failure, so Close() must come before it. The mutex guards the queue and
 * flags, while the connection passes from Start() to the thread and is touched elsewhere only
 * after the join.
 */
#include "shard_writer.h"

#include <sqlite3.h>

#include <chrono>

#include "file_system.h"
#include "index_store.h"

namespace dtss {
namespace {

constexpr size_t kMaxQueuedBytes = 4u << 20;

}  // namespace

ShardWriter::~ShardWriter() {
  // The join comes first because the thread may still be using db_. A connection still open after
  // it means the part was not finished, so its file goes too; Run() clears db_ when it closes a
  // finished part, and that file stays.
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      abandon_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  if (db_ != nullptr) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      RemoveFileIfPresent(path_ + suffix);
    }
  }
}

JobError ShardWriter::Start(const std::string& path, FoldSettings fold) {
  path_ = path;
  RemoveFileIfPresent(path);
  JobError error = CreateShardFile(path, fold, &db_);
  if (error.number != 0) return error;
  int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return JobError{ErrorNumberFor(rc), sqlite3_errmsg(db_)};
  thread_ = std::thread([this] { Run(); });
  return JobError();
}

void ShardWriter::Run() {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "INSERT INTO fulltext(rowid, body) VALUES(?1, ?2)",
                              -1, &stmt, nullptr);
  // Everything queued is taken at once, so that the job's thread and this
  // one wake each other once a batch rather than once a file.
  std::deque<std::pair<int64_t, std::string>> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Takes in a failed prepare as well as a failed insert of the last batch. The message is
      // copied here, before another call on the connection can replace it.
      if (rc != SQLITE_OK && failed_ == 0) {
        failed_ = rc;
        failure_ = sqlite3_errmsg(db_);
      }
      changed_.wait(lock, [this] { return closing_ || !queue_.empty() || failed_ != 0; });
      // Closing ends the loop only once the queue is empty, so streams queued before Close() are
      // still stored; abandoning or a failure leaves them.
      if (abandon_ || failed_ != 0 || (closing_ && queue_.empty())) break;
      batch.clear();
      batch.swap(queue_);
      queuedBytes_ = 0;
    }
    // Wakes an Add() waiting for room before the batch is stored, so the queue refills meanwhile.
    changed_.notify_all();
    for (const auto& item : batch) {
      sqlite3_bind_int64(stmt, 1, item.first);
      // SQLITE_STATIC makes SQLite read the text in place; batch keeps it alive past the step.
      sqlite3_bind_text(stmt, 2, item.second.data(), static_cast<int>(item.second.size()),
                        SQLITE_STATIC);
      rc = sqlite3_step(stmt);
      sqlite3_reset(stmt);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      if (rc != SQLITE_OK) break;
    }
  }
  // Must precede the close: sqlite3_close_v2 keeps a connection alive while it has unfinalized
  // statements.
  sqlite3_finalize(stmt);
  bool finish = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finish = !abandon_ && failed_ == 0;
  }
  if (finish) {
    // The part lists its own words (see kPartWordsTable), on this thread,
    // side by side with the other parts.
    const char* steps[] = {"COMMIT", "INSERT INTO fulltext(fulltext) VALUES('optimize')",
                           "BEGIN;"
                           "CREATE VIRTUAL TABLE temp.partvocab USING"
                           " fts5vocab(main, 'fulltext', 'row');"
                           "CREATE TABLE words(term TEXT PRIMARY KEY) WITHOUT ROWID;"
                           "INSERT INTO words SELECT term FROM temp.partvocab;"
                           "DROP TABLE temp.partvocab;"
                           "COMMIT",
                           "PRAGMA incremental_vacuum", "PRAGMA journal_mode=DELETE"};
    for (const char* sql : steps) {
      // Compares pointers, not text: sql is a copy of an array element. Close(false, true) skips
      // just the merge.
      if ((!optimize_ && sql == steps[1]) || (!listWords_ && sql == steps[2])) continue;
      rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_close_v2(db_);
      db_ = nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (rc != SQLITE_OK && failed_ == 0) {
      failed_ = rc;
      failure_ = db_ ? sqlite3_errmsg(db_) : "cannot close the part";
    }
  }
  changed_.notify_all();
}

bool ShardWriter::Add(int64_t id, std::string stream,
                      const std::function<bool()>& waiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  // With 3 MiB queued, a 2 MiB stream waits. An empty queue takes a stream of any size, since one
  // above 4 MiB would otherwise wait forever.
  while (failed_ == 0 && queuedBytes_ > 0 &&
         queuedBytes_ + stream.size() > kMaxQueuedBytes) {
    changed_.wait_for(lock, std::chrono::milliseconds(50));
    if (failed_ != 0 || queuedBytes_ + stream.size() <= kMaxQueuedBytes) break;
    // Unlocked so that the thread can take the queue while the callback runs.
    lock.unlock();
    bool goOn = waiting ? waiting() : true;
    lock.lock();
    if (!goOn) return false;
  }
  if (failed_ != 0) return false;
  // The part's thread waits only for an empty queue to fill.
  bool wasEmpty = queue_.empty();
  queuedBytes_ += stream.size();
  queue_.emplace_back(id, std::move(stream));
  lock.unlock();
  if (wasEmpty) changed_.notify_all();
  return true;
}

void ShardWriter::Close(bool optimize, bool listWords) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    optimize_ = optimize;
    listWords_ = listWords;
  }
  changed_.notify_all();
}

JobError ShardWriter::Wait() {
  if (thread_.joinable()) thread_.join();
  // Needs no lock, as the join has ended the thread that writes failed_.
  if (failed_ != 0) return JobError{ErrorNumberFor(failed_), "cannot store words: " + failure_};
  if (db_ != nullptr) return JobError{9, "part not closed: " + path_};
  return JobError();
}

}  // namespace dtss
