/*
 * Builds, copies and destroys string lists in storage that the caller owns, leaving item handling
 * to CLIST.
 */
#include "search/string_list.h"

#include <new>

CSTRINGLIST::CSTRINGLIST() : CSTRINGLIST(CSTRING()) {}

CSTRINGLIST::CSTRINGLIST(const CSTRING& prototype) : CLIST(&prototype, 0, CLISTTYPE_DEFAULT) {}

CSTRINGLIST::~CSTRINGLIST() = default;

// The new list starts empty; contents come over only through vCopy.
void CSTRINGLIST::vCallConstructor(CBASE* where) const { new (where) CSTRINGLIST(); }

void CSTRINGLIST::vCallDestructor() { this->~CSTRINGLIST(); }

// The cast is unchecked: `source` must be a CLIST.
void CSTRINGLIST::vCopy(const CBASE& source) {
  CLIST::operator=(static_cast<const CLIST&>(source));
}

unsigned int CSTRINGLIST::vGetSize() const { return sizeof(CSTRINGLIST); }
