// rcgen: turns a resource script into the C++ tables that a module registers
// at load time, the POSIX stand-in for the resource compiler.
//
//   rcgen INPUT.rc OUTPUT.cc SYMBOL
//
// OUTPUT.cc defines `const W32_MODULE_RESOURCES SYMBOL` (SYMBOL may carry a
// namespace, a::b::kName) with the string table sorted by ID and the dialog
// templates in script order. The script language is the subset our modules
// use: // and /* */ comments; #include and #pragma lines (ignored);
// LANGUAGE; STRINGTABLE; DIALOG and DIALOGEX with STYLE, CAPTION, FONT and the
// controls GROUPBOX, LTEXT, RTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON and
// CONTROL. Anything else is an error reported as "file:line: message" with a
// non-zero exit status, and no output is written.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "win32/resources.h"

namespace {

// Control IDs that scripts name rather than number.
constexpr long long kIdcStatic = -1;
constexpr long long kIdOk = 1;
constexpr long long kIdCancel = 2;

// Language IDs are MAKELANGID(primary, sub): sub in the upper six bits.
constexpr long long kLangEnglish = 0x09;
constexpr long long kSublangEnglishUs = 0x01;

// Without a STYLE statement a dialog is a pop-up with border and system menu.
constexpr DWORD kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD kControlBaseStyle = WS_CHILD | WS_VISIBLE;

struct NamedValue {
  const char* name;
  long long value;
};

const NamedValue kStyleNames[] = {
    {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP},
    {"WS_CHILD", WS_CHILD},           {"WS_VISIBLE", WS_VISIBLE},
    {"WS_DISABLED", WS_DISABLED},     {"WS_CAPTION", WS_CAPTION},
    {"WS_BORDER", WS_BORDER},         {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_SYSMENU", WS_SYSMENU},       {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP},       {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME}, {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},         {"SS_RIGHT", SS_RIGHT},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_GROUPBOX", BS_GROUPBOX},
};

const NamedValue kIdNames[] = {
    {"IDC_STATIC", kIdcStatic}, {"IDOK", kIdOk}, {"IDCANCEL", kIdCancel}};

const NamedValue kLanguageNames[] = {
    {"LANG_NEUTRAL", 0},           {"SUBLANG_NEUTRAL", 0},
    {"SUBLANG_DEFAULT", 1},        {"LANG_ENGLISH", kLangEnglish},
    {"SUBLANG_ENGLISH_US", kSublangEnglishUs},
};

// The control statements of a fixed kind: their window class and the
// styles they start from.
struct FixedControl {
  const char* keyword;
  const char* class_name;
  DWORD style;
};

const FixedControl kFixedControls[] = {
    {"GROUPBOX", "BUTTON", BS_GROUPBOX},
    {"LTEXT", "STATIC", SS_LEFT},
    {"RTEXT", "STATIC", SS_RIGHT},
    {"CTEXT", "STATIC", SS_CENTER},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// Memory and load options that old scripts put after a resource type; they
// mean nothing to the tables.
const char* const kLoadOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
                                    "IMPURE",      "PRELOAD",  "LOADONCALL"};

std::string Upper(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

template <size_t N>
const NamedValue* FindName(const NamedValue (&table)[N], const std::string& name) {
  for (const NamedValue& entry : table) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

enum class TokenKind { kEnd, kName, kNumber, kString, kComma, kBar, kMinus, kBegin, kEndBlock };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // names as written; strings decoded
  long long number = 0;
  int line = 0;
};

// The first error wins; later steps see failed() and stop.
class Diagnostics {
 public:
  explicit Diagnostics(std::string file) : file_(std::move(file)) {}
  bool Fail(int line, const std::string& message) {
    if (message_.empty()) {
      std::ostringstream out;
      out << file_ << ":" << line << ": " << message;
      message_ = out.str();
    }
    return false;
  }
  bool failed() const { return !message_.empty(); }
  const std::string& message() const { return message_; }

 private:
  std::string file_;
  std::string message_;
};

class Lexer {
 public:
  Lexer(const std::string& source, Diagnostics* diagnostics)
      : source_(source), diagnostics_(diagnostics) {}

  // All tokens, ending with kEnd; false after the first lexical error.
  bool Run(std::vector<Token>* tokens) {
    for (;;) {
      if (!SkipBlanksAndComments()) return false;
      Token token;
      token.line = line_;
      if (pos_ >= source_.size()) {
        tokens->push_back(token);
        return true;
      }
      if (!Next(&token)) return false;
      tokens->push_back(token);
    }
  }

 private:
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < source_.size() ? source_[pos_ + ahead] : '\0';
  }

  bool AtLineStart() const {
    for (size_t i = pos_; i > 0; --i) {
      char c = source_[i - 1];
      if (c == '\n') return true;
      if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
  }

  bool SkipBlanksAndComments() {
    while (pos_ < source_.size()) {
      char c = Peek();
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && Peek(1) == '/') {
        while (pos_ < source_.size() && Peek() != '\n') ++pos_;
      } else if (c == '/' && Peek(1) == '*') {
        int start_line = line_;
        pos_ += 2;
        while (pos_ < source_.size() && !(Peek() == '*' && Peek(1) == '/')) {
          if (Peek() == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= source_.size()) return diagnostics_->Fail(start_line, "unterminated comment");
        pos_ += 2;
      } else if (c == '#' && AtLineStart()) {
        if (!SkipDirective()) return false;
      } else {
        return true;
      }
    }
    return true;
  }

  // #include and #pragma lines belong to the Windows build and are skipped;
  // any other directive would change what the script means, so it is refused.
  bool SkipDirective() {
    size_t start = pos_ + 1;
    while (start < source_.size() && (source_[start] == ' ' || source_[start] == '\t')) ++start;
    size_t end = start;
    while (end < source_.size() && std::isalpha(static_cast<unsigned char>(source_[end]))) ++end;
    std::string directive = source_.substr(start, end - start);
    if (directive != "include" && directive != "pragma") {
      return diagnostics_->Fail(line_, "unsupported directive '#" + directive + "'");
    }
    while (pos_ < source_.size() && Peek() != '\n') {
      if (Peek() == '\\' && Peek(1) == '\n') {
        ++line_;
        ++pos_;
      }
      ++pos_;
    }
    return true;
  }

  bool Next(Token* token) {
    char c = Peek();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = pos_;
      while (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_') ++pos_;
      token->kind = TokenKind::kName;
      token->text = source_.substr(start, pos_ - start);
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return LexNumber(token);
    if (c == '"') return LexString(token);
    ++pos_;
    switch (c) {
      case ',': token->kind = TokenKind::kComma; return true;
      case '|': token->kind = TokenKind::kBar; return true;
      case '-': token->kind = TokenKind::kMinus; return true;
      case '{': token->kind = TokenKind::kBegin; return true;
      case '}': token->kind = TokenKind::kEndBlock; return true;
      default: break;
    }
    std::string shown = std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "\\x?";
    return diagnostics_->Fail(line_, "unexpected character '" + shown + "'");
  }

  bool LexNumber(Token* token) {
    int base = 10;
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
      base = 16;
      pos_ += 2;
    }
    unsigned long long value = 0;
    size_t digits = 0;
    for (;; ++pos_, ++digits) {
      char c = Peek();
      int digit;
      if (std::isdigit(static_cast<unsigned char>(c))) {
        digit = c - '0';
      } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) {
        digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
      } else {
        break;
      }
      value = value * base + digit;
      if (value > 0xFFFFFFFFull) return diagnostics_->Fail(line_, "number out of range");
    }
    if (digits == 0) return diagnostics_->Fail(line_, "malformed number");
    while (Peek() == 'L' || Peek() == 'l' || Peek() == 'U' || Peek() == 'u') ++pos_;
    if (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_') {
      return diagnostics_->Fail(line_, "malformed number");
    }
    token->kind = TokenKind::kNumber;
    token->number = static_cast<long long>(value);
    return true;
  }

  // A quote inside a string is written "" or \"; \\ \n \t \r are the other
  // escapes. A string may not run past the end of its line.
  bool LexString(Token* token) {
    int start_line = line_;
    ++pos_;
    std::string text;
    for (;;) {
      if (pos_ >= source_.size() || Peek() == '\n') {
        return diagnostics_->Fail(start_line, "unterminated string");
      }
      char c = source_[pos_++];
      if (c == '"') {
        if (Peek() != '"') break;
        ++pos_;
        text += '"';
      } else if (c == '\\') {
        char e = pos_ < source_.size() ? source_[pos_++] : '\0';
        switch (e) {
          case 'n': text += '\n'; break;
          case 't': text += '\t'; break;
          case 'r': text += '\r'; break;
          case '\\': text += '\\'; break;
          case '"': text += '"'; break;
          default:
            return diagnostics_->Fail(line_, std::string("unknown escape '\\") +
                                                 (std::isprint(static_cast<unsigned char>(e)) ? std::string(1, e) : "?") +
                                                 "' in string");
        }
      } else {
        text += c;
      }
    }
    token->kind = TokenKind::kString;
    token->text = text;
    return true;
  }

  const std::string& source_;
  Diagnostics* diagnostics_;
  size_t pos_ = 0;
  int line_ = 1;
};

struct StringEntry {
  long long id = 0;
  std::string text;
  int line = 0;
};

struct DialogItem {
  std::string class_name;
  std::string text;
  long long id = 0;
  DWORD style = 0;
  long long x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
  long long id = 0;
  long long language = 0;
  DWORD style = 0;
  long long x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  bool has_font = false;
  std::string font_name;
  long long font_points = 0;
  std::vector<DialogItem> items;
  int line = 0;
};

struct Resources {
  std::vector<StringEntry> strings;
  std::vector<Dialog> dialogs;
};

class Parser {
 public:
  Parser(const std::vector<Token>& tokens, Diagnostics* diagnostics)
      : tokens_(tokens), diagnostics_(diagnostics) {}

