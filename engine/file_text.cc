/*
 * Asks the extractor worker for a file's text first, and falls back to ExtractText in this process
 * when there is no worker, the detected format is kNone or the worker answers kNotMine.
 */
#include "file_text.h"

#include <utility>

namespace dtss {

namespace {

// The worker's result, or false when the file is for this process to read.
bool ReadByWorker(const std::string& bytes, const std::string& name,
                  const ExtractOptions& options, ExtractorWorker* worker, std::string* why,
                  Extracted* result) {
  DocumentFormat format = DetectDocumentFormat(bytes, name);
  if (worker != nullptr && format != DocumentFormat::kNone) {
    WorkerText text = worker->Extract(format, name, bytes, options.keepGoing);
    if (text.outcome != WorkerOutcome::kNotMine) {
      result->typeCode = text.typeCode;
      if (text.outcome == WorkerOutcome::kUnreadable) {
        // Unreadable is a final answer: returning true keeps the caller from trying the file again
        // in process.
        result->ok = false;
        *why = text.why;
        return true;
      }
      result->truncated = text.truncated;
      result->text = std::move(text.text);
      // Asked once more after the worker returns, so that a stop meanwhile marks the result not
      // ok; `why` stays untouched then.
      if (options.keepGoing && !options.keepGoing()) result->ok = false;
      return true;
    }
  }
  return false;
}

}  // namespace

Extracted ExtractFileText(const std::string& bytes, const std::string& name,
                          const ExtractOptions& options, ExtractorWorker* worker,
                          std::string* why) {
  Extracted result;
  if (ReadByWorker(bytes, name, options, worker, why, &result)) return result;
  return ExtractText(bytes, name, options);
}

Extracted ExtractFileText(std::string&& bytes, const std::string& name,
                          const ExtractOptions& options, ExtractorWorker* worker,
                          std::string* why) {
  Extracted result;
  // `bytes` has a name here and binds as a const reference, so its contents are still whole for
  // the move below.
  if (ReadByWorker(bytes, name, options, worker, why, &result)) return result;
  return ExtractText(std::move(bytes), name, options);
}

}  // namespace dtss
