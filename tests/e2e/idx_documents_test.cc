// Documents through idx: PDF, office and e-book files found by their words
// with `idx search`, and a file that makes the extractor worker crash, or a
// locked PDF, counted unreadable while the rest is indexed and idx itself
// goes on.
#include <cstdlib>
#include <set>

#include "document_fixtures.h"
#include "e2e_support.h"

namespace e2e {
namespace {

class IdxDocumentsTest : public IdxTest {};

#if DTSS_WORKER_HAS_PDF && DTSS_WORKER_HAS_ZIP
TEST_F(IdxDocumentsTest, DocumentsFoundByTheirWordsAndBadOnesPassedOver) {
  dtss_test::PdfDocument pdf;
  pdf.title = "walrus report";
  pdf.pages = {{"the walrus page"}, {"a narwhal page"}};
  WriteFile(Path("docs/report.pdf"), dtss_test::MakePdf(pdf));
  WriteFile(Path("docs/letter.docx"), dtss_test::MakeDocx({"a walrus letter"}));
  WriteFile(Path("docs/essay.odt"),
            dtss_test::MakeOpenDocument(
                "text", "<office:text><text:p>walrus essay</text:p></office:text>"));
  WriteFile(Path("docs/book.epub"), dtss_test::MakeEpub({"walrus chapter"}));
  pdf.lock = dtss_test::PdfLock::kUserPassword;
  WriteFile(Path("docs/locked.pdf"), dtss_test::MakePdf(pdf));
  dtss_test::PdfDocument crash;
  crash.pages = {{"walrus %idxlib-fault:crash"}};
  WriteFile(Path("docs/crash.pdf"), dtss_test::MakePdf(crash));
  idxlib_testing::SetVariable("IDXLIB_WORKER_FAULTS", "1");
  IdxRun run = RunIdx({"create", "Documents", "--location", Path("docs")});
  idxlib_testing::SetVariable("IDXLIB_WORKER_FAULTS", nullptr);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("locked.pdf"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("crash.pdf"), std::string::npos) << run.err;
  std::string name = run.out.substr(run.out.find("created index ") + 14, 7);

  run = RunIdx({"search", "walrus", "-i", name});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FoundNameSet(run.out),
            (std::set<std::string>{"book.epub", "essay.odt", "letter.docx", "report.pdf"}))
      << run.out;
  run = RunIdx({"search", "narwhal", "-i", name});
  EXPECT_EQ(FoundNameSet(run.out), std::set<std::string>{"report.pdf"}) << run.out;
}
#endif

}  // namespace
}  // namespace e2e
