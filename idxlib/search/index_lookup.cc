// Which index definitions cover given names and folders, answered from the
// definitions alone, without the engine.
#include <algorithm>
#include <cstring>

#include "baseutil/cfilestr.h"
#include "baseutil/cstring.h"
#include "core/engine_context.h"
#include "core/host_arguments.h"
#include "core/library_entry.h"
#include "definitions/definition_keys.h"
#include "fsutil/fsutil.h"
#include "idxlib/cindex.h"
#include "search/folder_relation.h"
#include "win32/probes.h"

namespace {

enum Degree { kNoMatch = 0, kPartial = 1, kOutright = 2 };

// Calls visit(spec, flags) for each spec of set that is not an exclusion,
// until visit answers a match; returns that match.
template <typename Visit>
Degree FirstMatch(const CFILESTR& set, Visit visit) {
  CSTRING spec;
  DWORD flags = 0;
  unsigned int cursor = 0;
  while (set.EnumFileSpecs(&cursor, &spec, &flags)) {
    if ((flags & kFileSpecExclude) != 0) continue;
    Degree degree = visit(spec, flags);
    if (degree != kNoMatch) return degree;
  }
  return kNoMatch;
}

Degree TypeMatch(const CFILESTR& names, const CIDXDEF& definition) {
  CFILESTR types(definition.FileTypeSet);
  types.CleanFileSpecs(0);
  return FirstMatch(names, [&types](const CSTRING& name, DWORD) {
    return FirstMatch(types, [&name](const CSTRING& type, DWORD) {
      if (type.Compare("*.*") == 0) return kOutright;
      if (FSUTIL_MatchFileSpec(type, name, 0)) return kOutright;
      if (FSUTIL_MatchFileSpec(name, type, 0)) return kPartial;
      return kNoMatch;
    });
  });
}

// By whole path components, names compared as the file system compares
// them: a location covers itself and, taken with its subfolders, every
// folder below it, never a sibling that shares a prefix ("/data/many-old"
// beside "/data/many"). A given folder taken with its subfolders is covered
// in part by a location below it.
Degree LocationMatch(const CFILESTR& folders, const CIDXDEF& definition) {
  CFILESTR locations(definition.FileLocationSet);
  locations.RemoveBackslashes();
  return FirstMatch(folders, [&locations](const CSTRING& folder, DWORD folder_flags) {
    return FirstMatch(locations, [&folder, folder_flags](const CSTRING& location, DWORD flags) {
      const idxlib::FolderRelation relation = idxlib::RelateFolders(folder, location);
      if (relation == idxlib::FolderRelation::kSame) return kOutright;
      if ((flags & kFileSpecSubfolders) != 0 && relation == idxlib::FolderRelation::kBelow) {
        return kOutright;
      }
      if ((folder_flags & kFileSpecSubfolders) != 0 && relation == idxlib::FolderRelation::kAbove) {
        return kPartial;
      }
      return kNoMatch;
    });
  });
}

// The most that the definition's left-out folders allow for the given
// folders: none when it leaves the first given folder out; in part when
// that folder is asked for with its subfolders and the definition leaves
// folders of some names out, since it may hold such folders.
Degree ExclusionLimit(const CFILESTR& folders, const CIDXDEF& definition) {
  CSTRING folder;
  DWORD flags = 0;
  for (unsigned int cursor = 0; folders.EnumFileSpecs(&cursor, &folder, &flags);) {
    if ((flags & kFileSpecExclude) != 0) continue;
    if (definition.ExcludesFolder(folder)) return kNoMatch;
    if ((flags & kFileSpecSubfolders) == 0) return kOutright;
    CFILESTR types(definition.FileTypeSet);
    DWORD type_flags = 0;
    for (unsigned int at = 0; types.EnumFileSpecs(&at, nullptr, &type_flags);) {
      if ((type_flags & kFileSpecFolderName) != 0) return kPartial;
    }
    return kOutright;
  }
  return kOutright;
}

}  // namespace

CINDEXERR CINDEX::FindIndexByFileInfo(const char* file_spec, const char* folder_spec,
                                      char* index_names_out, unsigned int out_size) const {
  if (!IsValid() || !idxlib::IsHostText(file_spec) || !idxlib::IsHostText(folder_spec)) {
    return CINDEXERR_FAILED;
  }
  CFILESTR names(file_spec);
  names.CleanFileSpecs(0);
  CFILESTR folders(folder_spec);
  folders.RemoveBackslashes();
  CFILESTR answer;
  bool outright = false;
  // A definition that fails to read might cover the names: no answer then.
  const bool walked =
      idxlib::ForEachReadableDefinition(idxlib::ModuleInstance(), [&](const CIDXDEF& definition) {
        Degree type = TypeMatch(names, definition);
        if (type == kNoMatch) return true;
        Degree location = std::min(LocationMatch(folders, definition),
                                   ExclusionLimit(folders, definition));
        if (location == kNoMatch) return true;
        answer.AppendFileSpec(definition.ShortIndexName, kFileSpecLookupEntry);
        if (type == kOutright && location == kOutright) outright = true;
        return true;
      });
  if (!walked) return CINDEXERR_FAILED;
  // An answer buffer that is not writable for its size is not given.
  if (index_names_out != nullptr && out_size != 0 && !IsBadWritePtr(index_names_out, out_size)) {
    idxlib::CopyTextField(index_names_out, out_size, answer);
  }
  if (answer.GetStrLen() == 0) return CINDEXERR_NO_INDEX;
  return outright ? CINDEXERR_OK : CINDEXERR_PARTIAL_MATCH;
}
