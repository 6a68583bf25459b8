// Fuzzes the worker's archive and mail readers with any bytes: the input's
// first byte chooses which (and the name hint), the rest is the file.
// Checks that every result is clean: text within the sink's bound and in
// UTF-8, a reason for every unreadable file. The expansion bound is set
// low so that one input costs little.
#include <string>

#include "extractor.h"
#include "fuzz_support.h"
#include "tokenizer.h"

namespace {

bool ValidUtf8(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t from = pos;
    uint32_t cp = dtss::DecodeUtf8(text.data(), text.size(), &pos);
    if (cp == 0xFFFD && pos - from != 3) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static bool bounded = (fuzz::SetEnvironment("IDXLIB_ARCHIVE_EXPANSION_MIB", "4"), true);
  (void)bounded;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr size_t kMaxText = 1 << 20;
  dtss::TextSink sink(kMaxText);
  dtss::ExtractorResult result;
#if DTSS_WORKER_HAS_ARCHIVES
  if ((data[0] & 1) == 0) result = dtss::ExtractArchive(bytes, "a.tar.gz", &sink);
#endif
#if DTSS_WORKER_HAS_MAIL
  if ((data[0] & 1) != 0) result = dtss::ExtractMail(bytes, "a.eml", &sink);
#endif
  FUZZ_CHECK(sink.text().size() <= kMaxText);
  FUZZ_CHECK(result.kind != dtss::ExtractorResult::kUnreadable || !result.why.empty());
  FUZZ_CHECK(ValidUtf8(sink.text()));
  return 0;
}
