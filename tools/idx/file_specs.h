// File-spec sets as the user writes them on the command line (name patterns
// separated by commas, folders one per option), turned into the library's
// CFILESTR text, and read back for display. Not thread-safe (plain values).
#ifndef IDX_FILE_SPECS_H_
#define IDX_FILE_SPECS_H_

#include <string>
#include <vector>

#include "baseutil/cfilestr.h"

namespace idx {

struct FileSpec {
  std::string text;
  DWORD flags;
};

// True when `pattern` can name files in a set and in the engine's filter:
// it holds no '/', '|', '"' or control character.
bool IsUsablePattern(const std::string& pattern);

// Appends the name patterns of every list in `lists` ("*.txt,*.md"; ';' also
// separates, blanks around patterns are dropped) to `set` with `flags`.
// A pattern may not hold a blank, '/', '|', '"' or a control character: the
// engine takes blanks as separators, and a pattern names files, not folders.
// On false, *error says which pattern was refused; `set` may then hold the
// patterns before it.
bool AddPatterns(const std::vector<std::string>& lists, DWORD flags, CFILESTR* set,
                 std::string* error);

// Appends each folder of `folders`, made absolute, to `set` with `flags`.
// Each must be an existing folder whose path holds no ';', '|', '"' or
// control character (the set's text form and the engine's location list
// cannot carry them). On false, *error names the folder and the reason.
bool AddFolders(const std::vector<std::string>& folders, DWORD flags, CFILESTR* set,
                std::string* error);

// The specs of a set's text, in order, with their flags.
std::vector<FileSpec> ReadSpecs(const char* text);

}  // namespace idx

#endif  // IDX_FILE_SPECS_H_
