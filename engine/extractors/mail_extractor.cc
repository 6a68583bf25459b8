// Mail through GMime: a message (.eml) or an mbox folder of them. Of each
// message its From, To, Cc, Subject and Date, the text of its text parts
// (transfer encodings undone, converted from the character set each names;
// HTML parts read as HTML), and its attachments of the kinds the engine
// reads (nested_extraction.h), messages forwarded inside it too.
#include <gmime/gmime.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "nested_extraction.h"
#include "text_extraction.h"

namespace dtss {
namespace {

// Owns one reference to a GLib object and gives it back at scope end, so the early returns below
// need no cleanup. Only for objects this code created; what a getter lends from a message must not
// be wrapped.
template <typename T>
struct Unref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref<T>>;

// GMime must be initialised before its first use. The once_flag lets concurrent or repeated
// extractions call this freely.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// The list belongs to the message and is only borrowed; the string made from it is ours and goes
// back through g_free. A missing or empty list adds no label.
void AppendAddresses(InternetAddressList* list, TextSink* sink) {
  if (list == nullptr || internet_address_list_length(list) == 0) return;
  char* text = internet_address_list_to_string(list, nullptr, FALSE);
  if (text == nullptr) return;
  AppendLabel(text, sink);
  g_free(text);
}

// The part's content with its transfer encoding undone and, when it names
// a character set other than UTF-8 that can be converted, in UTF-8.
bool DecodedContent(GMimeObject* object, bool convert, NestingBudget* budget,
                    std::string* out) {
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
  if (content == nullptr) return false;
  GPtr<GMimeStream> memory(g_mime_stream_mem_new());
  GPtr<GMimeStream> filtered(g_mime_stream_filter_new(memory.get()));
  const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
  // US-ASCII is already valid UTF-8, so it needs no filter either. A character set that cannot be
  // converted yields a null filter, and the bytes then pass through as they are.
  if (convert && charset != nullptr && g_ascii_strcasecmp(charset, "utf-8") != 0 &&
      g_ascii_strcasecmp(charset, "us-ascii") != 0) {
    GMimeFilter* filter = g_mime_filter_charset_new(charset, "UTF-8");
    if (filter != nullptr) {
      g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter);
      // The filter stream holds its own reference, so the one from creation is dropped here.
      g_object_unref(filter);
    }
  }
  if (g_mime_data_wrapper_write_to_stream(content, filtered.get()) < 0) return false;
  // Pushes out what the filters still hold back; without it the end of the text could be missing
  // from the byte array.
  g_mime_stream_flush(filtered.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
  if (bytes == nullptr) return false;
  // A part that passes the budget keeps what fits (then budget->exceeded).
  size_t fits = budget->left() < bytes->len ? budget->left() : bytes->len;
  // `fits` is worked out before this call because a failed Take uses up the whole budget. With 10
  // bytes left and a part of 25, `fits` is 10, Take sets `exceeded`, and the first 10 bytes are
  // still returned.
  budget->Take(bytes->len);
  out->assign(reinterpret_cast<const char*>(bytes->data), fits);
  return true;
}

void ReadMessage(GMimeMessage* message, TextSink* sink, NestingBudget* budget);

// Walks one MIME tree depth first. `level` bounds the recursion through multiparts of one message
// and starts again at 0 for a forwarded one; budget->depth bounds the messages and archives inside
// each other.
void ReadPart(GMimeObject* object, TextSink* sink, NestingBudget* budget, int level) {
  if (object == nullptr || sink->full() || budget->exceeded || level > 64) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      ReadPart(g_mime_multipart_get_part(multipart, i), sink, budget, level + 1);
    }
    return;
  }
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner == nullptr || budget->depth >= kMaxNestingDepth) return;
    // Raised only around the inner message, so siblings that follow see the old depth. At depth 4
    // (kMaxNestingDepth) a forwarded message is passed over.
    ++budget->depth;
    ReadMessage(inner, sink, budget);
    --budget->depth;
    return;
  }
  if (!GMIME_IS_PART(object)) return;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  const char* fileName = g_mime_part_get_filename(GMIME_PART(object));
  bool text = type != nullptr && g_mime_content_type_is_type(type, "text", "*");
  bool html = text && g_mime_content_type_is_type(type, "text", "html");
  // A text part marked as an attachment but without a file name counts as body text.
  bool attachment = g_mime_part_is_attachment(GMIME_PART(object)) && fileName != nullptr;
  std::string content;
  // Only text parts are converted; a character set named on any other part must not alter its
  // bytes.
  if (!DecodedContent(object, text, budget, &content)) return;
  if (text && !attachment) {
    ExtractOptions options;
    options.skipBinary = true;
    options.maxBytes = budget->left();
    // The made-up name carries the part's declared type to ExtractText, as a body part often has
    // no file name.
    Extracted extracted = ExtractText(content, html ? "part.html" : "part.txt", options);
    if (!extracted.ok || extracted.skipped) return;
    sink->Separate();
    sink->Append(extracted.text);
    return;
  }
  if (fileName != nullptr) AppendLabel(fileName, sink);
  // The format is found again from the bytes and the name, so an attached archive or message is
  // opened one level deeper under the same budget.
  ExtractMember(content, fileName != nullptr ? fileName : "attachment", sink, budget);
}

