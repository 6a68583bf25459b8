// The command line of a Windows process, made from its words so that the
// program started reads back exactly those words: Windows hands a process
// one string, and each program's C runtime splits it by the rules below.
// Pure functions (built on every system, so that the rules are tested
// everywhere).
#ifndef IDX_WINDOWS_COMMAND_LINE_H_
#define IDX_WINDOWS_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace idx {

// `word` as it stands in a command line: as it is when it is not empty and
// holds no blank, tab, line break or double quote; else in double quotes,
// each quote in it written \" and each run of backslashes that comes
// before a quote (its own or the closing one) doubled.
std::string QuotedWord(const std::string& word);

// The command line of `words`, the program first, each quoted so and
// separated by one blank.
std::string CommandLineOf(const std::vector<std::string>& words);

}  // namespace idx

#endif  // IDX_WINDOWS_COMMAND_LINE_H_
