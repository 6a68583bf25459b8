#include "search/folder_relation.h"

#include <cstring>

#include "baseutil/cstring.h"
#include "win32/files.h"

namespace idxlib {
namespace {

// Steps *cursor past separators to the next component; false at the end.
bool NextComponent(const char** cursor, const char** start, size_t* length) {
  const char* at = *cursor;
  while (IsPathSeparator(*at)) ++at;
  if (*at == '\0') return false;
  const char* end = at;
  while (*end != '\0' && !IsPathSeparator(*end)) ++end;
  *start = at;
  *length = static_cast<size_t>(end - at);
  *cursor = end;
  return true;
}

// The separators in front of a path, at most two: none for a relative
// path, one for a rooted one, two for a network path on Windows.
int LeadingSeparators(const char* path) {
  int count = 0;
  while (count < 2 && IsPathSeparator(path[count])) ++count;
  return count;
}

}  // namespace

FolderRelation RelateFolders(const char* folder, const char* other) {
  if (folder == nullptr || other == nullptr) return FolderRelation::kUnrelated;
  if (LeadingSeparators(folder) != LeadingSeparators(other)) return FolderRelation::kUnrelated;
  const char* a = folder;
  const char* b = other;
  for (;;) {
    const char* a_start = nullptr;
    const char* b_start = nullptr;
    size_t a_length = 0;
    size_t b_length = 0;
    const bool a_more = NextComponent(&a, &a_start, &a_length);
    const bool b_more = NextComponent(&b, &b_start, &b_length);
    if (!a_more) return b_more ? FolderRelation::kAbove : FolderRelation::kSame;
    if (!b_more) return FolderRelation::kBelow;
    if (a_length != b_length || !W32_SamePathText(a_start, b_start, a_length)) {
      return FolderRelation::kUnrelated;
    }
  }
}

const char* PathBelow(const char* folder, const char* location) {
  const FolderRelation relation = RelateFolders(folder, location);
  if (relation != FolderRelation::kSame && relation != FolderRelation::kBelow) return nullptr;
  const char* a = folder;
  const char* b = location;
  const char* start = nullptr;
  size_t length = 0;
  while (NextComponent(&b, &start, &length)) NextComponent(&a, &start, &length);
  return a;
}

}  // namespace idxlib
