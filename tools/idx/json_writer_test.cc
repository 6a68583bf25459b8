/*
 * Tests JsonWriter by its output alone: each test writes values and compares the whole text with
 * the expected JSON, covering escapes and invalid bytes, commas across nesting, and the named
 * fields.
 */
#include "json_writer.h"

#include <gtest/gtest.h>

namespace idx {
namespace {

// A single string at the top level, so no bracket or comma mixes with the quoted text.
std::string Quoted(const std::string& value) {
  JsonWriter json;
  json.String(value);
  return json.Text();
}

TEST(JsonWriterTest, StringsAreEscapedAndKeptValidUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A hex escape takes in all hex digits after it, so the literal "a\xff" "b" is split to keep the
  // b apart.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Bytes of a POSIX file name that are no UTF-8: stray, cut short,
      // over-long, a surrogate, past U+10FFFF.
      {"a\xff" "b", "\"a\\ufffdb\""},
      {"end\xc3", "\"end\\ufffd\""},
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.in), c.out) << c.in;
}

TEST(JsonWriterTest, CommasFollowNesting) {
  JsonWriter json;
  json.BeginObject();
  json.Key("a");
  json.BeginArray();
  json.Number(1);
  // Closing the empty object must bring back the array's own flag, or the null would lack its
  // comma.
  json.BeginObject();
  json.EndObject();
  json.Null();
  json.EndArray();
  json.Key("b");
  json.Bool(false);
  json.EndObject();
  EXPECT_EQ(json.Text(), "{\"a\":[1,{},null],\"b\":false}");
}

TEST(JsonWriterTest, FieldsAreKeyAndValue) {
  JsonWriter json;
  json.BeginObject();
  json.StringField("s", "x\ny");
  // The magnitude is 2^53 + 1, which a double cannot hold, so a detour through one would show.
  json.NumberField("n", -9007199254740993);
  json.BoolField("b", true);
  json.EndObject();
  EXPECT_EQ(json.Text(), "{\"s\":\"x\\ny\",\"n\":-9007199254740993,\"b\":true}");
}

}  // namespace
}  // namespace idx
