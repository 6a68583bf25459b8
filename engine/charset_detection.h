// Tells the character set of a text that is neither UTF-8 nor UTF-16 from
// its bytes and converts it to UTF-8: Cyrillic, Greek, Central European,
// Hebrew, Thai, Turkish code pages, and the multibyte sets of Japanese,
// Chinese and Korean. Which build has it: charset_detection_<kind>.cc, as
// CMake found the detector. Stateless functions, safe from any thread.
#ifndef ENGINE_CHARSET_DETECTION_H_
#define ENGINE_CHARSET_DETECTION_H_

#include <string>

namespace dtss {

// True, with *utf8 holding the text, when the bytes were told to be of a
// character set other than Windows-1252 (or its subset Latin-1) in which
// ASCII stands for itself, and they convert cleanly (a byte now and then
// that does not fit becomes U+FFFD). False when nothing is sure, when the
// set is Windows-1252, or in a build without the detector: the caller then
// reads the bytes as Windows-1252; *utf8 is undefined.
bool DecodeDetectedCharset(const std::string& bytes, std::string* utf8);

// The name of the character set the detector tells for the bytes, "" when
// it tells none or the build has no detector (for tests and the log).
std::string DetectCharsetName(const std::string& bytes);

}  // namespace dtss

#endif  // ENGINE_CHARSET_DETECTION_H_
