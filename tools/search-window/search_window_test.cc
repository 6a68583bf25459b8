// The search window driven through its widgets on the offscreen platform,
// over a small fixture indexed with the real engine in a registry store
// and data folder of the test's own.
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <atomic>
#include <map>

#include "idxlib/cindex.h"
#include "idxlib/idxlib_c.h"
#include "index_catalog.h"
#include "index_figures.h"
#include "request_problem.h"
#include "result_model.h"
#include "search_window.h"
#include "sole_use_lock.h"
#include "win32/files.h"

using search_window::FoundResult;
using search_window::IndexJob;
using search_window::JobKind;
using search_window::ResultModel;
using search_window::SearchSummary;
using search_window::SearchWindow;

namespace {

using Found = std::map<QString, long>;  // file name to hits

// The engine stops a job when a progress callback answers 0, so this constant 1 lets index
// creation run to its end.
int KeepGoing(_CINDEX_IPROGRESS_CBDATA*, void*) { return 1; }

// Makes the parent folders first, since QFile does not create them. WriteOnly truncates, so
// writing to an existing path replaces its content. The file is closed when the function returns,
// so the bytes are there for the engine. A failed QVERIFY returns from this helper alone; the test
// is marked failed but its caller runs on.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Makes an index of `folder` and returns its short name (empty on failure).
QString MakeIndex(const QString& description, const QString& folder) {
  CIDXDEF* definition = INDEXDEF_New();
  QString name;
  // The steps are chained so that the first refusal skips the rest; the name then stays empty and
  // the definition is still deleted below.
  if (INDEXDEF_SetUp(definition, description.toUtf8().constData(), nullptr) &&
      INDEXDEF_AddFileType(definition, "*.*", 0) &&
      INDEXDEF_AddFileLocation(definition, folder.toUtf8().constData(), 1) &&
      INDEXDEF_SetOptions(definition, 0, 1)) {
    CINDEX index;
    index.SetCallbacks(KeepGoing, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (index.CreateIndexFile(*definition) == CINDEXERR_OK) {
      name = QString::fromUtf8(INDEXDEF_GetShortIndexName(definition));
    }
  }
  INDEXDEF_Delete(definition);
  return name;
}

// Looks the definition up in the registry by short name and gives its index folder, or an empty
// string when the definition cannot be read.
QString IndexDir(const QString& name) {
  CIDXDEF* definition = INDEXDEF_New();
  QString dir;
  if (INDEXDEF_Reg_ReadDefinition(definition, name.toUtf8().constData())) {
    // The text is copied into a QString before the definition that it came from is deleted.
    dir = QString::fromUtf8(INDEXDEF_GetIndexDir(definition));
  }
  INDEXDEF_Delete(definition);
  return dir;
}

// Reads the result model itself, so the view's sort order plays no part. The key is the bare file
// name: two files of the same name in different folders would fall into one entry, so fixture
// files need distinct names.
Found Shown(const SearchWindow& window) {
  Found found;
  const ResultModel* model = window.result_model();
  for (int row = 0; row < model->rowCount(); ++row) {
    found[QFileInfo(model->At(row).path).fileName()] = model->At(row).hits;
  }
  return found;
}

// What idx search answers for the same request: file names and hits.
Found IdxFinds(const QStringList& arguments) {
  QProcess idx;
  idx.start(QCoreApplication::applicationDirPath() + QStringLiteral("/idx"),
            QStringList{QStringLiteral("search"), QStringLiteral("--json"),
                        QStringLiteral("--files-only")} + arguments);
  Found found;
  // A run that cannot start or takes more than a minute gives an empty map.
  if (!idx.waitForFinished(60000)) return found;
  const QJsonObject answer = QJsonDocument::fromJson(idx.readAllStandardOutput()).object();
  for (const QJsonValue& result : answer.value(QStringLiteral("results")).toArray()) {
    const QJsonObject file = result.toObject();
    found[QFileInfo(file.value(QStringLiteral("path")).toString()).fileName()] =
        file.value(QStringLiteral("hits")).toInt();
  }
  return found;
}

// Types `request` into the field as a user would and waits for the search
// that follows it to end.
SearchSummary TypeAndWait(SearchWindow* window, const QString& request) {
  // The spy must exist before the first key, or the summary of a quick search could be missed.
  QSignalSpy finished(window, &SearchWindow::SearchFinished);
  window->request_field()->clear();
  QTest::keyClicks(window->request_field(), request);
  SearchSummary last;
  // Waits for the summary of the latest request (earlier ones end cancelled).
  for (int round = 0; round < 600; ++round) {
    if (!finished.isEmpty()) {
      // The newest summary is looked at first. It is accepted when it was not cancelled, no
      // problem is shown, and the status line has the " in " of a finished search. Otherwise the
      // loop waits up to 100 ms more, 600 rounds or about a minute in all, and then returns the
      // last summary seen, or a default one if none came.
      last = finished.takeLast().at(0).value<SearchSummary>();
      if (!last.cancelled && window->problem_label()->text().isEmpty() &&
          window->StatusText().contains(QStringLiteral(" in "))) {
        return last;
      }
    }
    finished.wait(100);
  }
  return last;
}

// The text of the list's entry for `title` (empty when it is not listed).
QString EntryText(const SearchWindow& window, const QString& title) {
  // An entry is its title, a line break and its figures. Matching the title with the line break
  // keeps "Busy" from matching an entry titled "Busy two".
  const auto items = window.index_list()->findItems(title + "\n", Qt::MatchStartsWith);
  return items.isEmpty() ? QString() : items.first()->text();
}

// What idx show --json says of the index `name`.
QJsonObject IdxShows(const QString& name) {
  QProcess idx;
  idx.start(QCoreApplication::applicationDirPath() + QStringLiteral("/idx"),
            QStringList{QStringLiteral("show"), QStringLiteral("--json"), name});
  if (!idx.waitForFinished(60000)) return QJsonObject();
  return QJsonDocument::fromJson(idx.readAllStandardOutput()).object();
}

// The exit code of idx, or -1 when it could not start or did not end within a minute, so a
// comparison with 0 fails in those cases too.
int RunIdx(const QStringList& arguments) {
  QProcess idx;
  idx.start(QCoreApplication::applicationDirPath() + QStringLiteral("/idx"), arguments);
  return idx.waitForFinished(60000) ? idx.exitCode() : -1;
}

}  // namespace

// Qt Test calls initTestCase once before the tests, cleanup after each test function, and a slot
// ending in _data to supply the rows of its namesake. The tests share the "Notes" index and its
// files. Several of them compare complete result sets, so a test that makes another index has to
// delete it, and one that alters a fixture file has to put it back.
class SearchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void typedRequestsFindWhatIdxSearchFinds_data();
  void typedRequestsFindWhatIdxSearchFinds();
  void aNewKeyStopsTheRunningSearch();
  void thePreviewShowsTheFilesOwnLinesAndSteps();
  void invalidRequestsAreNamedUnderTheField_data();
  void invalidRequestsAreNamedUnderTheField();
  void aWrongRequestIsSaidWithoutADialog();
  void enterOpensTheFileAndAnotherKeyItsFolder();
  void theLastRequestsAreOfferedAgain();
  void busyAndDamagedIndexesAreNamedNotFatal();
  void theIndexListGivesEachIndexsFigures();
  void changedFilesAreMarkedAndSizesSortAsNumbers();
  void aJobShowsProgressAndACancelledCreateKeepsNothing();
  void indexesAreMadeUpdatedAndDeletedAfterOneQuestion();
  void screenshot();

