#include "search/listing_file.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "baseutil/cstring.h"
#include "win32/files.h"

namespace idxlib {
namespace {

constexpr DWORD kReadChunk = 64 << 10;
constexpr char kEscapedPathMark = '*';

// Decodes an escaped path (after its mark) in place; false when it holds
// an escape that the engine does not write.
bool DecodeEscapedPath(std::string* path) {
  std::string decoded;
  decoded.reserve(path->size());
  for (size_t i = 1; i < path->size(); ++i) {
    char c = (*path)[i];
    if (c != '\\') {
      decoded.push_back(c);
      continue;
    }
    if (++i == path->size()) return false;
    switch ((*path)[i]) {
      case '\\': decoded.push_back('\\'); break;
      case 'n': decoded.push_back('\n'); break;
      case 'r': decoded.push_back('\r'); break;
      case '>': decoded.push_back('>'); break;
      default: return false;
    }
  }
  path->swap(decoded);
  return true;
}

// The hits after " -> ", 0 when there are none to read.
int64_t HitsAfterArrow(const std::string& line, size_t arrow) {
  if (line.compare(arrow, 4, " -> ") != 0) return 0;
  long long hits = std::strtoll(line.c_str() + arrow + 4, nullptr, 10);
  return hits > 0 ? hits : 0;
}

// Hands each line of `file` to `accept` (its LF taken off); false when a
// read fails.
template <typename Accept>
bool ReadLines(HANDLE file, Accept accept) {
  std::unique_ptr<char[]> chunk(new char[kReadChunk]);
  std::string line;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, chunk.get(), kReadChunk, &read, nullptr)) return false;
    if (read == 0) return true;
    const char* at = chunk.get();
    const char* end = at + read;
    while (const char* stop = static_cast<const char*>(std::memchr(at, '\n', end - at))) {
      line.append(at, stop);
      accept(&line);
      line.clear();
      at = stop + 1;
    }
    line.append(at, end);
  }
}

// Opens the listing and reads it through ReadLines; false when it cannot be
// opened or read or memory runs out.
template <typename Accept>
bool ReadListing(const char* path, Accept accept) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool whole = false;
  try {
    whole = ReadLines(file, accept);
  } catch (const std::bad_alloc&) {
    // A line too long for memory ends the reading; the lines before it stay.
  }
  CloseHandle(file);
  return whole;
}

}  // namespace

bool ParseListingLine(std::string line, std::string* path, int64_t* hits) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t arrow = line.find(" ->");
  *hits = 0;
  if (arrow != std::string::npos) {
    *hits = HitsAfterArrow(line, arrow);
    line.resize(arrow);
  }
  // A NUL byte inside a line ends its path there, as for any C text.
  line.resize(std::char_traits<char>::length(line.c_str()));
  if (line.empty() || (line[0] == kEscapedPathMark && !DecodeEscapedPath(&line))) return false;
  path->swap(line);
  return true;
}

bool ReadListingFile(const char* path, CLIST* list, FoundFileChecks* checks) {
  if (path == nullptr || checks == nullptr || (list != nullptr && !list->IsValid())) return false;
  return ReadListing(path, [list, checks](std::string* line) {
    std::string found;
    int64_t hits = 0;
    if (ParseListingLine(std::move(*line), &found, &hits) && checks->Exists(found.c_str(), hits) &&
        list != nullptr) {
      auto* item = static_cast<CSTRING*>(list->New());
      if (item != nullptr) *item = found.c_str();
    }
  });
}

bool ReadListingFile(const char* path, CLIST* list) {
  if (list == nullptr) return false;
  FoundFileChecks checks(false);
  return ReadListingFile(path, list, &checks);
}

}  // namespace idxlib
