/*
 * Builds JSON in one growing string, with a stack of flags that decides where commas go. Keys and
 * values pass through BeforeValue first, which writes the comma; Key then sets after_key_ so that
 * its value gets none. Quoted escapes text and has Utf8Length check the bytes from 0x80 up.
 * Nesting is not checked: the caller pairs each Begin with its End and puts a Key before each
 * value in an object.
 */
#include "json_writer.h"

#include <cstdio>

namespace idx {
namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
size_t Utf8Length(const std::string& text, size_t at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length;
  uint32_t low_limit;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start over-long forms, and a lead above 0xF4 would go past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    low_limit = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low_limit = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low_limit = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, so the code grows from 0x2 to
  // 0x82 and then to 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Refuses over-long forms, such as E0 80 AF, which decodes to 0x2F, and the surrogates, which
  // UTF-8 may not encode.
  if (code < low_limit || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At the top level the stack is empty and no comma is written.
  if (!has_value_.empty()) {
    if (has_value_.back()) text_ += ',';
    has_value_.back() = true;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  has_value_.push_back(false);
}

void JsonWriter::EndObject() {
  text_ += '}';
  if (!has_value_.empty()) has_value_.pop_back();
}

void JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  has_value_.push_back(false);
}

void JsonWriter::EndArray() {
  text_ += ']';
  if (!has_value_.empty()) has_value_.pop_back();
}

void JsonWriter::Key(const std::string& name) {
  BeforeValue();
  Quoted(name);
  text_ += ':';
  after_key_ = true;
}

void JsonWriter::String(const std::string& value) {
  BeforeValue();
  Quoted(value);
}

void JsonWriter::Number(int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

void JsonWriter::StringField(const std::string& name, const std::string& value) {
  Key(name);
  String(value);
}

void JsonWriter::NumberField(const std::string& name, int64_t value) {
  Key(name);
  Number(value);
}

void JsonWriter::BoolField(const std::string& name, bool value) {
  Key(name);
  Bool(value);
}

void JsonWriter::Quoted(const std::string& value) {
  text_ += '"';
  size_t at = 0;
  while (at < value.size()) {
    // Unsigned, because a plain char may be signed and bytes from 0x80 up would then compare as
    // below 0x20.
    unsigned char c = static_cast<unsigned char>(value[at]);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += static_cast<char>(c);
    } else if (c == '\n') {
      text_ += "\\n";
    } else if (c == '\t') {
      text_ += "\\t";
    } else if (c == '\r') {
      text_ += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      text_ += escaped;
    } else if (c >= 0x80) {
      size_t length = Utf8Length(value, at);
      // Only one byte is skipped, so the next is judged afresh: ED A0 80 gives three replacements.
      if (length == 0) {
        text_ += "\\ufffd";
        ++at;
        continue;
      }
      text_.append(value, at, length);
      at += length;
      continue;
    } else {
      text_ += static_cast<char>(c);
    }
    ++at;
  }
  text_ += '"';
}

}  // namespace idx
