// CFILESTR: file specs with flag words in one line of text. Every mutator
// builds its result apart and ends it with NormaliseSpecText, which alone
// keeps the text safe to store in a private-profile value.
#include "baseutil/cfilestr.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

constexpr char kFlagMark = '|';

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

// A piece of a text: start and length.
struct Piece {
  const char* start;
  size_t length;
};

Piece Trim(Piece piece) {
  while (piece.length > 0 && IsBlank(piece.start[0])) {
    ++piece.start;
    --piece.length;
  }
  while (piece.length > 0 && IsBlank(piece.start[piece.length - 1])) --piece.length;
  return piece;
}

// Reads "N" (blanks around it allowed) as a 32-bit flag word.
bool ParseFlags(Piece digits, DWORD* flags) {
  digits = Trim(digits);
  if (digits.length == 0) return false;
  unsigned long long value = 0;
  for (size_t i = 0; i < digits.length; ++i) {
    const char c = digits.start[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFFFFFFull) return false;
  }
  *flags = static_cast<DWORD>(value);
  return true;
}

// Splits one item into its spec and flags. An item without a flag mark is
// all spec with flags 0. With *well_formed false the item's "|N" is not a
// flag word; the whole item is then its text, with flags 0.
void SplitItem(Piece item, Piece* spec, DWORD* flags, bool* well_formed) {
  *spec = item;
  *flags = 0;
  *well_formed = true;
  const char* mark = nullptr;
  for (size_t i = item.length; i > 0; --i) {
    if (item.start[i - 1] == kFlagMark) {
      mark = item.start + i - 1;
      break;
    }
  }
  if (mark == nullptr) return;
  DWORD value = 0;
  const Piece digits = {mark + 1, static_cast<size_t>(item.start + item.length - mark - 1)};
  if (!ParseFlags(digits, &value)) {
    *well_formed = false;
    return;
  }
  spec->length = static_cast<size_t>(mark - item.start);
  *flags = value;
}

// Characters that the form cannot hold plainly in a spec, written by
// AppendSingleFileSpec as the flag mark and a letter: ';' and '|'
// anywhere, a blank or tab at either end. A mark followed by any other
// character is the mark itself, as texts written before these escapes hold.
struct Escape {
  char plain;
  char code;
};
constexpr Escape kEscapes[] = {{';', 's'}, {kFlagMark, 'v'}, {' ', 'b'}, {'\t', 't'}};

std::string EncodeSpec(const char* spec, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const char c = spec[i];
    const bool at_end = i == 0 || i + 1 == length;
    const Escape* escape = nullptr;
    for (const Escape& e : kEscapes) {
      if (e.plain == c && (!IsBlank(c) || at_end)) escape = &e;
    }
    if (escape == nullptr) {
      out.push_back(c);
    } else {
      out.push_back(kFlagMark);
      out.push_back(escape->code);
    }
  }
  return out;
}

// The file spec that a stored piece stands for, its escapes decoded.
std::string DecodeSpec(Piece piece) {
  std::string out;
  for (size_t i = 0; i < piece.length; ++i) {
    const char c = piece.start[i];
    const Escape* escape = nullptr;
    if (c == kFlagMark && i + 1 < piece.length) {
      for (const Escape& e : kEscapes) {
        if (e.code == piece.start[i + 1]) escape = &e;
      }
    }
    if (escape == nullptr) {
      out.push_back(c);
    } else {
      out.push_back(escape->plain);
      ++i;
    }
  }
  return out;
}

// Whether item reads as a spec of its own whole text with flags 0.
bool ReadsAsOneSpec(Piece item) {
  Piece spec;
  DWORD flags = 0;
  bool well_formed = true;
  SplitItem(item, &spec, &flags, &well_formed);
  return spec.length == item.length && flags == 0;
}

// The next item of text at or after *cursor, up to a separator (or, with
// line_breaks, also a CR or LF); *cursor moves past that separator. False at
// the end of the text.
bool NextItem(const char* text, size_t length, char separator, bool line_breaks, size_t* cursor,
              Piece* item) {
  if (*cursor >= length) return false;
  size_t end = *cursor;
  while (end < length && text[end] != separator && !(line_breaks && IsLineBreak(text[end]))) ++end;
  item->start = text + *cursor;
  item->length = end - *cursor;
  *cursor = end < length ? end + 1 : length;
  return true;
}

