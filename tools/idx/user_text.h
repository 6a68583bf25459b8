// Text the user typed, as idx checks and shows it: blanks trimmed, control
// characters found, and any text made safe to quote in a one-line message.
// Pure functions.
#ifndef IDX_USER_TEXT_H_
#define IDX_USER_TEXT_H_

#include <string>

namespace idx {

// `text` without the blanks and tabs at either end.
std::string TrimBlanks(const std::string& text);

// True when `text` holds a byte below 0x20 or 0x7F (line breaks, tabs,
// escapes), which no name, description or path of idx may hold.
bool HoldsControl(const std::string& text);

// `text` with every control byte written as an escape ("\n", "\t", "\r",
// "\x1b"), so that a message quoting it stays one line and cannot drive
// the terminal. Other bytes are kept as they are.
std::string Printable(const std::string& text);

}  // namespace idx

#endif  // IDX_USER_TEXT_H_
