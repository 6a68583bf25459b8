// Parsing the arguments of one subcommand: long options (--name, --name=VALUE,
// --name VALUE), short aliases (-i VALUE), flags, repeated options and
// positional arguments; "--" ends the options. Errors come back as text for
// a usage message. Not thread-safe (plain values).
#ifndef IDX_COMMAND_LINE_H_
#define IDX_COMMAND_LINE_H_

#include <map>
#include <string>
#include <vector>

namespace idx {

struct OptionDef {
  const char* name;   // long name without "--"
  char alias;         // short name, or 0
  bool takes_value;   // false: a flag
};

class ParsedArgs {
 public:
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // Every value given for the option, in order (empty for a flag).
  const std::vector<std::string>& Values(const std::string& name) const;
  // The last value given, or `fallback`.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  const std::vector<std::string>& Positionals() const { return positionals_; }
  bool HelpWanted() const { return help_; }

 private:
  friend bool ParseArgs(const std::vector<std::string>&, const std::vector<OptionDef>&,
                        ParsedArgs*, std::string*);
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> positionals_;
  bool help_ = false;
};

// Parses `args` (the arguments after the subcommand) against `options`.
// "--help" and "-h" are always known and set HelpWanted. Returns false with
// a one-line reason in *error for an unknown option, a missing value or a
// value given to a flag; *parsed then holds what was read so far.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionDef>& options,
               ParsedArgs* parsed, std::string* error);

}  // namespace idx

#endif  // IDX_COMMAND_LINE_H_
