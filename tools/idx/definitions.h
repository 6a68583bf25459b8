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

// One registry entry of a definition, as read.
struct DefinitionEntry {
  std::string short_name;               // the name of its registry key
  std::unique_ptr<CIDXDEF> definition;  // null when the entry cannot be read
  std::string problem;                  // why not, for the user; else empty
};

// Every registry entry of a definition, in registry order, to the end of
// the registry's list: those that cannot be read are entries without a
// definition, so that one damaged entry never hides the others.
std::vector<DefinitionEntry> ReadDefinitionEntries();

// The definitions of ReadDefinitionEntries that can be read.
std::vector<std::unique_ptr<CIDXDEF>> ReadAllDefinitions();

// Why the entry with short name `name` cannot be read (its registry entry
// holds no file path, its file is missing, or it is incomplete), or empty
// when it reads or there is no such entry.
std::string UnreadableReason(const std::string& name);

// Finds the index that `name` names: its short name, else a description
// equal to it (letters compared without regard to case) when exactly one
// definition has it. Returns an exit status: 0 with the definition read
// into *definition, else a failure already reported on stderr. An entry of
// that short name that cannot be read is refused with its reason and the
// command that removes it, unless `accept_unreadable`: then 0 with only
// ShortIndexName set.
int ResolveIndex(const std::string& name, CIDXDEF* definition, bool accept_unreadable = false);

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
