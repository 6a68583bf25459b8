// CSTRING: a growable, null-terminated 8-bit string (the system's ANSI code
// page; one byte is one character). Positions and counts are unsigned 32-bit:
// position kLastPosition is the last character, count kToEnd runs to the end.
// Allocation never throws: when memory runs out an operation fails (0) and
// leaves the string as it was. Not thread-safe.
#ifndef BASEUTIL_CSTRING_H_
#define BASEUTIL_CSTRING_H_

#include "baseutil/cbase.h"
#include "win32/types.h"

constexpr unsigned int kLastPosition = 0xFFFFFFFFu;
constexpr unsigned int kToEnd = 0xFFFFFFFFu;
constexpr unsigned int kNotFound = 0xFFFFFFFFu;

// The separator of path components on this platform, and the other
// character that separates them there as well (Windows takes '/' too).
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif
constexpr char kOtherPathSeparator = '/';

inline bool IsPathSeparator(char c) { return c == kPathSeparator || c == kOtherPathSeparator; }

class BASEUTIL_API CSTRING : public CBASE {
 public:
  CSTRING();
  CSTRING(const char* text);  // null gives an empty string
  CSTRING(const CSTRING& source);
  ~CSTRING() override;
  CSTRING& operator=(const CSTRING& source);
  CSTRING& operator=(const char* text);  // null empties the string

  // Never null: an empty string gives "".
  operator char*();
  operator const char*() const;

  unsigned int GetStrLen() const;     // characters
  unsigned int GetByteCount() const;  // bytes, without the terminator

  // Appends; non-zero on success (0 for a null text or the character '\0',
  // the string then unchanged).
  int Append(const CSTRING& text);
  int Append(const char* text);
  int Append(char character);
  // Appends `component` as a path component with exactly one
  // kPathSeparator between the string and it: none added to an empty
  // string, none doubled when the string ends with one or the component
  // begins with one; an empty component changes nothing. Non-zero on
  // success.
  int AppendSubdir(const char* component);

  // 0 when equal, else the sign of the byte order (CompareNoCase folds
  // ASCII letters). A null text compares as "".
  int Compare(const char* text) const;
  int CompareNoCase(const char* text) const;

  // Position of the first occurrence at or after `start` (kLastPosition:
  // the last character), or kNotFound; an empty or null text is found
  // nowhere.
  unsigned int Find(char character, unsigned int start = 0) const;
  unsigned int Find(const char* text, unsigned int start = 0) const;
  unsigned int FindNoCase(char character, unsigned int start = 0) const;
  unsigned int FindNoCase(const char* text, unsigned int start = 0) const;

  // Deletes `count` characters from `position` (kToEnd: to the end);
  // positions past the end delete nothing. Non-zero on success.
  int Delete(unsigned int position, unsigned int count);
  // Inserts the first `count` characters of text (kToEnd: all of it) at
  // `position` (kLastPosition: before the last character); past the end it
  // appends. Non-zero on success; 0 for a null text.
  int Insert(const char* text, unsigned int position, unsigned int count);
  // The character at `position` (kLastPosition: the last one). For a
  // position outside the string (or any position of an empty string) a
  // reference to a spare byte of this string that is not part of its text,
  // so that writes through it change nothing.
  char& GetRef(unsigned int position);

  // Replaces every occurrence (all != 0) or the first one; returns the
  // number of replacements. Replacing a character by '\0' is refused (0).
  unsigned int Replace(char from, char to, int all);
  unsigned int Replace(const char* from, const char* to, int all);

  // Makes room for `count` characters plus the terminator and returns the
  // room (0 on failure). The caller writes through the char* cast; the
  // string's length is its first null.
  unsigned int GetBufLen(unsigned int count);

  // Each of these replaces the string; non-zero on success, and the string
  // empty on failure unless said otherwise.
  // The folder of `path` (null: of this string itself): everything before
  // its last separator, the root separator itself for a name in the root;
  // empty, and 0, when it has none.
  int GetFilePath(const char* path = nullptr);
  // The full path of module's file (null: the program's), read whole.
  int GetModuleFileNameA(HMODULE module);
  // The short form of `path` (null: of this string itself), read whole; a
  // path that does not exist yet is kept as it is. 0 for an empty path.
  int GetShortPathNameA(const char* path = nullptr);
  // String `id` of instance, read whole; empty (and 0) when missing.
  int LoadStringA(HINSTANCE instance, UINT id);
  // The text of window, read whole; empty on failure.
  int GetWindowTextA(HWND window);
  // The REG_SZ value `name` of key, read whole (a stored value without
  // its terminator is taken as it is); empty (and 0) when missing or of
  // another type. After 0 the last error is ERROR_FILE_NOT_FOUND when the
  // value is missing or of another type, the registry's code when it fails.
  int RegQueryValueA(HKEY key, const char* name);
  // The name of the sub-key of key at position `index`; empty (and 0) past
  // the last. After 0 the last error is ERROR_NO_MORE_ITEMS past the last,
  // the registry's code when it fails.
  int RegEnumKeyA(HKEY key, DWORD index);

