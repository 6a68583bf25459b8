// A small writer of JSON text for the --json output of idx: objects, arrays,
// strings, numbers, booleans and null, with the commas placed for the caller.
// Strings are written as UTF-8; a byte that is not part of valid UTF-8 (file
// names on POSIX are bytes) becomes U+FFFD. Not thread-safe.
#ifndef IDX_JSON_WRITER_H_
#define IDX_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace idx {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Inside an object: the name of the next value.
  void Key(const std::string& name);
  void String(const std::string& value);
  void Number(int64_t value);
  void Bool(bool value);
  void Null();
  // Inside an object: Key(name), then the value.
  void StringField(const std::string& name, const std::string& value);
  void NumberField(const std::string& name, int64_t value);
  void BoolField(const std::string& name, bool value);

  // The text written so far.
  const std::string& Text() const { return text_; }

 private:
  void BeforeValue();
  void Quoted(const std::string& value);

  std::string text_;
  // One entry per open object or array: whether it already holds a value.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

}  // namespace idx

#endif  // IDX_JSON_WRITER_H_