 private:
  // Holds the registry, the data, configuration and base folders and the fixture files.
  // QTemporaryDir removes it all when the test object is destroyed.
  QTemporaryDir home_;
  QString docs_;
  QString name_;
};

// If a check fails here, Qt Test runs none of the test functions, so they can rely on the fixture
// being complete.
void SearchWindowTest::initTestCase() {
  QVERIFY(home_.isValid());
  // Set before the engine or idx is first used. Child processes inherit the environment, so the
  // idx runs read the same registry as the window under test.
  qputenv("IDXLIB_REGISTRY", home_.filePath(QStringLiteral("registry.db")).toUtf8());
  qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
  // A base directory of its own: the default one beside the library is
  // shared by every test of the build tree, and another test's index of the
  // same description would have the same folder there.
  QCOMPARE(RunIdx({QStringLiteral("basedir"), home_.filePath(QStringLiteral("base"))}), 0);
  docs_ = home_.filePath(QStringLiteral("docs"));
  // Across the fixture "walrus" occurs twice here, once in b.html and twice in lines.txt; "seal"
  // occurs once each in b.html and c.md. The expected maps in the tests below rest on these
  // counts.
  Write(docs_ + "/a.txt", "the walrus and the carpenter\nwalrus again\n");
  Write(docs_ + "/sub/b.html", "<p>a <b>walrus</b> &amp; a seal</p>\n");
  Write(docs_ + "/sub/c.md", "only a seal\n");
  QByteArray lines;
  for (int i = 1; i <= 30; ++i) {
    lines += (i == 10 || i == 20) ? QByteArray("line with the walrus\n")
                                  : "plain line " + QByteArray::number(i) + "\n";
  }
  Write(docs_ + "/lines.txt", lines);
  name_ = MakeIndex(QStringLiteral("Notes"), docs_);
  QVERIFY(!name_.isEmpty());
}