// Headers go into the sink before the parts, so they are kept first when the bound is small. The
// date is the header's text as written, not a parsed time.
void ReadMessage(GMimeMessage* message, TextSink* sink, NestingBudget* budget) {
  AppendAddresses(g_mime_message_get_from(message), sink);
  AppendAddresses(g_mime_message_get_to(message), sink);
  AppendAddresses(g_mime_message_get_cc(message), sink);
  const char* subject = g_mime_message_get_subject(message);
  if (subject != nullptr) AppendLabel(subject, sink);
  const char* date = g_mime_object_get_header(GMIME_OBJECT(message), "Date");
  if (date != nullptr) AppendLabel(date, sink);
  ReadPart(g_mime_message_get_mime_part(message), sink, budget, 0);
}

}  // namespace

// Serves both the outermost file (through ExtractMail) and mail found inside other files (through
// ExtractMember, which has already raised the depth). It leaves `exceeded` for the owner of the
// budget to act on.
ExtractorResult ReadMail(const std::string& bytes, const std::string&, TextSink* sink,
                         NestingBudget* budget) {
  InitOnce();
  // An mbox starts with "From " and a space, a plain message may start with "From:". Input shorter
  // than five bytes simply compares unequal.
  bool mbox = bytes.compare(0, 5, "From ") == 0;
  GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), mbox ? GMIME_FORMAT_MBOX : GMIME_FORMAT_MESSAGE);
  size_t messages = 0;
  while (!g_mime_parser_eos(parser.get()) && !sink->full() && !budget->exceeded) {
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    // A failure after the first message keeps what was read and still counts as read; only a
    // failure at the first makes the file unreadable.
    if (!message) break;
    ++messages;
    ReadMessage(message.get(), sink, budget);
    if (!mbox) break;
  }
  if (messages == 0) return ExtractorResult::Unreadable("damaged message");
  return ExtractorResult::Read();
}

ExtractorResult ExtractMail(const std::string& bytes, const std::string& name, TextSink* sink) {
  // Sized by the outer file: unless the environment sets it, 1 MiB of mail may expand to 100 MiB,
  // and 100 KiB gets the 64 MiB minimum.
  NestingBudget budget(bytes.size());
  ExtractorResult result = ReadMail(bytes, name, sink, &budget);
  // Marked only after reading, since a marked sink drops all later text.
  if (budget.exceeded) sink->MarkTruncated();
  return result;
}

}  // namespace dtss
