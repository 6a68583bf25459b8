// The location list file and the walk over the files it selects. A walk
// takes each folder once (so a symbolic link that leads back up a tree, or
// into a folder already walked, adds nothing), never enters the folder it is
// told to skip (the index's own), and stats each file once. Not shared
// between threads.
#ifndef ENGINE_FILE_WALKER_H_
#define ENGINE_FILE_WALKER_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos_pattern.h"
#include "file_system.h"

namespace dtss {

struct Location {
  std::string folder;
  bool subfolders = false;
};

// Reads a location list file: one location a line, lines ended by LF CR
// (CR LF and a bare LF are taken too), a line ending in the three
// characters "+" taking its folder with subfolders. Empty lines are
// skipped. False when the file cannot be read.
bool ReadLocationList(const std::string& path, std::vector<Location>* out);

// True when `path` lies in the location: directly in its folder, or below
// it when it is taken with subfolders (or is the location itself).
bool InLocation(const std::string& path, const Location& location);

struct WalkedFile {
  std::string path;
  uint64_t size = 0;
  int64_t mtime = 0;
};

class FileWalker {
 public:
  // `skipFolder`: a folder never entered (may be empty). `keepGoing` is
  // called every few hundred entries; false ends the walk.
  FileWalker(NameFilter filter, const std::string& skipFolder,
             std::function<bool()> keepGoing);

  // Adds the selected files of one location to *files. A location that
  // names a file takes that file when the filter selects it. Returns false
  // when the location cannot be reached or the walk was ended.
  bool Walk(const Location& location, std::vector<WalkedFile>* files);

  // Hands the files collected so far to `sink` whenever `batch` of them
  // are waiting (the sink takes them out of the vector), so that a walk
  // over any number of files holds only a batch; false from the sink ends
  // the walk.
  void SetSink(std::function<bool(std::vector<WalkedFile>*)> sink, size_t batch);

  bool ended() const { return ended_; }

 private:
  bool FirstVisit(const FileInfo& folder);
  void WalkFolder(const std::string& folder, bool subfolders,
                  std::vector<WalkedFile>* files);
  void Collected(std::vector<WalkedFile>* files);

  NameFilter filter_;
  bool haveSkip_ = false;
  FileInfo skip_;
  std::function<bool()> keepGoing_;
  std::function<bool(std::vector<WalkedFile>*)> sink_;
  size_t batch_ = 0;
  std::set<std::pair<uint64_t, uint64_t>> visited_;
  size_t sinceCheck_ = 0;
  bool ended_ = false;
};

}  // namespace dtss

#endif  // ENGINE_FILE_WALKER_H_