// Lets events still pending from the finished test run before the next test starts.
void SearchWindowTest::cleanup() { QTest::qWait(0); }

void SearchWindowTest::typedRequestsFindWhatIdxSearchFinds_data() {
  QTest::addColumn<QString>("request");
  // The position in the window's mode box. It has to mean the same as the row's idx_option,
  // because the two answers are compared: 1 goes with --prefix, 3 with --substring and 0 with no
  // option.
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("idx_option");
  // Name patterns separated by commas, empty for no filter. The row at the limit adds up as 8
  // characters for xfilter( and 12 for name "*.txt", then a space, 233 for name and the 226 quoted
  // q's, and the closing parenthesis: 8 + 12 + 1 + 233 + 1 = 255.
  QTest::addColumn<QString>("types");
  QTest::newRow("word") << "walrus" << 0 << "" << "";
  QTest::newRow("or") << "walrus OR seal" << 0 << "" << "";
  QTest::newRow("not") << "seal NOT walrus" << 0 << "" << "";
  QTest::newRow("phrase") << "\"walrus again\"" << 0 << "" << "";
  QTest::newRow("wildcard") << "wal*" << 0 << "" << "";
  // No file has "walr" as a whole word and the request carries no star, so a match depends on the
  // mode being applied. The same holds for "alru" in the next row.
  QTest::newRow("prefix mode") << "walr" << 1 << "--prefix" << "";
  QTest::newRow("substring mode") << "alru" << 3 << "--substring" << "";
  QTest::newRow("type filter") << "walrus" << 0 << "" << "*.txt";
  // xfilter(name "*.txt" name "qq...") of 255 characters: the most a search
  // carries.
  QTest::newRow("types at the filter's limit") << "walrus" << 0 << ""
                                                << "*.txt," + QString(226, QLatin1Char('q'));
  // Here both sides must be empty, and the summary must count 0 files.
  QTest::newRow("nothing") << "narwhal" << 0 << "" << "";
}

void SearchWindowTest::typedRequestsFindWhatIdxSearchFinds() {
  QFETCH(QString, request);
  QFETCH(int, mode);
  QFETCH(QString, idx_option);
  QFETCH(QString, types);
  SearchWindow window;
  // Mode and types are set before the typing, so the search that is waited for already uses them.
  window.mode_box()->setCurrentIndex(mode);
  window.types_field()->setText(types);
  const SearchSummary summary = TypeAndWait(&window, request);
  QCOMPARE(summary.failure, CINDEXERR_OK);
  QStringList arguments{request};
  if (!idx_option.isEmpty()) arguments << idx_option;
  if (!types.isEmpty()) arguments << QStringLiteral("--types") << types;
  const Found expected = IdxFinds(arguments);
  QCOMPARE(Shown(window), expected);
  QCOMPARE(summary.files, static_cast<long>(expected.size()));
  // Comparing the window with idx would not notice both being wrong in the same way, so the plain
  // word is also checked against counts known from the fixture.
  if (request == QLatin1String("walrus") && types.isEmpty()) {
    QCOMPARE(expected, (Found{{"a.txt", 2}, {"b.html", 1}, {"lines.txt", 2}}));
  }
}

namespace {

// Lets a worker held by a test go when the test ends, passed or failed, so
// that a failed check never leaves the window's thread waiting for ever.
struct ReleaseAtEnd {
  QSemaphore* semaphore;
  // A semaphore counts its permits, so this extra release does no harm when the test has already
  // released the worker itself.
  ~ReleaseAtEnd() { semaphore->release(); }
};

}  // namespace

