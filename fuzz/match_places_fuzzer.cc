// Fuzzes the match places of a request in a text, the marks that a search
// result's lines show. The input split at its first NUL is a request and a
// text (no NUL: the input is both). Checks that every place lies inside the
// text, places come in order without touching, and that each begins and
// ends a word of the text as the tokenizer reads it.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "match_places.h"
#include "request_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string request = input.substr(0, split);
  const std::string text = split == std::string::npos ? input : input.substr(split + 1);
  std::string error;
  std::unique_ptr<dtss::QueryNode> query = dtss::ParseRequest(request, &error);
  if (query == nullptr) return 0;
  for (bool caseSensitive : {false, true}) {
    dtss::FoldSettings fold;
    fold.caseSensitive = caseSensitive;
    dtss::TextPlaces places = dtss::FindMatchPlaces(*query, text, fold);
    // The word edges of the text.
    std::string starts(text.size() + 1, 0), ends(text.size() + 1, 0);
    dtss::WordScanner scanner(text.data(), text.size(), fold);
    std::string word;
    size_t start, end;
    while (scanner.Next(&word, &start, &end)) {
      starts[start] = 1;
      ends[end] = 1;
    }
    size_t last_end = 0;
    for (size_t i = 0; i < places.size(); ++i) {
      FUZZ_CHECK(places[i].first < places[i].second && places[i].second <= text.size());
      FUZZ_CHECK(i == 0 || places[i].first > last_end);
      FUZZ_CHECK(starts[places[i].first] && ends[places[i].second]);
      last_end = places[i].second;
    }
  }
  return 0;
}
