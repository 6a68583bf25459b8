// Documents read by the extractor worker, through the engine's entry points:
// each format found by its words with its type code, damaged and locked
// files and a worker that crashes, hangs, eats memory, garbles its reply or
// claims more text than asked
// counted unreadable and named while the job goes on.
#include <cstdlib>
#include <map>

#include "document_fixtures.h"
#include "engine_fixture.h"
#include "test_platform.h"

namespace dtss_test {
namespace {

using Names = std::vector<std::string>;

// Clears the worker's settings on both sides of a test: after the base class has set up, and
// before it tears down, so that a test that failed midway leaves none behind.
class DocumentTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ClearWorkerSettings();
  }
  void TearDown() override {
    ClearWorkerSettings();
    EngineTest::TearDown();
  }

  // The worker's test settings never leak from one test into the next.
  static void ClearWorkerSettings() {
    for (const char* name :
         {"IDXLIB_WORKER_FAULTS", "IDXLIB_WORKER_SECONDS", "IDXLIB_WORKER_MEMORY_MIB"}) {
      idxlib_testing::SetVariable(name, nullptr);
    }
  }

  // Reads the options first and changes one field, so that the others go back as they came. A
  // failed ASSERT here leaves this helper only, not the test that called it.
  void SetReaderThreads(uint32_t threads) {
    EngineOptionsRecord options;
    std::memset(&options, 0, sizeof(options));
    options.size = sizeof(options);
    int16_t result = -1;
    api_.getOptions(&options, &result);
    ASSERT_EQ(result, 0);
    options.readerThreads = threads;
    api_.setOptions(&options, &result);
  }

  // The tab before the path and the line end after it make a search for this text match a whole
  // entry, not a longer name that merely begins the same.
  std::string Unreadable(const std::string& relative) const {
    return "unreadable\t" + docs_ + "/" + relative + "\n";
  }
};

// Page one holds alpha and bravo on separate lines; charlie stands on page two alone. Unused when
// the worker is built without PDF, hence the attribute.
[[maybe_unused]] PdfDocument TwoPagePdf(PdfLock lock = PdfLock::kNone) {
  PdfDocument doc;
  doc.title = "Quarterly pdftitle";
  doc.author = "Ada pdfauthor";
  doc.pages = {{"first page holds alpha", "and bravo"}, {"second page holds charlie"}};
  doc.lock = lock;
  return doc;
}

#if DTSS_WORKER_HAS_PDF
TEST_F(DocumentTest, PdfTextTitleAndAuthorFound) {
  Doc("report.pdf", MakePdf(TwoPagePdf()));
  Doc("misnamed.txt", MakePdf(TwoPagePdf()));  // told by its bytes
  Doc("owner-only.pdf", MakePdf(TwoPagePdf(PdfLock::kOwnerPassword)));
  Doc("plain.txt", "alpha in plain text");
  // 0 is the result expected when every file can be read; the tests with unreadable files expect
  // 4, whether one file fails or several.
  ASSERT_EQ(IndexDocs(), 0) << (messages_.empty() ? "" : messages_.back());
  std::map<std::string, int> types = TypeCodes();
  EXPECT_EQ(types["report.pdf"], 204);
  EXPECT_EQ(types["misnamed.txt"], 204);
  EXPECT_EQ(types["owner-only.pdf"], 204);
  EXPECT_EQ(types["plain.txt"], 203);
  const Names pdfs{"misnamed.txt", "owner-only.pdf", "report.pdf"};
  struct Case {
    const char* request;
    Names expected;
  } cases[] = {
      {"alpha", {"misnamed.txt", "owner-only.pdf", "plain.txt", "report.pdf"}},
      {"\"holds alpha and bravo\"", pdfs},  // lines of a page in reading order
      {"charlie", pdfs},
      {"pdftitle", pdfs},
      {"pdfauthor", pdfs},
      {"Helvetica OR BaseFont OR endobj", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.expected) << c.request;
    // The search without an index reads them the same way.
    EXPECT_EQ(Relative(Search(c.request, {}, "", {{docs_, true}})), c.expected) << c.request;
  }
}

