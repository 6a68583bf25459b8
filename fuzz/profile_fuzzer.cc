// Fuzzes the private-profile reader: the input is the profile file. Every
// section and key that the list forms name is read back with buffers of
// many sizes, and one section and key spelled by the input's first line
// ("section=key") are looked up too. Checks that lists and values are
// terminated and cut as promised, that a small buffer gets a prefix of what
// a large one gets, and that the number form agrees with the text form.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "win32/profile.h"

namespace {

constexpr DWORD kSmallSizes[] = {1, 2, 3, 5, 16};
constexpr size_t kMostNames = 8;

struct Reading {
  DWORD result;
  std::string bytes;  // the whole buffer
};

// Reads with a buffer of exactly size bytes, so that a write past it is
// caught by the address checker.
Reading Read(const char* section, const char* key, const char* default_value, DWORD size,
             const char* file) {
  std::unique_ptr<char[]> buffer(new char[size]);
  memset(buffer.get(), 'X', size);
  Reading reading;
  reading.result = GetPrivateProfileStringA(section, key, default_value, buffer.get(), size, file);
  reading.bytes.assign(buffer.get(), size);
  return reading;
}

std::string Folded(const std::string& name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// A list form: checks its shape in every buffer size and returns its names.
std::vector<std::string> ReadList(const char* section, const char* file, DWORD large) {
  const Reading whole = Read(section, nullptr, nullptr, large, file);
  const DWORD full = whole.result;
  FUZZ_CHECK(full + 2 <= large);
  // Each name ends in a null and the list in one more; an empty list is
  // two nulls.
  FUZZ_CHECK(whole.bytes[full] == '\0');
  FUZZ_CHECK(whole.bytes[full == 0 ? 1 : full - 1] == '\0');
  std::vector<std::string> names;
  for (size_t at = 0; at < full;) {
    const std::string name(whole.bytes.c_str() + at);
    FUZZ_CHECK(!name.empty());
    for (const std::string& other : names) FUZZ_CHECK(Folded(other) != Folded(name));
    names.push_back(name);
    at += name.size() + 1;
  }
  const DWORD needed = full == 0 ? 2 : full + 1;
  for (DWORD size : kSmallSizes) {
    const Reading cut = Read(section, nullptr, nullptr, size, file);
    if (needed <= size) {
      FUZZ_CHECK(cut.result == full);
      FUZZ_CHECK(cut.bytes.compare(0, needed, whole.bytes, 0, needed) == 0);
    } else if (size == 1) {
      FUZZ_CHECK(cut.result == 0 && cut.bytes[0] == '\0');
    } else {
      FUZZ_CHECK(cut.result == size - 2);
      FUZZ_CHECK(cut.bytes.compare(0, size - 2, whole.bytes, 0, size - 2) == 0);
      FUZZ_CHECK(cut.bytes[size - 2] == '\0' && cut.bytes[size - 1] == '\0');
    }
  }
  return names;
}

// The value form: the result counts the characters up to the null, and a
// small buffer gets the value's prefix.
std::string ReadValue(const char* section, const char* key, const char* default_value,
                      const char* file, DWORD large) {
  const Reading whole = Read(section, key, default_value, large, file);
  FUZZ_CHECK(whole.result < large);
  FUZZ_CHECK(strlen(whole.bytes.c_str()) == whole.result);
  const std::string value = whole.bytes.substr(0, whole.result);
  for (DWORD size : kSmallSizes) {
    const Reading cut = Read(section, key, default_value, size, file);
    const DWORD expected = whole.result < size ? whole.result : size - 1;
    FUZZ_CHECK(cut.result == expected);
    FUZZ_CHECK(cut.bytes.compare(0, expected, value, 0, expected) == 0);
    FUZZ_CHECK(cut.bytes[expected] == '\0');
  }
  return value;
}

// Leading decimal digits with an optional sign, modulo 2^32.
UINT ExpectedNumber(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  UINT number = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i) {
    number = number * 10u + static_cast<UINT>(text[i] - '0');
  }
  return negative ? 0u - number : number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Scratch().Path("profile.ini");
  fuzz::WriteWholeFile(path, data, size);
  const char* file = path.c_str();
  const DWORD large = static_cast<DWORD>(size) + 16;

  const std::vector<std::string> sections = ReadList(nullptr, file, large);
  for (size_t s = 0; s < sections.size() && s < kMostNames; ++s) {
    const char* section = sections[s].c_str();
    const std::vector<std::string> keys = ReadList(section, file, large);
    for (size_t k = 0; k < keys.size() && k < kMostNames; ++k) {
      const std::string value = ReadValue(section, keys[k].c_str(), "unused", file, large);
      FUZZ_CHECK(GetPrivateProfileIntA(section, keys[k].c_str(), 12345, file) ==
                 ExpectedNumber(value));
    }
    // A key that no line can hold is missing: the default comes back, its
    // trailing blanks dropped.
    FUZZ_CHECK(ReadValue(section, "no=such", " fallback \t", file, large) == " fallback");
    FUZZ_CHECK(GetPrivateProfileIntA(section, "no=such", -7, file) == static_cast<UINT>(-7));
  }

  // Names spelled by the input itself, found or not.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string first_line = input.substr(0, input.find_first_of("\n\0", 0, 2));
  const size_t equals = first_line.find('=');
  const std::string section = first_line.substr(0, equals);
  const std::string key = equals == std::string::npos ? "" : first_line.substr(equals + 1);
  ReadValue(section.c_str(), key.c_str(), nullptr, file, large);
  GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, file);
  ReadList(section.c_str(), file, large);
  return 0;
}
