#include "change_watch.h"

namespace idx {

// Folders are not watched on Windows yet (it would take
// ReadDirectoryChangesW); `idx watch` says so and ends.
ChangeWatch::~ChangeWatch() {}

bool ChangeWatch::Open(std::string* error) {
  *error =
      "watching folders is not available on this system yet; let 'idx run-due' update "
      "the indexes on their schedules instead";
  return false;
}

ChangeWatch::AddResult ChangeWatch::Add(const std::string&) { return AddResult::kFailed; }

ChangeWatch::AddResult ChangeWatch::AddTree(const std::string&, bool,
                                            const std::function<bool(const std::string&)>&) {
  return AddResult::kFailed;
}

void ChangeWatch::RemoveTree(const std::string&) {}

void ChangeWatch::Forget(int) {}

int ChangeWatch::Wait(int, std::vector<Change>*) { return -1; }

long ChangeWatch::WatchLimit() { return -1; }

}  // namespace idx
