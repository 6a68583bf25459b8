// Finding a run of bytes in a text, such as a pattern's literal in a block
// of the word list. The run's first and last bytes are compared eight
// places at a time, so that a common first byte (a vowel in a list of
// words) costs no call for each place it stands. Pure; thread-safe.
#ifndef ENGINE_LITERAL_SEARCH_H_
#define ENGINE_LITERAL_SEARCH_H_

#include <cstddef>
#include <string_view>

namespace dtss {

// The first place at or after `from` where `text` holds `literal`, or
// std::string_view::npos: the same as std::string_view::find.
size_t FindLiteral(std::string_view text, std::string_view literal, size_t from);

}  // namespace dtss

#endif  // ENGINE_LITERAL_SEARCH_H_
