// CFILESTR: a set of file specs (name patterns or folders) kept in one
// string, each spec with 32 flag bits. Flag value 2 marks an exclusion,
// value 1 a location taken with its subfolders, value 4 an entry of an index
// lookup's answer.
//
// The text form, which hosts build and read and definition files store:
// specs joined by ';', a non-zero flag word written as "|N" (N decimal)
// directly after its spec, for example  *.txt;*.tmp|2;/home/me/docs|1
// The form holds no line break, and a stored text never begins or ends with
// a blank or with a pair of enclosing quotes, so it reads back unchanged
// through a private-profile reader. Not thread-safe.
#ifndef BASEUTIL_CFILESTR_H_
#define BASEUTIL_CFILESTR_H_

#include "baseutil/cstring.h"

constexpr DWORD kFileSpecSubfolders = 1;
constexpr DWORD kFileSpecExclude = 2;
constexpr DWORD kFileSpecLookupEntry = 4;

class BASEUTIL_API CFILESTR : public CSTRING {
 public:
  CFILESTR();
  CFILESTR(const char* text);
  // Supplied by idxlib: copies the string, then the member below.
  IDXLIB_SUPPLIED_API CFILESTR(CFILESTR& source);
  ~CFILESTR() override;
  CFILESTR& operator=(const char* text);

  // Appends spec with flags. With flags 0, spec may itself be a text of
  // this form (several specs, each with its own flags), and each of its
  // specs is appended. Refused (0, nothing appended) for a spec that the
  // form cannot hold: empty, with a line break, with a blank at its start
  // or end, with ';' or '|' (unless a valid list text with flags 0).
  int AppendFileSpec(const char* spec, DWORD flags);
  // Enumerates the specs in order. *index starts at 0 and is advanced by
  // each call (it is a cursor, not a count). Returns non-zero and fills
  // *spec and *flags (may be null) with the next spec; 0 after the last,
  // with *spec and *flags unchanged.
  int EnumFileSpecs(unsigned int* index, CSTRING* spec, DWORD* flags) const;
  // With mode 0: blanks around specs trimmed, empty specs and exact
  // repeats (same text and flags) dropped, order kept. Non-zero on success.
  int CleanFileSpecs(int mode);
  // Drops the trailing path separators of every spec (a spec that is only
  // a separator, the root, keeps it). Non-zero on success.
  int RemoveBackslashes();

 private:
  DWORD separator_;  // the character that joins specs in the text: ';'
};

#endif  // BASEUTIL_CFILESTR_H_
