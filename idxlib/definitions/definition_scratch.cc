/*
 * Splits the path after its last separator and puts the folder, a prefix, the file name and a
 * process suffix together in one CSTRING.
 */
#include "definitions/definition_scratch.h"

#include <cstring>

#include "win32/process.h"

namespace idxlib {

CSTRING DefinitionScratchPath(const char* path) {
  CSTRING scratch;
  if (path == nullptr || path[0] == '\0') return scratch;
  const char* slash = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsPathSeparator(*p)) slash = p;
  }
  const char* name = slash == nullptr ? path : slash + 1;
  const auto folder_length = static_cast<unsigned int>(name - path);
  CSTRING process;
  process.wsprintfA("-%lu.~idxlib", static_cast<unsigned long>(GetCurrentProcessId()));
  // An empty suffix counts as failure, since without it two processes would share one name.
  if ((folder_length != 0 && !scratch.Insert(path, 0, folder_length)) ||
      !scratch.Append("~idxlib-") || !scratch.Append(name) || process.GetStrLen() == 0 ||
      !scratch.Append(process)) {
    return CSTRING();
  }
  return scratch;
}

}  // namespace idxlib
