/*
 * Reads index definitions from the registry, finds one by name and words the reasons why one
 * cannot be read. DefinitionKeyNames lists the keys, ReadDefinitionEntries loads each into its own
 * CIDXDEF, and the lookups by description work on the readable ones. ResolveIndex tries the short
 * name before any description. Nothing is kept between calls: each reads the registry store again.
 */
#include "definitions.h"

#include <strings.h>

#include <cstdio>

#include "baseutil/util.h"
#include "exit_status.h"
#include "messages.h"
#include "paths.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/registry_reads.h"

namespace idx {

namespace {

// The names of the definition keys in registry order, to the end of the
// list (the library's definitions key below the base machine key).
std::vector<std::string> DefinitionKeyNames() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BASEUTIL_BASE_MACHINE_KEY "\\Indexing\\Index Definitions",
                    0, KEY_READ, &key) != ERROR_SUCCESS) {
    // A definitions key that cannot be opened gives an empty list, just as if no index were
    // registered.
    return names;
  }
  std::vector<char> name(256);
  // The position advances only after a name was stored. A name too long for the buffer is asked
  // for again at the same position with twice the room, from 256 bytes up to 1048576.
  for (DWORD position = 0;;) {
    LSTATUS status =
        RegEnumKeyA(key, position, name.data(), static_cast<DWORD>(name.size()));
    if (status == ERROR_MORE_DATA && name.size() < (1u << 20)) {
      name.resize(name.size() * 2);
      continue;
    }
    // The end of the list arrives here as a failure status too, so any status other than success
    // ends the loop with the names found so far.
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name.data());
    ++position;
  }
  RegCloseKey(key);
  return names;
}

}  // namespace

std::vector<DefinitionEntry> ReadDefinitionEntries() {
  win32::RegistryReadBurst reads;  // one read of the registry store
  std::vector<DefinitionEntry> entries;
  for (const std::string& name : DefinitionKeyNames()) {
    DefinitionEntry entry;
    entry.short_name = name;
    std::unique_ptr<CIDXDEF> definition(new CIDXDEF());
    // The object moves into the entry only after a successful read, so a non-null definition is
    // always a loaded one.
    if (definition->IsValid() && definition->Reg_ReadDefinition(name.c_str())) {
      entry.definition = std::move(definition);
    } else {
      // UnreadableReason reads the entry afresh and may find nothing wrong, so the general wording
      // makes sure that an entry without a definition has a problem text.
      entry.problem = UnreadableReason(name);
      if (entry.problem.empty()) entry.problem = "its definition cannot be read";
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::unique_ptr<CIDXDEF>> ReadAllDefinitions() {
  std::vector<std::unique_ptr<CIDXDEF>> definitions;
  // The entries are temporary; moving each pointer out hands the definition to the caller, still
  // in registry order.
  for (DefinitionEntry& entry : ReadDefinitionEntries()) {
    if (entry.definition) definitions.push_back(std::move(entry.definition));
  }
  return definitions;
}

// Narrows the cause step by step: the whole definition, then its file name alone, then the
// registry key, then the file itself.
std::string UnreadableReason(const std::string& name) {
  CIDXDEF definition;
  if (name.empty() || definition.Reg_ReadDefinition(name.c_str())) return std::string();
  if (!definition.Reg_GetDataFileName(name.c_str())) {
    // Without a key of that name there is no entry at all.
    HKEY key = nullptr;
    std::string path = BASEUTIL_BASE_MACHINE_KEY "\\Indexing\\Index Definitions\\" + name;
    // A backslash in the name would lead into a deeper key instead of an entry of this list, so
    // names with separators count as having no entry.
    if (name.find_first_of("/\\") != std::string::npos ||
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::string();
    }
    RegCloseKey(key);
    return "its registry entry names no definition file";
  }
  const std::string file = static_cast<const char*>(definition.DataFileName);
  if (KindOf(file) == PathKind::kMissing) return "its definition file '" + file + "' is missing";
  return "its definition file '" + file + "' cannot be read or lacks settings";
}

// A short name wins over a description. With index "a1" described as "Letters", both "a1" and
// "letters" find it, unless another index has the short name "letters" or the same description.
int ResolveIndex(const std::string& name, CIDXDEF* definition, bool accept_unreadable) {
  if (name.empty()) return Fail(kExitUsage, "an empty index name names no index");
  win32::RegistryReadBurst reads;  // one read of the registry store
  if (definition->Reg_ReadDefinition(name.c_str())) return kExitOk;
  const std::string problem = UnreadableReason(name);
  if (!problem.empty()) {
    // Lets a caller that needs only the short name go on with a damaged entry; the other members
    // are not to be relied on.
    if (accept_unreadable) {
      definition->ShortIndexName = name.c_str();
      return kExitOk;
    }
    return Fail(kExitIndexDamaged, "the definition of index " + name + " cannot be read: " +
                                       problem + "; 'idx delete " + name + "' removes the entry");
  }
  std::vector<std::unique_ptr<CIDXDEF>> matches;
  for (std::unique_ptr<CIDXDEF>& candidate : ReadAllDefinitions()) {
    if (strcasecmp(static_cast<const char*>(candidate->IndexDescription), name.c_str()) == 0) {
      matches.push_back(std::move(candidate));
    }
  }
  // A description is not unique, so it counts only when a single definition has it; with two or
  // more, the failure below lists their short names to choose from.
  if (matches.size() == 1) {
    *definition = *matches.front();
    return kExitOk;
  }
  if (matches.empty()) {
    return Fail(kExitNoSuchIndex, "no index is named '" + name +
                                      "'; 'idx list' shows the indexes and their short names");
  }
  std::string names;
  for (const std::unique_ptr<CIDXDEF>& match : matches) {
    names += " " + std::string(static_cast<const char*>(match->ShortIndexName));
  }
  return Fail(kExitUsage, "several indexes are described as '" + name +
                              "'; name one by its short name:" + names);
}

// Returns the first match in registry order and passes its ownership to the caller.
std::unique_ptr<CIDXDEF> FindNameHolder(const std::string& description) {
  for (std::unique_ptr<CIDXDEF>& candidate : ReadAllDefinitions()) {
    if (strcasecmp(static_cast<const char*>(candidate->IndexDescription), description.c_str()) ==
            0 ||
        candidate->ShortIndexName.CompareNoCase(description.c_str()) == 0) {
      return std::move(candidate);
    }
  }
  return nullptr;
}

std::string TimeText(const SYSTEMTIME& time) {
  // Only the date decides: a zero year, month and day mean "never", whatever the time of day
  // holds.
  if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0) return "never";
  char text[40];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute);
  return text;
}

std::string IsoTimeText(const SYSTEMTIME& time) {
  if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0) return std::string();
  char text[40];
  // Six 16-bit numbers of at most five digits, five separators and the terminator take 36 bytes at
  // most, so 40 are enough.
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond);
  return text;
}

}  // namespace idx
