// Fuzzes the engine's request parser and its wildcard matcher. The input is
// a request; split at its first NUL it is also a pattern and a word to
// match. Checks the shape of every parsed tree and the matcher's plain
// answers (a word matches itself; "*" matches everything).
#include <string>

#include "fuzz_support.h"
#include "request_parser.h"

namespace {

void CheckTree(const dtss::QueryNode& node) {
  switch (node.kind) {
    case dtss::QueryNode::kTerm:
      FUZZ_CHECK(!node.words.empty() && node.children.empty());
      for (const std::string& word : node.words) FUZZ_CHECK(!word.empty());
      break;
    case dtss::QueryNode::kNot:
      FUZZ_CHECK(node.children.size() == 1);
      break;
    case dtss::QueryNode::kAnd:
    case dtss::QueryNode::kOr:
      FUZZ_CHECK(!node.children.empty());
      break;
  }
  for (const auto& child : node.children) {
    FUZZ_CHECK(child != nullptr);
    CheckTree(*child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::unique_ptr<dtss::QueryNode> tree = dtss::ParseRequest(input, &error);
  if (tree != nullptr) {
    CheckTree(*tree);
  } else {
    FUZZ_CHECK(!error.empty());
  }

  const size_t nul = input.find('\0');
  const std::string pattern = input.substr(0, nul);
  const std::string word = nul == std::string::npos ? "" : input.substr(nul + 1);
  dtss::WildcardMatch(pattern, word);
  FUZZ_CHECK(dtss::WildcardMatch("*", word));
  if (!dtss::HasWildcard(word)) FUZZ_CHECK(dtss::WildcardMatch(word, word));
  return 0;
}