  bool Run(Resources* resources) {
    resources_ = resources;
    while (Current().kind != TokenKind::kEnd) {
      if (!ParseTopLevel()) return false;
    }
    return CheckStrings();
  }

 private:
  const Token& Current() const { return tokens_[pos_]; }
  const Token& Ahead(size_t n) const {
    return tokens_[std::min(pos_ + n, tokens_.size() - 1)];
  }
  void Advance() {
    if (Current().kind != TokenKind::kEnd) ++pos_;
  }
  bool IsKeyword(const Token& token, const char* keyword) const {
    return token.kind == TokenKind::kName && Upper(token.text) == keyword;
  }
  bool IsBegin(const Token& token) const {
    return token.kind == TokenKind::kBegin || IsKeyword(token, "BEGIN");
  }
  bool IsEnd(const Token& token) const {
    return token.kind == TokenKind::kEndBlock || IsKeyword(token, "END");
  }

  static std::string Describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::kEnd: return "end of file";
      case TokenKind::kName: return "'" + token.text + "'";
      case TokenKind::kNumber: return "number " + std::to_string(token.number);
      case TokenKind::kString: return "a string";
      case TokenKind::kComma: return "','";
      case TokenKind::kBar: return "'|'";
      case TokenKind::kMinus: return "'-'";
      case TokenKind::kBegin: return "'{'";
      case TokenKind::kEndBlock: return "'}'";
    }
    return "a token";
  }

  bool Expected(const std::string& what) {
    return diagnostics_->Fail(Current().line, "expected " + what + ", found " + Describe(Current()));
  }

  bool ExpectComma() {
    if (Current().kind != TokenKind::kComma) return Expected("','");
    Advance();
    return true;
  }

  bool SkipOptionalComma() {
    if (Current().kind == TokenKind::kComma) Advance();
    return true;
  }

  bool ExpectBegin() {
    if (!IsBegin(Current())) return Expected("BEGIN");
    Advance();
    return true;
  }

  void SkipLoadOptions() {
    while (Current().kind == TokenKind::kName) {
      std::string word = Upper(Current().text);
      bool known = false;
      for (const char* option : kLoadOptions) known = known || word == option;
      if (!known) return;
      Advance();
    }
  }

  // A number, -number, or a named ID; the result must lie in [low, high].
  bool ParseInteger(const char* what, long long low, long long high, long long* out) {
    int line = Current().line;
    bool negative = false;
    if (Current().kind == TokenKind::kMinus) {
      negative = true;
      Advance();
    }
    long long value = 0;
    if (Current().kind == TokenKind::kNumber) {
      value = Current().number;
    } else if (Current().kind == TokenKind::kName && FindName(kIdNames, Current().text)) {
      value = FindName(kIdNames, Current().text)->value;
    } else if (Current().kind == TokenKind::kName) {
      return diagnostics_->Fail(line, "unknown name '" + Current().text + "' for " + what);
    } else {
      return Expected(what);
    }
    Advance();
    if (negative) value = -value;
    if (value < low || value > high) {
      return diagnostics_->Fail(line, std::string(what) + " " + std::to_string(value) +
                                          " out of range");
    }
    *out = value;
    return true;
  }

  bool ParseCoordinate(const char* what, long long* out) {
    return ParseInteger(what, -32768, 32767, out);
  }

  bool ParseRect(long long* x, long long* y, long long* cx, long long* cy) {
    return ParseCoordinate("x", x) && ExpectComma() && ParseCoordinate("y", y) && ExpectComma() &&
           ParseCoordinate("width", cx) && ExpectComma() && ParseCoordinate("height", cy);
  }

  // term { '|' term }, term = [NOT] (number | style name). Plain terms add
  // bits to `base`, NOT terms clear them, in order.
  bool ParseStyle(DWORD base, DWORD* out) {
    DWORD style = base;
    for (;;) {
      bool clear = false;
      if (IsKeyword(Current(), "NOT")) {
        clear = true;
        Advance();
      }
      DWORD bits = 0;
      if (Current().kind == TokenKind::kNumber) {
        bits = static_cast<DWORD>(Current().number);
      } else if (Current().kind == TokenKind::kName) {
        const NamedValue* named = FindName(kStyleNames, Current().text);
        if (!named) {
          return diagnostics_->Fail(Current().line, "unknown style '" + Current().text + "'");
        }
        bits = static_cast<DWORD>(named->value);
      } else {
        return Expected("a style");
      }
      Advance();
      style = clear ? (style & ~bits) : (style | bits);
      if (Current().kind != TokenKind::kBar) break;
      Advance();
    }
    *out = style;
    return true;
  }

  bool ParseLanguagePart(long long* out) {
    if (Current().kind == TokenKind::kNumber) {
      *out = Current().number;
    } else if (Current().kind == TokenKind::kName && FindName(kLanguageNames, Current().text)) {
      *out = FindName(kLanguageNames, Current().text)->value;
    } else if (Current().kind == TokenKind::kName) {
      return diagnostics_->Fail(Current().line, "unknown language '" + Current().text + "'");
    } else {
      return Expected("a language");
    }
    Advance();
    return true;
  }

  // LANGUAGE primary, sub
  bool ParseLanguage(long long* language) {
    int line = Current().line;
    Advance();
    long long primary = 0, sub = 0;
    if (!ParseLanguagePart(&primary) || !ExpectComma() || !ParseLanguagePart(&sub)) return false;
    if (primary > 0x3FF || sub > 0x3F) return diagnostics_->Fail(line, "language out of range");
    *language = (sub << 10) | primary;
    return true;
  }

  bool ParseTopLevel() {
    if (IsKeyword(Current(), "LANGUAGE")) return ParseLanguage(&language_);
    if (IsKeyword(Current(), "STRINGTABLE")) return ParseStringTable();
    if (IsKeyword(Ahead(1), "DIALOG") || IsKeyword(Ahead(1), "DIALOGEX")) return ParseDialog();
    if (Current().kind == TokenKind::kName || Current().kind == TokenKind::kNumber) {
      if (Ahead(1).kind == TokenKind::kName) {
        return diagnostics_->Fail(Ahead(1).line, "unsupported resource type '" + Ahead(1).text + "'");
      }
    }
    return diagnostics_->Fail(Current().line, "unexpected " + Describe(Current()));
  }

  bool ParseStringTable() {
    Advance();
    SkipLoadOptions();
    long long language = language_;
    if (IsKeyword(Current(), "LANGUAGE") && !ParseLanguage(&language)) return false;
    if (!ExpectBegin()) return false;
    while (!IsEnd(Current())) {
      if (Current().kind == TokenKind::kEnd) return Expected("END");
      StringEntry entry;
      entry.line = Current().line;
      if (!ParseInteger("string ID", 0, 0xFFFF, &entry.id)) return false;
      SkipOptionalComma();
      if (Current().kind != TokenKind::kString) return Expected("a string");
      entry.text = Current().text;
      Advance();
      resources_->strings.push_back(entry);
    }
    Advance();
    return true;
  }

  bool ParseDialog() {
    Dialog dialog;
    dialog.line = Current().line;
    if (Current().kind != TokenKind::kNumber) {
      return diagnostics_->Fail(Current().line, "dialog '" + Current().text + "' must be named by a number");
    }
    if (Current().number > 0xFFFF) return diagnostics_->Fail(Current().line, "dialog ID out of range");
    dialog.id = Current().number;
    Advance();
    bool extended = IsKeyword(Current(), "DIALOGEX");
    Advance();
    SkipLoadOptions();
    if (!ParseRect(&dialog.x, &dialog.y, &dialog.cx, &dialog.cy)) return false;
    if (extended && Current().kind == TokenKind::kComma) {
      long long help_id = 0;
      Advance();
      if (!ParseInteger("help ID", 0, 0xFFFFFFFFll, &help_id)) return false;
    }
    dialog.language = language_;
    dialog.style = kDefaultDialogStyle;
    bool has_caption = false;
    while (!IsBegin(Current())) {
      if (!ParseDialogOption(extended, &dialog, &has_caption)) return false;
    }
    // As the resource compiler does: a caption implies a title bar, a font
    // tells the dialog manager to use it.
    if (has_caption) dialog.style |= WS_CAPTION;
    if (dialog.has_font) dialog.style |= DS_SETFONT;
    Advance();
    while (!IsEnd(Current())) {
      if (Current().kind == TokenKind::kEnd) return Expected("END");
      DialogItem item;
      if (!ParseControl(&item)) return false;
      dialog.items.push_back(item);
    }
    Advance();
    for (const Dialog& other : resources_->dialogs) {
      if (other.id == dialog.id && other.language == dialog.language) {
        return diagnostics_->Fail(dialog.line, "duplicate dialog ID " + std::to_string(dialog.id) +
                                                   " (first at line " + std::to_string(other.line) + ")");
      }
    }
    resources_->dialogs.push_back(dialog);
    return true;
  }

  bool ParseDialogOption(bool extended, Dialog* dialog, bool* has_caption) {
    const Token& option = Current();
    if (option.kind != TokenKind::kName) return Expected("a dialog statement or BEGIN");
    std::string word = Upper(option.text);
    if (word == "STYLE") {
      Advance();
      return ParseStyle(0, &dialog->style);
    }
    if (word == "CAPTION") {
      Advance();
      if (Current().kind != TokenKind::kString) return Expected("a caption string");
      dialog->caption = Current().text;
      *has_caption = true;
      Advance();
      return true;
    }
    if (word == "FONT") {
      Advance();
      if (!ParseInteger("font size", 1, 0xFFFF, &dialog->font_points) || !ExpectComma()) return false;
      if (Current().kind != TokenKind::kString) return Expected("a font name");
      dialog->font_name = Current().text;
      dialog->has_font = true;
      Advance();
      // DIALOGEX fonts may go on with weight, italic and character set,
      // which the dialog manager here does not use.
      for (int extra = 0; extended && extra < 3 && Current().kind == TokenKind::kComma; ++extra) {
        long long ignored = 0;
        Advance();
        if (!ParseInteger("font attribute", 0, 0xFFFF, &ignored)) return false;
      }
      return true;
    }
    if (word == "LANGUAGE") return ParseLanguage(&dialog->language);
    return diagnostics_->Fail(option.line, "unsupported dialog statement '" + option.text + "'");
  }

  // text, id, x, y, cx, cy [, style]  for the fixed kinds;
  // CONTROL text, id, class, style, x, y, cx, cy.
  bool ParseControl(DialogItem* item) {
    const Token& kind = Current();
    if (kind.kind != TokenKind::kName) return Expected("a control");
    const std::string word = Upper(kind.text);
    if (word == "CONTROL") return ParseGenericControl(item);
    const FixedControl* fixed = nullptr;
    for (const FixedControl& candidate : kFixedControls) {
      if (word == candidate.keyword) fixed = &candidate;
    }
    if (fixed == nullptr) {
      return diagnostics_->Fail(kind.line, "unsupported control '" + kind.text + "'");
    }
    item->class_name = fixed->class_name;
    DWORD style = fixed->style | kControlBaseStyle;
    Advance();
    if (!ParseControlTextAndId(item) || !ExpectComma() ||
        !ParseRect(&item->x, &item->y, &item->cx, &item->cy)) {
      return false;
    }
    if (Current().kind == TokenKind::kComma) {
      Advance();
      if (!ParseStyle(style, &style)) return false;
    }
    if (Current().kind == TokenKind::kComma) {
      return diagnostics_->Fail(Current().line, "extended control styles are not supported");
    }
    item->style = style;
    return true;
  }

  bool ParseControlTextAndId(DialogItem* item) {
    if (Current().kind != TokenKind::kString) return Expected("the control text");
    item->text = Current().text;
    Advance();
    return ExpectComma() && ParseInteger("control ID", -1, 0xFFFF, &item->id);
  }

  bool ParseGenericControl(DialogItem* item) {
    Advance();
    if (!ParseControlTextAndId(item) || !ExpectComma()) return false;
    if (Current().kind == TokenKind::kString || Current().kind == TokenKind::kName) {
      item->class_name = Upper(Current().text);
    } else {
      return Expected("a window class");
    }
    if (item->class_name != "BUTTON" && item->class_name != "STATIC") {
      return diagnostics_->Fail(Current().line, "unsupported window class '" + Current().text + "'");
    }
    Advance();
    DWORD style = 0;
    if (!ExpectComma() || !ParseStyle(kControlBaseStyle, &style) || !ExpectComma() ||
        !ParseRect(&item->x, &item->y, &item->cx, &item->cy)) {
      return false;
    }
    if (Current().kind == TokenKind::kComma) {
      return diagnostics_->Fail(Current().line, "extended control styles are not supported");
    }
    item->style = style;
    return true;
  }

  // LoadStringA finds a string by ID alone, so an ID may appear only once
  // in the whole script.
  bool CheckStrings() {
    std::map<long long, int> first_line;
    for (const StringEntry& entry : resources_->strings) {
      auto found = first_line.emplace(entry.id, entry.line);
      if (!found.second) {
        return diagnostics_->Fail(entry.line, "duplicate string ID " + std::to_string(entry.id) +
                                                  " (first at line " +
                                                  std::to_string(found.first->second) + ")");
      }
    }
    std::stable_sort(resources_->strings.begin(), resources_->strings.end(),
                     [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
    return true;
  }

  const std::vector<Token>& tokens_;
  Diagnostics* diagnostics_;
  Resources* resources_ = nullptr;
  size_t pos_ = 0;
  long long language_ = 0;
};

// A C++ string literal for any bytes: printable ASCII as is, everything else
// as a three-digit octal escape (which, unlike \x, cannot swallow the next
// character).
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c == '?') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string Hex(unsigned long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", value);
  return text;
}

