// The lines of the listing file that a search job writes: one found file a
// line, "PATH -> HITS" and LF. A path that this form cannot carry is written
// in an escaped form that the indexing library decodes (engine/README.md).
// Pure functions.
#ifndef ENGINE_LISTING_LINE_H_
#define ENGINE_LISTING_LINE_H_

#include <cstdint>
#include <string>

namespace dtss {

// The mark that opens an escaped path. A plain path never begins with it:
// one that does is escaped.
constexpr char kEscapedPathMark = '*';

// True when `path` must be escaped to read back as itself: it holds a line
// feed or " ->", or begins with kEscapedPathMark.
bool NeedsListingEscape(const std::string& path);

// The listing line of `path` with `hits`, LF included. A path that needs no
// escape is written byte for byte; any other as kEscapedPathMark followed by
// the path with '\\', LF, CR and '>' written as "\\\\", "\\n", "\\r", "\\>".
std::string ListingLine(const std::string& path, int64_t hits);

// Appends the listing line of `path` with `hits` (as ListingLine) to `out`.
void AppendListingLine(const std::string& path, int64_t hits, std::string* out);

// Appends `value` in decimal to `out`, without a string of its own.
void AppendDecimal(int64_t value, std::string* out);

}  // namespace dtss

#endif  // ENGINE_LISTING_LINE_H_
