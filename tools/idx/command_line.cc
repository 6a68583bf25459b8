/*
 * Walks the argument list once from left to right and files each item as a positional, the help
 * flag or an entry for a known option. The two lookups turn a typed name or alias into its
 * OptionDef, and values are stored under the long name, so the accessors need one key whichever
 * form was typed. The first error ends the walk and keeps what was stored before it.
 */
#include "command_line.h"

namespace idx {
namespace {

const OptionDef* FindLong(const std::vector<OptionDef>& options, const std::string& name) {
  for (const OptionDef& option : options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const OptionDef* FindAlias(const std::vector<OptionDef>& options, char alias) {
  for (const OptionDef& option : options) {
    if (option.alias != 0 && option.alias == alias) return &option;
  }
  return nullptr;
}

}  // namespace

const std::vector<std::string>& ParsedArgs::Values(const std::string& name) const {
  // Static, so the reference returned for an option that was not given stays valid after the call.
  static const std::vector<std::string> kNone;
  auto found = values_.find(name);
  return found == values_.end() ? kNone : found->second;
}

std::string ParsedArgs::Value(const std::string& name, const std::string& fallback) const {
  const std::vector<std::string>& values = Values(name);
  return values.empty() ? fallback : values.back();
}

bool ParseArgs(const std::vector<std::string>& args, const std::vector<OptionDef>& options,
               ParsedArgs* parsed, std::string* error) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument or a lone "-" is too short to be an option and counts as positional.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed->positionals_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed->help_ = true;
      continue;
    }
    const OptionDef* option = nullptr;
    std::string inline_value;
    bool has_inline_value = false;
    if (arg[1] == '-') {
      std::string name = arg.substr(2);
      size_t equals = name.find('=');
      // Only the first '=' splits: "--in=a=b" gives the name "in" and the value "a=b".
      if (equals != std::string::npos) {
        inline_value = name.substr(equals + 1);
        has_inline_value = true;
        name.resize(equals);
      }
      option = FindLong(options, name);
    } else if (arg.size() == 2) {
      option = FindAlias(options, arg[1]);
    }
    // A short option with its value attached, such as "-iname", also ends here, since an alias is
    // looked up only in two-character arguments.
    if (option == nullptr) {
      *error = "unknown option '" + arg + "'";
      return false;
    }
    // Indexing creates the entry even for a flag, which is what makes Has true while Values stays
    // empty.
    std::vector<std::string>& values = parsed->values_[option->name];
    if (!option->takes_value) {
      if (has_inline_value) {
        *error = "option '--" + std::string(option->name) + "' takes no value";
        return false;
      }
      continue;
    }
    if (has_inline_value) {
      values.push_back(inline_value);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so "-i --json" gives -i the value
      // "--json"; the increment keeps the loop from reading it again.
      values.push_back(args[++i]);
    } else {
      *error = "option '" + arg + "' needs a value";
      return false;
    }
  }
  return true;
}

}  // namespace idx
