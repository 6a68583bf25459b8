// The text of an XML document read as a stream (no tree of it is built),
// chosen by rules on element names: which elements hold text, which are
// skipped whole, which end a piece of text, which attributes are text. Names
// are compared without their namespace prefix ("w:t" is "t"). One object
// per document; not shared between threads.
#ifndef ENGINE_EXTRACTORS_XML_TEXT_READER_H_
#define ENGINE_EXTRACTORS_XML_TEXT_READER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text_sink.h"

typedef struct XML_ParserStruct* XML_Parser;

namespace dtss {

struct XmlTextRules {
  // Elements whose character data, their children's too, is text; empty:
  // every element's.
  std::vector<const char*> textElements;
  // When set, text is taken only inside this element.
  const char* within = nullptr;
  // Elements whose content is never text.
  std::vector<const char*> skipElements;
  // Elements that end a piece of text where they start and end (paragraphs,
  // cells, breaks).
  std::vector<const char*> breakElements;
  // (element, attribute) pairs whose value is text.
  std::vector<std::pair<const char*, const char*>> attributeText;
  // Spreadsheet cells: the value <v> of a cell <c> is text unless the cell
  // is typed "s" (its value is then a number of a shared string).
  bool cellValues = false;
};

class XmlTextReader {
 public:
  XmlTextReader(const XmlTextRules& rules, TextSink* sink);
  ~XmlTextReader();
  XmlTextReader(const XmlTextReader&) = delete;
  XmlTextReader& operator=(const XmlTextReader&) = delete;

  // Parses the next bytes of the document (`last` with its end). False when
  // the document is not well-formed, nests too deep, or the parser ran out
  // of memory: error() then says. Once the sink is full the rest is passed
  // over and true returned.
  bool Feed(const char* data, size_t size, bool last);
  const std::string& error() const { return error_; }

 private:
  static void OnStart(void* self, const char* name, const char** attributes);
  static void OnEnd(void* self, const char* name);
  static void OnText(void* self, const char* text, int length);
  void Start(const char* name, const char** attributes);
  void End();
  void Text(const char* text, int length);

  const XmlTextRules& rules_;
  TextSink* sink_;
  XML_Parser parser_;
  std::vector<uint8_t> open_;  // what each open element is (kind bits)
  int textDepth_ = 0;          // open elements that make their content text
  int skipDepth_ = 0;
  int withinDepth_ = 0;
  bool sharedCell_ = false;    // the open cell's value names a shared string
  bool stopped_ = false;       // the sink is full
  std::string error_;
};

}  // namespace dtss

#endif  // ENGINE_EXTRACTORS_XML_TEXT_READER_H_