// Whether the form can hold `spec` as one item: not empty, no line
// break, no blank at either end, and (when it carries flags or stands for
// one item of a list) neither separator nor flag mark.
bool IsHoldable(Piece spec, char separator, bool forbid_marks) {
  if (spec.length == 0 || IsBlank(spec.start[0]) || IsBlank(spec.start[spec.length - 1])) {
    return false;
  }
  for (size_t i = 0; i < spec.length; ++i) {
    const char c = spec.start[i];
    if (IsLineBreak(c)) return false;
    if (forbid_marks && (c == separator || c == kFlagMark)) return false;
  }
  return true;
}

// Appends one item (separator first unless out is empty); false when memory
// runs out.
bool AppendItem(CSTRING* out, Piece spec, DWORD flags, char separator) {
  if (spec.length == 0) return true;
  if (out->GetStrLen() > 0 && !out->Append(separator)) return false;
  if (!out->Insert(spec.start, out->GetStrLen(), static_cast<unsigned int>(spec.length)))
    return false;
  // A spec from a host's text may itself end in "|N" ("a|5" from "a|5|0" or,
  // cut, from "a|5/"); written bare it would read as "a" with flags 5, so
  // its zero flag word is written out.
  if (flags == 0 && ReadsAsOneSpec(spec)) return true;
  char number[16];
  snprintf(number, sizeof number, "%c%u", kFlagMark, static_cast<unsigned>(flags));
  return out->Append(number) != 0;
}

// Drops trailing separators, left by an earlier guard, before items are added.
void DropTrailingSeparators(CSTRING* text, char separator) {
  unsigned int length = text->GetStrLen();
  while (length > 0 && static_cast<const char*>(*text)[length - 1] == separator) {
    text->Delete(--length, 1);
  }
}

// A private-profile reader trims blanks around a value and removes one pair
// of enclosing quotes. An empty item, which enumeration skips, shields the
// text: a separator is put before a leading blank and after a trailing blank
// or a closing quote that matches the opening one.
bool NormaliseSpecText(CSTRING* text, char separator) {
  DropTrailingSeparators(text, separator);
  const unsigned int length = text->GetStrLen();
  if (length == 0) return true;
  const char* t = *text;
  const char first = t[0];
  const char last = t[length - 1];
  const bool guard_end = IsBlank(last) || (IsQuote(first) && last == first);
  if (IsBlank(first)) {
    const char lead[2] = {separator, '\0'};
    if (!text->Insert(lead, 0, 1)) return false;
  }
  return !guard_end || text->Append(separator);
}

// A spec and its flag word, for finding repeats.
struct HeldItem {
  std::string_view spec;
  DWORD flags;
  bool operator==(const HeldItem& other) const {
    return flags == other.flags && spec == other.spec;
  }
};

struct HeldItemHash {
  size_t operator()(const HeldItem& item) const {
    return std::hash<std::string_view>()(item.spec) ^ (static_cast<size_t>(item.flags) << 1);
  }
};

}  // namespace

CFILESTR::CFILESTR() : separator_(';') {}

CFILESTR::CFILESTR(const char* text) : CSTRING(text), separator_(';') {}

CFILESTR::~CFILESTR() {}

CFILESTR& CFILESTR::operator=(const char* text) {
  CSTRING::operator=(text);
  return *this;
}

int CFILESTR::AppendFileSpec(const char* spec, DWORD flags) {
  if (spec == nullptr) return 0;
  const char separator = static_cast<char>(separator_);
  const Piece whole = {spec, strlen(spec)};
  const bool is_list = flags == 0 && (memchr(spec, separator, whole.length) != nullptr ||
                                      memchr(spec, kFlagMark, whole.length) != nullptr);
  // Built apart: on refusal or failure the text stays as it was.
  CSTRING out(static_cast<const char*>(*this));
  if (out.Compare(*this) != 0) return 0;
  DropTrailingSeparators(&out, separator);
  if (!is_list) {
    if (!IsHoldable(whole, separator, flags != 0)) return 0;
    if (!AppendItem(&out, whole, flags, separator)) return 0;
  } else {
    // A list text: every item must hold, or nothing is appended. Blanks
    // around items and empty items are passed over, as a host may write
    // "a; b;".
    size_t cursor = 0;
    Piece item;
    int specs = 0;
    while (NextItem(spec, whole.length, separator, false, &cursor, &item)) {
      item = Trim(item);
      if (item.length == 0) continue;
      Piece part;
      DWORD part_flags = 0;
      bool well_formed = true;
      SplitItem(item, &part, &part_flags, &well_formed);
      part = Trim(part);
      if (!well_formed || !IsHoldable(part, separator, true)) return 0;
      if (!AppendItem(&out, part, part_flags, separator)) return 0;
      ++specs;
    }
    if (specs == 0) return 0;
  }
  if (!NormaliseSpecText(&out, separator)) return 0;
  CSTRING::operator=(static_cast<const char*>(out));
  return Compare(out) == 0 ? 1 : 0;
}

