/*
 * Reads the list of locations and walks the folders it names, collecting the files the filter
 * selects and the paths that had to be passed over. Walk looks at the location itself and hands a
 * folder to WalkFolder, which goes through a folder's entries first and only then descends into
 * its subfolders. Visited folders and link targets are remembered by device and inode for the life
 * of the walker, so locations walked one after another share that memory. Once ended_ is set
 * nothing clears it, and later calls to Walk return false at once.
 */
#include "file_walker.h"

#include "debug_log.h"

namespace dtss {

bool ReadLocationList(const std::string& path, std::vector<Location>* out) {
  out->clear();
  std::string data;
  bool truncated = false;
  if (!ReadFileHead(path, 16 << 20, &data, &truncated)) return false;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(pos, end - pos);
    pos = end;
    while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n')) ++pos;
    Location location;
    // The line /data/x"+" becomes /data/x with subfolders; a line of nothing but the three
    // characters is left empty here and skipped below.
    if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\"+\"") == 0) {
      location.subfolders = true;
      line.resize(line.size() - 3);
    }
    if (line.empty()) continue;
    // One spelling per folder, so that a file met through two locations
    // has one path.
    location.folder = TrimSeparators(NativeSeparators(line));
    out->push_back(std::move(location));
  }
  return true;
}

bool InLocation(const std::string& path, const Location& location) {
  const std::string prefix =
      location.folder.empty() ? std::string(1, kPathSeparator) : location.folder;
  if (!PathStartsWith(path, prefix)) return false;
  size_t rest = prefix.size();
  if (rest == path.size()) return true;  // the folder itself
  // A prefix that ends in a separator, such as the root, already stops where the next name starts;
  // after any other prefix a separator must follow.
  if (!IsPathSeparator(prefix.back())) {
    if (!IsPathSeparator(path[rest])) return false;  // "/a/bc" is not in "/a/b"
    ++rest;
  }
  if (location.subfolders) return true;
  // Without subfolders a further separator means a deeper path: for /a/b, the path /a/b/c.txt is
  // in the location and /a/b/c/d.txt is not.
  for (size_t i = rest; i < path.size(); ++i) {
    if (IsPathSeparator(path[i])) return false;
  }
  return true;
}

FileWalker::FileWalker(NameFilter filter, const std::string& skipFolder,
                       std::function<bool()> keepGoing)
    : filter_(std::move(filter)), keepGoing_(std::move(keepGoing)) {
  // The folder is kept by device and inode, so it is recognised under whatever path the walk meets
  // it. If it cannot be looked at, nothing is skipped.
  if (!skipFolder.empty()) haveSkip_ = StatPath(skipFolder, &skip_);
}

void FileWalker::SetSink(std::function<bool(std::vector<WalkedFile>*)> sink,
                         size_t batch) {
  sink_ = std::move(sink);
  batch_ = batch < 1 ? 1 : batch;
}

void FileWalker::Collected(std::vector<WalkedFile>* files) {
  // Only full batches are handed over: fewer than batch_ files stay in *files when Walk returns,
  // and the caller has to take them. Without a sink the vector just grows.
  if (sink_ && files->size() >= batch_ && !sink_(files)) ended_ = true;
}

void FileWalker::SetLocations(const std::vector<Location>& locations) {
  realLocations_.clear();
  for (const Location& location : locations) {
    Location real = location;
    // Targets of links are compared as resolved paths, so the locations are resolved too; one that
    // does not resolve is left out.
    if (RealPath(location.folder, &real.folder)) realLocations_.push_back(real);
  }
}

void FileWalker::NoteUnreachable(const std::string& location) {
  DebugLog("location cannot be reached: %s", location.c_str());
  passed_.push_back({location, PassedOver::kUnreachable});
}

bool StateUnknown(const std::vector<PassedOver>& passed, const std::string& path) {
  for (const PassedOver& p : passed) {
    // A path that is too long was listed and looked at before its length was judged, so its
    // presence is known.
    if (p.reason == PassedOver::kPathTooLong) continue;
    if (InLocation(path, Location{p.path, true})) return true;
  }
  return false;
}

// A folder walked before without its subfolders is walked again when a
// later location wants them; the files met twice are one by their path.
bool FileWalker::FirstVisit(const FileInfo& folder, bool subfolders) {
  if (haveSkip_ && folder.device == skip_.device &&
      folder.inode == skip_.inode) {
    return false;
  }
  auto placed = visited_.emplace(std::make_pair(folder.device, folder.inode), subfolders);
  if (placed.second) return true;
  // Walked without subfolders and now wanted with them: true, once. Walked with them already, or
  // wanted again without: false.
  if (!subfolders || placed.first->second) return false;
  placed.first->second = true;
  return true;
}

