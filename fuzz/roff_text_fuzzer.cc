// Fuzzes the reading of roff documents. Checks that what comes out is no
// larger than a bound of what went in (each byte gives at most one special
// character of four bytes) and that the reader takes any bytes.
#include <string>

#include "fuzz_support.h"
#include "roff_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string out = dtss::RoffText(text, nullptr);
  FUZZ_CHECK(out.size() <= size * 4 + 1);
  dtss::LooksLikeRoff(text, "a.1");
  return 0;
}
