// The index definitions as idx reads them from the registry store: all of
// them in registry order, one by short name or by description, and their
// time stamps as text. Not thread-safe.
#ifndef IDX_DEFINITIONS_H_
#define IDX_DEFINITIONS_H_

#include <memory>
#include <string>
#include <vector>

#include "idxlib/cidxdef.h"

namespace idx {

// Every registered definition, in registry order, up to the first that
// cannot be read.
std::vector<std::unique_ptr<CIDXDEF>> ReadAllDefinitions();

// Finds the index that `name` names: its short name, else a description
// equal to it (letters compared without regard to case) when exactly one
// definition has it. Returns an exit status: 0 with the definition read
// into *definition, else a failure already reported on stderr.
int ResolveIndex(const std::string& name, CIDXDEF* definition);

// The registered definition that the NAME `description` would name
// besides a new index described so: one whose description equals it with
// letters compared without regard to case, or whose short name it is.
// Null when there is none.
std::unique_ptr<CIDXDEF> FindNameHolder(const std::string& description);

// "2026-12-22 18:30", or "never" for an all-zero time.
std::string TimeText(const SYSTEMTIME& time);
// "2026-12-22T18:30:00" (local time, as stored), or empty for "never".
std::string IsoTimeText(const SYSTEMTIME& time);

}  // namespace idx

#endif  // IDX_DEFINITIONS_H_
