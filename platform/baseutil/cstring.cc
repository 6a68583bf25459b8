// CSTRING: the growable string of the base utility library.
#include "baseutil/cstring.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/resources.h"

namespace {

// Longest text a string holds; lengths stay below the special positions and
// fit the int that wsprintfA returns.
constexpr unsigned int kMaxLength = 0x7FFFFFFEu;
// Largest buffer that the readers of system texts (module names, resource
// strings, registry values) grow to before they give up.
constexpr unsigned int kMaxSystemText = 1u << 24;

// Turns kLastPosition into the index of the last character: 2 for "abc". In an empty text it stays
// as it is, and callers then treat it as any position past the end.
unsigned int ResolvePosition(unsigned int position, unsigned int length) {
  if (position == kLastPosition && length > 0) return length - 1;
  return position;
}

// Folds ASCII letters only and without the locale, so bytes above 127 compare as they are.
unsigned char FoldCase(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Reduces a difference to -1, 0 or 1, because strcmp promises only the sign.
int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Formats into a new malloc'd buffer; null on failure. The caller frees it.
__attribute__((format(printf, 1, 0))) char* FormatAlloc(const char* format, va_list args) {
  if (format == nullptr) return nullptr;
  va_list measure;
  // The arguments are walked twice, once to measure and once to write, and a va_list that has been
  // used cannot be read again.
  va_copy(measure, args);
  const int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0 || static_cast<unsigned int>(length) > kMaxLength) return nullptr;
  char* buffer = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (buffer == nullptr) return nullptr;
  vsnprintf(buffer, static_cast<size_t>(length) + 1, format, args);
  return buffer;
}

}  // namespace

CSTRING::CSTRING() : text_(nullptr), capacity_(0), spare_(0) {}

// The members are set first because the assignment reads text_ and capacity_.
CSTRING::CSTRING(const char* text) : text_(nullptr), capacity_(0), spare_(0) { *this = text; }

CSTRING::CSTRING(const CSTRING& source) : CBASE(source), text_(nullptr), capacity_(0), spare_(0) {
  *this = static_cast<const char*>(source);
}

CSTRING::~CSTRING() {
  free(text_);
  text_ = nullptr;
  capacity_ = 0;
}

// The base part is assigned too, then the text goes through the overload below, which copies it.
CSTRING& CSTRING::operator=(const CSTRING& source) {
  if (this == &source) return *this;
  CBASE::operator=(source);
  return *this = static_cast<const char*>(source);
}

// Null counts as empty. If the text is too long or memory runs out, the old text stays and nothing
// is reported to the caller.
CSTRING& CSTRING::operator=(const char* text) {
  if (text == nullptr) text = "";
  const size_t length = strlen(text);
  const uintptr_t address = reinterpret_cast<uintptr_t>(text);
  const uintptr_t start = reinterpret_cast<uintptr_t>(text_);
  // Addresses are compared as integers, since ordering pointers into unrelated buffers is not
  // defined. The whole capacity counts as own text, not just the part before the terminator.
  if (text_ != nullptr && address >= start && address < start + capacity_) {
    // A tail of this string's own text: it fits where it is.
    memmove(text_, text, length + 1);
    return *this;
  }
  // Clearing never allocates, so the failure paths elsewhere can rely on assigning "".
  if (length == 0) {
    if (text_ != nullptr) text_[0] = '\0';
    return *this;
  }
  if (length > kMaxLength || !Reserve(static_cast<unsigned int>(length))) return *this;
  memcpy(text_, text, length + 1);
  return *this;
}

// Gives writable, terminated text, so an empty string gets a buffer first. If that fails, the
// caller gets the one spare byte, reset to '\0'. The pointer is good only until an operation
// replaces or moves the buffer.
CSTRING::operator char*() {
  if (text_ == nullptr && !Reserve(0)) {
    spare_ = '\0';
    return &spare_;
  }
  return text_;
}

CSTRING::operator const char*() const { return text_ != nullptr ? text_ : ""; }

// The length is not stored but counted each time, because callers may write through the char*
// conversion and shorten or lengthen the text.
unsigned int CSTRING::GetStrLen() const {
  return text_ != nullptr ? static_cast<unsigned int>(strlen(text_)) : 0;
}

unsigned int CSTRING::GetByteCount() const { return GetStrLen(); }