bool FileWalker::TakesLinkedFile(const std::string& path, const FileInfo& target) {
  std::string real;
  if (!RealPath(path, &real)) return false;
  for (const Location& location : realLocations_) {
    if (InLocation(real, location)) return false;  // met under its own path
  }
  // The insert both tests and records the target, so it comes last: a target refused above must
  // not be recorded as taken.
  return linkedTargets_.insert({target.device, target.inode}).second;
}

bool FileWalker::Walk(const Location& location,
                      std::vector<WalkedFile>* files) {
  if (ended_) return false;
  FileInfo info;
  if (!StatPath(location.folder, &info)) {
    NoteUnreachable(location.folder);
    return false;
  }
  if (info.isFile) {
    std::string folder, name;
    SplitPath(location.folder, &folder, &name);
    if (filter_.Selects(name)) {
      files->push_back({location.folder, info.size, info.mtime});
      Collected(files);
    }
    return !ended_;
  }
  if (!info.isDir) {
    NoteUnreachable(location.folder);
    return false;
  }
  if (FirstVisit(info, location.subfolders)) {
    location_ = location.folder;
    WalkFolder(nullptr, std::string(), location.folder, location.subfolders, files);
  }
  return !ended_;
}

// Subfolders are opened through their parent's handle, so that no path is
// looked up again from the root; past this depth the parent is closed
// first and its subfolders are opened by path, so that a deep tree holds
// no more than this many handles.
constexpr int kHeldFolders = 32;

void FileWalker::WalkFolder(const OpenFolder* parent, const std::string& name,
                            const std::string& folder, bool subfolders,
                            std::vector<WalkedFile>* files) {
  OpenFolder open;
  std::vector<DirEntry> entries;
  bool opened = parent != nullptr ? open.OpenBelow(*parent, name, folder) : open.Open(folder);
  if (!opened || !open.List(&entries)) {
    DebugLog("folder cannot be read: %s", folder.c_str());
    // A location that cannot be listed is as good as unreachable.
    passed_.push_back({folder, folder == location_ ? PassedOver::kUnreachable
                                                   : PassedOver::kUnreadable});
    return;
  }
  if (entries.empty() && folder == location_) emptyLocations_.push_back(folder);
  std::vector<std::pair<std::string, std::string>> below;  // name, path
  for (DirEntry& entry : entries) {
    // The count runs on from folder to folder, so a tree of many small folders reaches the check
    // as well.
    if (++sinceCheck_ >= 256) {
      sinceCheck_ = 0;
      if (keepGoing_ && !keepGoing_()) {
        ended_ = true;
        return;
      }
    }
    std::string path = JoinPath(folder, entry.name);
    if (!entry.statOk) {
      if (!entry.gone) {
        DebugLog("cannot look at %s", path.c_str());
        passed_.push_back({path, PassedOver::kUnreadable});
      }
      continue;
    }
    if (entry.isLink && entry.info.isDir) {
      DebugLog("link to a folder not followed: %s", path.c_str());
      continue;
    }
    const bool walked = entry.info.isDir && subfolders && !filter_.LeavesOutFolder(entry.name);
    bool wanted = entry.info.isDir ? walked : filter_.Selects(entry.name);
    // Tested after the filter, so that a long path is noted only when it would have been wanted.
    if (wanted && path.size() > kMaxPathBytes) {
      DebugLog("path too long: %s", path.c_str());
      passed_.push_back({path, PassedOver::kPathTooLong});
      continue;
    }
    if (entry.info.isFile) {
      // The filter is asked before TakesLinkedFile, which records the target: a link with an
      // unselected name would otherwise use up the target for a later link with a selected one.
      if (filter_.Selects(entry.name) &&
          (!entry.isLink || TakesLinkedFile(path, entry.info))) {
        files->push_back({path, entry.info.size, entry.info.mtime});
        Collected(files);
        if (ended_) return;
      }
    } else if (walked && FirstVisit(entry.info, true)) {
      below.emplace_back(std::move(entry.name), std::move(path));
    }
  }
  entries.clear();
  const OpenFolder* through = &open;
  // Depths 0 to 31 keep their folder open while their subfolders are walked; from depth 32 on it
  // is given up first and `through` is null, which makes the calls below open by path.
  if (depth_ >= kHeldFolders) {
    open = OpenFolder();
    through = nullptr;
  }
  ++depth_;
  for (const auto& sub : below) {
    WalkFolder(through, sub.first, sub.second, true, files);
    if (ended_) break;
  }
  // Reached after the break too, so the depth is back at 0 for the next location.
  --depth_;
}

}  // namespace dtss
