#include "scheduler_units.h"

namespace idx {
namespace {

// A word of a unit file in double quotes: systemd reads backslash escapes
// inside them and expands '%' specifiers (and, in a command line, '$'
// variables), so each of those is written to stand for itself.
std::string UnitQuoted(const std::string& text, bool command_line) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%') quoted += '%';
    if (c == '$' && command_line) quoted += '$';
    quoted += c;
  }
  return quoted + "\"";
}

// A word for the shell in single quotes; cron also turns a bare '%' into a
// line break, so it is escaped.
std::string CronQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else if (c == '%')
      quoted += "'\\%'";
    else
      quoted += c;
  }
  return quoted + "'";
}

}  // namespace

bool CanBeInUnit(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string ServiceUnitText(const std::string& program, const std::string& store) {
  return "# Made by 'idx scheduler install'; 'idx scheduler remove' takes it away.\n"
         "[Unit]\n"
         "Description=idx: the index updates and rebuilds that are due\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" +
         UnitQuoted(program, true) +
         " run-due\n"
         "Environment=" +
         UnitQuoted("IDXLIB_REGISTRY=" + store, false) +
         "\n"
         "Nice=19\n"
         "IOSchedulingClass=idle\n";
}

std::string TimerUnitText() {
  return "# Made by 'idx scheduler install'; 'idx scheduler remove' takes it away.\n"
         "[Unit]\n"
         "Description=idx: look for due index updates and rebuilds every five minutes\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=*:0/5\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string CronLine(const std::string& program, const std::string& store, const std::string& log) {
  return "*/5 * * * * IDXLIB_REGISTRY=" + CronQuoted(store) + " nice -n 19 ionice -c 3 " +
         CronQuoted(program) + " run-due >/dev/null 2>>" + CronQuoted(log);
}

}  // namespace idx
