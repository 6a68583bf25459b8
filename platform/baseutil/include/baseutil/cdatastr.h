// CDATASTR: a string of items split by one separator character, such as
// "1, 3, 0" with ','. Blanks around an item are ignored. Not thread-safe.
#ifndef BASEUTIL_CDATASTR_H_
#define BASEUTIL_CDATASTR_H_

#include "baseutil/cstring.h"

class BASEUTIL_API CDATASTR : public CSTRING {
 public:
  CDATASTR();
  CDATASTR(const char* text);
  // Supplied by idxlib: copies the string, then the member below.
  IDXLIB_SUPPLIED_API CDATASTR(CDATASTR& source);
  ~CDATASTR() override;
  CDATASTR& operator=(const char* text);

  // Takes the next item at or after character position *index (start with
  // 0) up to the next `separator`, without the blanks (space, tab) around
  // it, and moves *index past that separator. Returns 0 when no item is
  // left (only blanks, or *index at or past the end), *index and *item then
  // unchanged. An empty item between two separators is an item (""); a
  // trailing separator ends the last item. With a blank as separator, a run
  // of blanks parts two items ("  5   7" gives 5 and 7).
  // A separator of '\0' means the string's own default, ','.
  int EnumItems(unsigned int* index, CSTRING* item, char separator);
  // The same, reading the item as an unsigned decimal number: its leading
  // digits ("12ab" gives 12; no sign); a value above 0xFFFFFFFF gives
  // 0xFFFFFFFF. An item that does not begin with a digit yields no number:
  // the call returns 0 and *number is unchanged, while *index still moves
  // past the item.
  int EnumItems(unsigned int* index, unsigned int* number, char separator);

 private:
  DWORD separator_;  // separator used when EnumItems is given '\0': ','
};

#endif  // BASEUTIL_CDATASTR_H_
