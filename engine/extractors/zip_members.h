// The members of a zip file held in memory, one after another in their
// stored order, each member's content read as a stream. The content of all
// members together is expanded no further than a bound (against zip
// bombs): past it reading stops and cut() says so. One object per pass over
// the file; not shared between threads.
#ifndef ENGINE_EXTRACTORS_ZIP_MEMBERS_H_
#define ENGINE_EXTRACTORS_ZIP_MEMBERS_H_

#include <cstddef>
#include <functional>
#include <string>

struct archive;

namespace dtss {

class ZipMembers {
 public:
  // The bound: 100 times the zip's size, at least 64 MiB, at most 1 GiB
  // (DefaultExpansionBound), unless one is given.
  explicit ZipMembers(const std::string& bytes) : ZipMembers(bytes, DefaultExpansionBound(bytes.size())) {}
  ZipMembers(const std::string& bytes, size_t bound);
  static size_t DefaultExpansionBound(size_t zipBytes);
  ~ZipMembers();
  ZipMembers(const ZipMembers&) = delete;
  ZipMembers& operator=(const ZipMembers&) = delete;

  // Moves to the next member and gives its name. False at the end, or when
  // the zip is damaged or not a zip (error() then says).
  bool Next(std::string* name);
  // Hands the current member's content to `take` in pieces, until its end,
  // a false from `take`, or the bound. False when the content is damaged
  // (error() says); true otherwise, cut() telling whether the bound stopped
  // it.
  bool Read(const std::function<bool(const char* data, size_t size)>& take);
  // The current member's content, at most `most` bytes of it (*out holds
  // the start when it is longer; then *longer is set).
  bool ReadWhole(size_t most, std::string* out, bool* longer);

  const std::string& error() const { return error_; }
  bool cut() const { return cut_; }

 private:
  archive* archive_;
  size_t left_;  // of the expansion bound
  bool cut_ = false;
  std::string error_;
};

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_ZIP_MEMBERS_H_
