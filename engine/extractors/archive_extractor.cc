// Archives through libarchive: zip, tar (plain or compressed with gzip,
// bzip2, xz or zstd), 7z, and a single file compressed by bzip2, xz or
// zstd. The archive is the file found: the names of its members and the
// text of each member of a kind the engine reads go into its text.
#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "nested_extraction.h"

namespace dtss {
namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

// Reads the current member's data into *data, within the budget. False
// when the member cannot be read (damaged, encrypted) or the budget ran
// out (then budget->exceeded, and *data holds what fit).
bool ReadMemberData(archive* a, NestingBudget* budget, std::string* data) {
  char buffer[65536];
  for (;;) {
    la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    size_t size = static_cast<size_t>(n);
    if (!budget->Take(size)) {
      size_t fits = budget->left();
      data->append(buffer, fits < size ? fits : size);
      return false;
    }
    data->append(buffer, size);
  }
}

}  // namespace

ExtractorResult ReadArchive(const std::string& bytes, const std::string& name, TextSink* sink,
                            NestingBudget* budget) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) return ExtractorResult::Unreadable("out of memory");
  archive_read_support_filter_all(a.get());
  // Only the formats read here: every other format's reader would look at
  // the expanded stream first, and some of them read far ahead in it, past
  // any bound, before they give up on a single compressed text.
  archive_read_support_format_tar(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_raw(a.get());  // a single compressed file
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return ExtractorResult::Unreadable("damaged archive: " + ErrorOf(a.get()));
  }
  bool raw = false;
  size_t members = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc == ARCHIVE_FATAL || rc == ARCHIVE_RETRY) {
      // Damage after some members keeps them; damage at the start is the
      // whole file's.
      if (members == 0) return ExtractorResult::Unreadable("damaged archive: " + ErrorOf(a.get()));
      break;
    }
    ++members;
    raw = archive_format(a.get()) == ARCHIVE_FORMAT_RAW;
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* path = archive_entry_pathname_utf8(entry);
    if (path == nullptr) path = archive_entry_pathname(entry);
    std::string memberName = path != nullptr ? path : "";
    if (raw) {
      // The one file a compressor holds: named as the archive without its
      // compressor's suffix.
      size_t dot = name.rfind('.');
      memberName = dot == std::string::npos ? name : name.substr(0, dot);
    } else {
      AppendLabel(memberName, sink);
    }
    std::string data;
    bool whole = ReadMemberData(a.get(), budget, &data);
    if (!whole && !budget->exceeded) {
      if (raw) return ExtractorResult::Unreadable("damaged archive: " + ErrorOf(a.get()));
      continue;  // a damaged or encrypted member: the others are read
    }
    ExtractMember(data, memberName, sink, budget);
    if (budget->exceeded || sink->full()) break;
  }
  return ExtractorResult::Read();
}

ExtractorResult ExtractArchive(const std::string& bytes, const std::string& name,
                               TextSink* sink) {
  NestingBudget budget(bytes.size());
  ExtractorResult result = ReadArchive(bytes, name, sink, &budget);
  if (budget.exceeded) sink->MarkTruncated();
  return result;
}

}  // namespace dtss
