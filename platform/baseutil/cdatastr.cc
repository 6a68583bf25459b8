// CDATASTR: items of a string split by one separator character.
#include "baseutil/cdatastr.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Finds the next item of text at or after *cursor: blanks before it are
// skipped (with a blank separator, a run of blanks thus parts two items), it
// runs to the next separator, and blanks at its end are dropped. *next is
// the position past that separator. False when only blanks are left.
bool FindItem(const char* text, unsigned int length, char separator, unsigned int cursor,
              unsigned int* start, unsigned int* item_length, unsigned int* next) {
  while (cursor < length && IsBlank(text[cursor])) ++cursor;
  if (cursor >= length) return false;
  unsigned int end = cursor;
  while (end < length && text[end] != separator) ++end;
  *next = end < length ? end + 1 : length;
  *start = cursor;
  while (end > cursor && IsBlank(text[end - 1])) --end;
  *item_length = end - cursor;
  return true;
}

}  // namespace

CDATASTR::CDATASTR() : separator_(',') {}

CDATASTR::CDATASTR(const char* text) : CSTRING(text), separator_(',') {}

CDATASTR::~CDATASTR() {}

CDATASTR& CDATASTR::operator=(const char* text) {
  CSTRING::operator=(text);
  return *this;
}

int CDATASTR::EnumItems(unsigned int* index, CSTRING* item, char separator) {
  if (index == nullptr) return 0;
  if (separator == '\0') separator = static_cast<char>(separator_);
  const char* text = *this;
  unsigned int start = 0;
  unsigned int length = 0;
  unsigned int next = 0;
  if (!FindItem(text, GetStrLen(), separator, *index, &start, &length, &next)) return 0;
  if (item != nullptr) {
    CSTRING found;
    if (!found.Insert(text + start, 0, length)) return 0;
    *item = static_cast<const char*>(found);
    if (item->Compare(found) != 0) return 0;
  }
  *index = next;
  return 1;
}

int CDATASTR::EnumItems(unsigned int* index, unsigned int* number, char separator) {
  if (index == nullptr) return 0;
  if (separator == '\0') separator = static_cast<char>(separator_);
  const char* text = *this;
  unsigned int start = 0;
  unsigned int length = 0;
  unsigned int next = 0;
  if (!FindItem(text, GetStrLen(), separator, *index, &start, &length, &next)) return 0;
  *index = next;
  if (length == 0 || text[start] < '0' || text[start] > '9') return 0;
  unsigned long long value = 0;
  for (unsigned int i = start; i < start + length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;  // saturates
  }
  if (number != nullptr) *number = static_cast<unsigned int>(value);
  return 1;
}