// The file text service reads a document through the worker as index jobs
// do: the text a search result shows, with the places of the match.
TEST_F(DocumentTest, FileTextOfAPdfComesThroughTheWorker) {
  std::string path = Doc("report.pdf", MakePdf(TwoPagePdf()));
  idxengine::DtssGetFileMatchesFn getFileMatches = nullptr;
  Load(&getFileMatches, "_dtssGetFileMatches");
  struct Taken {
    std::string text;
    std::vector<std::string> marked;
  } taken;
  idxengine::FileMatchRecord record;
  std::memset(&record, 0, sizeof(record));
  record.size = sizeof(record);
  record.path = path.c_str();
  record.request = "charlie OR bravo";
  // The lambda captures nothing; what it receives reaches taken through userData. Text is copied
  // by its length, and each place is a half-open range, so end - start is the length of the match.
  record.callback = [](void* user, const char* text, uint32_t length,
                       const idxengine::FileMatchPlace* places, uint32_t count, uint16_t) {
    auto* out = static_cast<Taken*>(user);
    out->text.assign(text, length);
    for (uint32_t i = 0; i < count; ++i) {
      out->marked.push_back(out->text.substr(places[i].start, places[i].end - places[i].start));
    }
  };
  record.userData = &taken;
  int16_t result = -1;
  getFileMatches(&record, &result);
  ASSERT_EQ(result, 0);
  EXPECT_NE(taken.text.find("second page holds charlie"), std::string::npos) << taken.text;
  EXPECT_EQ(taken.text.find("endobj"), std::string::npos);
  // Places are expected in text order, page one before page two, though the request names charlie
  // first.
  EXPECT_EQ(taken.marked, (std::vector<std::string>{"bravo", "charlie"}));
}

TEST_F(DocumentTest, DamagedAndLockedPdfsUnreadableAndNamed) {
  std::string whole = MakePdf(TwoPagePdf());
  Doc("locked.pdf", MakePdf(TwoPagePdf(PdfLock::kUserPassword)));
  // Begins with the PDF header, so it is told as a PDF and goes to the worker, but it holds no
  // objects to read.
  Doc("junk.pdf", "%PDF-1.4\n" + std::string(3000, '\x07') + "\n%%EOF\n");
  Doc("fine.pdf", whole);
  ASSERT_EQ(IndexDocs(), 4);
  int notices = 0;
  // One notice with this code for each of the two unreadable files, none for fine.pdf.
  for (const SeenMessage& m : status_) notices += m.code == 3012;
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(Find("alpha"), Names{"fine.pdf"});
  std::string list = PassedOver();
  EXPECT_NE(list.find(Unreadable("locked.pdf")), std::string::npos) << list;
  EXPECT_NE(list.find(Unreadable("junk.pdf")), std::string::npos) << list;
  EXPECT_EQ(list.find("fine.pdf"), std::string::npos) << list;
}

TEST_F(DocumentTest, PdfCutInTheMiddleUnreadableAndNamed) {
  std::string whole = MakePdf(TwoPagePdf());
  // Without a lock the page text stands unencrypted in the file, so find can locate it. The cut
  // falls inside page two's content: page one is whole, but the cross-reference table and the
  // trailer are gone. The file must be reported, not indexed in part.
  Doc("cut.pdf", whole.substr(0, whole.find("second page")));
  Doc("other.txt", "charlie");
  ASSERT_EQ(IndexDocs(), 4);
  EXPECT_EQ(Find("charlie"), Names{"other.txt"});
  EXPECT_NE(PassedOver().find(Unreadable("cut.pdf")), std::string::npos);
}

TEST_F(DocumentTest, FailingWorkerCostsOnlyItsFile) {
  // Set before IndexDocs so that they are in place when the job starts; TearDown clears them
  // again.
  idxlib_testing::SetVariable("IDXLIB_WORKER_FAULTS", "1");
  idxlib_testing::SetVariable("IDXLIB_WORKER_SECONDS", "2");
  idxlib_testing::SetVariable("IDXLIB_WORKER_MEMORY_MIB", "256");
  SetReaderThreads(1);  // one worker: each file after a fault needs a fresh one
  // Fault files take the letters a, c, e, g, i and good files b, d, f, h, j, so in name order a
  // good file follows each fault.
  struct Fault {
    const char* name;
    const char* fault;
  } faults[] = {{"a-crash.pdf", "crash"}, {"c-hang.pdf", "hang"}, {"e-garble.pdf", "garble"},
                {"g-flood.pdf", "flood"},
#if !defined(__SANITIZE_ADDRESS__)
                {"i-hog.pdf", "hog"},
#endif
  };
  Names wanted, unreadable;
  int i = 0;
  for (const Fault& f : faults) {
    PdfDocument doc = TwoPagePdf();
    // The fault is asked for in the text of page one; the rest is the usual document, charlie
    // included.
    doc.pages[0].push_back(std::string("%idxlib-fault:") + f.fault);
    Doc(f.name, MakePdf(doc));
    unreadable.push_back(f.name);
    // i = 0 gives b-after.pdf, i = 1 gives d-after.pdf.
    std::string after = std::string(1, static_cast<char>('b' + 2 * i++)) + "-after.pdf";
    Doc(after, MakePdf(TwoPagePdf()));
    wanted.push_back(after);
  }
  ASSERT_EQ(IndexDocs(), 4);
  // The fault files hold charlie as well, so finding just the good ones shows that this text of a
  // failed file was not indexed.
  EXPECT_EQ(Find("charlie"), wanted);
  std::string list = PassedOver();
  for (const std::string& name : unreadable) {
    EXPECT_NE(list.find(Unreadable(name)), std::string::npos) << name << "\n" << list;
  }
}
#endif  // DTSS_WORKER_HAS_PDF

