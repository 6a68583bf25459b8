// A test hook of idxlib-search: once the first search has ended and the
// preview of its first file is shown, saves a picture of the window as the
// screen shows it to `path` and quits the program, with exit status 0 when
// the picture was saved and 1 when it was not, or when no search and
// preview were shown within a minute (so a test never waits for ever).
// main() arms it when $IDXLIB_SEARCH_GRAB names the picture.
#ifndef SEARCH_WINDOW_GRAB_WHEN_SHOWN_H_
#define SEARCH_WINDOW_GRAB_WHEN_SHOWN_H_

#include <QString>

namespace search_window {

class SearchWindow;

void GrabWhenShown(SearchWindow* window, const QString& path);

}  // namespace search_window

#endif  // SEARCH_WINDOW_GRAB_WHEN_SHOWN_H_
