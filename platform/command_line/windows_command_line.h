// The command line of a Windows process, made from its words so that the
// program started reads back exactly those words: Windows hands a process
// one string, and each program's C runtime splits it by the rules below.
// Used by idx to start the task scheduler's program and by the tests to
// start idx. Header only, pure functions (built on every system, so that
// the rules are tested everywhere); thread-safe.
#ifndef IDXLIB_COMMAND_LINE_WINDOWS_COMMAND_LINE_H_
#define IDXLIB_COMMAND_LINE_WINDOWS_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace command_line {

// `word` as it stands in a command line: as it is when it is not empty and
// holds no blank, tab, line break or double quote; else in double quotes,
// each quote in it written \" and each run of backslashes that comes
// before a quote (its own or the closing one) doubled.
inline std::string QuotedWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are plain unless a quote follows them.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The command line of `words`, the program first, each quoted so and
// separated by one blank.
inline std::string CommandLineOf(const std::vector<std::string>& words) {
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    line += QuotedWord(words[i]);
  }
  return line;
}

}  // namespace command_line

#endif  // IDXLIB_COMMAND_LINE_WINDOWS_COMMAND_LINE_H_
