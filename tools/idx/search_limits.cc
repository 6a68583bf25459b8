/*
 * Adds up the filter's length from its parts without building it.
 */
#include "search_limits.h"

#include <string>
#include <vector>

#include "file_specs.h"

namespace idx {

size_t FilterLength(const CFILESTR& types) {
  std::vector<FileSpec> specs = ReadSpecs(types);
  // For *.txt and *.doc: 9, plus 7 + 5 for each, plus one space between them, makes 34.
  size_t length = std::string("xfilter()").size();
  for (const FileSpec& spec : specs) length += std::string("name \"\"").size() + spec.text.size();
  if (specs.size() > 1) length += specs.size() - 1;
  return length;
}

}  // namespace idx