void SearchWindowTest::aNewKeyStopsTheRunningSearch() {
  QSemaphore release;
  // Stays 0 until a search has been held, then keeps that search's generation. Later searches find
  // it set and pass through the hook without stopping.
  std::atomic<uint64_t> held{0};
  SearchWindow window;
  // Locals are destroyed in reverse order. Declared after the window, this releases the worker
  // before the window's destructor runs; the semaphore, declared before the window, outlives both.
  ReleaseAtEnd release_at_end{&release};
  window.search_worker()->SetFileHook([&](uint64_t generation) {
    // compare_exchange_strong overwrites its expected value when it fails, so each call needs a
    // fresh 0.
    uint64_t none = 0;
    // The first search is held at its first found file until the next key.
    if (held.compare_exchange_strong(none, generation)) release.acquire();
  });
  QSignalSpy finished(&window, &SearchWindow::SearchFinished);
  QTest::keyClicks(window.request_field(), QStringLiteral("seal"));
  // Waits until the worker is really blocked in the hook, so that the next keys arrive in the
  // middle of a search.
  QTRY_VERIFY_WITH_TIMEOUT(held.load() != 0, 20000);
  // Typed before the release: when the hook returns, the worker compares generations at once and
  // must find its own outdated. The field now reads "seal OR walrus".
  QTest::keyClicks(window.request_field(), QStringLiteral(" OR walrus"));
  release.release();
  QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
  const SearchSummary first = finished.takeFirst().at(0).value<SearchSummary>();
  // The first summary to arrive must belong to the held search, and it must say cancelled rather
  // than look like a complete answer.
  QCOMPARE(first.generation, held.load());
  QVERIFY(first.cancelled);
  QTRY_VERIFY_WITH_TIMEOUT(window.StatusText().contains(QStringLiteral(" in ")), 20000);
  QCOMPARE(Shown(window), IdxFinds({QStringLiteral("seal OR walrus")}));
}

