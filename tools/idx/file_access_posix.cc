/*
 * Asks the system about a path through stat, access, open and statvfs, and puts a failure into
 * words for a message. AccessReason turns errno into those words, so it must be called before
 * another system call can change errno. An empty string means that no problem was found.
 */
#include "file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace idx {
namespace {

std::string AccessReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "the file system is read-only";
    case ENOENT: return "does not exist";
    case ENOTDIR: return "does not exist: a part of its path is a file";
    case ELOOP: return "cannot be reached: too many symbolic links";
    case ENAMETOOLONG: return "its path is too long";
    default: return std::strerror(error);
  }
}

}  // namespace

std::string MissingReason(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return std::string();
  // stat needs no rights on the file itself, so EACCES points to a folder on the way to it.
  if (errno == EACCES) return "cannot be reached: permission denied on a folder above it";
  return AccessReason(errno);
}

std::string ReadProblem(const std::string& folder) {
  // Listing a folder takes read permission, and reaching the files in it takes search permission,
  // hence both.
  if (access(folder.c_str(), R_OK | X_OK) == 0) return std::string();
  return AccessReason(errno);
}

std::string UnreadableFileIn(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return std::string();
  std::string problem;
  while (problem.empty()) {
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    const std::string path = folder + "/" + entry->d_name;
    struct stat info;
    // Subfolders, devices and links that lead nowhere are passed over; a link to a regular file is
    // tested, since stat follows it.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since stat.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file == -1) {
      problem = "file '" + path + "' cannot be read: " + AccessReason(errno);
    } else {
      close(file);
    }
  }
  closedir(listing);
  return problem;
}

std::string WriteProblem(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return MissingReason(path);
  // Creating an entry in a folder takes write and search permission; rewriting a file takes write
  // permission only.
  const int mode = S_ISDIR(info.st_mode) ? W_OK | X_OK : W_OK;
  if (access(path.c_str(), mode) != 0) return AccessReason(errno);
  struct statvfs space;
  // The superuser may still write into the reserve; everyone else is full.
  if (statvfs(path.c_str(), &space) == 0 && space.f_bavail == 0 &&
      (geteuid() != 0 || space.f_bfree == 0)) {
    // With no blocks for ordinary users but 500 in the reserve, the disk is full for them and not
    // for the superuser.
    return "the disk is full";
  }
  return std::string();
}

bool ModifiedSeconds(const std::string& path, int64_t* seconds) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  *seconds = static_cast<int64_t>(info.st_mtime);
  return true;
}

}  // namespace idx
