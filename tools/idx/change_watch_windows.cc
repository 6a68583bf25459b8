// Changes on Windows through ReadDirectoryChangesW: one directory handle per
// watched tree (with its subfolders where they are wanted), each with one
// read outstanding whose completion routine runs while Wait waits
// alertably, so any number of trees costs no thread and no wait slot. The
// system keeps collecting a tree's changes between two reads; when they no
// longer fit, the read comes back empty and the tree reports lost changes.
// The folders below each root are listed once at the start, as the Linux
// watcher lists them, so that a folder deleted or renamed away is known for
// one and the number of watched folders can be told.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "change_watch.h"
#include "interrupt.h"
#include "interrupt_event_windows.h"
#include "paths.h"
#include "watch_plan.h"

namespace idx {
namespace {

// What a change may be: a file's or a folder's name made, deleted or
// renamed, a file written or resized.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// The most a read may ask for (a folder on a share takes no more).
constexpr DWORD kBufferBytes = 64 * 1024;

struct Tree {
  std::string root;
  bool subtree = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped = {};  // its hEvent points back at this tree
  std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));
  bool pending = false;   // a read is outstanding
  bool completed = false;  // a read came back and is not yet taken
  DWORD error = 0, bytes = 0;
};

VOID CALLBACK ReadCompleted(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  Tree* tree = static_cast<Tree*>(overlapped->hEvent);
  tree->pending = false;
  tree->completed = true;
  tree->error = error;
  tree->bytes = bytes;
}

bool StartRead(Tree* tree) {
  tree->overlapped = OVERLAPPED{};
  tree->overlapped.hEvent = tree;
  tree->completed = false;
  tree->pending = ReadDirectoryChangesW(tree->handle, tree->buffer.data(), kBufferBytes,
                                        tree->subtree, kNotifyFilter, nullptr,
                                        &tree->overlapped, ReadCompleted) != FALSE;
  return tree->pending;
}

std::string Narrow(const WCHAR* text, int length) {
  if (length <= 0) return std::string();
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, text, length, &narrow[0], size, nullptr, nullptr);
  return narrow;
}

bool IsRealFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  *folder = ParentOf(path);
  *name = NameOf(path);
}

}  // namespace

struct ChangeWatch::State {
  ~State();
  // The tree whose handle already brings the changes of `folder` (and of
  // its subfolders when `subfolders`), or nullptr.
  Tree* Covering(const std::string& folder, bool subfolders) const;
  // Opens a handle on `root` and starts its first read; nullptr when the
  // folder cannot be opened.
  Tree* Open(const std::string& root, bool subtree);
  // Stops the tree's read and closes its handle; it is freed once its read
  // has come back (its completion routine still writes into it).
  void Retire(size_t at);
  // Appends the changes of every tree whose read came back, and starts its
  // next read.
  void Take(std::vector<Change>* changes);
  void TakeTree(size_t at, std::vector<Change>* changes);

  std::vector<std::unique_ptr<Tree>> trees;
  std::vector<std::unique_ptr<Tree>> retired;
  std::set<std::string> folders;  // every watched folder, roots and below
};

ChangeWatch::State::~State() {
  while (!trees.empty()) Retire(trees.size() - 1);
  // A cancelled read comes back at once; should one not, its tree is left
  // allocated rather than written to after it is freed.
  for (int round = 0; round < 100; ++round) {
    bool waiting = false;
    for (const std::unique_ptr<Tree>& tree : retired) waiting = waiting || tree->pending;
    if (!waiting) return;
    SleepEx(10, TRUE);
  }
  for (std::unique_ptr<Tree>& tree : retired) {
    if (tree->pending) static_cast<void>(tree.release());
  }
}

Tree* ChangeWatch::State::Covering(const std::string& folder, bool subfolders) const {
  for (const std::unique_ptr<Tree>& tree : trees) {
    if (tree->subtree ? IsInFolder(folder, tree->root) : (!subfolders && tree->root == folder)) {
      return tree.get();
    }
  }
  return nullptr;
}

