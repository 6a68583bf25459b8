/*
 * Waits for two signals of the window, in whichever order they come, then takes the picture after
 * a short pause and ends the application with a status. Both handlers and the deadline share one
 * small state object, which decides who acts. Everything runs through the event loop, so the
 * function returns at once.
 */
#include "grab_when_shown.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "search_window.h"

namespace search_window {
namespace {

// Beyond this nothing more is waited for.
constexpr int kGiveUpMilliseconds = 60000;
// Lets the last status and the preview's marks be drawn before the grab.
constexpr int kSettleMilliseconds = 300;

void Grab(SearchWindow* window, const QString& path) {
  QPixmap picture;
  // The screen's own pixels are preferred; where the platform gives none, the window draws itself
  // into the picture instead.
  if (QScreen* screen = window->screen()) picture = screen->grabWindow(window->winId());
  if (picture.isNull()) picture = window->grab();
  const bool saved = picture.save(path);
  if (!saved) std::fprintf(stderr, "idxlib-search: cannot save %s\n", qPrintable(path));
  QApplication::exit(saved ? 0 : 1);
}

}  // namespace

void GrabWhenShown(SearchWindow* window, const QString& path) {
  struct Seen {
    bool searched = false;
    bool previewed = false;
    bool grabbing = false;
  };
  // Shared because the lambdas outlive this call.
  auto seen = std::make_shared<Seen>();
  auto maybe_grab = [window, path, seen] {
    if (!seen->searched || !seen->previewed || seen->grabbing) return;
    // Set before the pause, so later signals start no second grab and the deadline cannot end the
    // program during it.
    seen->grabbing = true;
    QTimer::singleShot(kSettleMilliseconds, window, [window, path] { Grab(window, path); });
  };
  QObject::connect(window, &SearchWindow::SearchFinished, window,
                   [seen, maybe_grab](const SearchSummary& summary) {
                     // A cancelled search does not count; a later one may still.
                     if (summary.cancelled) return;
                     seen->searched = true;
                     maybe_grab();
                   });
  QObject::connect(window, &SearchWindow::PreviewShown, window, [seen, maybe_grab] {
    seen->previewed = true;
    maybe_grab();
  });
  QTimer::singleShot(kGiveUpMilliseconds, window, [seen] {
    if (seen->grabbing) return;
    std::fprintf(stderr, "idxlib-search: no search and preview were shown to grab\n");
    QApplication::exit(1);
  });
}

}  // namespace search_window
