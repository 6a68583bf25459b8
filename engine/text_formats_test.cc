// Texts in the character sets people keep, decomposed accents, HTML's
// named references and manual pages, indexed and found through the engine.

#include "engine_fixture.h"

namespace dtss_test {
namespace {

using Names = std::vector<std::string>;


// Runs each set of documents through the engine's two ways of searching, an index built by
// IndexDocs and a direct pass over the docs_ folder. A test writes its files with Doc, indexes
// them, then compares the names that Find and FindWithoutIndex return, so a character set or
// markup that only one path reads properly shows up as a difference.
class TextFormatsTest : public EngineTest {
 protected:
  Names FindWithoutIndex(const std::string& request) {
    return Relative(Search(request, {}, std::string(), {{docs_, true}}));
  }
};

// "Moscow is the capital of Russia, the largest city of the country. Many
// people live here." in KOI8-R and in Windows-1251.
const char kKoi8r[] =
    "\xED\xCF\xD3\xCB\xD7\xC1 - \xD3\xD4\xCF\xCC\xC9\xC3\xC1 \xF2\xCF\xD3\xD3\xC9\xC9, "
    "\xCB\xD2\xD5\xD0\xCE\xC5\xCA\xDB\xC9\xCA \xC7\xCF\xD2\xCF\xC4 \xD3\xD4\xD2\xC1\xCE\xD9. "
    "\xFA\xC4\xC5\xD3\xD8 \xD6\xC9\xD7\xA3\xD4 \xCD\xCE\xCF\xC7\xCF \xCC\xC0\xC4\xC5\xCA.";
// The same sentence as kKoi8r in other bytes, so one request must find both files: the first
// letter is 0xCC here and 0xED there.
const char kCp1251[] =
    "\xCC\xEE\xF1\xEA\xE2\xE0 - \xF1\xF2\xEE\xEB\xE8\xF6\xE0 \xD0\xEE\xF1\xF1\xE8\xE8, "
    "\xEA\xF0\xF3\xEF\xED\xE5\xE9\xF8\xE8\xE9 \xE3\xEE\xF0\xEE\xE4 \xF1\xF2\xF0\xE0\xED\xFB. "
    "\xC7\xE4\xE5\xF1\xFC \xE6\xE8\xE2\xB8\xF2 \xEC\xED\xEE\xE3\xEE \xEB\xFE\xE4\xE5\xE9.";
// "Tokyo is the capital of Japan and one of the largest cities." in Shift-JIS.
const char kShiftJis[] =
    "\x93\x8C\x8B\x9E\x82\xCD\x93\xFA\x96{\x82\xCC\x8E\xF1\x93s\x82\xC5\x82\xA0\x82\xE8\x81"
    "A\x90\xA2\x8A" "E\x8D\xC5\x91\xE5\x82\xCC\x93s\x8Es\x8C\x97\x82\xCC\x88\xEA\x82\xC2\x82"
    "\xC5\x82\xB7\x81" "B";
// "Beijing is the capital ..." in GBK; "Taipei is the capital ..." in Big5;
// "Seoul is the capital ..." in EUC-KR; "Athens is the capital ..." in
// Windows-1253; a Czech pangram in Windows-1250.
const char kGbk[] =
    "\xB1\xB1\xBE\xA9\xCA\xC7\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA\xB5\xC4"
    "\xCA\xD7\xB6\xBC\xA3\xAC\xD2\xB2\xCA\xC7\xC8\xAB\xB9\xFA\xB5\xC4\xD5\xFE\xD6\xCE\xBA\xCD"
    "\xCE\xC4\xBB\xAF\xD6\xD0\xD0\xC4\xA1\xA3";
// A second byte may be an ASCII character here, such as the 'O' and '_' of the first two
// ideographs. The literal is split after \xA1 because a following A or C would be read as part of
// the hex escape.
const char kBig5[] =
    "\xBBO\xA5_\xACO\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA\xAA\xBA\xAD\xBA\xB3\xA3\xA1" "A\xA4]"
    "\xACO\xA5\xFE\xB0\xEA\xAA\xBA\xAC" "F\xAAv\xA9M\xA4\xE5\xA4\xC6\xA4\xA4\xA4\xDF\xA1" "C";
const char kEucKr[] =
    "\xBC\xAD\xBF\xEF\xC0\xBA \xB4\xEB\xC7\xD1\xB9\xCE\xB1\xB9\xC0\xC7 \xBC\xF6\xB5\xB5\xC0"
    "\xCC\xB8\xE7 \xB0\xA1\xC0\xE5 \xC5\xAB \xB5\xB5\xBD\xC3\xC0\xD4\xB4\xCF\xB4\xD9.";
const char kCp1253[] =
    "\xC7 \xC1\xE8\xDE\xED\xE1 \xE5\xDF\xED\xE1\xE9 \xE7 \xF0\xF1\xF9\xF4\xE5\xFD\xEF\xF5\xF3"
    "\xE1 \xF4\xE7\xF2 \xC5\xEB\xEB\xDC\xE4\xE1\xF2 \xEA\xE1\xE9 \xEC\xDF\xE1 \xE1\xF0\xFC "
    "\xF4\xE9\xF2 \xE1\xF1\xF7\xE1\xE9\xFC\xF4\xE5\xF1\xE5\xF2 \xF0\xFC\xEB\xE5\xE9\xF2.";
// With 0xE8 read as Windows-1252 the word would hold an e with grave accent instead of a c with
// caron, and its request would miss.
const char kCp1250[] =
    "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy, "
    "\xF8" "e\xF8icha na zahr\xE1" "dce.";

TEST_F(TextFormatsTest, TextsOfOtherCharacterSetsAreFoundByTheirWords) {
  if (!DTSS_HAS_CHARSET_DETECTION) {
    GTEST_SKIP() << "built without character-set detection: such texts read as Windows-1252";
  }
  Doc("koi8r.txt", kKoi8r);
  Doc("cp1251.txt", kCp1251);
  Doc("sjis.txt", kShiftJis);
  Doc("gbk.txt", kGbk);
  Doc("big5.txt", kBig5);
  Doc("euckr.txt", kEucKr);
  Doc("greek.txt", kCp1253);
  Doc("czech.txt", kCp1250);
  Doc("western.txt", "na\xEFve ansiword");  // too little to tell: Windows-1252
  ASSERT_EQ(IndexDocs(), 0) << (messages_.empty() ? "" : messages_.back());
  // The code 202 alone does not prove detection, since the Windows-1252 fallback gives it too; the
  // requests below do.
  for (const auto& type : TypeCodes()) EXPECT_EQ(type.second, 202) << type.first;

  // Requests are UTF-8 whatever the file's character set. Two ideographs make a phrase of two
  // words, which matters here: the second one of the Big5 request also begins the GBK text, so
  // only the pair tells the files apart.
  struct Case {
    const char* request;
    Names expected;
  } cases[] = {
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xD0\xB6\xD0\xB8\xD0\xB2\xD1\x91\xD1\x82",
       {"cp1251.txt", "koi8r.txt"}},                       // Москва живёт
      {"\xE6\x9D\xB1\xE4\xBA\xAC", {"sjis.txt"}},         // 東京
      {"\xE5\x8C\x97\xE4\xBA\xAC", {"gbk.txt"}},          // 北京
      {"\xE8\x87\xBA\xE5\x8C\x97", {"big5.txt"}},         // 臺北
      {"\xEC\x84\x9C\xEC\x9A\xB8\xEC\x9D\x80", {"euckr.txt"}},  // 서울은
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", {"greek.txt"}},  // Αθήνα
      {"\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", {"czech.txt"}},     // žluťoučký
      {"na\xC3\xAFve", {"western.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.expected) << c.request;
    EXPECT_EQ(FindWithoutIndex(c.request), c.expected) << c.request;
  }
}

// The scanner folds "Cafe" as an ASCII run, then GatherWord joins U+0301 to it and ComposeWord
// turns the end into C3 A9, the bytes composed.txt has. Without accents FoldChar drops the mark
// and maps the composed letter to e, leaving "cafe" in all three files.
TEST_F(TextFormatsTest, DecomposedAndComposedAccentsAreOneWord) {
  Doc("decomposed.txt", "Cafe\xCC\x81 au lait");
  Doc("composed.txt", "caf\xC3\xA9 noir");
  Doc("plain.txt", "cafe creme");
  for (bool accentSensitive : {true, false}) {
    IndexOptions options;
    options.accentSensitive = accentSensitive;
    ASSERT_EQ(IndexDocs(options), 0);
    Names accented = {"composed.txt", "decomposed.txt"};
    Names all = {"composed.txt", "decomposed.txt", "plain.txt"};
    EXPECT_EQ(Find("caf\xC3\xA9"), accentSensitive ? accented : all);
    EXPECT_EQ(Find("cafe\xCC\x81"), accentSensitive ? accented : all);
    // A prefix matches only if the stored word is composed: "cafe" followed by CC 81 does not
    // begin with "caf" and C3 A9.
    EXPECT_EQ(Find("caf\xC3\xA9*"), accentSensitive ? accented : all);
    EXPECT_EQ(Find("cafe"), accentSensitive ? Names{"plain.txt"} : all);
  }
  // The last index built ignored accents, yet plain.txt is not expected: this search does not take
  // that index's setting.
  EXPECT_EQ(FindWithoutIndex("caf\xC3\xA9"), (Names{"composed.txt", "decomposed.txt"}));
}

TEST_F(TextFormatsTest, NamedReferencesOfHtmlAreDecoded) {
  // Some references lack their semicolon on purpose: "&ampchips" must give "&chips", hence the
  // word "chips". An unknown name stays as text, and the decoded "&lt;tag&gt;" must not be dropped
  // as a tag.
  Doc("page.html",
      "<html><body>co&shy;operate &iexcl;hola! caf&eacute; &fjlig;ord &Alpha;&beta; "
      "&copy2024 fish&ampchips &#x48;&#105 &#150;dash &unknownname; &lt;tag&gt;</body></html>");
  ASSERT_EQ(IndexDocs(), 0);
  struct Case {
    const char* request;
    bool found;
  } cases[] = {
      {"cooperate", true},
      {"hola", true},
      {"caf\xC3\xA9", true},
      {"fjord \xCE\x91\xCE\xB2", true},
      {"2024", true},
      {"fish chips", true},
      {"hi", true},
      {"dash", true},
      {"unknownname tag", true},
      {"shy OR iexcl OR eacute OR fjlig OR Alpha OR copy2024 OR ampchips OR lt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.request), c.found ? Names{"page.html"} : Names{}) << c.request;
  }
}

TEST_F(TextFormatsTest, ManualPagesAreReadWithoutTheirMarkup) {
  const std::string page =
      ".\\\" Manual page of frobnicate\n"
      ".TH FROBNICATE 1 \"May 2024\"\n"
      ".de Xx\nmacrojunk\n..\n"
      ".SH NAME\nfrobnicate \\- turn \\fBwidgets\\fR into gad\\%gets\n"
      ".SH OPTIONS\n.TP\n.B \\-\\-verbose\nsay more\n.ft CW\n.sp 2\n";
  Doc("man1/frobnicate.1.gz", Gzip(page));
  Doc("frobnicate.1", page);
  ASSERT_EQ(IndexDocs(), 0);
  // The keys are bare file names, without the man1 folder that Find reports.
  std::map<std::string, int> types = TypeCodes();
  EXPECT_EQ(types["frobnicate.1.gz"], 223);
  EXPECT_EQ(types["frobnicate.1"], 203);
  Names both = {"frobnicate.1", "man1/frobnicate.1.gz"};
  EXPECT_EQ(Find("frobnicate widgets gadgets verbose FROBNICATE"), both);
  // The phrase holds only if the font escapes leave no words between its own and "gad\%gets" is
  // joined into one word.
  EXPECT_EQ(Find("\"turn widgets into gadgets\""), both);
  EXPECT_EQ(Find("fBwidgets OR fR OR TH OR SH OR TP OR macrojunk OR ft OR CW OR sp"), Names{});
  EXPECT_EQ(FindWithoutIndex("gadgets"), both);
}

}  // namespace
}  // namespace dtss_test