void SearchWindowTest::thePreviewShowsTheFilesOwnLinesAndSteps() {
  SearchWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  // Narrows the answer to one file, so it is certain which file the preview shows.
  window.types_field()->setText(QStringLiteral("lines.txt"));
  QSignalSpy shown(&window, &SearchWindow::PreviewShown);
  TypeAndWait(&window, QStringLiteral("walrus"));
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
  QCOMPARE(shown.last().at(0).toString(), docs_ + "/lines.txt");
  const QString text = window.preview()->toPlainText();
  // Two lines around each match, numbered as in the file.
  const QString expected = QStringLiteral(
      "     8- plain line 8\n     9- plain line 9\n    10: line with the walrus\n"
      "    11- plain line 11\n    12- plain line 12\n--\n    18- plain line 18\n"
      "    19- plain line 19\n    20: line with the walrus\n    21- plain line 21\n"
      "    22- plain line 22\n");
  // The number is padded to six places. A colon follows it on a line with a match and a hyphen on
  // a line of context, and "--" separates the two groups.
  QCOMPARE(text, expected);
  QCOMPARE(window.current_match(), 0);
  QCOMPARE(window.preview()->textCursor().selectedText(), QStringLiteral("walrus"));
  QCOMPARE(window.preview()->textCursor().blockNumber(), 2);
  QTest::keyClick(&window, Qt::Key_F3);
  QCOMPARE(window.current_match(), 1);
  QCOMPARE(window.preview()->textCursor().blockNumber(), 8);
  QTest::keyClick(&window, Qt::Key_F3);  // round to the first again
  QCOMPARE(window.current_match(), 0);
  // Stepping back from the first match goes round to the last one.
  QTest::keyClick(&window, Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(window.current_match(), 1);
  // Both matches stay highlighted, whichever of them is current.
  QCOMPARE(window.preview()->extraSelections().size(), 2);
}

// Positions count characters from 1, and a message repeats the operator as it was typed, "or" or
// "OR". In "walrus AND ()" the parenthesis is character 12, after 6 letters, a space, 3 letters
// and a space.
void SearchWindowTest::invalidRequestsAreNamedUnderTheField_data() {
  QTest::addColumn<QString>("request");
  QTest::addColumn<QString>("problem");  // empty: valid
  QTest::newRow("open quote") << "\"walrus again" << "the quote at character 1 is not closed";
  QTest::newRow("open paren") << "(walrus OR seal" << "the '(' at character 1 is not closed";
  QTest::newRow("stray close") << "walrus)" << "the ')' at character 7 closes no '('";
  QTest::newRow("empty parens") << "walrus AND ()" << "the parentheses at character 12 are empty";
  QTest::newRow("leading and") << "AND walrus" << "AND at character 1 needs a term before it";
  QTest::newRow("trailing or") << "walrus or" << "or at character 8 needs a term after it";
  QTest::newRow("trailing not") << "walrus NOT" << "NOT at character 8 needs a term after it";
  // The first OR is the one named, because what follows it is another operator and not a term.
  QTest::newRow("or or") << "walrus OR OR seal" << "OR at character 8 needs a term after it";
  // Each accented letter takes two bytes in UTF-8, so the parenthesis is byte 7 but character 5.
  QTest::newRow("characters not bytes") << "\xc3\xa9t\xc3\xa9 )" << "the ')' at character 5 closes no '('";
  QTest::newRow("plain") << "walrus seal" << "";
  QTest::newRow("nested") << "(walrus OR (seal AND carpenter)) NOT again" << "";
  QTest::newRow("phrase in term") << "\"the walrus\"" << "";
  QTest::newRow("and not") << "walrus AND NOT seal" << "";
}

void SearchWindowTest::invalidRequestsAreNamedUnderTheField() {
  QFETCH(QString, request);
  QFETCH(QString, problem);
  QCOMPARE(QString::fromStdString(search_window::RequestProblem(request.toStdString())), problem);
  // The engine refuses exactly the requests named as faulty.
  CINDEX index;
  // Just the return code matters here, so the match callback does nothing. It captures nothing
  // either, which lets it convert to the plain function pointer the engine takes.
  const CINDEXERR engine = index.GetFileMatches(
      (docs_ + "/a.txt").toUtf8().constData(), request.toUtf8().constData(), 0,
      [](const char*, uint32_t, const CINDEX_MATCHPLACE*, uint32_t, void*) {}, nullptr);
  // Compared as two truth values, so the test fails both when a faulty request gets past the
  // engine and when a valid one is refused as malformed.
  QCOMPARE(engine == CINDEXERR_ENGINE_7, !problem.isEmpty());
}

void SearchWindowTest::aWrongRequestIsSaidWithoutADialog() {
  SearchWindow window;
  window.show();
  QTest::keyClicks(window.request_field(), QStringLiteral("walrus ("));
  // isVisibleTo asks whether the label would show whenever the window does, so the check does not
  // depend on the window itself being on screen.
  QTRY_VERIFY_WITH_TIMEOUT(window.problem_label()->isVisibleTo(&window), 5000);
  QCOMPARE(window.problem_label()->text(), QStringLiteral("the '(' at character 8 is not closed"));
  QVERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(window.result_model()->rowCount(), 0);
  // Mended, it searches and the message goes.
  QTest::keyClicks(window.request_field(), QStringLiteral("seal)"));
  QTRY_VERIFY_WITH_TIMEOUT(window.StatusText().contains(QStringLiteral(" in ")), 20000);
  QVERIFY(!window.problem_label()->isVisibleTo(&window));
  QCOMPARE(Shown(window), IdxFinds({QStringLiteral("walrus (seal)")}));
  // A folder that is not there is said the same way.
  window.folder_field()->setText(home_.filePath(QStringLiteral("nowhere")));
  // One more key in the request field, with no new term: the request stays valid, so the message
  // must be about the folder.
  QTest::keyClick(window.request_field(), Qt::Key_Space);
  QTRY_COMPARE_WITH_TIMEOUT(window.problem_label()->text(),
                            "the folder " + home_.filePath(QStringLiteral("nowhere")) +
                                " does not exist", 5000);
}

void SearchWindowTest::enterOpensTheFileAndAnotherKeyItsFolder() {
  SearchWindow window;
  QList<QUrl> opened;
  // Takes the place of the real opener, so no outside program starts. It records the address and
  // reports success.
  window.SetOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  window.show();
  window.types_field()->setText(QStringLiteral("*.html"));
  TypeAndWait(&window, QStringLiteral("walrus"));
  QCOMPARE(window.result_model()->rowCount(), 1);
  QTest::keyClick(window.request_field(), Qt::Key_Down);  // to the results
  QVERIFY(window.result_view()->hasFocus());
  QTest::keyClick(window.result_view(), Qt::Key_Return);
  QTest::keyClick(window.result_view(), Qt::Key_D, Qt::ControlModifier);
  // Return must have opened the file first and Ctrl+D its folder second; the list compares the
  // order as well as the addresses.
  QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(docs_ + "/sub/b.html"),
                                QUrl::fromLocalFile(docs_ + "/sub")}));
  QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
  QVERIFY(window.request_field()->hasFocus());
  QTest::keyClick(window.request_field(), Qt::Key_Escape);
  QVERIFY(window.request_field()->text().isEmpty());
}

void SearchWindowTest::theLastRequestsAreOfferedAgain() {
  {
    // The first window has a scope of its own, so it is closed and destroyed before the second one
    // reads the kept requests.
    SearchWindow window;
    TypeAndWait(&window, QStringLiteral("carpenter"));
    TypeAndWait(&window, QStringLiteral("narwhal"));  // found nothing: not kept
    window.close();
  }
  SearchWindow window;
  const QAbstractItemModel* offered = window.request_field()->completer()->model();
  // The count is left open, since earlier tests share the configuration folder and may have left
  // requests of their own. The newest kept request has to come first.
  QVERIFY(offered->rowCount() >= 1);
  QCOMPARE(offered->index(0, 0).data().toString(), QStringLiteral("carpenter"));
  for (int row = 0; row < offered->rowCount(); ++row) {
    QVERIFY(offered->index(row, 0).data().toString() != QLatin1String("narwhal"));
  }
}