// Appending a string to itself works, since Insert copies text that lies in its own buffer.
int CSTRING::Append(const CSTRING& text) {
  return Insert(static_cast<const char*>(text), GetStrLen(), kToEnd);
}

int CSTRING::Append(const char* text) { return Insert(text, GetStrLen(), kToEnd); }

int CSTRING::Append(char character) {
  // A '\0' cannot be part of the text, so nothing is added and the result is 0.
  if (character == '\0') return 0;
  const char text[2] = {character, '\0'};
  return Insert(text, GetStrLen(), 1);
}

// Joins with one separator between the parts: leading separators of the component are dropped and
// one is added only if the text does not end in one. "/a/" and "/b" give "/a/b".
int CSTRING::AppendSubdir(const char* component) {
  if (component == nullptr) return 0;
  const unsigned int length = GetStrLen();
  // With nothing before it the component is taken whole, so the leading separator of "/abs" is
  // kept.
  if (length == 0) return Insert(component, 0, kToEnd);
  if (component[0] == '\0') return 1;
  const char* rest = component;
  while (IsPathSeparator(*rest)) ++rest;
  // Built apart first: component may be a piece of this string's own text,
  // and a failure must leave the string as it was.
  CSTRING piece;
  if (!IsPathSeparator(text_[length - 1]) && !piece.Append(kPathSeparator)) return 0;
  if (!piece.Append(rest)) return 0;
  return Append(piece);
}

int CSTRING::Compare(const char* text) const {
  return Sign(strcmp(static_cast<const char*>(*this), text != nullptr ? text : ""));
}

// Walks both texts as unsigned bytes until they differ after folding or end together. A shorter
// text loses, because its terminator is the smallest byte.
int CSTRING::CompareNoCase(const char* text) const {
  const unsigned char* left =
      reinterpret_cast<const unsigned char*>(static_cast<const char*>(*this));
  const unsigned char* right = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  for (;; ++left, ++right) {
    const int difference = FoldCase(*left) - FoldCase(*right);
    if (difference != 0) return Sign(difference);
    if (*left == '\0') return 0;
  }
}

unsigned int CSTRING::Find(char character, unsigned int start) const {
  const unsigned int length = GetStrLen();
  start = ResolvePosition(start, length);
  // The terminator is never searched for, and a start at or past the end finds nothing.
  if (character == '\0' || start >= length) return kNotFound;
  const void* hit = memchr(text_ + start, character, length - start);
  return hit != nullptr ? static_cast<unsigned int>(static_cast<const char*>(hit) - text_)
                        : kNotFound;
}

unsigned int CSTRING::Find(const char* text, unsigned int start) const {
  const unsigned int length = GetStrLen();
  start = ResolvePosition(start, length);
  if (text == nullptr || text[0] == '\0' || start >= length) return kNotFound;
  const char* hit = strstr(text_ + start, text);
  return hit != nullptr ? static_cast<unsigned int>(hit - text_) : kNotFound;
}

unsigned int CSTRING::FindNoCase(char character, unsigned int start) const {
  const char text[2] = {character, '\0'};
  return FindNoCase(text, start);
}

