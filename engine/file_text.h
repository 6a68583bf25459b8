// A file's text as the engine indexes it: a file of a format the extractor
// worker reads (document_format.h) through the worker, every other file,
// and those the worker does not take, in process (text_extraction.h).
#ifndef ENGINE_FILE_TEXT_H_
#define ENGINE_FILE_TEXT_H_

#include <string>

#include "extractor_worker.h"
#include "text_extraction.h"

namespace dtss {

// As ExtractText, with `worker` (may be null: everything in process) for
// the worker's formats. A file the worker finds unreadable, or that costs
// the worker its life or a bound, gives ok false and *why the reason for
// the log.
Extracted ExtractFileText(const std::string& bytes, const std::string& name,
                          const ExtractOptions& options, ExtractorWorker* worker,
                          std::string* why);
// The same, where a text read in process may take the bytes over.
Extracted ExtractFileText(std::string&& bytes, const std::string& name,
                          const ExtractOptions& options, ExtractorWorker* worker,
                          std::string* why);

}  // namespace dtss

#endif  // ENGINE_FILE_TEXT_H_
