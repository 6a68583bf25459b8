/*
 * Walks a zip held in memory with libarchive, one member at a time. Next steps to a member's
 * header, then Read or ReadWhole pulls its content in pieces. Each piece is charged to left_,
 * which all members share, so one large member leaves less for those after it. If opening fails,
 * archive_ stays null, Next and Read return false and error_ keeps the reason.
 */
#include "zip_members.h"

#include <archive.h>
#include <archive_entry.h>

namespace dtss {
namespace {

constexpr size_t kLeastBound = size_t{64} << 20;
constexpr size_t kMostBound = size_t{1} << 30;

std::string ArchiveError(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : fallback;
}

}  // namespace

// Comparing with the quotient first keeps the product from overflowing. A 1 MiB zip gets 100 MiB,
// a 100 KiB one is raised to 64 MiB, a 20 MiB one is held to 1 GiB.
size_t ZipMembers::DefaultExpansionBound(size_t zipBytes) {
  size_t bound = zipBytes > kMostBound / 100 ? kMostBound : zipBytes * 100;
  return bound < kLeastBound ? kLeastBound : bound;
}

ZipMembers::ZipMembers(const std::string& bytes, size_t bound)
    : archive_(archive_read_new()), left_(bound) {
  if (archive_ == nullptr) {
    error_ = "no memory for the zip reader";
    return;
  }
  archive_read_support_format_zip(archive_);
  // libarchive reads from this buffer without copying it, so bytes must outlive the object.
  if (archive_read_open_memory(archive_, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    error_ = ArchiveError(archive_, "not a zip file");
    archive_read_free(archive_);
    archive_ = nullptr;
  }
}

ZipMembers::~ZipMembers() {
  if (archive_ != nullptr) archive_read_free(archive_);
}

bool ZipMembers::Next(std::string* name) {
  if (archive_ == nullptr) return false;
  archive_entry* entry = nullptr;
  int rc = archive_read_next_header(archive_, &entry);
  if (rc == ARCHIVE_EOF) return false;
  // A header that comes with a mere warning is still used.
  if (rc < ARCHIVE_WARN) {
    error_ = ArchiveError(archive_, "damaged zip file");
    return false;
  }
  const char* path = archive_entry_pathname(entry);
  *name = path != nullptr ? path : "";
  return true;
}

bool ZipMembers::Read(const std::function<bool(const char* data, size_t size)>& take) {
  if (archive_ == nullptr) return false;
  char buffer[64 * 1024];
  for (;;) {
    if (left_ == 0) {
      cut_ = true;
      return true;
    }
    size_t want = left_ < sizeof buffer ? left_ : sizeof buffer;
    la_ssize_t n = archive_read_data(archive_, buffer, want);
    if (n == 0) return true;
    if (n < 0) {
      error_ = ArchiveError(archive_, "damaged zip member");
      return false;
    }
    left_ -= static_cast<size_t>(n);
    if (!take(buffer, static_cast<size_t>(n))) return true;
  }
}

bool ZipMembers::ReadWhole(size_t most, std::string* out, bool* longer) {
  out->clear();
  *longer = false;
  return Read([&](const char* data, size_t size) {
    // out never grows past most, so this cannot wrap. Content of exactly most bytes is not longer.
    size_t room = most - out->size();
    if (size > room) {
      out->append(data, room);
      *longer = true;
      return false;
    }
    out->append(data, size);
    return true;
  });
}

}  // namespace dtss