  // printf-style formatting into this string, whole whatever its length.
  // Returns the length, or -1 on failure (the string then empty).
  int wsprintfA(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same with format string `id` of instance.
  int IDsprintf(HINSTANCE instance, UINT id, ...);

  // Members that idxlib supplies (see its library frame).
  IDXLIB_SUPPLIED_API int operator==(const char* text) const;
  IDXLIB_SUPPLIED_API int operator!=(const char* text) const;
  // A string compares with a number by its length only, both taken as
  // unsigned 32-bit values.
  IDXLIB_SUPPLIED_API int operator==(int n) const;
  IDXLIB_SUPPLIED_API int operator==(unsigned int n) const;
  IDXLIB_SUPPLIED_API int operator==(long n) const;
  IDXLIB_SUPPLIED_API int operator==(unsigned long n) const;
  IDXLIB_SUPPLIED_API int operator!=(int n) const;
  IDXLIB_SUPPLIED_API int operator!=(unsigned int n) const;
  IDXLIB_SUPPLIED_API int operator!=(long n) const;
  IDXLIB_SUPPLIED_API int operator!=(unsigned long n) const;
  IDXLIB_SUPPLIED_API int operator<(int n) const;
  IDXLIB_SUPPLIED_API int operator<(unsigned int n) const;
  IDXLIB_SUPPLIED_API int operator<(long n) const;
  IDXLIB_SUPPLIED_API int operator<(unsigned long n) const;
  IDXLIB_SUPPLIED_API int operator<=(int n) const;
  IDXLIB_SUPPLIED_API int operator<=(unsigned int n) const;
  IDXLIB_SUPPLIED_API int operator<=(long n) const;
  IDXLIB_SUPPLIED_API int operator<=(unsigned long n) const;
  IDXLIB_SUPPLIED_API int operator>(int n) const;
  IDXLIB_SUPPLIED_API int operator>(unsigned int n) const;
  IDXLIB_SUPPLIED_API int operator>(long n) const;
  IDXLIB_SUPPLIED_API int operator>(unsigned long n) const;
  IDXLIB_SUPPLIED_API int operator>=(int n) const;
  IDXLIB_SUPPLIED_API int operator>=(unsigned int n) const;
  IDXLIB_SUPPLIED_API int operator>=(long n) const;
  IDXLIB_SUPPLIED_API int operator>=(unsigned long n) const;
  IDXLIB_SUPPLIED_API const CSTRING& operator+=(CSTRING& text);
  IDXLIB_SUPPLIED_API const CSTRING& operator+=(const char* text);
  IDXLIB_SUPPLIED_API const CSTRING& operator+=(char character);
  // The length.
  IDXLIB_SUPPLIED_API operator int() const;
  IDXLIB_SUPPLIED_API operator unsigned int() const;
  IDXLIB_SUPPLIED_API operator long() const;
  IDXLIB_SUPPLIED_API operator unsigned long() const;
  // GetRef of the position; a short is sign-extended to 32 bits, an
  // unsigned short zero-extended.
  IDXLIB_SUPPLIED_API char& operator[](int n);
  IDXLIB_SUPPLIED_API char& operator[](unsigned int n);
  IDXLIB_SUPPLIED_API char& operator[](long n);
  IDXLIB_SUPPLIED_API char& operator[](unsigned long n);
  IDXLIB_SUPPLIED_API char& operator[](short n);
  IDXLIB_SUPPLIED_API char& operator[](unsigned short n);
  // Inserts one character at `position`.
  IDXLIB_SUPPLIED_API int Insert(char character, unsigned int position);
  // AppendSubdir under a second name.
  IDXLIB_SUPPLIED_API int AppendFile(const char* name);

  void vCallConstructor(CBASE* where) const override;
  void vCallDestructor() override;
  void vCopy(const CBASE& source) override;
  unsigned int vGetSize() const override;

 private:
  // Room for at least `count` characters plus the terminator; false when
  // memory runs out (the text then unchanged).
  bool Reserve(unsigned int count);
  // Gives this string the text of `source` (which gets this string's).
  void TakeText(CSTRING* source);
  // Makes `formatted` (malloc'd, or null after a failed format) this
  // string's text; the length, or -1 with the string emptied for null.
  int TakeFormatted(char* formatted);

  char* text_;             // null while the string has never held text
  unsigned int capacity_;  // bytes at text_, terminator included
  char spare_;             // what GetRef answers for positions outside
};

#endif  // BASEUTIL_CSTRING_H_
