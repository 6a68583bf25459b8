// idxlib-search [REQUEST]: the search window, started with REQUEST in its
// field when one is given.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "search_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("idxlib"));
  QApplication::setApplicationName(QStringLiteral("idxlib-search"));
  QApplication::setApplicationDisplayName(QStringLiteral("Index Search"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("idxlib-search")));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Searches the indexes as you type and shows where the words are."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("request"),
                               QStringLiteral("A request to start with (idx search's language)."),
                               QStringLiteral("[REQUEST...]"));
  parser.process(app);
  search_window::SearchWindow window;
  const QStringList request = parser.positionalArguments();
  if (!request.isEmpty()) window.SetRequest(request.join(QLatin1Char(' ')));
  window.resize(1100, 650);
  window.show();
  return app.exec();
}
