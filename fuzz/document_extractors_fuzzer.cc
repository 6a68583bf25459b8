// Fuzzes the extractor worker's extractors in process (the worker would
// only hide a crash): PDF and zip packages (office documents, e-books). The
// input's first byte chooses the format and the text bound, the rest is the
// file. Checks that the text keeps to its bound and that a read file has a
// type code of the worker's.
#include <string>

#include "extractor_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  const dtss::DocumentFormat format =
      (choice & 1) != 0 ? dtss::DocumentFormat::kZipPackage : dtss::DocumentFormat::kPdf;
  const size_t most = (choice & 2) != 0 ? 64 : size_t{1} << 20;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  dtss::TextSink sink(most);
  const dtss::ExtractorResult result = dtss::ExtractDocument(format, bytes, "file", &sink);
  FUZZ_CHECK(sink.text().size() <= most);
  if (result.kind == dtss::ExtractorResult::kRead) {
    FUZZ_CHECK(result.typeCode == 204 || result.typeCode == 217 || result.typeCode == 223);
  } else {
    FUZZ_CHECK(result.kind != dtss::ExtractorResult::kUnreadable || !result.why.empty());
  }
  return 0;
}
