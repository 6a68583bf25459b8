// By hand: how fast the search window answers, over the indexes of the
// registry store in use (IDXLIB_REGISTRY). For each request, in rounds:
// the time from the end of the typing pause to the first found file shown,
// and to the search's end; and, while the searches and an update of the
// first index run, the longest time the window's thread was kept from its
// events (a 1 ms timer's longest gap, less its period).
//   search_window_bench [--rounds N] [--update] REQUEST...
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "index_catalog.h"
#include "result_model.h"
#include "search_window.h"

using search_window::SearchWindow;

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Runs the event loop until `done` or 60 s.
template <typename Done>
void WaitFor(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList requests = app.arguments().mid(1);
  int rounds = 7;
  bool update = false;
  if (requests.size() >= 2 && requests[0] == QLatin1String("--rounds")) {
    rounds = requests[1].toInt();
    requests = requests.mid(2);
  }
  if (!requests.isEmpty() && requests[0] == QLatin1String("--update")) {
    update = true;
    requests = requests.mid(1);
  }
  SearchWindow window;
  window.show();

  // The window's thread: the longest gap between two ticks of a 1 ms timer.
  QElapsedTimer tick_clock;
  qint64 last_tick = 0, longest_gap = 0;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  ticks.setInterval(1);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const qint64 now = tick_clock.nsecsElapsed();
    longest_gap = std::max(longest_gap, now - last_tick);
    last_tick = now;
  });

  if (update) {
    const auto indexes = search_window::ReadIndexes();
    if (!indexes.isEmpty()) {
      search_window::IndexJob job;
      job.kind = search_window::JobKind::kUpdate;
      job.name = QString::fromStdString(indexes.first().choice.name);
      window.StartJob(job);
    }
  }
  tick_clock.start();
  last_tick = tick_clock.nsecsElapsed();
  ticks.start();

  for (const QString& request : requests) {
    std::vector<double> first, all;
    long files = 0;
    for (int round = 0; round < rounds; ++round) {
      QElapsedTimer clock;
      bool shown = false, ended = false;
      double first_ms = 0;
      auto started = QObject::connect(&window, &SearchWindow::SearchStarted, [&] { clock.start(); });
      auto rows = QObject::connect(window.result_model(), &QAbstractItemModel::rowsInserted, [&] {
        if (!shown && clock.isValid()) {
          shown = true;
          first_ms = clock.nsecsElapsed() / 1e6;
        }
      });
      auto finished = QObject::connect(&window, &SearchWindow::SearchFinished,
                                       [&](search_window::SearchSummary summary) {
                                         if (!summary.cancelled && clock.isValid()) {
                                           ended = true;
                                           files = summary.files;
                                         }
                                       });
      window.SetRequest(request);
      WaitFor([&] { return ended; });
      all.push_back(clock.nsecsElapsed() / 1e6);
      first.push_back(shown ? first_ms : all.back());
      QObject::disconnect(started);
      QObject::disconnect(rows);
      QObject::disconnect(finished);
      window.SetRequest(QString());
      WaitFor([&] { return window.result_model()->rowCount() == 0; });
    }
    std::printf("%-24s %7ld files  first shown %8.2f ms  all %8.2f ms  (median of %d)\n",
                request.toUtf8().constData(), files, Median(first), Median(all), rounds);
  }
  if (update) WaitFor([&] { return !window.job_bar()->isVisible(); });
  std::printf("longest block of the window's thread: %.2f ms\n",
              std::max<qint64>(0, longest_gap - 1000000) / 1e6);
  return 0;
}
