// The few file-system services the engine needs, behind one interface so
// that each system has its own file (file_system_posix.cc here). Paths are
// UTF-8 byte strings. Stateless; safe from any thread.
#ifndef ENGINE_FILE_SYSTEM_H_
#define ENGINE_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dtss {

struct FileInfo {
  bool isFile = false;
  bool isDir = false;
  uint64_t size = 0;
  int64_t mtime = 0;  // modification time in nanoseconds; compared only
  uint64_t device = 0;
  uint64_t inode = 0;
};

struct DirEntry {
  std::string name;
  bool isLink = false;  // the entry itself is a symbolic link
  bool statOk = false;  // false: see `gone`
  // With statOk false: true when nothing is there (a dangling link or an
  // entry that vanished meanwhile), false when the system would not say
  // (no right to look, an I/O error).
  bool gone = false;
  FileInfo info;        // of what the entry names, links followed
};

extern const char kPathSeparator;
// The longest path, in bytes, that the system's calls take.
extern const size_t kMaxPathBytes;

// Follows symbolic links. False when the path cannot be reached.
bool StatPath(const std::string& path, FileInfo* info);
// The path with every symbolic link, "." and ".." resolved. False when it
// cannot be resolved (*out then empty).
bool RealPath(const std::string& path, std::string* out);
// Every entry of a folder but "." and "..", in byte order of their names,
// each stat-ed once. False when the folder cannot be opened.
bool ListFolder(const std::string& folder, std::vector<DirEntry>* entries);

// An open folder, through which its entries are looked at and its
// subfolders opened without their paths being looked up again from the
// root. Move-only; closes itself. Not shared between threads.
class OpenFolder {
 public:
  OpenFolder() = default;
  ~OpenFolder() { Close(); }
  OpenFolder(OpenFolder&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  OpenFolder& operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  // Opens the folder at `path`, symbolic links followed. False when it
  // cannot be opened (the object is then closed).
  bool Open(const std::string& path);
  // Opens the subfolder `name` of the open folder `parent` (`path` is its
  // whole path, for systems that open by path); an entry that is a
  // symbolic link is not followed. False when it cannot be opened.
  bool OpenBelow(const OpenFolder& parent, const std::string& name,
                 const std::string& path);
  // As ListFolder, for the open folder. REQUIRES: open.
  bool List(std::vector<DirEntry>* entries) const;
  bool isOpen() const { return handle_ != -1; }

 private:
  void Close();  // per system: releases the handle, leaves -1
  intptr_t handle_ = -1;  // the system's handle of the folder
};
// Reads at most maxBytes from the start of the file; *truncated tells
// whether there was more. False (with *out empty) when it cannot be read.
bool ReadFileHead(const std::string& path, size_t maxBytes, std::string* out,
                  bool* truncated);
// Writes the whole file anew; false on any failure.
bool WriteWholeFile(const std::string& path, const std::string& data);
bool RemoveFileIfPresent(const std::string& path);  // true when gone
bool RenameFile(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path);  // one level; true if it exists
// Free bytes for the caller on the file system of path; 0 when unknown.
uint64_t FreeSpace(const std::string& path);
int ProcessId();
// Hands memory that the process has freed back to the system where the
// allocator keeps it (a long job frees many large buffers on many threads).
void ReleaseFreeMemory();

std::string JoinPath(const std::string& folder, const std::string& name);
// Splits at the last separator: "/a/b.txt" gives "/a" and "b.txt".
void SplitPath(const std::string& path, std::string* folder, std::string* name);
// Drops trailing separators (but keeps a lone root).
std::string TrimSeparators(const std::string& path);
bool IsPathSeparator(char c);
// `path` with every separator the system's own (on Windows '/' becomes '\').
std::string NativeSeparators(std::string path);
// True when `path` begins with `prefix` as the system compares paths: byte
// for byte on POSIX; on Windows either separator matches either and ASCII
// letters match without regard to case.
bool PathStartsWith(const std::string& path, const std::string& prefix);

}  // namespace dtss

#endif  // ENGINE_FILE_SYSTEM_H_
