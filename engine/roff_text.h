// The text of a roff document (manual pages of the man and mdoc macros, and
// other roff): requests, macro definitions, comments and escapes dropped,
// the words of the text and of the macros that carry text (headings, bold
// and italic runs, list tags) kept, special characters written as
// themselves. Stateless functions, safe from any thread.
#ifndef ENGINE_ROFF_TEXT_H_
#define ENGINE_ROFF_TEXT_H_

#include <functional>
#include <string>

namespace dtss {

// True when the UTF-8 text reads as roff: its first line that is not blank
// is a roff comment or one of the requests a manual page opens with
// (`.TH`, `.Dd`, `.de`, `.so`, `.ig`), or the name ends like a manual
// page's (`.1` to `.9` and `.n`, a section suffix allowed after it, `.man`,
// `.mdoc`, `.roff`) and the first line that is not blank is a control line.
bool LooksLikeRoff(const std::string& text, const std::string& name);

// The text of the roff document `text` (UTF-8), one output line for each
// input line that carries text. keepGoing, when set, is called now and then;
// false ends the reading with the text so far.
std::string RoffText(const std::string& text, const std::function<bool()>& keepGoing);

}  // namespace dtss

#endif  // ENGINE_ROFF_TEXT_H_
