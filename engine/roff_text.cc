#include "roff_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "tokenizer.h"

namespace dtss {
namespace {

struct SpecialChar {
  const char* name;
  uint32_t cp;
};

// The special characters manual pages use most; any other stands for a
// blank.
const SpecialChar kSpecialChars[] = {
    {"em", 0x2014}, {"en", 0x2013}, {"hy", '-'},    {"mi", '-'},    {"aq", '\''},
    {"dq", '"'},    {"lq", 0x201C}, {"rq", 0x201D}, {"oq", 0x2018}, {"cq", 0x2019},
    {"Aq", '\''},   {"co", 0xA9},   {"rg", 0xAE},   {"tm", 0x2122}, {"Tm", 0x2122},
    {"R", 0xAE},    {"bu", 0x2022}, {"de", 0xB0},   {"mu", 0xD7},   {"di", 0xF7},
    {"+-", 0xB1},   {"<=", 0x2264}, {">=", 0x2265}, {"!=", 0x2260}, {"->", 0x2192},
    {"<-", 0x2190}, {"ti", '~'},    {"ha", '^'},    {"rs", '\\'},   {"sl", '/'},
    {"ba", '|'},    {"or", '|'},    {"at", '@'},    {"sh", '#'},    {"Do", '$'},
    {"ss", 0xDF},   {"ae", 0xE6},   {"AE", 0xC6},   {"o/", 0xF8},   {"O/", 0xD8},
    {"'a", 0xE1},   {"'e", 0xE9},   {"'i", 0xED},   {"'o", 0xF3},   {"'u", 0xFA},
    {"`a", 0xE0},   {"`e", 0xE8},   {":a", 0xE4},   {":o", 0xF6},   {":u", 0xFC},
    {":A", 0xC4},   {":O", 0xD6},   {":U", 0xDC},   {"~n", 0xF1},   {",c", 0xE7},
    {"^a", 0xE2},   {"^e", 0xEA},   {"^o", 0xF4},   {"oa", 0xE5},   {"'E", 0xC9},
};

// mdoc macros that may stand among a line's arguments; they are not text.
const char* const kMdocCallable[] = {
    "Ac", "Ad", "An", "Ao", "Ap", "Aq", "Ar", "At", "Bc", "Bo", "Bq", "Brc",
    "Bro", "Brq", "Bsx", "Bx", "Cd", "Cm", "Dc", "Do", "Dq", "Dv", "Dx", "Ec",
    "Em", "En", "Eo", "Er", "Es", "Ev", "Fa", "Fc", "Fl", "Fn", "Fo", "Fr",
    "Fx", "Ic", "Li", "Lk", "Ms", "Mt", "Nm", "No", "Ns", "Nx", "Oc", "Oo",
    "Op", "Ox", "Pa", "Pc", "Pf", "Po", "Pq", "Qc", "Ql", "Qo", "Qq", "Sc",
    "So", "Sq", "St", "Sx", "Sy", "Ta", "Tn", "Ux", "Va", "Vt", "Xc", "Xo",
    "Xr"};

// Macros whose arguments are layout, not text.
const char* const kLayoutMacros[] = {"Bd", "Bf", "Bk", "Bl", "Ed", "Ef", "Ek",
                                     "El", "IX", "PD", "RS", "Sm", "in"};

bool OneOf(const std::string& word, const char* const* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (word == list[i]) return true;
  }
  return false;
}

void AppendSpecial(const std::string& name, std::string* out) {
  if (name.size() == 5 && name[0] == 'u') {  // u00E9: the code point itself
    char* end = nullptr;
    unsigned long cp = std::strtoul(name.c_str() + 1, &end, 16);
    if (*end == '\0') {
      AppendUtf8(static_cast<uint32_t>(cp), out);
      return;
    }
  }
  for (const SpecialChar& s : kSpecialChars) {
    if (name == s.name) {
      AppendUtf8(s.cp, out);
      return;
    }
  }
  out->push_back(' ');
}

// Where the character that starts at line[pos] ends: escapes take whole
// characters, so that no piece of one is left in the text.
size_t CharacterEnd(const std::string& line, size_t pos) {
  size_t end = pos + 1;
  while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
  return end;
}

// Reads the name after an escape such as \f, \*, \n or \(: `(xx` (two
// characters), `[name]` or one character, from line[*pos]; *pos ends past
// it.
std::string EscapeName(const std::string& line, size_t* pos) {
  size_t i = *pos;
  if (i >= line.size()) return std::string();
  if (line[i] == '(') {
    size_t end = i + 1;
    for (int n = 0; n < 2 && end < line.size(); ++n) end = CharacterEnd(line, end);
    *pos = end;
    return line.substr(i + 1, end - i - 1);
  }
  if (line[i] == '[') {
    size_t close = line.find(']', i + 1);
    if (close == std::string::npos) close = line.size();
    *pos = close < line.size() ? close + 1 : close;
    return line.substr(i + 1, close - i - 1);
  }
  *pos = CharacterEnd(line, i);
  return line.substr(i, *pos - i);
}

// Skips a delimited argument such as the 'N' of \h'N', from line[*pos]; the
// text between the delimiters goes to *inside when given.
void SkipDelimited(const std::string& line, size_t* pos, std::string* inside = nullptr) {
  if (*pos >= line.size()) return;
  size_t open = CharacterEnd(line, *pos);
  std::string delimiter = line.substr(*pos, open - *pos);
  size_t close = line.find(delimiter, open);
  if (close == std::string::npos) close = line.size();
  if (inside != nullptr) *inside = line.substr(open, close - open);
  *pos = close < line.size() ? close + delimiter.size() : close;
}

// Appends the text of line[from, to) with its escapes read. Returns true
// when the line ends in \c, which joins it to the next.
bool AppendEscaped(const std::string& line, size_t from, std::string* out) {
  size_t pos = from;
  bool join = false;
  while (pos < line.size()) {
    char c = line[pos++];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (pos >= line.size()) return true;  // an escaped line end joins lines
    char e = line[pos++];
    join = false;
    switch (e) {
      case '"':
      case '#':
        return false;  // a comment to the end of the line
      case '\\':
      case 'e':
      case 'E':
        out->push_back('\\');
        break;
      case '-':
      case '.':
      case '\'':
      case '`':
        out->push_back(e);
        break;
      case ' ':
      case '~':
      case '0':
      case 't':
        out->push_back(' ');
        break;
      case 'c':
        join = true;
        break;
      case '(':
      case '[':
        --pos;
        AppendSpecial(EscapeName(line, &pos), out);
        break;
      case 'C':
        if (pos < line.size()) {
          std::string name;
          SkipDelimited(line, &pos, &name);
          AppendSpecial(name, out);
        }
        break;
      case '*': {
        std::string name = EscapeName(line, &pos);
        if (name == "lq" || name == "rq" || name == "Aq" || name == "R" ||
            name == "Tm") {
          AppendSpecial(name, out);
        }
        break;
      }
      case 'n':
        if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) ++pos;
        EscapeName(line, &pos);
        break;
      case 'f':
      case 'F':
      case 'g':
      case 'k':
      case 'm':
      case 'M':
      case 'V':
      case 'Y':
      case 'O':
        EscapeName(line, &pos);
        break;
      case 's':
        if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) ++pos;
        if (pos < line.size() && (line[pos] == '\'' || line[pos] == '[' || line[pos] == '(')) {
          if (line[pos] == '\'') {
            SkipDelimited(line, &pos);
          } else {
            EscapeName(line, &pos);
          }
        } else {
          while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
        }
        break;
      case 'A': case 'b': case 'B': case 'D': case 'h': case 'H': case 'l':
      case 'L': case 'N': case 'o': case 'R': case 'S': case 'v': case 'w':
      case 'x': case 'X': case 'Z':
        SkipDelimited(line, &pos);
        break;
      case '&': case ')': case '%': case ':': case '/': case ',': case '|':
      case '^': case '{': case '}': case 'a': case 'd': case 'u': case 'r':
      case 'p': case 'z':
        break;  // no text of their own
      default:
        out->push_back(e);  // an unknown escape prints its character
        break;
    }
  }
  return join;
}

