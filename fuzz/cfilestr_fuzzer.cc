// Fuzzes the CFILESTR text form. The input is split at its NUL bytes: the
// first piece is a text assigned as a host would, each later piece a spec
// to append, its first byte choosing the flag word. Checks that enumeration
// ends and moves forward, that RemoveBackslashes and CleanFileSpecs change
// only what they promise, that text made by the members stays storable in a
// private-profile value (no line break, no blank at either end, not the
// same quote at both ends), and that every spec an append accepts comes
// back with its flags, a single spec exactly as given. A text that holds
// escapes ("|s", "|v", "|b", "|t") may give specs that end in blanks or
// repeat another's spec; those two checks hold for texts without them.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "baseutil/cfilestr.h"
#include "fuzz_support.h"

namespace {

using Spec = std::pair<std::string, DWORD>;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsQuote(char c) { return c == '"' || c == '\''; }

std::string Text(const CSTRING& s) { return std::string(static_cast<const char*>(s)); }

std::vector<Spec> Specs(const CFILESTR& set) {
  std::vector<Spec> specs;
  unsigned int index = 0;
  CSTRING spec;
  DWORD flags = 0;
  const unsigned int length = set.GetStrLen();
  while (true) {
    const unsigned int before = index;
    if (!set.EnumFileSpecs(&index, &spec, &flags)) {
      FUZZ_CHECK(index == before);
      break;
    }
    FUZZ_CHECK(index > before && index <= length);
    FUZZ_CHECK(spec.GetStrLen() > 0);
    specs.emplace_back(Text(spec), flags);
  }
  // Null outputs walk the same items.
  unsigned int index2 = 0;
  size_t count = 0;
  while (set.EnumFileSpecs(&index2, nullptr, nullptr)) ++count;
  FUZZ_CHECK(count == specs.size());
  return specs;
}

// What members make can be stored as a private-profile value unchanged.
void CheckStorable(const CFILESTR& set) {
  const std::string text = Text(set);
  FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos);
  if (text.empty()) return;
  FUZZ_CHECK(!IsBlank(text.front()) && !IsBlank(text.back()));
  FUZZ_CHECK(!(text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front()));
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The specs that an accepted append of a list text adds: items parted by
// ';', blanks around items and specs passed over, "|N" the flag word.
std::vector<Spec> ListItems(const std::string& list) {
  std::vector<Spec> items;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = Trimmed(list.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    const size_t mark = item.rfind('|');
    if (mark == std::string::npos) {
      items.emplace_back(item, 0);
    } else {
      items.emplace_back(Trimmed(item.substr(0, mark)),
                         static_cast<DWORD>(std::stoul(Trimmed(item.substr(mark + 1)))));
    }
  }
  return items;
}

bool HoldsEscape(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '|' && std::string("svbt").find(text[i + 1]) != std::string::npos) return true;
  }
  return false;
}

DWORD FlagsFor(unsigned char choice) {
  static constexpr DWORD kFlags[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 7, 10, 0xFFFFFFFFu, 0x80000000u};
  return kFlags[choice % (sizeof kFlags / sizeof kFlags[0])];
}

// Drops trailing path separators, keeping one of a spec made only of them.
std::string WithoutTrailingSeparators(std::string spec) {
  while (spec.size() > 1 && IsPathSeparator(spec.back())) spec.pop_back();
  return spec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (size_t start = 0; start <= input.size();) {
    size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    pieces.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  CFILESTR assigned;
  assigned = pieces[0].c_str();
  const std::vector<Spec> as_assigned = Specs(assigned);

  {
    CFILESTR stripped(pieces[0].c_str());
    FUZZ_CHECK(stripped.RemoveBackslashes() != 0);
    const std::vector<Spec> after = Specs(stripped);
    std::vector<Spec> expected;
    for (const Spec& spec : as_assigned) {
      expected.emplace_back(WithoutTrailingSeparators(spec.first), spec.second);
    }
    FUZZ_CHECK(after == expected);
  }

  CFILESTR set(pieces[0].c_str());
  FUZZ_CHECK(set.CleanFileSpecs(0) != 0);
  CheckStorable(set);
  std::vector<Spec> specs = Specs(set);
  const bool escaped = HoldsEscape(Text(set));
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string& spec = specs[i].first;
    FUZZ_CHECK(escaped || Trimmed(spec) == spec);
    FUZZ_CHECK(spec.find_first_of("\r\n") == std::string::npos);
    for (size_t j = 0; j < i; ++j) FUZZ_CHECK(escaped || specs[j] != specs[i]);
  }
  // Every spec of the host's text that holds no line break survives
  // cleaning, trimmed (an escaped blank at its end is part of it).
  for (const Spec& spec : as_assigned) {
    const std::string trimmed = Trimmed(spec.first);
    if (trimmed.empty() || spec.first.find_first_of("\r\n") != std::string::npos) continue;
    bool found = false;
    for (const Spec& kept : specs) {
      found = found || (kept.second == spec.second && Trimmed(kept.first) == trimmed);
    }
    FUZZ_CHECK(found);
  }
  // Cleaning what cleaning made changes nothing.
  {
    CFILESTR again(static_cast<const char*>(set));
    FUZZ_CHECK(again.CleanFileSpecs(0) != 0);
    FUZZ_CHECK(Text(again) == Text(set));
  }

  for (size_t p = 1; p < pieces.size(); ++p) {
    if (pieces[p].empty()) continue;
    const unsigned char choice = static_cast<unsigned char>(pieces[p][0]);
    const DWORD flags = FlagsFor(choice);
    const std::string spec = pieces[p].substr(1);
    const std::string before = Text(set);
    if ((choice & 0x80) != 0) {
      // One spec, whatever it holds, back exactly as given.
      const bool holdable = !spec.empty() && spec.find_first_of("\r\n") == std::string::npos;
      FUZZ_CHECK((set.AppendSingleFileSpec(spec.c_str(), flags) != 0) == holdable);
      if (!holdable) {
        FUZZ_CHECK(Text(set) == before);
        continue;
      }
      CheckStorable(set);
      const std::vector<Spec> now = Specs(set);
      FUZZ_CHECK(now.size() == specs.size() + 1);
      FUZZ_CHECK(std::equal(specs.begin(), specs.end(), now.begin()));
      FUZZ_CHECK(now.back() == Spec(spec, flags));
      specs = now;
      continue;
    }
    if (!set.AppendFileSpec(spec.c_str(), flags)) {
      FUZZ_CHECK(Text(set) == before);
      continue;
    }
    CheckStorable(set);
    const std::vector<Spec> now = Specs(set);
    const bool is_list = flags == 0 && spec.find_first_of(";|") != std::string::npos;
    const std::vector<Spec> added = is_list ? ListItems(spec) : std::vector<Spec>{{spec, flags}};
    FUZZ_CHECK(!added.empty());
    FUZZ_CHECK(now.size() == specs.size() + added.size());
    FUZZ_CHECK(std::equal(specs.begin(), specs.end(), now.begin()));
    FUZZ_CHECK(std::equal(added.begin(), added.end(), now.begin() + specs.size()));
    specs = now;
  }

  FUZZ_CHECK(set.RemoveBackslashes() != 0);
  CheckStorable(set);
  return 0;
}
