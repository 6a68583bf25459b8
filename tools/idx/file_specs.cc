/*
 * Turns the user's pattern lists and folders into specs of a caller's CFILESTR, and a set's text
 * back into specs with their flags. Both adding functions check an item just before appending it
 * and stop at the first one refused. A caller that gets false must therefore not take the set as
 * unchanged: the items before the refused one are already in it.
 */
#include "file_specs.h"

#include "file_access.h"
#include "paths.h"
#include "user_text.h"

namespace idx {

bool IsUsablePattern(const std::string& pattern) {
  return pattern.find_first_of("/|\"") == std::string::npos && !HoldsControl(pattern);
}

bool AddPatterns(const std::vector<std::string>& lists, DWORD flags, CFILESTR* set,
                 std::string* error) {
  for (const std::string& list : lists) {
    size_t start = 0;
    // With "*.txt,*.md" (10 characters) the pieces end at 5 and 10, and start goes 0, 6, 11, which
    // ends the loop. After a trailing separator start equals the size, where substr still gives an
    // empty piece.
    while (start <= list.size()) {
      size_t end = list.find_first_of(",;", start);
      if (end == std::string::npos) end = list.size();
      std::string pattern = TrimBlanks(list.substr(start, end - start));
      start = end + 1;
      if (pattern.empty()) continue;
      // A blank inside a pattern is part of the name it matches.
      if (!IsUsablePattern(pattern)) {
        *error = "the file pattern '" + pattern +
                 "' is not usable: patterns name files and hold no '/', '|', '\"' or "
                 "control character";
        return false;
      }
      if (!set->AppendFileSpec(pattern.c_str(), flags)) {
        *error = "the file pattern '" + pattern + "' cannot be stored";
        return false;
      }
    }
  }
  return true;
}

bool AddFolders(const std::vector<std::string>& folders, DWORD flags, CFILESTR* set,
                std::string* error) {
  for (const std::string& given : folders) {
    if (given.empty()) {
      *error = "a folder given is empty: give an existing folder";
      return false;
    }
    // Made absolute before the tests below, so that they see the working folder's part of the path
    // too.
    std::string folder = MakeAbsolute(given);
    if (folder.empty()) {
      *error = "the working folder cannot be read, so '" + given + "' cannot be made absolute";
      return false;
    }
    if (folder.find_first_of(";|\"") != std::string::npos || HoldsControl(folder)) {
      *error = "the folder '" + folder +
               "' cannot be indexed: its path holds ';', '|', '\"' or a control character";
      return false;
    }
    PathKind kind = KindOf(folder);
    if (kind != PathKind::kFolder) {
      *error = "'" + folder + "' " +
               (kind == PathKind::kMissing ? MissingReason(folder) : "is not a folder") +
               ": give an existing folder";
      return false;
    }
    if (!set->AppendFileSpec(folder.c_str(), flags)) {
      *error = "the folder '" + folder + "' cannot be stored";
      return false;
    }
  }
  return true;
}

std::vector<FileSpec> ReadSpecs(const char* text) {
  std::vector<FileSpec> specs;
  if (text == nullptr) return specs;
  CFILESTR set(text);
  unsigned int cursor = 0;
  CSTRING spec;
  DWORD flags = 0;
  // The cursor carries the position from one call to the next, so it starts at 0 and is not
  // touched here.
  while (set.EnumFileSpecs(&cursor, &spec, &flags)) {
    specs.push_back(FileSpec{std::string(static_cast<const char*>(spec)), flags});
  }
  return specs;
}

}  // namespace idx