// Splits a macro's arguments: blanks separate them, double quotes group
// them ("" inside quotes is a quote).
std::vector<std::string> MacroArguments(const std::string& line, size_t from) {
  std::vector<std::string> args;
  size_t pos = from;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) break;
    std::string arg;
    if (line[pos] == '"') {
      ++pos;
      while (pos < line.size()) {
        if (line[pos] == '"') {
          if (pos + 1 < line.size() && line[pos + 1] == '"') {
            arg.push_back('"');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        if (line[pos] == '\\' && pos + 1 < line.size()) arg.push_back(line[pos++]);
        arg.push_back(line[pos++]);
      }
    } else {
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
        if (line[pos] == '\\' && pos + 1 < line.size()) arg.push_back(line[pos++]);
        arg.push_back(line[pos++]);
      }
    }
    args.push_back(arg);
  }
  return args;
}

bool IsMdocName(const std::string& name) {
  return name.size() >= 2 && name[0] >= 'A' && name[0] <= 'Z' && name[1] >= 'a' &&
         name[1] <= 'z';
}

constexpr size_t kMaxPageName = 32;

// What the lines being read are.
enum class Block { kText, kSkipToDots, kSkipToName, kTableFormat, kTable };

class RoffReader {
 public:
  void Line(const std::string& line) {
    read_ += line.size() + 1;
    switch (block_) {
      case Block::kSkipToDots:
      case Block::kSkipToName:
        if (IsControl(line) && RequestName(line) == endName_) block_ = Block::kText;
        return;
      case Block::kTableFormat:
        // Options end in ';', the format lines in '.'.
        if (!line.empty() && line.back() == '.') block_ = Block::kTable;
        return;
      case Block::kTable:
        if (IsControl(line) && RequestName(line) == "TE") {
          block_ = Block::kText;
          return;
        }
        if (line == "_" || line == "=" || IsControl(line)) return;
        TableLine(line);
        return;
      case Block::kText:
        break;
    }
    if (IsControl(line)) {
      Control(line);
    } else {
      Text(line, 0);
    }
  }

