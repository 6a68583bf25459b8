#include "nested_extraction.h"

#include <cstdlib>

#include "document_format.h"
#include "extractor_table.h"
#include "text_extraction.h"

namespace dtss {

NestingBudget::NestingBudget(size_t outerBytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  const size_t most = sizeof(size_t) < 8 ? 512 * kMiB : 1024 * kMiB;
  const char* set = std::getenv("IDXLIB_ARCHIVE_EXPANSION_MIB");
  if (set != nullptr && std::atoi(set) > 0) {
    size_t mib = static_cast<size_t>(std::atoi(set));
    bound = mib > most / kMiB ? most : mib * kMiB;
    return;
  }
  bound = outerBytes > most / 100 ? most : outerBytes * 100;
  if (bound < 64 * kMiB) bound = 64 * kMiB;
}

bool NestingBudget::Take(size_t bytes) {
  if (exceeded || bytes > bound - used) {
    used = bound;
    exceeded = true;
    return false;
  }
  used += bytes;
  return true;
}

void AppendLabel(const std::string& raw, TextSink* sink) {
  if (raw.empty()) return;
  sink->Separate();
  sink->Append(PlainTextOf(raw));
}

void ExtractMember(const std::string& bytes, const std::string& name, TextSink* sink,
                   NestingBudget* budget) {
  // A member cut by the budget is still read as far as it came; only the
  // files inside it need a budget of their own.
  if (sink->full()) return;
  DocumentFormat format = DetectDocumentFormat(bytes, name);
  bool nested = format == DocumentFormat::kArchive || format == DocumentFormat::kMail ||
                format == DocumentFormat::kZipPackage;
  if (format == DocumentFormat::kPdf) {
    ExtractDocument(format, bytes, name, sink);
    return;
  }
  if (nested) {
#if DTSS_WORKER_HAS_ZIP
    // An office document or e-book first; another zip is an archive.
    if (format == DocumentFormat::kZipPackage &&
        ExtractZipPackage(bytes, name, sink).kind != ExtractorResult::kNotMine) {
      return;
    }
#endif
    if (budget->depth >= kMaxNestingDepth || budget->exceeded) return;
    ++budget->depth;
#if DTSS_WORKER_HAS_ARCHIVES
    if (format != DocumentFormat::kMail) ReadArchive(bytes, name, sink, budget);
#endif
#if DTSS_WORKER_HAS_MAIL
    if (format == DocumentFormat::kMail) ReadMail(bytes, name, sink, budget);
#endif
    --budget->depth;
    return;
  }
  ExtractOptions options;
  options.skipBinary = true;  // a program or data member has no text of its own
  options.maxBytes = budget->left();
  Extracted text = ExtractText(bytes, name, options);
  if (!text.ok || text.skipped) return;
  if (text.truncated) budget->Take(budget->left() + 1);
  sink->Separate();
  sink->Append(text.text);
}

}  // namespace dtss
