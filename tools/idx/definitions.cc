#include "definitions.h"

#include <strings.h>

#include <cstdio>

#include "exit_status.h"
#include "messages.h"

namespace idx {

std::vector<std::unique_ptr<CIDXDEF>> ReadAllDefinitions() {
  std::vector<std::unique_ptr<CIDXDEF>> definitions;
  for (unsigned int position = 0;; ++position) {
    std::unique_ptr<CIDXDEF> definition(new CIDXDEF());
    if (!definition->IsValid() || !definition->Reg_ReadDefinition(position)) break;
    definitions.push_back(std::move(definition));
  }
  return definitions;
}

int ResolveIndex(const std::string& name, CIDXDEF* definition) {
  if (name.empty()) return Fail(kExitUsage, "an empty index name names no index");
  if (definition->Reg_ReadDefinition(name.c_str())) return kExitOk;
  std::vector<std::unique_ptr<CIDXDEF>> matches;
  for (std::unique_ptr<CIDXDEF>& candidate : ReadAllDefinitions()) {
    if (strcasecmp(static_cast<const char*>(candidate->IndexDescription), name.c_str()) == 0) {
      matches.push_back(std::move(candidate));
    }
  }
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
  if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0) return "never";
  char text[40];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay,
                time.wHour, time.wMinute);
  return text;
}

std::string IsoTimeText(const SYSTEMTIME& time) {
  if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0) return std::string();
  char text[40];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute, time.wSecond);
  return text;
}

}  // namespace idx