Tree* ChangeWatch::State::Open(const std::string& root, bool subtree) {
  HANDLE handle = CreateFileA(root.c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  auto tree = std::make_unique<Tree>();
  tree->root = root;
  tree->subtree = subtree;
  tree->handle = handle;
  if (!StartRead(tree.get())) {
    CloseHandle(handle);
    return nullptr;
  }
  trees.push_back(std::move(tree));
  return trees.back().get();
}

void ChangeWatch::State::Retire(size_t at) {
  std::unique_ptr<Tree> tree = std::move(trees[at]);
  trees.erase(trees.begin() + static_cast<std::ptrdiff_t>(at));
  if (tree->pending) CancelIoEx(tree->handle, &tree->overlapped);
  CloseHandle(tree->handle);
  tree->handle = INVALID_HANDLE_VALUE;
  // Freed trees whose reads are over make room for this one.
  for (size_t i = retired.size(); i-- > 0;) {
    if (!retired[i]->pending) retired.erase(retired.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (tree->pending) retired.push_back(std::move(tree));
}

void ChangeWatch::State::Take(std::vector<Change>* changes) {
  for (size_t at = trees.size(); at-- > 0;) {
    if (trees[at]->completed) TakeTree(at, changes);
  }
}

void ChangeWatch::State::TakeTree(size_t at, std::vector<Change>* changes) {
  Tree* tree = trees[at].get();
  tree->completed = false;
  if (tree->error == ERROR_NOTIFY_ENUM_DIR || (tree->error == ERROR_SUCCESS && tree->bytes == 0)) {
    // More changes than the system kept: what lies in the tree is to be
    // read again.
    changes->push_back(Change{Change::kLost, tree->root, std::string()});
  } else if (tree->error == ERROR_SUCCESS) {
    const char* base = reinterpret_cast<const char*>(tree->buffer.data());
    const DWORD size = tree->bytes < kBufferBytes ? tree->bytes : kBufferBytes;
    constexpr DWORD kHeaderBytes = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    for (DWORD offset = 0; offset + kHeaderBytes <= size;) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
      if (entry->FileNameLength > size - offset - kHeaderBytes) break;
      const std::string path = JoinPath(
          tree->root, Narrow(entry->FileName, static_cast<int>(entry->FileNameLength / 2)));
      Change change{Change::kEntry, std::string(), std::string()};
      SplitPath(path, &change.folder, &change.name);
      bool wanted = !change.name.empty();
      switch (entry->Action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME:
          if (IsRealFolder(GetFileAttributesA(path.c_str()))) change.kind = Change::kFolderAdded;
          break;
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME:
          if (folders.count(path) != 0) change.kind = Change::kFolderGone;
          break;
        default:
          // A folder's own time changes with what is in it: that change
          // comes by itself.
          wanted = wanted && folders.count(path) == 0 &&
                   !IsRealFolder(GetFileAttributesA(path.c_str()));
          break;
      }
      if (wanted) changes->push_back(std::move(change));
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  } else if (tree->error != ERROR_OPERATION_ABORTED) {
    // The root itself is gone (or no longer readable): it is reported as
    // gone from its parent, and the caller stops watching it.
    Change gone{Change::kFolderGone, std::string(), std::string()};
    SplitPath(tree->root, &gone.folder, &gone.name);
    changes->push_back(gone);
    return;
  }
  if (!StartRead(tree)) {
    Change gone{Change::kFolderGone, std::string(), std::string()};
    SplitPath(tree->root, &gone.folder, &gone.name);
    changes->push_back(gone);
  }
}

ChangeWatch::ChangeWatch() : state_(new State) {}

ChangeWatch::~ChangeWatch() = default;

size_t ChangeWatch::folders() const { return state_->folders.size(); }

bool ChangeWatch::Open(std::string*) { return true; }

ChangeWatch::AddResult ChangeWatch::Add(const std::string& path) {
  if (state_->folders.count(path) == 0 && state_->folders.size() >= folder_limit_) {
    return AddResult::kLimitReached;
  }
  if (!IsRealFolder(GetFileAttributesA(path.c_str()))) return AddResult::kFailed;
  if (state_->Covering(path, false) == nullptr && state_->Open(path, false) == nullptr) {
    return AddResult::kFailed;
  }
  state_->folders.insert(path);
  return AddResult::kAdded;
}

ChangeWatch::AddResult ChangeWatch::AddTree(const std::string& path, bool subfolders,
                                            const std::function<bool(const std::string&)>& wanted) {
  if (!subfolders) return Add(path);
  if (state_->folders.count(path) == 0 && state_->folders.size() >= folder_limit_) {
    return AddResult::kLimitReached;
  }
  if (!IsRealFolder(GetFileAttributesA(path.c_str()))) return AddResult::kFailed;
  if (state_->Covering(path, true) == nullptr) {
    // A handle on this very folder without its subfolders gives way.
    for (size_t at = state_->trees.size(); at-- > 0;) {
      if (state_->trees[at]->root == path) state_->Retire(at);
    }
    if (state_->Open(path, true) == nullptr) return AddResult::kFailed;
  }
  state_->folders.insert(path);
  std::vector<std::string> pending = {path};
  while (!pending.empty()) {
    const std::string folder = pending.back();
    pending.pop_back();
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == ".." || !IsRealFolder(found.dwFileAttributes)) continue;
      const std::string child = JoinPath(folder, name);
      if (!wanted(child) || state_->folders.count(child) != 0) continue;
      if (state_->folders.size() >= folder_limit_) {
        FindClose(listing);
        return AddResult::kLimitReached;
      }
      state_->folders.insert(child);
      pending.push_back(child);
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
  }
  return AddResult::kAdded;
}

void ChangeWatch::RemoveTree(const std::string& path) {
  auto it = state_->folders.lower_bound(path);
  while (it != state_->folders.end() && IsInFolder(*it, path)) it = state_->folders.erase(it);
  for (size_t at = state_->trees.size(); at-- > 0;) {
    if (IsInFolder(state_->trees[at]->root, path)) state_->Retire(at);
  }
}

int ChangeWatch::Wait(int timeout_ms, std::vector<Change>* changes) {
  if (Interrupted()) return -1;
  // Reads that came back during some other alertable wait of the process.
  state_->Take(changes);
  if (changes->empty()) {
    const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    HANDLE interrupt = InterruptEvent();
    const DWORD woken = interrupt != nullptr ? WaitForSingleObjectEx(interrupt, timeout, TRUE)
                                             : SleepEx(timeout, TRUE);
    if (woken == WAIT_FAILED) return -1;
    state_->Take(changes);
  }
  if (Interrupted()) return -1;
  return changes->empty() ? 0 : 1;
}

// No limit of the system's own: a handle watches a whole tree.
long ChangeWatch::WatchLimit() { return -1; }

unsigned long long ChangeWatch::DiskOf(const std::string& path) {
  if (!IsRealFolder(GetFileAttributesA(path.c_str()))) return 0;
  char root[MAX_PATH + 1];
  DWORD serial = 0;
  if (!GetVolumePathNameA(path.c_str(), root, sizeof(root)) ||
      !GetVolumeInformationA(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    return 0;
  }
  // Plus one: no disk is then 0.
  return static_cast<unsigned long long>(serial) + 1;
}

}  // namespace idx
