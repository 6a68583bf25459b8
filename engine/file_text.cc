#include "file_text.h"

namespace dtss {

Extracted ExtractFileText(const std::string& bytes, const std::string& name,
                          const ExtractOptions& options, ExtractorWorker* worker,
                          std::string* why) {
  DocumentFormat format = DetectDocumentFormat(bytes, name);
  if (worker != nullptr && format != DocumentFormat::kNone) {
    WorkerText text = worker->Extract(format, name, bytes, options.keepGoing);
    if (text.outcome != WorkerOutcome::kNotMine) {
      Extracted result;
      result.typeCode = text.typeCode;
      if (text.outcome == WorkerOutcome::kUnreadable) {
        result.ok = false;
        *why = text.why;
        return result;
      }
      result.truncated = text.truncated;
      result.text = std::move(text.text);
      if (options.keepGoing && !options.keepGoing()) result.ok = false;
      return result;
    }
  }
  return ExtractText(bytes, name, options);
}

}  // namespace dtss
