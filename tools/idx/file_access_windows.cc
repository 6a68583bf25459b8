// Why a path cannot be reached, read or written, from the system's own
// answers on Windows: the attributes, a look into the folder, and the free
// space of its volume.
#include <windows.h>

#include "file_access.h"

namespace idx {
namespace {

std::string AccessReason(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_WRITE_PROTECT: return "the file system is read-only";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE: return "does not exist";
    case ERROR_DIRECTORY: return "does not exist: a part of its path is a file";
    case ERROR_FILENAME_EXCED_RANGE: return "its path is too long";
    case ERROR_SHARING_VIOLATION: return "it is in use by another program";
    default: return "error " + std::to_string(error);
  }
}

}  // namespace

std::string MissingReason(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return std::string();
  return AccessReason(GetLastError());
}

std::string ReadProblem(const std::string& folder) {
  WIN32_FIND_DATAA found;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? std::string() : AccessReason(error);
  }
  FindClose(find);
  return std::string();
}

std::string UnreadableFileIn(const std::string& folder) {
  WIN32_FIND_DATAA found;
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  HANDLE find = FindFirstFileA((prefix + '*').c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return std::string();
  std::string problem;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string path = prefix + found.cFileName;
    // Shared for every use, so that only rights or an exclusive holder
    // stop the open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      problem = "file '" + path + "' cannot be read: " + AccessReason(GetLastError());
    } else {
      CloseHandle(file);
    }
  } while (problem.empty() && FindNextFileA(find, &found));
  FindClose(find);
  return problem;
}

// Access rights are the system's to decide at the write; the read-only
// attribute and a full volume are told beforehand.
std::string WriteProblem(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return MissingReason(path);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return AccessReason(ERROR_ACCESS_DENIED);
  }
  std::string folder = path;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    size_t cut = folder.find_last_of("\\/");
    if (cut != std::string::npos) folder.resize(cut + 1);
  }
  ULARGE_INTEGER available;
  if (GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr) &&
      available.QuadPart == 0) {
    return "the disk is full";
  }
  return std::string();
}

bool ModifiedSeconds(const std::string& path, int64_t* seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // FILETIME counts 100 ns steps since 1601.
  const int64_t ticks = (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                        data.ftLastWriteTime.dwLowDateTime;
  *seconds = ticks / 10000000 - INT64_C(11644473600);
  return true;
}

}  // namespace idx
