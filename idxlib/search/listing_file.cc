#include "search/listing_file.h"

#include <new>
#include <string>

#include "baseutil/cstring.h"
#include "baseutil/util.h"
#include "win32/files.h"

namespace idxlib {
namespace {

constexpr DWORD kReadChunk = 4096;

// A NUL byte inside a line ends its path there, as for any C text.
void AcceptLine(std::string* line, CLIST* list) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
  size_t arrow = line->find(" ->");
  if (arrow != std::string::npos) line->resize(arrow);
  const char* path = line->c_str();
  if (path[0] != '\0' && UTIL_FileExists(path)) {
    auto* item = static_cast<CSTRING*>(list->New());
    if (item != nullptr) *item = path;
  }
  line->clear();
}

void ReadLines(HANDLE file, CLIST* list) {
  char chunk[kReadChunk];
  std::string line;
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read != 0) {
    DWORD start = 0;
    for (DWORD i = 0; i < read; ++i) {
      if (chunk[i] != '\n') continue;
      line.append(chunk + start, i - start);
      AcceptLine(&line, list);
      start = i + 1;
    }
    line.append(chunk + start, read - start);
  }
}

}  // namespace

void ReadListingFile(const char* path, CLIST* list) {
  if (path == nullptr || list == nullptr || !list->IsValid()) return;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  try {
    ReadLines(file, list);
  } catch (const std::bad_alloc&) {
    // A line too long for memory ends the reading; the lines before it stay.
  }
  CloseHandle(file);
}

}  // namespace idxlib
