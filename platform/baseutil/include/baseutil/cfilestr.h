// CFILESTR: a set of file specs (name patterns or folders) kept in one
// string, each spec with 32 flag bits. Flag value 2 marks an exclusion,
// value 1 a location taken with its subfolders, value 4 an entry of an index
// lookup's answer, value 8 (with 2) a folder name pattern of a file-type
// set: folders of that name below a location are left out, at any depth.
// A reader that knows no value 8 takes such a spec as an excluded file name.
//
// The text form, which hosts build and read and definition files store:
// specs joined by ';', a non-zero flag word written as "|N" (N decimal)
// directly after its spec, for example  *.txt;*.tmp|2;/home/me/docs|1
// (a zero one too after a spec that itself ends in "|N": "a|5|0").
// An empty item (as in ";;" or a trailing ';') is no spec. A spec may hold
// blanks inside, quotes, '=', '\\' and any other byte but a line break, ';'
// and '|'; AppendSingleFileSpec writes those two anywhere, and a blank or
// tab at a spec's start or end, as "|s", "|v", "|b", "|t", which
// EnumFileSpecs decodes ("|" before any other character is itself). The
// form holds no line break, and a text that the members below make never
// begins or ends with a blank nor begins and ends with the same
// quote character: where it would, an empty item guards it ("\"My Docs\";"),
// so it reads back unchanged through a private-profile reader.
// Not thread-safe.
#ifndef BASEUTIL_CFILESTR_H_
#define BASEUTIL_CFILESTR_H_

#include "baseutil/cstring.h"

constexpr DWORD kFileSpecSubfolders = 1;
constexpr DWORD kFileSpecExclude = 2;
constexpr DWORD kFileSpecLookupEntry = 4;
constexpr DWORD kFileSpecFolderName = 8;

class BASEUTIL_API CFILESTR : public CSTRING {
 public:
  CFILESTR();
  CFILESTR(const char* text);
  // Supplied by idxlib: copies the string, then the member below.
  IDXLIB_SUPPLIED_API CFILESTR(CFILESTR& source);
  ~CFILESTR() override;
  CFILESTR& operator=(const char* text);

  // Appends spec with flags; non-zero on success. Refused (0, nothing
  // appended) for a spec that the form cannot hold: empty, with a line
  // break, with a blank at its start or end, or (flags not 0) with ';' or
  // '|'. With flags 0 a spec that holds ';' or '|' is a list text of this
  // form: each of its specs is appended with its own flags, blanks around
  // them and empty items passed over ("a; b|2;" gives a and b with 2); the
  // whole append is refused when one of them cannot be held, when a "|N"
  // is not a decimal of at most 0xFFFFFFFF, or when it holds no spec.
  int AppendFileSpec(const char* spec, DWORD flags);
  // Appends spec as one spec with flags, whatever it holds ("a;b" is not a
  // list here): the characters the plain form cannot hold are escaped.
  // Non-zero on success; refused (0, nothing appended) only for an empty
  // spec or one with a line break.
  int AppendSingleFileSpec(const char* spec, DWORD flags);
  // Enumerates the specs in order. *index starts at 0 and is advanced by
  // each call (it is a cursor, a character position, not a count). Returns
  // non-zero and fills *spec and *flags (either may be null) with the next
  // spec; 0 after the last, with *index, *spec and *flags unchanged. A spec
  // comes back as it was appended, its escapes decoded. In text assigned
  // by a host, an item whose "|N" is no flag word comes back whole with
  // flags 0, and an item with an empty spec is passed over.
  int EnumFileSpecs(unsigned int* index, CSTRING* spec, DWORD* flags) const;
  // With mode 0: blanks around specs trimmed, empty specs and exact
  // repeats (same text and flags) dropped, order kept; a line break parts
  // specs as ';' does. Non-zero on success; 0 for any other mode or when
  // memory runs out, the text then unchanged.
  int CleanFileSpecs(int mode);
  // Drops the trailing path separators (kPathSeparator only: on POSIX '\\'
  // is part of a name) of every spec; a spec that is only separators, the
  // root, keeps one. Non-zero on success; on failure the text is unchanged.
  int RemoveBackslashes();

 private:
  DWORD separator_;  // the character that joins specs in the text: ';'
};

#endif  // BASEUTIL_CFILESTR_H_
