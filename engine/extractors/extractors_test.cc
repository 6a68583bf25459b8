// The worker's extractors called directly: what each format gives as text
// and what it leaves out, and the damaged and bounded cases.
#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "extractor_table.h"
#include "zip_members.h"

namespace dtss {
namespace {

using dtss_test::MakeZip;

// What one extraction gave, copied out of the sink so that a test can look at it after the sink is
// gone.
struct Text {
  ExtractorResult result;
  std::string text;
  bool cut = false;
};

// Goes through ExtractAnyFile under the name "file", which has no suffix to hint at a kind, so the
// format has to be told from the bytes. `most` is the sink's bound in bytes, 1 MiB unless a test
// wants a cut.
Text Extract(const std::string& bytes, size_t most = size_t{1} << 20) {
  TextSink sink(most);
  Text out;
  out.result = ExtractAnyFile(bytes, "file", &sink);
  out.text = sink.text();
  out.cut = sink.truncated();
  return out;
}

bool Has(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

#if DTSS_WORKER_HAS_ZIP
TEST(ZipPackageTest, EachKindGivesItsTextAndLeavesTheRestOut) {
  // The span splits a word in two and must not break it: "odt", "split" and "word" come out as
  // "odtsplitword". The space, tab and line-break elements each separate, giving
  // "one\ntwo\nthree\nfour". The tracked deletion must vanish while the annotation stays.
  std::string styledOdt = dtss_test::MakeOpenDocument(
      "text",
      "<office:text><text:h>headword</text:h><text:p>odt<text:span>split</text:span>word "
      "one<text:s/>two<text:tab/>three<text:line-break/>four</text:p>"
      "<text:tracked-changes><text:changed-region><text:deletion><text:p>deletedjunk"
      "</text:p></text:deletion></text:changed-region></text:tracked-changes>"
      "<office:annotation><text:p>annotationword</text:p></office:annotation></office:text>");
  std::string ods = dtss_test::MakeOpenDocument(
      "spreadsheet",
      "<office:spreadsheet><table:table table:name=\"odssheetname\"><table:table-row>"
      "<table:table-cell><text:p>cellone</text:p></table:table-cell><table:table-cell>"
      "<text:p>celltwo</text:p></table:table-cell></table:table-row></table:table>"
      "</office:spreadsheet>");
  std::string odp = dtss_test::MakeOpenDocument(
      "presentation",
      "<office:presentation><draw:page><draw:frame><text:p>odpslide</text:p></draw:frame>"
      "<presentation:notes><draw:frame><text:p>odpnote</text:p></draw:frame>"
      "</presentation:notes></draw:page></office:presentation>");
  struct Case {
    const char* label;
    std::string bytes;
    int typeCode;
    // All of `words` must occur in the text and none of `absent`. The match is by substring, so
    // the "7" of the docx case forbids that digit anywhere in its text.
    std::vector<std::string> words, absent;
  } cases[] = {
      {"docx",
       dtss_test::MakeDocx({"first body words", "second"}),
       217,
       {"first body words paragraph", "second", "footnoteword", "docxtitle", "subjectword",
        "docxauthor", "keywordword"},
       {"fieldcodejunk", "7"}},
      {"xlsx",
       dtss_test::MakeXlsx(),
       223,
       {"sharedword", "richtext", "4217", "inlineword", "sheetnameword", "xlsxtitle"},
       {"SUM", "\n0\n"}},
      {"pptx", dtss_test::MakePptx(), 223, {"slideword", "noteword", "pptxauthor"}, {}},
      {"odt",
       styledOdt,
       223,
       {"headword", "odtsplitword", "one\ntwo\nthree\nfour", "annotationword", "texttitle",
        "odfauthor", "odfkeyword"},
       {"deletedjunk", "stylejunk", "stylesjunk", "generatorjunk"}},
      {"ods", ods, 223, {"odssheetname", "cellone\ncelltwo", "spreadsheettitle"}, {}},
      {"odp", odp, 223, {"odpslide", "odpnote", "presentationtitle"}, {}},
      {"epub",
       dtss_test::MakeEpub({"chapter one &amp; more", "chapter two"}),
       223,
       {"epubtitle", "epubauthor", "chapter one & more", "chapter two"},
       {"stylejunk", "pngjunk", "OEBPS"}},
  };
  for (const Case& c : cases) {
    Text t = Extract(c.bytes);
    EXPECT_EQ(t.result.kind, ExtractorResult::kRead) << c.label << ": " << t.result.why;
    // kRead alone would not show that the right reader ran, since ExtractAnyFile falls back to the
    // archive reader or to plain extraction. The 217 of docx must come from the extractor itself,
    // because the table fills in 223 only where the result carries 0.
    EXPECT_EQ(t.result.typeCode, c.typeCode) << c.label;
    for (const std::string& w : c.words) EXPECT_TRUE(Has(t.text, w)) << c.label << ": " << w << "\n" << t.text;
    for (const std::string& w : c.absent) EXPECT_FALSE(Has(t.text, w)) << c.label << ": " << w << "\n" << t.text;
  }
}

TEST(ZipPackageTest, DamagedPackagesAreUnreadableOtherZipsNotTaken) {
  std::string docx = dtss_test::MakeDocx({"body"});
  // The w:t element is still open when w:body closes, so the zip is sound and only the XML inside
  // it is bad.
  std::string badXml = MakeZip({dtss_test::ContentTypes(),
                                {"word/document.xml", "<w:document><w:body><w:t>x</w:body>"}});
  struct Case {
    const char* label;
    std::string bytes;
    ExtractorResult::Kind kind;
  } cases[] = {
      {"cut in the middle", docx.substr(0, docx.size() / 2), ExtractorResult::kUnreadable},
      {"XML not well-formed", badXml, ExtractorResult::kUnreadable},
      {"a zip of other files", MakeZip({{"notes.txt", "zipmemberword"}}),
       ExtractorResult::kNotMine},
  };
  for (const Case& c : cases) {
    TextSink sink(1 << 20);
    // The package reader alone: another zip is left to the archive reader.
    ExtractorResult r = ExtractZipPackage(c.bytes, "f", &sink);
    EXPECT_EQ(r.kind, c.kind) << c.label << ": " << r.why;
  }
}

// The member expands to 1,048,576 bytes against a bound of 100,000 for the whole zip. ReadWhole is
// allowed 1 GiB, so only the zip's own bound can stop it. Reaching that bound is no error: the
// call succeeds, keeps exactly 100,000 bytes, and cut() tells of the loss.
TEST(ZipPackageTest, ExpansionStopsAtItsBound) {
  std::string zip = MakeZip({{"big.txt", std::string(1 << 20, 'z')}});
  ZipMembers members(zip, 100000);
  std::string name, content;
  bool longer = false;
  ASSERT_TRUE(members.Next(&name));
  ASSERT_TRUE(members.ReadWhole(size_t{1} << 30, &content, &longer));
  EXPECT_TRUE(members.cut());
  EXPECT_EQ(content.size(), 100000u);
}

// The 2000 words make 16,890 bytes, far past the bound of 1000. They are ASCII, so the cut can
// fall on any byte and the text fills the bound exactly. A cut text still counts as kRead.
TEST(ZipPackageTest, TextStopsAtTheRequestedMost) {
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "word" + std::to_string(i) + " ";
  Text t = Extract(dtss_test::MakeDocx({many}), 1000);
  EXPECT_EQ(t.result.kind, ExtractorResult::kRead);
  EXPECT_TRUE(t.cut);
  EXPECT_EQ(t.text.size(), 1000u);
}
#endif  // DTSS_WORKER_HAS_ZIP

#if DTSS_WORKER_HAS_PDF
TEST(PdfTest, PagesInOrderAfterTheProperties) {
  dtss_test::PdfDocument doc;
  doc.title = "pdftitle";
  doc.author = "pdfauthor";
  // Parentheses and the backslash have a meaning of their own in PDF strings, so this page shows
  // that they come back as plain characters.
  doc.pages = {{"one (paren) back\\slash"}, {"two"}};
  Text t = Extract(dtss_test::MakePdf(doc));
  ASSERT_EQ(t.result.kind, ExtractorResult::kRead) << t.result.why;
  EXPECT_EQ(t.result.typeCode, 204);
  // A missing piece gives npos, the largest size_t. The two order checks fail if the title or the
  // first page is missing, but a missing second page would pass them, hence the last check.
  size_t title = t.text.find("pdftitle"), one = t.text.find("one (paren) back\\slash"),
         two = t.text.find("two");
  EXPECT_LT(title, one) << t.text;
  EXPECT_LT(one, two) << t.text;
  EXPECT_NE(two, std::string::npos) << t.text;
}
#endif  // DTSS_WORKER_HAS_PDF

// Against a bound of 7, "ab" takes 2 bytes, the separator makes 3, "c" 4 and the first two-byte
// character 6. The second would reach 8, so it is left out whole and the text ends at 6 bytes.
// Append answers false although part of its piece was kept.
TEST(TextSinkTest, CutsAtACharacterStartAndSeparatesPieces) {
  TextSink sink(7);
  EXPECT_TRUE(sink.Append("ab"));
  sink.Separate();
  EXPECT_FALSE(sink.Append("c\xC3\xA9\xC3\xA9"));  // "c", then the first é would pass 7 bytes
  EXPECT_EQ(sink.text(), "ab\nc\xC3\xA9");
  EXPECT_TRUE(sink.truncated());
}

}  // namespace
}  // namespace dtss
