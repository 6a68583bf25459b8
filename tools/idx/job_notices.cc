/*
 * Sorts the engine's notices by stage into three lists of paths and words them as warnings once
 * the job is over. Take adds a joined path to one list; Warn and ListFile later read the lists
 * without changing them, so their order does not matter. Nothing here empties the lists: an object
 * used for a second job would still hold the first one's paths.
 */
#include "job_notices.h"

#include "messages.h"
#include "paths.h"

namespace idx {
namespace {

// Paths named in one warning line; the rest are counted.
constexpr size_t kNamedAtMost = 3;
// The engine's list of what its last job passed over, in the index folder.
constexpr const char* kPassedOverFile = "index-passed-over.txt";

// A null folder or name is passed on as empty text, because a std::string cannot be built from a
// null pointer.
std::string PathOf(const _CINDEX_IPROGRESS_CBDATA& status) {
  return JoinPath(status.fileLocation != nullptr ? status.fileLocation : "",
                  status.fileName != nullptr ? status.fileName : "");
}

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Five paths a to e give "'a', 'b', 'c' and 2 more"; no paths give an empty text.
std::string Some(const std::vector<std::string>& paths) {
  std::string text;
  for (size_t i = 0; i < paths.size() && i < kNamedAtMost; ++i) {
    text += (i == 0 ? "'" : ", '") + paths[i] + "'";
  }
  if (paths.size() > kNamedAtMost) {
    text += " and " + std::to_string(paths.size() - kNamedAtMost) + " more";
  }
  return text;
}

}  // namespace

// An unknown folder gives an empty result too, since the bare file name would not tell where the
// list is.
std::string JobNotices::ListFile(const std::string& folder) const {
  if (empty() || folder.empty()) return std::string();
  return JoinPath(folder, kPassedOverFile);
}

// False leaves the lists untouched and tells the caller that the status is ordinary progress.
bool JobNotices::Take(const _CINDEX_IPROGRESS_CBDATA& status) {
  switch (status.stage) {
    case CINDEX_NOTICE_UNREACHABLE:
      unreachable_.push_back(PathOf(status));
      return true;
    case CINDEX_NOTICE_UNREADABLE:
      unreadable_.push_back(PathOf(status));
      return true;
    case CINDEX_NOTICE_OVER_LIMIT:
      over_limit_.push_back(PathOf(status));
      return true;
    default:
      return false;
  }
}

void JobNotices::Warn(const std::string& name, const std::string& folder) const {
  for (const std::string& location : unreachable_) {
    // The qualified name is needed: inside this method a plain Warn finds the member, which hides
    // the free function.
    idx::Warn("location '" + location + "' of index " + name +
              " could not be reached (missing, not a folder, not readable, or the empty "
              "folder of a disk not mounted); the files indexed from it are kept until it "
              "can be read again");
  }
  std::string list = folder.empty() ? "the engine's log (IDXLIB_ENGINE_LOG)"
                                    : "'" + JoinPath(folder, kPassedOverFile) +
                                          "' (and the engine's log, IDXLIB_ENGINE_LOG)";
  if (!unreadable_.empty()) {
    idx::Warn(Counted(unreadable_.size(), "file or folder", "files or folders") + " of index " + name +
              " not read (a new one is left out, one indexed before keeps that state): " + Some(unreadable_) +
              "; all are listed in " + list);
  }
  if (!over_limit_.empty()) {
    idx::Warn(Counted(over_limit_.size(), "path", "paths") + " of index " + name +
              " over a limit (a path longer than the system takes is left out, a file "
              "larger than the engine reads is indexed up to that point): " +
              Some(over_limit_) + "; all are listed in " + list);
  }
}

}  // namespace idx
