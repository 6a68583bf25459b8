// Which extractors the worker tries for each format the engine tells
// (document_format.h), in order, each with the type code its files get.
// A new extractor is a file of its own (extractor.h) and a line of the
// table in extractor_table.cc. Stateless; safe from any thread.
#ifndef ENGINE_EXTRACTORS_EXTRACTOR_TABLE_H_
#define ENGINE_EXTRACTORS_EXTRACTOR_TABLE_H_

#include "document_format.h"
#include "extractor.h"

namespace dtss {

// The text of a file the engine told to be of `format`: the first
// extractor of the table for it that does not answer kNotMine decides, its
// type code filled in; kNotMine when none takes it (or the format has no
// extractor in this build). The sink may hold text of an extractor that
// answered kNotMine only when a later one answers kRead after it.
ExtractorResult ExtractDocument(DocumentFormat format, const std::string& bytes,
                                const std::string& name, TextSink* sink);

// As ExtractDocument for a file of unknown kind (a member of a package or
// archive): told from its bytes, then through the engine's own extraction
// (plain text, markup, RTF, gzip, binary text runs) when no extractor
// takes it.
ExtractorResult ExtractAnyFile(const std::string& bytes, const std::string& name,
                               TextSink* sink);

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_EXTRACTOR_TABLE_H_
