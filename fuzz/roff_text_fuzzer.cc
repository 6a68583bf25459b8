// Fuzzes the reading of roff documents. Checks that what comes out is
// UTF-8 and no larger than a few times what went in (a bare .Nm of four
// bytes repeats a page name of at most 32).
#include <string>

#include "fuzz_support.h"
#include "roff_text.h"
#include "tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string out = dtss::RoffText(text, nullptr);
  FUZZ_CHECK(out.size() <= size * 12 + 64);
  size_t pos = 0;
  while (pos < out.size()) {
    size_t from = pos;
    uint32_t cp = dtss::DecodeUtf8(out.data(), out.size(), &pos);
    FUZZ_CHECK(cp != 0xFFFD || pos - from == 3);
  }
  dtss::LooksLikeRoff(text, "a.1");
  return 0;
}
