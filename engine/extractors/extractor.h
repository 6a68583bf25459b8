// What every extractor of the worker is: a function from a file's bytes to
// its text, told the file's name as a hint and holding its text in a sink
// with the bound of the request. An extractor runs in the worker process
// only, so a crash or hang there costs the worker, never the host; it must
// still give a clean result for every input it can recognise as bad.
// Extractors keep no state between calls.
#ifndef ENGINE_EXTRACTORS_EXTRACTOR_H_
#define ENGINE_EXTRACTORS_EXTRACTOR_H_

#include <cstdint>
#include <string>

#include "text_sink.h"

namespace dtss {

struct ExtractorResult {
  enum Kind {
    kRead,        // the sink holds the file's text
    kUnreadable,  // damaged, locked, or a bound passed: `why` says
    kNotMine,     // not a file of this extractor's kind: the next one tries
  };
  Kind kind = kRead;
  uint16_t typeCode = 0;  // 0: the table's code for the extractor
  std::string why;

  static ExtractorResult Read(uint16_t typeCode = 0) { return {kRead, typeCode, {}}; }
  static ExtractorResult Unreadable(std::string why) { return {kUnreadable, 0, std::move(why)}; }
  static ExtractorResult NotMine() { return {kNotMine, 0, {}}; }
};

using ExtractorFunction = ExtractorResult (*)(const std::string& bytes, const std::string& name,
                                              TextSink* sink);

// The extractors, each in a file of its own (<kind>_extractor.cc).
ExtractorResult ExtractPdf(const std::string& bytes, const std::string& name, TextSink* sink);
ExtractorResult ExtractZipPackage(const std::string& bytes, const std::string& name,
                                  TextSink* sink);
// Archives (zip, tar, 7z, compressed files) and mail (a message or an mbox
// folder): the members and attachments of the kinds the engine reads, a few
// levels deep, within one expansion budget (nested_extraction.h). An
// archive that expands past it keeps what was read and is marked cut.
ExtractorResult ExtractArchive(const std::string& bytes, const std::string& name,
                               TextSink* sink);
ExtractorResult ExtractMail(const std::string& bytes, const std::string& name, TextSink* sink);

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_EXTRACTOR_H_