int CFILESTR::AppendSingleFileSpec(const char* spec, DWORD flags) {
  if (spec == nullptr) return 0;
  const size_t length = strlen(spec);
  if (length == 0) return 0;
  for (size_t i = 0; i < length; ++i) {
    if (IsLineBreak(spec[i])) return 0;
  }
  const char separator = static_cast<char>(separator_);
  CSTRING out(static_cast<const char*>(*this));
  if (out.Compare(*this) != 0) return 0;
  DropTrailingSeparators(&out, separator);
  try {
    const std::string encoded = EncodeSpec(spec, length);
    if (!AppendItem(&out, Piece{encoded.data(), encoded.size()}, flags, separator)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!NormaliseSpecText(&out, separator)) return 0;
  CSTRING::operator=(static_cast<const char*>(out));
  return Compare(out) == 0 ? 1 : 0;
}

int CFILESTR::EnumFileSpecs(unsigned int* index, CSTRING* spec, DWORD* flags) const {
  if (index == nullptr) return 0;
  const char* text = *this;
  const size_t length = GetStrLen();
  size_t cursor = *index;
  Piece item;
  while (NextItem(text, length, static_cast<char>(separator_), false, &cursor, &item)) {
    Piece part;
    DWORD part_flags = 0;
    bool well_formed = true;
    SplitItem(item, &part, &part_flags, &well_formed);
    // An empty item is a guard or a doubled separator; "|N" alone names
    // nothing either.
    if (part.length == 0) continue;
    if (spec != nullptr) {
      CSTRING found;
      try {
        const std::string decoded = DecodeSpec(part);
        if (!found.Insert(decoded.data(), 0, static_cast<unsigned int>(decoded.size()))) return 0;
      } catch (const std::bad_alloc&) {
        return 0;
      }
      *spec = static_cast<const char*>(found);
      if (spec->Compare(found) != 0) return 0;
    }
    if (flags != nullptr) *flags = part_flags;
    *index = static_cast<unsigned int>(cursor);
    return 1;
  }
  return 0;
}

int CFILESTR::CleanFileSpecs(int mode) {
  if (mode != 0) return 0;
  const char separator = static_cast<char>(separator_);
  const char* text = *this;
  const size_t length = GetStrLen();
  CSTRING out;
  size_t cursor = 0;
  Piece item;
  // Repeats are found by hashing: a set of many specs would take time in
  // the square of their number if each were compared with those before it.
  std::unordered_set<HeldItem, HeldItemHash> held;
  try {
    // A line break cannot be stored; it parts specs as the separator does.
    while (NextItem(text, length, separator, true, &cursor, &item)) {
      Piece part;
      DWORD part_flags = 0;
      bool well_formed = true;
      SplitItem(Trim(item), &part, &part_flags, &well_formed);
      part = Trim(part);
      if (part.length == 0) continue;
      if (!held.insert({std::string_view(part.start, part.length), part_flags}).second) continue;
      if (!AppendItem(&out, part, part_flags, separator)) return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!NormaliseSpecText(&out, separator)) return 0;
  CSTRING::operator=(static_cast<const char*>(out));
  return Compare(out) == 0 ? 1 : 0;
}

int CFILESTR::RemoveBackslashes() {
  const char separator = static_cast<char>(separator_);
  const char* text = *this;
  const size_t length = GetStrLen();
  CSTRING out;
  size_t cursor = 0;
  Piece item;
  while (NextItem(text, length, separator, false, &cursor, &item)) {
    Piece part;
    DWORD part_flags = 0;
    bool well_formed = true;
    SplitItem(item, &part, &part_flags, &well_formed);
    // Only the platform's separators: on POSIX a '\' is part of a name, on
    // Windows '/' ends a folder as '\' does.
    while (part.length > 1 && IsPathSeparator(part.start[part.length - 1])) --part.length;
    if (!AppendItem(&out, part, part_flags, separator)) return 0;
  }
  if (!NormaliseSpecText(&out, separator)) return 0;
  CSTRING::operator=(static_cast<const char*>(out));
  return Compare(out) == 0 ? 1 : 0;
}