void SearchWindowTest::busyAndDamagedIndexesAreNamedNotFatal() {
  // Both folders lie outside docs_, so their files can be found through the new indexes alone and
  // not through "Notes".
  const QString busy_docs = home_.filePath(QStringLiteral("busy"));
  const QString hurt_docs = home_.filePath(QStringLiteral("hurt"));
  Write(busy_docs + "/x.txt", "walrus in a busy index\n");
  Write(hurt_docs + "/y.txt", "walrus in a damaged index\n");
  const QString busy = MakeIndex(QStringLiteral("Busy"), busy_docs);
  const QString hurt = MakeIndex(QStringLiteral("Hurt"), hurt_docs);
  QVERIFY(!busy.isEmpty() && !hurt.isEmpty());
  // Replaces the index data with 8192 bytes that are no index, while the definition stays
  // registered. The window therefore still tries to search it.
  Write(IndexDir(hurt) + "/index.ix", QByteArray(8192, 'x'));
  {
    // Held for the whole block, so the window meets the lock both when it lists the indexes and
    // when it searches. It is let go before the index is deleted below.
    idx::SoleUseLock lock(idx::SoleUseLock::OfIndex(IndexDir(busy).toStdString()));
    QVERIFY(lock.held());
    SearchWindow window;
    TypeAndWait(&window, QStringLiteral("walrus"));
    // Neither x.txt nor y.txt may appear, though both contain the word, and "Notes" must still
    // answer in full.
    QCOMPARE(Shown(window), (Found{{"a.txt", 2}, {"b.html", 1}, {"lines.txt", 2}}));
    const QString status = window.StatusText();
    QVERIFY2(status.contains("index " + busy + " was left out: an update or rebuild is using it"),
             qPrintable(status));
    QVERIFY2(status.contains("index " + hurt + " was left out: it is damaged; rebuild it"),
             qPrintable(status));
    // The side list says so too: busy from the lock, damaged from the search.
    QVERIFY2(EntryText(window, "Busy").endsWith(QStringLiteral(" · busy")),
             qPrintable(EntryText(window, "Busy")));
    QVERIFY2(EntryText(window, "Hurt").endsWith(QStringLiteral(" · damaged")),
             qPrintable(EntryText(window, "Hurt")));
    QVERIFY(!EntryText(window, "Notes").contains(QStringLiteral("busy")));
    QVERIFY(!EntryText(window, "Notes").contains(QStringLiteral("damaged")));
  }
  // Both indexes are removed, because later tests count on "Notes" being the one index left.
  CINDEX index;
  QCOMPARE(index.DeleteIndexFile(busy.toUtf8().constData()), CINDEXERR_OK);
  QCOMPARE(index.DeleteIndexFile(hurt.toUtf8().constData()), CINDEXERR_OK);
}

void SearchWindowTest::theIndexListGivesEachIndexsFigures() {
  const QString folder = home_.filePath(QStringLiteral("figures"));
  Write(folder + "/one.txt", "first file\n");
  Write(folder + "/two.txt", "second file\n");
  Write(folder + "/deep/three.txt", "third file\n");
  const QString name = MakeIndex(QStringLiteral("Figures"), folder);
  QVERIFY(!name.isEmpty());
  QCOMPARE(RunIdx({QStringLiteral("schedule"), name, QStringLiteral("--update"),
                   QStringLiteral("daily 02:00")}), 0);
  // The expected size and time are read back from idx instead of being written out here, since
  // they differ from run to run.
  const QJsonObject shown = IdxShows(name);
  QCOMPARE(shown.value(QStringLiteral("files")).toInt(), 3);
  // The first 16 characters end at the minutes: 2030-05-01T10:20:30 becomes 2030-05-01 10:20.
  const QString updated =
      shown.value(QStringLiteral("last_update")).toString().left(16).replace('T', ' ');
  const QString figures =
      "Figures\n3 files · " +
      QString::fromStdString(idx::SizeText(
          static_cast<uint64_t>(shown.value(QStringLiteral("size_bytes")).toDouble()))) +
      " · updated " + updated;
  {
    SearchWindow window;
    QCOMPARE(EntryText(window, "Figures"), figures);
  }
  // Due once its schedule has come; a search holding the lock is no job.
  qputenv("IDXLIB_NOW", "2099-01-01 03:00");
  {
    const std::string lock = IndexDir(name).toStdString() + "/LOCK.FIL";
    // Holds the lock file open with writing shared, as a search does. The entry must therefore end
    // in "due" and not in "busy".
    HANDLE search = CreateFileA(lock.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, 0, nullptr);
    QVERIFY(search != INVALID_HANDLE_VALUE);
    SearchWindow window;
    // The entry was made while the window was constructed, so the handle can be closed before its
    // text is compared.
    CloseHandle(search);
    DeleteFileA(lock.c_str());
    QCOMPARE(EntryText(window, "Figures"), figures + " · due");
  }
  // Without this the later tests would run with the clock still set to 2099.
  qunsetenv("IDXLIB_NOW");
  CINDEX index;
  QCOMPARE(index.DeleteIndexFile(name.toUtf8().constData()), CINDEXERR_OK);
}

