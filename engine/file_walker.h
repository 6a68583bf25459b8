// The location list file and the walk over the files it selects. A walk
// takes each file once, under its own path: it never follows a symbolic
// link to a folder (a location that is itself a link is followed), passes
// over a link to a file whose target lies in one of the walk's locations
// (the target is met under its own path), and takes a link to a file
// outside every location under the link's path, once for each target. It
// takes each folder once, never enters the folder it is told to skip (the
// index's own) nor a folder below a location that the filter leaves out,
// stats each file once, and notes every path it had to pass
// over and why. Not shared between threads.
#ifndef ENGINE_FILE_WALKER_H_
#define ENGINE_FILE_WALKER_H_

#include <cstdint>
#include <functional>
#include <map>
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

// A path that a walk could not take, and why.
struct PassedOver {
  enum Reason {
    kUnreachable,  // a location that is missing, not a folder, or hidden
    kUnreadable,   // a folder that cannot be listed, an entry that cannot
                   // be looked at
    kPathTooLong,  // longer than the system's calls take
  };
  std::string path;
  Reason reason;
};

// True when a walk that passed over `passed` could not learn whether `path`
// is still there: it is, or lies below, a location or folder passed over as
// unreachable or unreadable.
bool StateUnknown(const std::vector<PassedOver>& passed, const std::string& path);

class FileWalker {
 public:
  // `skipFolder`: a folder never entered (may be empty). `keepGoing` is
  // called every few hundred entries; false ends the walk.
  FileWalker(NameFilter filter, const std::string& skipFolder,
             std::function<bool()> keepGoing);

  // The locations by which links to files are judged (see above); without
  // them every link to a file is taken under its own name.
  void SetLocations(const std::vector<Location>& locations);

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

  // Notes a location that the caller found unreachable itself.
  void NoteUnreachable(const std::string& location);
  // Every path passed over so far, in walk order.
  const std::vector<PassedOver>& passedOver() const { return passed_; }
  // The locations walked that hold no entry at all (a disk not mounted
  // leaves its mount folder so).
  const std::vector<std::string>& emptyLocations() const { return emptyLocations_; }

 private:
  bool FirstVisit(const FileInfo& folder, bool subfolders);
  // Walks `folder`, opened as the entry `name` of `parent` (by its path
  // when `parent` is null).
  void WalkFolder(const OpenFolder* parent, const std::string& name,
                  const std::string& folder, bool subfolders,
                  std::vector<WalkedFile>* files);
  bool TakesLinkedFile(const std::string& path, const FileInfo& target);
  void Collected(std::vector<WalkedFile>* files);

  NameFilter filter_;
  bool haveSkip_ = false;
  FileInfo skip_;
  std::function<bool()> keepGoing_;
  std::function<bool(std::vector<WalkedFile>*)> sink_;
  size_t batch_ = 0;
  // Folders walked, and whether with their subfolders.
  std::map<std::pair<uint64_t, uint64_t>, bool> visited_;
  std::vector<Location> realLocations_;
  std::set<std::pair<uint64_t, uint64_t>> linkedTargets_;
  std::vector<PassedOver> passed_;
  std::string location_;  // the location being walked
  std::vector<std::string> emptyLocations_;
  size_t sinceCheck_ = 0;
  int depth_ = 0;  // folders open above the one being walked
  bool ended_ = false;
};

}  // namespace dtss

#endif  // ENGINE_FILE_WALKER_H_
