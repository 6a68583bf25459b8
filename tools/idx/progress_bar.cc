/*
 * Turns an index job's status or a search's text into one line that fits the terminal, and redraws
 * it in place on stderr. ShowIndex and ShowSearch build and cut the line; Draw decides whether it
 * is due and remembers its width, so that the next line or Clear can blank out what is left of it.
 * After Clear, the next line is drawn without waiting for the interval.
 */
#include "progress_bar.h"

#include <cstdio>

#include "console.h"
#include "paths.h"

namespace idx {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 20;

// 3725 seconds give "01:02:05"; from 100 hours on the first field just grows wider.
std::string Elapsed(unsigned int seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// Keeps the end of a long path, which names the file, and marks the cut.
std::string FitEnd(const std::string& text, size_t room) {
  if (text.size() <= room) return text;
  if (room <= 3) return std::string(room, '.');
  return "..." + text.substr(text.size() - (room - 3));
}

}  // namespace

const char* StageName(int stage) {
  static const char* const kNames[] = {"working",       "starting",      "creating index",
                                       "checking files", "reading files", "storing words",
                                       "merging",       "compressing",   "complete"};
  // A number outside the table reads as "working", so a stage the table does not know cannot index
  // past its end.
  if (stage < 0 || stage > 8) return kNames[0];
  return kNames[stage];
}

ProgressBar::ProgressBar() : enabled_(ErrorIsTerminal()) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::ShowIndex(const _CINDEX_IPROGRESS_CBDATA& status) {
  if (!enabled_) return;
  unsigned int percent = status.percentDone > 100 ? 100 : status.percentDone;
  // Rounds down: 47 percent gives 940 / 100 = 9 marks and 11 dashes, and the bar is full only at
  // 100. The cap above keeps the number of dashes from going below zero.
  int filled = static_cast<int>(percent) * kBarWidth / 100;
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
  char number[16];
  std::snprintf(number, sizeof(number), "%3u%% ", percent);
  line += number;
  line += StageName(status.stage);
  line += "  " + Elapsed(status.elapsedSeconds);
  std::string file = JoinPath(status.fileLocation != nullptr ? status.fileLocation : "",
                              status.fileName != nullptr ? status.fileName : "");
  // The last column stays free: a line that wrapped could not be redrawn by a carriage return.
  size_t width = TerminalColumns() - 1;
  if (!file.empty() && line.size() + 2 < width) line += "  " + FitEnd(file, width - line.size() - 2);
  // A new stage is drawn at once, even within the redraw interval.
  bool stage_changed = status.stage != last_stage_;
  last_stage_ = status.stage;
  Draw(line.substr(0, width), stage_changed);
}

void ProgressBar::ShowSearch(const char* text) {
  if (!enabled_) return;
  std::string line = "searching";
  size_t width = TerminalColumns() - 1;
  if (text != nullptr && text[0] != '\0') line += " " + FitEnd(text, width - line.size() - 1);
  Draw(line.substr(0, width), false);
}

// A shorter line is padded with blanks over the end of the longer one
// before it: carriage return and blanks redraw in place on every console,
// also where the console knows no erase sequence.
void ProgressBar::Draw(const std::string& line, bool force) {
  auto now = std::chrono::steady_clock::now();
  if (drawn_ && !force && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  drawn_ = true;
  size_t padding = drawn_width_ > line.size() ? drawn_width_ - line.size() : 0;
  drawn_width_ = line.size();
  std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(padding, ' ').c_str());
  std::fflush(stderr);
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  drawn_ = false;
  std::fprintf(stderr, "\r%s\r", std::string(drawn_width_, ' ').c_str());
  drawn_width_ = 0;
  std::fflush(stderr);
}

}  // namespace idx
