// idxlib-search [REQUEST]: the search window, started with REQUEST in its
// field when one is given.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "grab_when_shown.h"
#include "search_window.h"

int main(int argc, char** argv) {
  // Help needs no display.
  for (int i = 1; i < argc; ++i) {
    // This runs before QApplication is made, because that constructor fails where no display can
    // be reached.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("Usage: idxlib-search [REQUEST...]\n"
                  "Searches the indexes as you type and shows where the words are.\n"
                  "REQUEST (idx search's language) is searched at the start.\n");
      return 0;
    }
  }
  QApplication app(argc, argv);
  // Set before the window is built: SearchWindow reads QSettings in its constructor, and QSettings
  // finds its store by these two names.
  QApplication::setOrganizationName(QStringLiteral("idxlib"));
  QApplication::setApplicationName(QStringLiteral("idxlib-search"));
  QApplication::setApplicationDisplayName(QStringLiteral("Index Search"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("idxlib-search")));
  search_window::SearchWindow window;
  // QApplication has already taken out the options meant for Qt itself, and mid(1) drops the
  // program name. The words left are joined by blanks, so an unquoted request of several words
  // works.
  const QStringList request = app.arguments().mid(1);
  if (!request.isEmpty()) window.SetRequest(request.join(QLatin1Char(' ')));
  window.resize(1100, 650);
  const QString grab = qEnvironmentVariable("IDXLIB_SEARCH_GRAB");
  if (!grab.isEmpty()) search_window::GrabWhenShown(&window, grab);
  window.show();
  return app.exec();
}
