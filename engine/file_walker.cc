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
    if (line.size() >= 3 && line.compare(line.size() - 3, 3, "\"+\"") == 0) {
      location.subfolders = true;
      line.resize(line.size() - 3);
    }
    if (line.empty()) continue;
    location.folder = TrimSeparators(line);
    out->push_back(std::move(location));
  }
  return true;
}

bool InLocation(const std::string& path, const Location& location) {
  const std::string& folder = location.folder;
  if (path == folder) return true;
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != kPathSeparator) prefix += kPathSeparator;
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  if (location.subfolders) return true;
  return path.find(kPathSeparator, prefix.size()) == std::string::npos;
}

FileWalker::FileWalker(NameFilter filter, const std::string& skipFolder,
                       std::function<bool()> keepGoing)
    : filter_(std::move(filter)), keepGoing_(std::move(keepGoing)) {
  if (!skipFolder.empty()) haveSkip_ = StatPath(skipFolder, &skip_);
}

void FileWalker::SetSink(std::function<bool(std::vector<WalkedFile>*)> sink,
                         size_t batch) {
  sink_ = std::move(sink);
  batch_ = batch < 1 ? 1 : batch;
}

void FileWalker::Collected(std::vector<WalkedFile>* files) {
  if (sink_ && files->size() >= batch_ && !sink_(files)) ended_ = true;
}

bool FileWalker::FirstVisit(const FileInfo& folder) {
  if (haveSkip_ && folder.device == skip_.device &&
      folder.inode == skip_.inode) {
    return false;
  }
  return visited_.insert({folder.device, folder.inode}).second;
}

bool FileWalker::Walk(const Location& location,
                      std::vector<WalkedFile>* files) {
  if (ended_) return false;
  FileInfo info;
  if (!StatPath(location.folder, &info)) {
    DebugLog("location not found: %s", location.folder.c_str());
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
  if (!info.isDir) return false;
  if (FirstVisit(info)) {
    WalkFolder(location.folder, location.subfolders, files);
  }
  return !ended_;
}

void FileWalker::WalkFolder(const std::string& folder, bool subfolders,
                            std::vector<WalkedFile>* files) {
  std::vector<DirEntry> entries;
  if (!ListFolder(folder, &entries)) {
    DebugLog("folder cannot be read: %s", folder.c_str());
    return;
  }
  std::vector<std::string> below;
  for (const DirEntry& entry : entries) {
    if (++sinceCheck_ >= 256) {
      sinceCheck_ = 0;
      if (keepGoing_ && !keepGoing_()) {
        ended_ = true;
        return;
      }
    }
    if (!entry.statOk) continue;
    std::string path = JoinPath(folder, entry.name);
    if (entry.info.isFile) {
      if (filter_.Selects(entry.name)) {
        files->push_back({path, entry.info.size, entry.info.mtime});
        Collected(files);
        if (ended_) return;
      }
    } else if (entry.info.isDir && subfolders && FirstVisit(entry.info)) {
      below.push_back(std::move(path));
    }
  }
  for (const std::string& sub : below) {
    WalkFolder(sub, true, files);
    if (ended_) return;
  }
}

}  // namespace dtss
