/*
 * Streams XML through expat and passes the wanted character data to a sink. Feed drives the
 * parser, whose callbacks come back through static functions to Start, End and Text. Start pushes
 * each element's kind and raises the matching depth counters, End undoes exactly that, and Text
 * decides from the counters alone. A full sink stops the parse as a success, whereas malformed XML
 * or too deep nesting fails it with `error_` set.
 */
#include "xml_text_reader.h"

#include <expat.h>

#include <climits>
#include <cstring>

namespace dtss {
namespace {

// Bits, since one element can be several kinds at once, such as a text element that also breaks.
constexpr uint8_t kText = 1, kSkip = 2, kWithin = 4, kBreak = 8;
constexpr size_t kMaxDepth = 4096;

// Prefixes are ignored, so "w:t" and "a:t" both match the rule "t".
const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

bool Listed(const std::vector<const char*>& names, const char* local) {
  for (const char* n : names) {
    if (std::strcmp(n, local) == 0) return true;
  }
  return false;
}

}  // namespace

XmlTextReader::XmlTextReader(const XmlTextRules& rules, TextSink* sink)
    : rules_(rules), sink_(sink), parser_(XML_ParserCreate("UTF-8")) {
  // A constructor cannot return failure; Feed reports the missing parser.
  if (parser_ == nullptr) return;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlTextReader::OnStart, &XmlTextReader::OnEnd);
  XML_SetCharacterDataHandler(parser_, &XmlTextReader::OnText);
}

XmlTextReader::~XmlTextReader() {
  if (parser_ != nullptr) XML_ParserFree(parser_);
}

bool XmlTextReader::Feed(const char* data, size_t size, bool last) {
  if (parser_ == nullptr) {
    error_ = "no memory for the XML parser";
    return false;
  }
  if (stopped_) return true;
  // With `last` set the loop runs even for no bytes, so that expat learns of the end and can
  // report an unfinished document.
  while (size > 0 || last) {
    // XML_Parse takes an int length, so a larger buffer goes in pieces and only the final one may
    // carry the end mark.
    int piece = size > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(size);
    bool end = last && static_cast<size_t>(piece) == size;
    if (XML_Parse(parser_, data, piece, end ? 1 : 0) == XML_STATUS_ERROR) {
      // Stopping the parser from Text also comes back as an error, but there it only means the
      // sink is full.
      if (stopped_) return true;
      // A reason set by Start is kept over expat's own message, which would only say that parsing
      // was aborted.
      error_ = error_.empty() ? XML_ErrorString(XML_GetErrorCode(parser_)) : error_;
      return false;
    }
    data += piece;
    size -= static_cast<size_t>(piece);
    if (end) break;
  }
  return true;
}

void XmlTextReader::OnStart(void* self, const char* name, const char** attributes) {
  static_cast<XmlTextReader*>(self)->Start(name, attributes);
}
void XmlTextReader::OnEnd(void* self, const char*) { static_cast<XmlTextReader*>(self)->End(); }
void XmlTextReader::OnText(void* self, const char* text, int length) {
  static_cast<XmlTextReader*>(self)->Text(text, length);
}

void XmlTextReader::Start(const char* name, const char** attributes) {
  if (open_.size() >= kMaxDepth) {
    error_ = "elements nested too deep";
    XML_StopParser(parser_, XML_FALSE);
    return;
  }
  const char* local = LocalName(name);
  uint8_t kind = 0;
  if (Listed(rules_.textElements, local)) kind |= kText;
  if (Listed(rules_.skipElements, local)) kind |= kSkip;
  if (rules_.within != nullptr && std::strcmp(rules_.within, local) == 0) kind |= kWithin;
  if (Listed(rules_.breakElements, local)) kind |= kBreak;
  if (rules_.cellValues) {
    if (std::strcmp(local, "c") == 0) {
      // A cell with t="s" holds an index into the shared strings, not text: the 5 in its "v" is
      // left out, while a plain cell's 42 is taken. Reset at each cell, as the attribute may be
      // absent.
      sharedCell_ = false;
      for (const char** a = attributes; a[0] != nullptr; a += 2) {
        if (std::strcmp(a[0], "t") == 0) sharedCell_ = std::strcmp(a[1], "s") == 0;
      }
    } else if (std::strcmp(local, "v") == 0 && !sharedCell_) {
      kind |= kText;
    }
  }
  // The kind is stored, not worked out again in End, because for "v" it depends on the cell's
  // state.
  open_.push_back(kind);
  if (kind & kText) ++textDepth_;
  if (kind & kSkip) ++skipDepth_;
  if (kind & kWithin) ++withinDepth_;
  if (kind & kBreak) sink_->Separate();
  for (const auto& pair : rules_.attributeText) {
    if (std::strcmp(pair.first, local) != 0) continue;
    for (const char** a = attributes; a[0] != nullptr; a += 2) {
      if (std::strcmp(LocalName(a[0]), pair.second) != 0) continue;
      sink_->Separate();
      sink_->Append(a[1], std::strlen(a[1]));
      sink_->Separate();
    }
  }
}

void XmlTextReader::End() {
  if (open_.empty()) return;
  uint8_t kind = open_.back();
  open_.pop_back();
  if (kind & kText) --textDepth_;
  if (kind & kSkip) --skipDepth_;
  if (kind & kWithin) --withinDepth_;
  if (kind & kBreak) sink_->Separate();
}

// A skipped element wins over a text element inside it. Expat may deliver one run in several
// calls, so no separator is added here, which would split words.
void XmlTextReader::Text(const char* text, int length) {
  if (skipDepth_ > 0) return;
  if (rules_.within != nullptr && withinDepth_ == 0) return;
  if (!rules_.textElements.empty() && textDepth_ == 0) return;
  if (!sink_->Append(text, static_cast<size_t>(length))) {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }
}

}  // namespace dtss
