// The build without a character-set detector: every text that is not
// UTF-8 is read as Windows-1252.
#include "charset_detection.h"

namespace dtss {

bool DecodeDetectedCharset(const std::string&, std::string*) { return false; }

std::string DetectCharsetName(const std::string&) { return std::string(); }

}  // namespace dtss
