// The lines of a private profile file, parsed once for each state of the
// file and shared by every reading of that state. A snapshot is kept for a
// file while its identity holds: device, inode, size, and modification and
// change times to the nanosecond, looked at again (one stat) on each use,
// so a file that was replaced, rewritten or touched is read anew before it
// is answered from. A file changed so recently that a later change could
// carry the same times is not kept, and is read anew on each use. Safe from
// any thread; a snapshot once handed out never changes.
#ifndef WIN32_PROFILE_SNAPSHOT_H_
#define WIN32_PROFILE_SNAPSHOT_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

enum class ProfileLineKind { kSection, kEntry, kOther };

struct ProfileLine {
  ProfileLineKind kind = ProfileLineKind::kOther;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // entry value, trimmed and unquoted
};

// One line of a profile, its line end, NUL cut and byte order mark already
// removed. The views point into `text`.
ProfileLine ParseProfileLine(std::string_view text);

// The text of one line as read from a file: cut at its first NUL byte, its
// LF and a CR before it dropped, and (for the first line) a UTF-8 byte
// order mark skipped.
std::string_view CleanProfileLine(std::string_view raw, bool first_line);

// The sections and entries of one state of a file, in file order.
struct ProfileSnapshot {
  std::string bytes;               // the file as read; the lines point into it
  std::vector<ProfileLine> lines;  // sections and entries only
};

enum class ProfileSource {
  kSnapshot,  // *snapshot holds the file's lines
  kNoLines,   // no regular file that can be read: the file has no lines
  kStream,    // too large to hold, or changing size: read it line by line
};

// The lines of the profile at `path` (relative to the current folder).
ProfileSource GetProfileSnapshot(const char* path,
                                 std::shared_ptr<const ProfileSnapshot>* snapshot);

// A burst of reads of `path` by the calling thread (see
// W32_BeginProfileReads): from the first GetProfileSnapshot of `path` after
// BeginProfileReads to the matching EndProfileReads, that thread gets the
// answer of the first without a new look at the file. Pairs nest.
void BeginProfileReads(const char* path);
void EndProfileReads(const char* path);

}  // namespace win32

#endif  // WIN32_PROFILE_SNAPSHOT_H_
