// The test that a short index name may become a registry key and a folder
// name. A short name comes from hosts and from the registry; one that could
// climb out of its folder or split into several keys never reaches either.
// Pure; safe from any thread.
#ifndef IDXLIB_DEFINITIONS_SHORT_NAME_CHECK_H_
#define IDXLIB_DEFINITIONS_SHORT_NAME_CHECK_H_

namespace idxlib {

// False for null, "", "." and "..", and for a name that holds '/', '\\' or
// a control character (below 0x20, or 0x7F).
bool IsUsableShortName(const char* name);

}  // namespace idxlib

#endif  // IDXLIB_DEFINITIONS_SHORT_NAME_CHECK_H_