void SearchWindowTest::changedFilesAreMarkedAndSizesSortAsNumbers() {
  const QString later = docs_ + "/a.txt";
  QFile file(later);
  QVERIFY(file.open(QIODevice::ReadWrite));
  // Kept so that the file can get its own time back; otherwise a.txt would count as changed in
  // later tests.
  const QDateTime original = file.fileTime(QFileDevice::FileModificationTime);
  // Three minutes ahead of now is later than the end of the index's last update, however recently
  // that was.
  QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(180),
                           QFileDevice::FileModificationTime));
  file.close();
  SearchWindow window;
  TypeAndWait(&window, QStringLiteral("walrus"));
  bool marked = false;
  for (int row = 0; row < window.result_model()->rowCount(); ++row) {
    const FoundResult& result = window.result_model()->At(row);
    // Checks both directions: a.txt must be marked and no other result may be.
    QCOMPARE(result.changed, result.path == later);
    marked |= result.changed;
  }
  // Without this check the loop would also pass on an answer that is empty or lacks a.txt.
  QVERIFY(marked);
  QVERIFY(window.StatusText().contains(QStringLiteral("1 changed since their index's last update")));
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(original, QFileDevice::FileModificationTime));
  file.close();

  // lines.txt (about 300 bytes) after b.html (37) and a.txt (42).
  window.result_view()->sortByColumn(ResultModel::kSize, Qt::AscendingOrder);
  QStringList order;
  // Goes through the view's own model, because the sorted order is found there and not in the
  // result model that At() reads.
  for (int row = 0; row < window.result_view()->model()->rowCount(); ++row) {
    order << window.result_view()->model()->index(row, ResultModel::kName).data(
                 ResultModel::kSortRole).toString();
  }
  QCOMPARE(order, (QStringList{"b.html", "a.txt", "lines.txt"}));
}

namespace {

// Reads the registry afresh, whereas Listed looks at the entries the window shows. Tests use the
// pair to check that the two agree.
bool Registered(const QString& description) {
  for (const search_window::IndexEntry& entry : search_window::ReadIndexes()) {
    if (entry.description == description) return true;
  }
  return false;
}

bool Listed(const SearchWindow& window, const QString& text) {
  return !window.index_list()->findItems(text + "\n", Qt::MatchStartsWith).isEmpty();
}

}  // namespace

void SearchWindowTest::aJobShowsProgressAndACancelledCreateKeepsNothing() {
  QSemaphore release;
  // Set by the first progress report. exchange returns the old value, so just that report blocks
  // and later ones pass.
  std::atomic<bool> held{false};
  SearchWindow window;
  ReleaseAtEnd release_at_end{&release};
  window.show();
  window.job_worker()->SetProgressHook([&] {
    // Held at its first report until Cancel has been clicked.
    if (!held.exchange(true)) release.acquire();
  });
  QSignalSpy finished(&window, &SearchWindow::JobFinished);
  IndexJob job;
  job.kind = JobKind::kCreate;
  job.index.description = QStringLiteral("Scratch");
  job.index.folders = QStringList{docs_};
  QVERIFY(window.StartJob(job));
  // From here on the job is known to be under way and blocked, so the checks that follow do not
  // race with its end.
  QTRY_VERIFY_WITH_TIMEOUT(held.load(), 20000);
  QVERIFY(window.job_bar()->isVisible() && window.job_cancel()->isVisible());
  QVERIFY(!window.StartJob(job));  // one job at a time
  // The window answers while the job is held: a search of the other index.
  TypeAndWait(&window, QStringLiteral("seal"));
  QCOMPARE(Shown(window), (Found{{"b.html", 1}, {"c.md", 1}}));
  // Clicked before the release, so the cancellation is already requested when the held report
  // returns to the engine.
  QTest::mouseClick(window.job_cancel(), Qt::LeftButton);
  release.release();
  QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
  // The third argument of JobFinished is the engine's result code.
  QCOMPARE(finished.first().at(2).toInt(), static_cast<int>(CINDEXERR_CANCELLED));
  QVERIFY(!window.job_bar()->isVisible());
  QVERIFY(!Registered(QStringLiteral("Scratch")));
  QVERIFY(!Listed(window, QStringLiteral("Scratch")));
  QVERIFY(window.StatusText().contains(QStringLiteral("cancelled; nothing was kept")));
}