  std::string& text() { return out_; }

 private:
  static bool IsControl(const std::string& line) {
    return !line.empty() && (line[0] == '.' || line[0] == '\'');
  }

  // The request or macro name of a control line, and where its arguments
  // begin.
  static std::string RequestName(const std::string& line, size_t* after = nullptr) {
    size_t pos = 1;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
      if (line[pos] == '\\' && pos > start) break;
      ++pos;
      if (pos - start == 2 && line[start] == '\\') break;  // \" or \}
    }
    if (after != nullptr) *after = pos;
    return line.substr(start, pos - start);
  }

  void Text(const std::string& line, size_t from) {
    bool join = AppendEscaped(line, from, &out_);
    if (!join) out_.push_back('\n');
  }

  void TableLine(const std::string& line) {
    std::string cells;
    for (char c : line) cells.push_back(c == '\t' ? ' ' : c);
    for (const char* mark : {"T{", "T}"}) {
      for (size_t at = cells.find(mark); at != std::string::npos; at = cells.find(mark)) {
        cells.replace(at, 2, " ");
      }
    }
    Text(cells, 0);
  }

  void Control(const std::string& line) {
    size_t after = 0;
    std::string name = RequestName(line, &after);
    if (name.empty() || name[0] == '\\') return;  // a comment or a block end
    if (name == "de" || name == "de1" || name == "am" || name == "am1" ||
        name == "dei" || name == "ami" || name == "ig") {
      std::vector<std::string> args = MacroArguments(line, after);
      size_t endAt = name == "ig" ? 0 : 1;
      endName_ = args.size() > endAt ? args[endAt] : ".";
      block_ = Block::kSkipToDots;
      return;
    }
    if (name == "EQ" || name == "PS") {
      endName_ = name == "EQ" ? "EN" : "PE";
      block_ = Block::kSkipToName;
      return;
    }
    if (name == "TS") {
      block_ = Block::kTableFormat;
      return;
    }
    bool macro = false;
    for (char c : name) macro = macro || (c >= 'A' && c <= 'Z');
    // Requests (lower-case names) and layout macros carry no text.
    if (!macro || OneOf(name, kLayoutMacros, sizeof(kLayoutMacros) / sizeof(*kLayoutMacros))) {
      return;
    }
    bool mdoc = IsMdocName(name);
    std::vector<std::string> list = MacroArguments(line, after);
    if (name == "IP" && list.size() > 1) list.resize(1);  // the tag, not its indent
    if (name == "TP" || name == "HP") list.clear();       // an indent
    if (name == "Nm") {
      // The page's name, which a bare .Nm repeats: kept short, so that a
      // page of bare .Nm lines cannot grow its text past a few times its
      // size.
      if (list.empty() && !pageName_.empty() && MayRepeatName()) list.push_back(pageName_);
      if (!list.empty() && pageName_.empty()) pageName_ = list[0].substr(0, kMaxPageName);
    }
    auto callable = [](const std::string& arg) {
      return OneOf(arg, kMdocCallable, sizeof(kMdocCallable) / sizeof(*kMdocCallable));
    };
    std::string args;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string arg = list[i];
      if (mdoc && callable(arg)) {
        // A called .Nm without its own argument stands for the page's name.
        if (arg != "Nm" || (i + 1 < list.size() && !callable(list[i + 1]))) continue;
        if (!MayRepeatName()) continue;
        arg = pageName_;
      }
      if (arg.empty()) continue;
      if (!args.empty()) args.push_back(' ');
      args += arg;
    }
    if (!args.empty()) Text(args, 0);
  }

  // The page's name is repeated while all its repeats together stay within
  // the bytes read so far, so that many bare or called .Nm cannot make the
  // text many times larger than the document.
  bool MayRepeatName() {
    if (repeated_ + pageName_.size() > read_) return false;
    repeated_ += pageName_.size();
    return true;
  }

  size_t read_ = 0;
  size_t repeated_ = 0;
  Block block_ = Block::kText;
  std::string endName_;
  std::string pageName_;
  std::string out_;
};