bool IsIdentifier(const std::string& part) {
  if (part.empty() || std::isdigit(static_cast<unsigned char>(part[0]))) return false;
  for (char c : part) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// Splits a::b::kName into its namespaces and its name; false when malformed.
bool SplitSymbol(const std::string& symbol, std::vector<std::string>* namespaces,
                 std::string* name) {
  std::string rest = symbol;
  if (rest.compare(0, 2, "::") == 0) rest.erase(0, 2);
  for (;;) {
    size_t colon = rest.find("::");
    if (colon == std::string::npos) break;
    namespaces->push_back(rest.substr(0, colon));
    rest.erase(0, colon + 2);
  }
  *name = rest;
  for (const std::string& part : *namespaces) {
    if (!IsIdentifier(part)) return false;
  }
  return IsIdentifier(*name);
}

std::string Generate(const Resources& resources, const std::string& input_name,
                     const std::vector<std::string>& namespaces, const std::string& name) {
  std::ostringstream out;
  out << "// Generated by rcgen from " << input_name << ". Do not edit.\n";
  out << "#include \"win32/resources.h\"\n\n";
  for (const std::string& space : namespaces) out << "namespace " << space << " {\n";
  out << "namespace {\n\n";
  if (!resources.strings.empty()) {
    out << "const W32_STRING_RESOURCE kStrings[] = {\n";
    for (const StringEntry& entry : resources.strings) {
      out << "    {" << entry.id << "u, " << Literal(entry.text) << "},\n";
    }
    out << "};\n\n";
  }
  for (const Dialog& dialog : resources.dialogs) {
    if (dialog.items.empty()) continue;
    out << "const W32_DIALOG_ITEM kDialog" << dialog.id << "_" << dialog.language
        << "Items[] = {\n";
    for (const DialogItem& item : dialog.items) {
      out << "    {" << Literal(item.class_name) << ", " << Literal(item.text) << ", " << item.id
          << ", " << Hex(item.style) << "u, " << item.x << ", " << item.y << ", " << item.cx << ", "
          << item.cy << "},\n";
    }
    out << "};\n\n";
  }
  if (!resources.dialogs.empty()) {
    out << "const W32_DIALOG_RESOURCE kDialogs[] = {\n";
    for (const Dialog& dialog : resources.dialogs) {
      out << "    {" << dialog.id << "u, " << Hex(dialog.language) << ", " << Hex(dialog.style)
          << "u, " << dialog.x << ", " << dialog.y << ", " << dialog.cx << ", " << dialog.cy
          << ", " << Literal(dialog.caption) << ", "
          << (dialog.has_font ? Literal(dialog.font_name) : std::string("nullptr")) << ", "
          << dialog.font_points << ", ";
      if (dialog.items.empty()) {
        out << "nullptr, 0u},\n";
      } else {
        out << "kDialog" << dialog.id << "_" << dialog.language << "Items, "
            << dialog.items.size() << "u},\n";
      }
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\n";
  // The declaration gives the constant external linkage.
  out << "extern const W32_MODULE_RESOURCES " << name << ";\n";
  out << "const W32_MODULE_RESOURCES " << name << " = {\n";
  if (resources.strings.empty()) {
    out << "    nullptr, 0u,\n";
  } else {
    out << "    kStrings, " << resources.strings.size() << "u,\n";
  }
  if (resources.dialogs.empty()) {
    out << "    nullptr, 0u,\n";
  } else {
    out << "    kDialogs, " << resources.dialogs.size() << "u,\n";
  }
  out << "};\n";
  for (auto space = namespaces.rbegin(); space != namespaces.rend(); ++space) {
    out << "}  // namespace " << *space << "\n";
  }
  return out.str();
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes beside the target and renames, so that an interrupted build never
// leaves half a table behind.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) {
      out.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rcgen INPUT.rc OUTPUT.cc SYMBOL\n");
    return 2;
  }
  const std::string input = argv[1];
  const std::string output = argv[2];
  std::vector<std::string> namespaces;
  std::string name;
  if (!SplitSymbol(argv[3], &namespaces, &name)) {
    std::fprintf(stderr, "rcgen: '%s' is not a C++ name\n", argv[3]);
    return 2;
  }
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", input.c_str());
    return 1;
  }
  std::ostringstream source;
  source << in.rdbuf();
  const std::string text = source.str();
  if (text.find('\0') != std::string::npos) {
    std::fprintf(stderr, "%s:1: not a text file (holds a null byte)\n", input.c_str());
    return 1;
  }

  Diagnostics diagnostics(input);
  std::vector<Token> tokens;
  Resources resources;
  if (!Lexer(text, &diagnostics).Run(&tokens) || !Parser(tokens, &diagnostics).Run(&resources)) {
    std::fprintf(stderr, "%s\n", diagnostics.message().c_str());
    return 1;
  }
  if (!WriteFileAtomically(output, Generate(resources, BaseName(input), namespaces, name))) {
    std::fprintf(stderr, "%s: cannot write\n", output.c_str());
    return 1;
  }
  return 0;
}