void SearchWindowTest::indexesAreMadeUpdatedAndDeletedAfterOneQuestion() {
  const QString folder = home_.filePath(QStringLiteral("extra"));
  Write(folder + "/e.txt", "an extra walrus\n");
  // Contains the word too, so it would show up in the final search if the excluded pattern "skip*"
  // did not cover the folder "skipped".
  Write(folder + "/skipped/g.txt", "a walrus in a folder left out\n");
  SearchWindow window;
  QStringList questions;
  bool answer = false;
  // Answers in place of a dialog and counts the questions. answer is captured by reference, so
  // setting it to true further down changes the next reply.
  window.SetConfirm([&](const QString& question) {
    questions << question;
    return answer;
  });
  QSignalSpy finished(&window, &SearchWindow::JobFinished);
  IndexJob job;
  job.kind = JobKind::kCreate;
  job.index.description = QStringLiteral("Extra");
  job.index.folders = QStringList{folder};
  job.index.excluded_folders = QStringList{QStringLiteral("skip*")};
  QVERIFY(window.StartJob(job));
  QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
  // Taking the signal out empties the spy, so the wait for the next job can again look for a size
  // of 1.
  QCOMPARE(finished.takeFirst().at(2).toInt(), static_cast<int>(CINDEXERR_OK));
  QVERIFY(Listed(window, QStringLiteral("Extra")));
  // The update and delete buttons act on the list's current entry, so it has to be selected first.
  window.index_list()->setCurrentItem(
      window.index_list()->findItems(QStringLiteral("Extra\n"), Qt::MatchStartsWith).first());
  // Written after the index was made, so the search below can find it only if the update has run.
  Write(folder + "/f.txt", "a second walrus\n");
  QTest::mouseClick(window.update_button(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
  QCOMPARE(finished.takeFirst().at(2).toInt(), static_cast<int>(CINDEXERR_OK));
  // Limits the search to the new folder; otherwise the walrus files of "Notes" would be in the
  // answer as well.
  window.folder_field()->setText(folder);
  TypeAndWait(&window, QStringLiteral("walrus"));
  QCOMPARE(Shown(window), (Found{{"e.txt", 1}, {"f.txt", 1}}));

  // No: nothing happens. Yes: deleted, asked once.
  QTest::mouseClick(window.delete_button(), Qt::LeftButton);
  QCOMPARE(questions.size(), 1);
  QVERIFY(finished.isEmpty());
  QVERIFY(Registered(QStringLiteral("Extra")));
  answer = true;
  QTest::mouseClick(window.delete_button(), Qt::LeftButton);
  // Two clicks, two questions in all: the accepted deletion was asked about once.
  QCOMPARE(questions.size(), 2);
  QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
  QCOMPARE(finished.takeFirst().at(2).toInt(), static_cast<int>(CINDEXERR_OK));
  QVERIFY(!Registered(QStringLiteral("Extra")));
  QVERIFY(!Listed(window, QStringLiteral("Extra")));
}

void SearchWindowTest::screenshot() {
  // The variable gives the path of the picture to write. Without it the test is skipped, so an
  // ordinary run leaves no file behind.
  const QString target = qEnvironmentVariable("SEARCH_WINDOW_SCREENSHOT");
  if (target.isEmpty()) QSKIP("no SEARCH_WINDOW_SCREENSHOT given");
  SearchWindow window;
  window.resize(1100, 520);
  window.show();
  QSignalSpy shown(&window, &SearchWindow::PreviewShown);
  TypeAndWait(&window, QStringLiteral("walrus"));
  // Waits for the preview so that the picture includes it.
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
  QVERIFY(window.grab().save(target));
}

// Provides main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(SearchWindowTest)
#include "search_window_test.moc"