bool StartsWith(const std::string& text, size_t pos, const char* prefix) {
  return text.compare(pos, std::strlen(prefix), prefix) == 0;
}

bool ManualPageName(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return false;
  std::string suffix = name.substr(dot + 1);
  for (char& c : suffix) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (suffix == "man" || suffix == "mdoc" || suffix == "roff") return true;
  if (!((suffix[0] >= '1' && suffix[0] <= '9') || suffix[0] == 'n')) return false;
  if (suffix.size() > 6) return false;
  for (size_t i = 1; i < suffix.size(); ++i) {
    if (!(suffix[i] >= 'a' && suffix[i] <= 'z')) return false;
  }
  return true;
}

}  // namespace

bool LooksLikeRoff(const std::string& text, const std::string& name) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                             text[i] == '\n')) {
    ++i;
  }
  if (i >= text.size() || (text[i] != '.' && text[i] != '\'')) return false;
  static const char* const kOpenings[] = {".\\\"", "'\\\"", ".TH ", ".Dd ", ".de ",
                                          ".so ", ".ig", ".\\\\\""};
  for (const char* opening : kOpenings) {
    if (StartsWith(text, i, opening)) return true;
  }
  if (!ManualPageName(name)) return false;
  return i + 1 < text.size() && ((text[i + 1] >= 'A' && text[i + 1] <= 'Z') ||
                                 (text[i + 1] >= 'a' && text[i + 1] <= 'z'));
}

std::string RoffText(const std::string& text, const std::function<bool()>& keepGoing) {
  RoffReader reader;
  size_t pos = 0;
  size_t nextCheck = 1 << 20;
  std::string line;
  while (pos < text.size()) {
    if (pos >= nextCheck) {
      nextCheck = pos + (1 << 20);
      if (keepGoing && !keepGoing()) break;
    }
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    line.assign(text, pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    reader.Line(line);
    pos = end + 1;
  }
  // An escape may have taken part of a character as its argument: what is
  // left of such a character becomes U+FFFD, so the text stays UTF-8.
  std::string& out = reader.text();
  std::string clean;
  clean.reserve(out.size());
  size_t at = 0;
  while (at < out.size()) {
    size_t from = at;
    uint32_t cp = DecodeUtf8(out.data(), out.size(), &at);
    if (cp == 0xFFFD && at - from != 3) {
      AppendUtf8(0xFFFD, &clean);
    } else {
      clean.append(out, from, at - from);
    }
  }
  return clean;
}

}  // namespace dtss