unsigned int CSTRING::FindNoCase(const char* text, unsigned int start) const {
  const unsigned int length = GetStrLen();
  start = ResolvePosition(start, length);
  if (text == nullptr || text[0] == '\0' || start >= length) return kNotFound;
  const size_t wanted = strlen(text);
  // Since wanted is at least 1, the loop stops before at passes length and the unsigned
  // subtraction cannot wrap.
  for (unsigned int at = start; length - at >= wanted; ++at) {
    size_t i = 0;
    while (i < wanted && FoldCase(static_cast<unsigned char>(text_[at + i])) ==
                             FoldCase(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    if (i == wanted) return at;
  }
  return kNotFound;
}

// A position past the end removes nothing and still counts as success. For "abcdef", position 2
// and count 99, the count is cut to 4 and "ab" remains.
int CSTRING::Delete(unsigned int position, unsigned int count) {
  const unsigned int length = GetStrLen();
  position = ResolvePosition(position, length);
  if (position >= length) return 1;
  if (count > length - position) count = length - position;
  // The extra 1 moves the terminator along with the tail.
  memmove(text_ + position, text_ + position + count, length - position - count + 1);
  return 1;
}

// Inserts up to count characters before position, and a position past the end means append.
// kLastPosition inserts before the last character: "XY" into "abc" gives "abXYc". On failure the
// text is unchanged.
int CSTRING::Insert(const char* text, unsigned int position, unsigned int count) {
  if (text == nullptr) return 0;
  const unsigned int length = GetStrLen();
  // With a count given, text need not be terminated, since no more than count bytes are read.
  const size_t added = count == kToEnd ? strlen(text) : strnlen(text, count);
  if (added == 0) return 1;
  // Written as a subtraction so that the sum cannot overflow; length never exceeds kMaxLength.
  if (added > kMaxLength - length) return 0;
  position = ResolvePosition(position, length);
  if (position > length) position = length;
  // text may lie in this string's own buffer, which Reserve can move.
  char* copy = nullptr;
  const char* source = text;
  const uintptr_t address = reinterpret_cast<uintptr_t>(text);
  const uintptr_t start = reinterpret_cast<uintptr_t>(text_);
  if (text_ != nullptr && address >= start && address < start + capacity_) {
    copy = static_cast<char*>(malloc(added));
    if (copy == nullptr) return 0;
    memcpy(copy, text, added);
    source = copy;
  }
  if (!Reserve(length + static_cast<unsigned int>(added))) {
    free(copy);
    return 0;
  }
  // Opens the gap, terminator included. For "XY" at 1 in "abc", the bytes "bc" and '\0' move from
  // 1 to 3, and the copy then fills 1 and 2.
  memmove(text_ + position + added, text_ + position, length - position + 1);
  memcpy(text_ + position, source, added);
  free(copy);
  return 1;
}

// Outside the text the caller gets the spare byte, cleared on each such call, so an earlier write
// to it is not seen again. A reference into the text is lost when the buffer moves.
char& CSTRING::GetRef(unsigned int position) {
  const unsigned int length = GetStrLen();
  position = ResolvePosition(position, length);
  if (position < length) return text_[position];
  spare_ = '\0';
  return spare_;
}

// Replacing with '\0' is refused, as it would cut the text short.
unsigned int CSTRING::Replace(char from, char to, int all) {
  if (from == '\0' || to == '\0' || text_ == nullptr) return 0;
  unsigned int replaced = 0;
  for (char* at = text_; *at != '\0'; ++at) {
    if (*at != from) continue;
    *at = to;
    ++replaced;
    if (!all) break;
  }
  return replaced;
}

// Counts the hits first, so that the result is allocated once at its exact size, then copies the
// pieces between hits. The result is the number of replacements, and 0 also covers failure.
unsigned int CSTRING::Replace(const char* from, const char* to, int all) {
  if (from == nullptr || from[0] == '\0' || to == nullptr || text_ == nullptr) return 0;
  const size_t from_length = strlen(from);
  const size_t to_length = strlen(to);
  size_t hits = 0;
  // Searching resumes after the whole hit, so hits do not overlap: "aa" occurs twice in "aaaa".
  for (const char* at = strstr(text_, from); at != nullptr; at = strstr(at + from_length, from)) {
    ++hits;
    if (!all) break;
  }
  if (hits == 0) return 0;
  const size_t length = GetStrLen();
  // With "aa" to "b" in "aaaa" this is 4 - 2 * 2 + 2 * 1 = 2.
  const size_t new_length = length - hits * from_length + hits * to_length;
  if (new_length > kMaxLength) return 0;
  // Built in a new buffer: `to` may be a piece of this string's own text.
  char* result = static_cast<char*>(malloc(new_length + 1));
  if (result == nullptr) return 0;
  char* out = result;
  const char* in = text_;
  for (size_t done = 0; done < hits; ++done) {
    const char* at = strstr(in, from);
    memcpy(out, in, static_cast<size_t>(at - in));
    out += at - in;
    memcpy(out, to, to_length);
    out += to_length;
    in = at + from_length;
  }
  memcpy(out, in, strlen(in) + 1);
  // Freed only now, because from, to and in may all point into the old buffer.
  free(text_);
  text_ = result;
  capacity_ = static_cast<unsigned int>(new_length + 1);
  return static_cast<unsigned int>(hits);
}

// Makes room for count characters besides the terminator and keeps the present text. The caller
// then writes through the char* conversion.
unsigned int CSTRING::GetBufLen(unsigned int count) {
  if (!Reserve(count)) return 0;
  // Zero the room past the text, so that a caller who fills it without a
  // terminator still leaves a terminated string.
  const unsigned int length = GetStrLen();
  memset(text_ + length + 1, 0, capacity_ - length - 1);
  return count;
}

// Cuts the text, or a copy of path if one is given, at its last separator. Without a separator the
// string becomes empty and the result is 0.
int CSTRING::GetFilePath(const char* path) {
  CSTRING source;
  if (path != nullptr) {
    if (!source.Insert(path, 0, kToEnd)) {
      *this = "";
      return 0;
    }
    TakeText(&source);
  }
  const char* last = nullptr;
  // text_ is still null when an empty path was taken over, hence the null check in the loop.
  for (const char* p = text_; p != nullptr && *p != '\0'; ++p) {
    if (IsPathSeparator(*p)) last = p;
  }
  if (last == nullptr) {
    *this = "";
    return 0;
  }
  // The folder of a name in the root is the root itself.
  const unsigned int cut = last == text_ ? 1 : static_cast<unsigned int>(last - text_);
  text_[cut] = '\0';
  return 1;
}

// Doubles the buffer until the name fits. A result equal to size means the name was cut, so only a
// smaller one is accepted.
int CSTRING::GetModuleFileNameA(HMODULE module) {
  CSTRING result;
  for (unsigned int size = 256; size <= kMaxSystemText; size *= 2) {
    if (!result.Reserve(size)) break;
    const DWORD copied = ::GetModuleFileNameA(module, result.text_, size);
    if (copied == 0) break;
    if (copied < size) {
      result.text_[copied] = '\0';
      TakeText(&result);
      return 1;
    }
  }
  *this = "";
  return 0;
}

int CSTRING::GetShortPathNameA(const char* path) {
  CSTRING source;
  // Works on a copy, since path may point into this string, whose text is replaced at the end.
  if (!source.Insert(path != nullptr ? path : static_cast<const char*>(*this), 0, kToEnd) ||
      source.GetStrLen() == 0) {
    *this = "";
    return 0;
  }
  CSTRING result;
  DWORD size = ::GetShortPathNameA(source.text_, nullptr, 0);
  // The size can change between the calls when the path is renamed; a few
  // rounds settle it.
  for (int round = 0; round < 8 && size != 0 && size <= kMaxSystemText; ++round) {
    if (!result.Reserve(size)) break;
    const DWORD copied = ::GetShortPathNameA(source.text_, result.text_, size);
    if (copied == 0) break;
    // A result below size is the length written; otherwise it is the size now needed, which the
    // next round uses.
    if (copied < size) {
      result.text_[copied] = '\0';
      TakeText(&result);
      return 1;
    }
    size = copied;
  }
  // A path that does not exist (yet) has no other form; keep it, so that a
  // folder still to be made gets a usable path.
  TakeText(&source);
  return 1;
}

// A string of 3000 characters is cut at 256, 512, 1024 and 2048 and accepted at 4096. An empty
// resource reads as 0 characters and so counts as not found.
int CSTRING::LoadStringA(HINSTANCE instance, UINT id) {
  CSTRING result;
  for (unsigned int size = 256; size <= kMaxSystemText; size *= 2) {
    if (!result.Reserve(size)) break;
    const int copied = ::LoadStringA(instance, id, result.text_, static_cast<int>(size));
    if (copied <= 0) break;
    // A string that fills the buffer may have been cut: read it again larger.
    if (static_cast<unsigned int>(copied) < size - 1) {
      result.text_[copied] = '\0';
      TakeText(&result);
      return 1;
    }
  }
  *this = "";
  return 0;
}

int CSTRING::RegQueryValueA(HKEY key, const char* name) {
  CSTRING result;
  DWORD type = REG_NONE;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  // The value can grow between the size query and the read; a few rounds
  // settle it.
  for (int round = 0; round < 8 && status == ERROR_SUCCESS; ++round) {
    // Checked on every round, because the read reports the type again and the value may have
    // changed since the size query.
    if (type != REG_SZ || size > kMaxSystemText) break;
    if (!result.Reserve(size)) break;
    // The call overwrites read with the byte count, while size keeps the room that was reserved.
    DWORD read = size;
    status =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(result.text_), &read);
    if (status == ERROR_MORE_DATA) {
      size = read;
      status = ERROR_SUCCESS;
      continue;
    }
    if (status != ERROR_SUCCESS || read > size || type != REG_SZ) break;
    // A stored value need not carry its terminator; the text ends at its
    // first null either way.
    result.text_[read] = '\0';
    TakeText(&result);
    return 1;
  }
  *this = "";
  // The last error is set after the string is cleared. A value of another type is reported as not
  // found; running out of rounds or room is reported as lack of memory.
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
  } else {
    SetLastError(type != REG_SZ ? ERROR_FILE_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY);
  }
  return 0;
}

