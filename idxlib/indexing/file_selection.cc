#include "indexing/file_selection.h"

#include <cstring>

#include "baseutil/cfilestr.h"
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "core/locked_block.h"
#include "win32/files.h"

namespace idxlib {
namespace {

void DropTrailingBlank(CSTRING* text) {
  unsigned int length = text->GetStrLen();
  if (length != 0 && text->GetRef(length - 1) == ' ') text->Delete(length - 1, 1);
}

bool IsExcluded(DWORD flags) { return (flags & kFileSpecExclude) != 0; }

// The list of a file selection record that a type-set spec goes into.
enum class SpecList { kInclude, kExclude, kExcludeFolders };

SpecList ListOf(DWORD flags) {
  if ((flags & kFileSpecFolderName) != 0) return SpecList::kExcludeFolders;
  return IsExcluded(flags) ? SpecList::kExclude : SpecList::kInclude;
}

// A locked movable block holding every spec of `set` that goes into
// `which`, each whole (blanks and all) and ended by a NUL, followed by the
// zero fill that ends the list; null when it cannot be had.
const char* MakeNameList(const CFILESTR& set, SpecList which) {
  CSTRING spec;
  DWORD flags = 0;
  SIZE_T bytes = 0;
  for (unsigned int cursor = 0; set.EnumFileSpecs(&cursor, &spec, &flags);) {
    if (ListOf(flags) == which) bytes += spec.GetByteCount() + 1;
  }
  char* list = NewLockedBlock(bytes + 4);
  if (list == nullptr) return nullptr;
  char* next = list;
  for (unsigned int cursor = 0; set.EnumFileSpecs(&cursor, &spec, &flags);) {
    if (ListOf(flags) != which) continue;
    const unsigned int length = spec.GetByteCount();
    std::memcpy(next, static_cast<const char*>(spec), length);
    next += length + 1;  // the block comes zeroed: the NUL is there
  }
  return list;
}

bool HasSpecFor(const CFILESTR& set, SpecList which) {
  DWORD flags = 0;
  for (unsigned int cursor = 0; set.EnumFileSpecs(&cursor, nullptr, &flags);) {
    if (ListOf(flags) == which) return true;
  }
  return false;
}

}  // namespace

int BuildFileFilter(idxengine::FileSelectionRecord* record, char* expression_out,
                    const char* type_set) {
  if (record == nullptr || type_set == nullptr) {
    FreeFileFilter(record);
    return 0;
  }
  record->includeNames = nullptr;
  record->excludeNames = nullptr;
  record->excludeFolders = nullptr;
  record->listState = 0;

  CFILESTR set(type_set);
  CSTRING expression("xfilter(");
  CSTRING spec;
  CSTRING entry;
  DWORD flags = 0;
  unsigned int cursor = 0;
  // Sticky: a text cut short by exhausted memory would select other files.
  bool complete = true;
  while (complete && set.EnumFileSpecs(&cursor, &spec, &flags)) {
    // Folders are left out by index jobs as they walk; a search's filter
    // names files only.
    if (ListOf(flags) == SpecList::kExcludeFolders) continue;
    complete = entry.wsprintfA(IsExcluded(flags) ? "excl \"%s\" " : "name \"%s\" ",
                               static_cast<const char*>(spec)) > 0 &&
               expression.Append(entry);
  }
  DropTrailingBlank(&expression);
  complete = complete && expression.Append(')');

  if (expression_out != nullptr) {
    // A cut expression would name other files than the set does (with its
    // closing parenthesis gone, or all of its entries, every file), so an
    // expression that does not fit is refused.
    bool fits = complete && expression.GetByteCount() < kFilterExpressionSize;
    CopyTextField(expression_out, kFilterExpressionSize, fits ? static_cast<const char*>(expression) : "");
    return fits ? 1 : 0;
  }
  if (!complete) return 0;
  // Each spec goes into its list whole: the lists are NUL-separated, so a
  // blank inside a spec is part of its name.
  record->includeNames = MakeNameList(set, SpecList::kInclude);
  if (record->includeNames == nullptr) {
    FreeFileFilter(record);
    return 0;
  }
  if (HasSpecFor(set, SpecList::kExclude)) {
    record->excludeNames = MakeNameList(set, SpecList::kExclude);
  }
  // Without its list a job would walk into the folders left out.
  if (HasSpecFor(set, SpecList::kExcludeFolders)) {
    record->excludeFolders = MakeNameList(set, SpecList::kExcludeFolders);
    if (record->excludeFolders == nullptr) {
      FreeFileFilter(record);
      return 0;
    }
  }
  return 1;
}

void FreeFileFilter(idxengine::FileSelectionRecord* record) {
  if (record == nullptr) return;
  FreeLockedBlock(record->includeNames);
  FreeLockedBlock(record->excludeNames);
  FreeLockedBlock(record->excludeFolders);
  record->includeNames = nullptr;
  record->excludeNames = nullptr;
  record->excludeFolders = nullptr;
  record->listState = 0;
}

int WriteLocationList(const char* path, const char* location_set) {
  if (path == nullptr || location_set == nullptr) return 0;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // The engine reads LF first and CR second.
  static const char kLineEnd[2] = {0x0A, 0x0D};
  CFILESTR set(location_set);
  CSTRING spec;
  DWORD flags = 0;
  unsigned int cursor = 0;
  // A line cut short would name another folder (or none), and the engine
  // would index that instead: every write must land in full.
  bool complete = true;
  bool any_line = false;
  auto write_all = [&](const char* bytes, DWORD size) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, size, &written, nullptr) || written != size) complete = false;
  };
  while (complete && set.EnumFileSpecs(&cursor, &spec, &flags)) {
    if ((flags & kFileSpecSubfolders) != 0) spec.Append("\"+\"");
    write_all(static_cast<const char*>(spec), spec.GetByteCount());
    write_all(kLineEnd, sizeof(kLineEnd));
    any_line = true;
  }
  CloseHandle(file);
  return complete && any_line ? 1 : 0;
}

int AttachLocationList(idxengine::FileSelectionRecord* record, const char* path,
                       const char* location_set) {
  if (!WriteLocationList(path, location_set)) return 0;
  // The short form exists only once the file does.
  CSTRING short_path(path);
  short_path.GetShortPathNameA();
  return CopyPathField(record->locationListFile, sizeof(record->locationListFile), short_path)
             ? 1
             : 0;
}

}  // namespace idxlib
