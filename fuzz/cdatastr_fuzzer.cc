// Fuzzes CDATASTR::EnumItems in both forms. The input's first byte is the
// separator (0: the default), the rest the text. Checks that enumeration
// ends and moves forward, that items hold neither the separator nor blanks
// at their ends, and that the number form walks the same items and reads
// the leading digits of each, saturating.
#include <string>
#include <vector>

#include "baseutil/cdatastr.h"
#include "fuzz_support.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The leading digits of item, saturating at 0xFFFFFFFF; false when it does
// not begin with a digit.
bool LeadingNumber(const std::string& item, unsigned int* number) {
  if (item.empty() || item[0] < '0' || item[0] > '9') return false;
  unsigned long long value = 0;
  for (size_t i = 0; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(item[i] - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  *number = static_cast<unsigned int>(value);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char separator = static_cast<char>(data[0]);
  const char used = separator == '\0' ? ',' : separator;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  CDATASTR list(text.c_str());
  const unsigned int length = list.GetStrLen();

  std::vector<std::string> items;
  std::vector<unsigned int> ends;
  unsigned int index = 0;
  CSTRING item;
  while (true) {
    const unsigned int before = index;
    if (!list.EnumItems(&index, &item, separator)) {
      FUZZ_CHECK(index == before);
      break;
    }
    FUZZ_CHECK(index > before && index <= length);
    const std::string found(static_cast<const char*>(item));
    FUZZ_CHECK(found.find(used) == std::string::npos);
    FUZZ_CHECK(found.empty() || (!IsBlank(found.front()) && !IsBlank(found.back())));
    items.push_back(found);
    ends.push_back(index);
  }
  // Past the end there is nothing, whatever the position.
  for (unsigned int past : {length, length + 1, 0xFFFFFFFFu}) {
    unsigned int at = past;
    FUZZ_CHECK(!list.EnumItems(&at, &item, separator) && at == past);
  }

  index = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const unsigned int sentinel = 0xA5A5A5A5u;
    unsigned int number = sentinel;
    unsigned int expected = sentinel;
    const bool has_number = LeadingNumber(items[i], &expected);
    FUZZ_CHECK((list.EnumItems(&index, &number, separator) != 0) == has_number);
    FUZZ_CHECK(number == expected);
    FUZZ_CHECK(index == ends[i]);
  }
  unsigned int number = 0;
  const unsigned int at_end = index;
  FUZZ_CHECK(!list.EnumItems(&index, &number, separator) && index == at_end);
  return 0;
}