int CSTRING::RegEnumKeyA(HKEY key, DWORD index) {
  CSTRING result;
  // Holds when Reserve fails or the size limit is reached before any other error is seen.
  DWORD failure = ERROR_NOT_ENOUGH_MEMORY;
  for (unsigned int size = 256; size <= kMaxSystemText; size *= 2) {
    if (!result.Reserve(size)) break;
    const LSTATUS status = ::RegEnumKeyA(key, index, result.text_, size);
    if (status == ERROR_SUCCESS) {
      // Reserve(size) guarantees size + 1 bytes, so this index is inside the buffer.
      result.text_[size] = '\0';
      TakeText(&result);
      return 1;
    }
    failure = static_cast<DWORD>(status);
    if (status != ERROR_MORE_DATA) break;
  }
  *this = "";
  SetLastError(failure);
  return 0;
}

// Arguments may point into this string's own text, because the old buffer is freed only after the
// formatting. The result is the new length, or -1 with an empty string on failure.
int CSTRING::wsprintfA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* formatted = FormatAlloc(format, args);
  va_end(args);
  return TakeFormatted(formatted);
}

// The format comes from a resource, so the compiler cannot check the arguments against it; they
// must match the string stored under id.
int CSTRING::IDsprintf(HINSTANCE instance, UINT id, ...) {
  CSTRING format;
  if (!format.LoadStringA(instance, id)) {
    *this = "";
    return -1;
  }
  va_list args;
  va_start(args, id);
  char* formatted = FormatAlloc(format.text_, args);
  va_end(args);
  return TakeFormatted(formatted);
}

