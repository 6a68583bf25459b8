// The small members of the base utility classes that this library supplies
// and exports. Each forwards to an operation of the base utility library.
#include <cstdint>

#include "baseutil/cdatastr.h"
#include "baseutil/cfilestr.h"
#include "baseutil/clist.h"
#include "baseutil/cstring.h"

int CSTRING::operator==(const char* text) const { return Compare(text) == 0 ? 1 : 0; }
int CSTRING::operator!=(const char* text) const { return Compare(text) != 0 ? 1 : 0; }

namespace {

// Strings compare with numbers by their length, both taken as unsigned
// 32-bit values: -1 is 0xFFFFFFFF, longer than any string.
template <typename Number>
uint32_t AsCount(Number n) {
  return static_cast<uint32_t>(n);
}

}  // namespace

#define IDXLIB_LENGTH_COMPARISONS(type)                                                   \
  int CSTRING::operator==(type n) const { return GetStrLen() == AsCount(n) ? 1 : 0; }   \
  int CSTRING::operator!=(type n) const { return GetStrLen() != AsCount(n) ? 1 : 0; }   \
  int CSTRING::operator<(type n) const { return GetStrLen() < AsCount(n) ? 1 : 0; }     \
  int CSTRING::operator<=(type n) const { return GetStrLen() <= AsCount(n) ? 1 : 0; }   \
  int CSTRING::operator>(type n) const { return GetStrLen() > AsCount(n) ? 1 : 0; }     \
  int CSTRING::operator>=(type n) const { return GetStrLen() >= AsCount(n) ? 1 : 0; }

IDXLIB_LENGTH_COMPARISONS(int)
IDXLIB_LENGTH_COMPARISONS(unsigned int)
IDXLIB_LENGTH_COMPARISONS(long)
IDXLIB_LENGTH_COMPARISONS(unsigned long)

#undef IDXLIB_LENGTH_COMPARISONS

const CSTRING& CSTRING::operator+=(CSTRING& text) {
  Append(text);
  return *this;
}

const CSTRING& CSTRING::operator+=(const char* text) {
  Append(text);
  return *this;
}

const CSTRING& CSTRING::operator+=(char character) {
  Append(character);
  return *this;
}

CSTRING::operator int() const { return static_cast<int>(GetStrLen()); }
CSTRING::operator unsigned int() const { return GetStrLen(); }
CSTRING::operator long() const { return static_cast<long>(GetStrLen()); }
CSTRING::operator unsigned long() const { return GetStrLen(); }

char& CSTRING::operator[](int n) { return GetRef(static_cast<uint32_t>(n)); }
char& CSTRING::operator[](unsigned int n) { return GetRef(n); }
char& CSTRING::operator[](long n) { return GetRef(static_cast<uint32_t>(n)); }
char& CSTRING::operator[](unsigned long n) { return GetRef(static_cast<uint32_t>(n)); }
// A short is sign-extended first, so -1 reaches GetRef as 0xFFFFFFFF: the
// last character.
char& CSTRING::operator[](short n) {
  return GetRef(static_cast<uint32_t>(static_cast<int32_t>(n)));
}
char& CSTRING::operator[](unsigned short n) { return GetRef(static_cast<uint32_t>(n)); }

int CSTRING::Insert(char character, unsigned int position) {
  return Insert(&character, position, 1);
}

int CSTRING::AppendFile(const char* name) { return AppendSubdir(name); }

CLIST::CLIST() : CLIST(0u, 0u, CLISTTYPE_DEFAULT) {}

CFILESTR::CFILESTR(CFILESTR& source) : CSTRING(source), separator_(source.separator_) {}

CDATASTR::CDATASTR(CDATASTR& source) : CSTRING(source), separator_(source.separator_) {}
