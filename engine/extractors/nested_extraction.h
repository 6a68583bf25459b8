// Files inside files: the members of an archive and the parts and
// attachments of a message, each extracted by the kind its bytes tell,
// within one budget for the whole outer file: the bytes all levels may
// expand to, and how deep they may nest. Worker side only; a budget belongs
// to one extraction and is not shared between threads.
#ifndef ENGINE_EXTRACTORS_NESTED_EXTRACTION_H_
#define ENGINE_EXTRACTORS_NESTED_EXTRACTION_H_

#include <cstdint>
#include <string>

#include "extractor.h"

namespace dtss {

// Levels of files inside the outer file that are read; members deeper down
// are passed over.
constexpr int kMaxNestingDepth = 4;

struct NestingBudget {
  // The most the outer file's members, at every level together, are
  // expanded to: 100 times the outer file, at least 64 MiB, at most 1 GiB
  // (IDXLIB_ARCHIVE_EXPANSION_MIB, when set, in MiB).
  explicit NestingBudget(size_t outerBytes);

  // Takes `bytes` more of expansion; false (and `exceeded` set) when that
  // passes the bound.
  bool Take(size_t bytes);
  size_t left() const { return bound - used; }

  size_t bound = 0;
  size_t used = 0;
  int depth = 0;
  bool exceeded = false;
};

// Extracts one member (an archive's member, a message's attachment) into
// the sink as its bytes tell: text formats as the engine reads them (binary
// members passed over), PDF and office documents by their extractors,
// archives and messages one level deeper (where this build reads them). A
// member that cannot be read, or lies deeper than kMaxNestingDepth, is
// passed over.
void ExtractMember(const std::string& bytes, const std::string& name, TextSink* sink,
                   NestingBudget* budget);

// Appends a member's name or a header's value, as a piece of its own, in
// UTF-8 (other bytes read as a text file's are).
void AppendLabel(const std::string& raw, TextSink* sink);

// The archive and message readers, at the budget's depth: kRead with the
// text in the sink (all of it, or what came before the budget ran out:
// then budget->exceeded), or kUnreadable when the file is damaged at its
// start. Each where this build has its library.
ExtractorResult ReadArchive(const std::string& bytes, const std::string& name, TextSink* sink,
                            NestingBudget* budget);
ExtractorResult ReadMail(const std::string& bytes, const std::string& name, TextSink* sink,
                         NestingBudget* budget);

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_NESTED_EXTRACTION_H_