// Builds an empty string in raw storage, not a copy of this one. The storage must hold vGetSize()
// bytes and be suitably aligned, and vCallDestructor ends the object without freeing it.
void CSTRING::vCallConstructor(CBASE* where) const {
  if (where != nullptr) new (static_cast<void*>(where)) CSTRING();
}

void CSTRING::vCallDestructor() { this->~CSTRING(); }

// The cast is unchecked, so source must really be a CSTRING.
void CSTRING::vCopy(const CBASE& source) { *this = static_cast<const CSTRING&>(source); }

unsigned int CSTRING::vGetSize() const { return sizeof(CSTRING); }

// Swaps the buffers, so the old text is freed when source is destroyed.
void CSTRING::TakeText(CSTRING* source) {
  std::swap(text_, source->text_);
  std::swap(capacity_, source->capacity_);
}

// Takes ownership of a malloc'd buffer; it must come from malloc because free and realloc are used
// on it later.
int CSTRING::TakeFormatted(char* formatted) {
  if (formatted == nullptr) {
    *this = "";
    return -1;
  }
  free(text_);
  text_ = formatted;
  capacity_ = GetStrLen() + 1;
  return static_cast<int>(capacity_ - 1);
}

// Ensures room for count characters and the terminator, keeping the text. On failure the old
// buffer stays valid and untouched.
bool CSTRING::Reserve(unsigned int count) {
  if (count > kMaxLength) return false;
  if (text_ != nullptr && capacity_ > count) return true;
  // Grows by at least half to keep repeated appends cheap: asked for 16 characters, a capacity of
  // 16 becomes 24, not 17.
  size_t capacity = static_cast<size_t>(capacity_) + capacity_ / 2;
  if (capacity < static_cast<size_t>(count) + 1) capacity = static_cast<size_t>(count) + 1;
  if (capacity < 16) capacity = 16;
  if (capacity > static_cast<size_t>(kMaxLength) + 1)
    capacity = static_cast<size_t>(kMaxLength) + 1;
  char* grown = static_cast<char*>(realloc(text_, capacity));
  if (grown == nullptr) return false;
  // A first buffer must be terminated at once, as GetStrLen runs strlen on it.
  if (text_ == nullptr) grown[0] = '\0';
  text_ = grown;
  capacity_ = static_cast<unsigned int>(capacity);
  return true;
}
