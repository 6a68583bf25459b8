// Fuzzes the listing line, both ways: the input as a path must come back
// from the engine's line through the library's reader as the same path with
// its hits; the input as a line must parse without harm.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "listing_line.h"
#include "search/listing_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string path;
  int64_t hits = 0;
  idxlib::ParseListingLine(input, &path, &hits);

  // A path holds no NUL; the engine lists no empty one.
  std::string given = input.substr(0, input.find('\0'));
  if (given.empty()) return 0;
  std::string line = dtss::ListingLine(given, 42);
  FUZZ_CHECK(line.back() == '\n' && line.find('\n') == line.size() - 1);
  line.pop_back();
  FUZZ_CHECK(idxlib::ParseListingLine(line, &path, &hits));
  FUZZ_CHECK(path == given);
  FUZZ_CHECK(hits == 42);
  FUZZ_CHECK(dtss::NeedsListingEscape(given) || line.compare(0, given.size(), given) == 0);
  return 0;
}
