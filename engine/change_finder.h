// Compares the files an update walks with the index's table of files and
// finds what the update has to do: files new or changed, and stored files
// that no walked file matched. The walk hands over the files of each folder
// together, in byte order of their names; each folder is compared with the
// stored files directly in it through a cursor over the table in path
// order, so that memory does not grow with the unchanged files. Works
// inside the caller's transaction. Not shared between threads.
#ifndef ENGINE_CHANGE_FINDER_H_
#define ENGINE_CHANGE_FINDER_H_

#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "file_walker.h"

namespace dtss {

class ChangeFinder {
 public:
  // A stored file that no walked file matched.
  struct Unmatched {
    int64_t id;
    std::string path;
  };

  // `db` holds the table of files and outlives the finder. With
  // `trustStamps` false every stored file walked is to be read again.
  // `inScope` tells which unmatched stored files are kept for unmatched();
  // the rest are let be.
  ChangeFinder(sqlite3* db, bool trustStamps,
               std::function<bool(const std::string& path)> inScope);
  ~ChangeFinder();
  ChangeFinder(const ChangeFinder&) = delete;
  ChangeFinder& operator=(const ChangeFinder&) = delete;

  // Compares a batch of walked files, in walk order, and empties it. A file
  // met again (a folder walked twice) counts once. False on a database
  // error (see error()); later calls then do nothing.
  bool Add(std::vector<WalkedFile>* batch);
  // Ends the walk: every stored file in scope that no walked file matched
  // is in unmatched() afterwards. False on a database error.
  bool Finish();

  // The files to read, in walk order: new ones with oldId 0.
  const std::deque<WalkedFile>& work() const { return work_; }
  const std::vector<int64_t>& workIds() const { return workIds_; }
  const std::vector<Unmatched>& unmatched() const { return unmatched_; }
  size_t walked() const { return walked_; }  // distinct files walked
  int error() const { return error_; }       // SQLITE_OK while none

 private:
  bool Prepare();
  void Compare(WalkedFile* file);
  void Matched(int64_t id, uint64_t size, int64_t mtime, WalkedFile* file);
  void StartFolder(const std::string& prefix);
  void EndFolder();
  void Seek(const std::string& from);
  void Step();
  void PassRow();
  void NoteUnmatched(int64_t id, const std::string& path);
  bool Lookup(const std::string& path, int64_t* id, uint64_t* size, int64_t* mtime);
  bool Failed(int rc);

  sqlite3* db_;
  bool trustStamps_;
  std::function<bool(const std::string&)> inScope_;
  int error_ = SQLITE_OK;
  bool prepared_ = false;
  sqlite3_stmt* scan_ = nullptr;    // files in a path range, in path order
  sqlite3_stmt* lookup_ = nullptr;  // one file by path
  // The folder being compared ("<folder>/"), and the cursor's row.
  std::string prefix_;
  bool haveRow_ = false;
  int64_t rowId_ = 0;
  std::string rowPath_;
  uint64_t rowSize_ = 0;
  int64_t rowMtime_ = 0;
  // A set of stored ids: a bit each up to the largest id, or a hash set
  // when the ids are too sparse for that.
  class IdSet {
   public:
    void Reserve(int64_t maxId);
    bool Insert(int64_t id);  // false when present
    bool Has(int64_t id) const;
    size_t size() const { return size_; }

   private:
    std::vector<bool> bits_;
    std::unordered_set<int64_t> sparse_;
    size_t size_ = 0;
  };
  IdSet matched_;    // met by a walked file
  IdSet unmatchedIds_;  // met by a cursor with no walked file
  std::unordered_set<std::string> newPaths_;
  std::deque<WalkedFile> work_;
  std::vector<int64_t> workIds_;
  std::vector<Unmatched> unmatched_;
  size_t walked_ = 0;
};

}  // namespace dtss

#endif  // ENGINE_CHANGE_FINDER_H_
