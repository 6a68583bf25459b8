// The plain functions over CIDXDEF for hosts that cannot use the class. A
// handle is probed before it is used as an object, so a null or stale
// handle gets the failure answer instead of a fault.
#include <cstring>
#include <new>

#include "baseutil/cfilestr.h"

#include "core/host_arguments.h"
#include "definitions/definition_entry.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/idxlib_c.h"
#include "win32/probes.h"

namespace {

// The answer for a handle that holds no live definition: read-only, and
// valid for the life of the process.
const char kNoDescription[] = "";

}  // namespace

using idxlib::IsLiveDefinition;

extern "C" CIDXDEF* INDEXDEF_New(void) { return new (std::nothrow) CIDXDEF(); }

extern "C" void INDEXDEF_Delete(CIDXDEF* definition) {
  // An object that is not a valid definition is not known to be one; it is
  // left alone rather than freed or called through. A definition whose
  // private record could not be allocated is among them: its bytes stay.
  if (IsLiveDefinition(definition)) delete definition;
}

extern "C" int INDEXDEF_Reg_ReadDefinition(CIDXDEF* definition, const char* short_name) {
  if (!IsLiveDefinition(definition)) return 0;
  return definition->Reg_ReadDefinition(short_name);
}

extern "C" char* INDEXDEF_GetIndexDescription(CIDXDEF* definition) {
  if (!IsLiveDefinition(definition)) {
    return const_cast<char*>(kNoDescription);
  }
  return definition->IndexDescription;
}

namespace {

const char* TextOf(CIDXDEF* definition, CSTRING CIDXDEF::*member) {
  if (!IsLiveDefinition(definition)) return kNoDescription;
  return static_cast<const char*>(definition->*member);
}

// Appends `text` whole to the file-spec set `member` of the definition.
int AddSpec(CIDXDEF* definition, CSTRING CIDXDEF::*member, const char* text, unsigned int flags) {
  if (!IsLiveDefinition(definition) || !idxlib::IsHostText(text)) return 0;
  CFILESTR set;
  set = static_cast<const char*>(definition->*member);
  if (!set.AppendSingleFileSpec(text, flags)) return 0;
  definition->*member = static_cast<const char*>(set);
  return 1;
}

}  // namespace

extern "C" int INDEXDEF_Reg_ReadDefinitionAt(CIDXDEF* definition, unsigned int position) {
  if (!IsLiveDefinition(definition)) return 0;
  CSTRING name = idxlib::RegisteredNameAt(position);
  if (name.GetStrLen() == 0) return 0;
  return definition->Reg_ReadDefinition(static_cast<const char*>(name)) ? 1 : -1;
}

extern "C" int INDEXDEF_SetUp(CIDXDEF* definition, const char* description,
                              const char* index_location) {
  if (!IsLiveDefinition(definition) || !idxlib::IsHostText(description) ||
      !idxlib::IsHostTextOrNull(index_location)) {
    return 0;
  }
  CSTRING name = definition->GetShortIndexName(description);
  if (name.GetByteCount() == 0) return 0;
  CSTRING location;
  if (index_location != nullptr) {
    location = index_location;
  } else {
    CIDXREG registry;
    location = registry.GetIndexBaseDir();
  }
  if (location.GetByteCount() == 0) return 0;
  definition->IndexDescription = description;
  definition->ShortIndexName = name;
  definition->IndexLocation = location;
  definition->IndexDir = location;
  definition->IndexDir.AppendSubdir(name);
  CSTRING file_name = name;
  file_name += ".ini";
  definition->DataFileName = definition->IndexDir;
  definition->DataFileName.AppendSubdir(file_name);
  return 1;
}

extern "C" int INDEXDEF_AddFileType(CIDXDEF* definition, const char* pattern,
                                    unsigned int flags) {
  return AddSpec(definition, &CIDXDEF::FileTypeSet, pattern, flags);
}

extern "C" int INDEXDEF_AddFileLocation(CIDXDEF* definition, const char* folder,
                                        unsigned int flags) {
  return AddSpec(definition, &CIDXDEF::FileLocationSet, folder, flags);
}

extern "C" int INDEXDEF_SetOptions(CIDXDEF* definition, int sensitivity, int scan_binary) {
  if (!IsLiveDefinition(definition)) return 0;
  definition->Sensitivity = sensitivity;
  definition->ScanBinaryFiles = scan_binary;
  return 1;
}

extern "C" const char* INDEXDEF_GetShortIndexName(CIDXDEF* definition) {
  return TextOf(definition, &CIDXDEF::ShortIndexName);
}

extern "C" const char* INDEXDEF_GetIndexDir(CIDXDEF* definition) {
  return TextOf(definition, &CIDXDEF::IndexDir);
}

extern "C" const char* INDEXDEF_GetFileTypeSet(CIDXDEF* definition) {
  return TextOf(definition, &CIDXDEF::FileTypeSet);
}

extern "C" const char* INDEXDEF_GetFileLocationSet(CIDXDEF* definition) {
  return TextOf(definition, &CIDXDEF::FileLocationSet);
}

extern "C" int INDEXDEF_GetSensitivity(CIDXDEF* definition) {
  return IsLiveDefinition(definition) ? definition->Sensitivity : 0;
}

extern "C" unsigned int IDXUTIL_EnumFileSpecs(const char* set, unsigned int* cursor, char* spec,
                                              unsigned int size, unsigned int* flags) {
  if (!idxlib::IsHostText(set) || cursor == nullptr ||
      IsBadWritePtr(cursor, sizeof(*cursor)) || (size != 0 && IsBadWritePtr(spec, size)) ||
      (flags != nullptr && IsBadWritePtr(flags, sizeof(*flags)))) {
    return 0;
  }
  CFILESTR specs;
  specs = set;
  unsigned int next = *cursor;
  CSTRING text;
  DWORD found_flags = 0;
  if (!specs.EnumFileSpecs(&next, &text, &found_flags)) return 0;
  const size_t needed = text.GetByteCount() + 1;
  if (needed > 0xFFFFFFFFu) return 0;
  if (needed <= size) {
    std::memcpy(spec, static_cast<const char*>(text), needed);
    if (flags != nullptr) *flags = found_flags;
    *cursor = next;
  }
  return static_cast<unsigned int>(needed);
}

extern "C" int INDEXDEF_ExcludesFolder(CIDXDEF* definition, const char* folder) {
  if (!IsLiveDefinition(definition)) return 0;
  return definition->ExcludesFolder(folder);
}