#if DTSS_WORKER_HAS_ZIP
TEST_F(DocumentTest, OfficeAndEbookFilesFoundByTheirWords) {
  Doc("letter.docx", MakeDocx({"dear docxword"}));
  Doc("renamed.bin", MakeDocx({"hidden docxword"}, "renamedtitle"));  // told by its bytes
  Doc("book.xlsx", MakeXlsx());
  Doc("deck.pptx", MakePptx());
  Doc("essay.odt", MakeOpenDocument("text", "<office:text><text:p>odtword</text:p></office:text>"));
  Doc("sums.ods", MakeOpenDocument("spreadsheet",
                                   "<office:spreadsheet><table:table><table:table-row>"
                                   "<table:table-cell><text:p>odsword</text:p></table:table-cell>"
                                   "</table:table-row></table:table></office:spreadsheet>"));
  Doc("talk.odp", MakeOpenDocument("presentation",
                                   "<office:presentation><draw:page><draw:frame><text:p>odpword"
                                   "</text:p></draw:frame></draw:page></office:presentation>"));
  Doc("novel.epub", MakeEpub({"once upon epubword", "the end"}));
  Doc("other.zip", MakeZip({{"notes.txt", "zipword"}}));  // no package: an archive
  std::string docx = MakeDocx({"never found"});
  // Two thirds keep the first member but lose the end record, which MakeZip writes last and zip
  // readers start from.
  Doc("cut.docx", docx.substr(0, docx.size() * 2 / 3));
  ASSERT_EQ(IndexDocs(), 4);
  std::map<std::string, int> types = TypeCodes();
  // cut.docx is not listed, as it has to turn up as unreadable instead.
  std::map<std::string, int> expected = {
      {"letter.docx", 217}, {"renamed.bin", 217}, {"book.xlsx", 223}, {"deck.pptx", 223},
      {"essay.odt", 223},   {"sums.ods", 223},    {"talk.odp", 223},  {"novel.epub", 223},
      {"other.zip", 223}};
  for (const auto& e : expected) EXPECT_EQ(types[e.first], e.second) << e.first;
  EXPECT_NE(PassedOver().find(Unreadable("cut.docx")), std::string::npos) << PassedOver();
  struct Case {
    // Some requests join words from different parts of a package, such as slide and notes.
    // keywordword comes from CoreProperties, which the OpenDocument and e-book files don't use;
    // never stands in cut.docx alone.
    const char* request;
    Names expected;
  } cases[] = {
      {"docxword", {"letter.docx", "renamed.bin"}},
      {"renamedtitle", {"renamed.bin"}},
      {"sharedword inlineword 4217", {"book.xlsx"}},
      {"slideword noteword", {"deck.pptx"}},
      {"odtword", {"essay.odt"}},
      {"odsword", {"sums.ods"}},
      {"odpword", {"talk.odp"}},
      {"epubword epubtitle", {"novel.epub"}},
      {"keywordword", {"book.xlsx", "deck.pptx", "letter.docx", "renamed.bin"}},
      {"fieldcodejunk OR stylejunk OR never", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.expected) << c.request;
    EXPECT_EQ(Relative(Search(c.request, {}, "", {{docs_, true}})), c.expected) << c.request;
  }
}
#endif  // DTSS_WORKER_HAS_ZIP

}  // namespace
}  // namespace dtss_test
