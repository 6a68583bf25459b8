// How idx shows an index definition: as text for people (a short form for
// `list`, the whole definition for `show`) and as a JSON object for scripts.
#ifndef IDX_DEFINITION_VIEW_H_
#define IDX_DEFINITION_VIEW_H_

#include <string>

#include "idxlib/cidxdef.h"
#include "json_writer.h"

namespace idx {

// Name, description, folders, last update and rebuild; lines end with '\n'.
std::string ShortText(const CIDXDEF& definition);
// Every member a user can set or needs to find the index's files.
std::string FullText(const CIDXDEF& definition);
// The whole definition as one JSON object written to *json.
void WriteJson(const CIDXDEF& definition, JsonWriter* json);

}  // namespace idx

#endif  // IDX_DEFINITION_VIEW_H_
